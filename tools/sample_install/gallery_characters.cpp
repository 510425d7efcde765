/*
 * Builds three small character scripts as text and puts them into a zone as raw files. The entry
 * list and the writer both go through scripts(), so the announced entries agree with the written
 * assets in number and order.
 */
#include "tools/sample_install/gallery_characters.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tools/sample_install/bodies.hpp"

namespace sample_install {
namespace {

constexpr std::uint32_t kRawFile = 31;

struct Script {
  std::string_view name;
  std::string text;
};

std::vector<Script> scripts() {
  const auto soldier = [](std::string_view body, std::string_view head) {
    // The doubled braces are fmt escapes for single ones; the two plain pairs take the body and
    // head names.
    return fmt::format(
        "main()\n{{\n\tself setModel(\"{}\");\n\tself attach(\"{}\", \"\", true);\n\tself.voice = \"american\";\n}}\n",
        body, head);
  };
  return {
      {"character/character_mp_usmc_assault.lsc", soldier(kAlliesBody, kAlliesHead)},
      {"character/character_mp_arab_assault.lsc", soldier(kAxisBody, kAxisHead)},
      {"character/character_dog_sample.lsc", "main()\n{\n\tself setModel(\"body_mp_usmc_assault\");\n}\n"},
  };
}

}  // namespace

std::vector<testing::drelk::AssetEntry> character_script_entries() {
  return std::vector<testing::drelk::AssetEntry>(scripts().size(), testing::drelk::AssetEntry{kRawFile});
}

void write_character_scripts(testing::drelk::ZoneWriter& w) {
  for (const Script& s : scripts())
    testing::drelk::write_raw_file(w, s.name, std::vector<std::uint8_t>(s.text.begin(), s.text.end()));
}

}  // namespace sample_install
