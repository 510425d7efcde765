/*
 * Checks the gallery's data functions on small inputs built in code: raw file assets, a Grenmark
 * zone written to an image and read back, a packed byte buffer, and lists of models and materials.
 * No install is needed, because the zone look-up test hands in its own material index and the
 * default one is not built.
 */
#include "game/gallery/discovery.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include "peskar/zone/reader.hpp"
#include "testing/peskar/kinds_writer.hpp"

namespace {

using gallery::Character;
using testing::kInline;

drelk::ZoneAsset raw_file(std::string name, std::string_view text) {
  return {static_cast<std::uint32_t>(drelk::AssetType::RawFile),
          drelk::RawFileAsset{std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())}};
}

TEST(GalleryHarnak, ScriptsGiveBodyHeadAndName) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::string>> models;
  };
  // The third case lacks the closing quote and still gives the rest of the text; the fourth sets
  // its model from a variable, so there is no character at all, although a head is attached.
  const Case cases[] = {
      {"self setModel(\"body_a\");\r\nself attach(\"head_a\", \"\", true);\n", std::vector<std::string>{"body_a", "head_a"}},
      {"self setModel(\"body_a\");\nself attach(\"gear\", \"tag\");\n", std::vector<std::string>{"body_a"}},
      {"self setModel(\"body_open", std::vector<std::string>{"body_open"}},
      {"self setModel(level.bodies[0]);\nself attach(\"head_a\", \"\", true);\n", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = gallery::gallery_harnak_character_parse("character/character_rifleman.lsc", c.text);
    ASSERT_EQ(got.has_value(), c.models.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->name, "rifleman");
    EXPECT_EQ(got->models, *c.models) << c.text;
  }
  const std::string body = "self setModel(\"b\");";
  // Hotdogs is dropped because it contains dog, and the last file lies in another folder, so the
  // two rifleman files are what is left.
  const std::vector<drelk::ZoneAsset> assets = {
      raw_file("character/character_rifleman.lsc", body), raw_file("character/character_hotdogs.lsc", body),
      raw_file("character/character_shepherd.lsc", body), raw_file("character/character_dead_a.lsc", body),
      raw_file("character/character_rifleman.lsc", body), raw_file("other/character_x.lsc", body)};
  const auto found = gallery::gallery_harnak_characters(assets);
  ASSERT_EQ(found.size(), 2u);  // both files of the same name are parsed
  EXPECT_EQ(found[0].name, "rifleman");
  EXPECT_EQ(found[1].name, "rifleman");
}

// A walked Grenmark zone holding these raw files, in order.
peskar::GrenmarkZone script_zone(const std::vector<std::pair<std::string, std::string>>& files) {
  testing::ZoneSpec spec;
  for (const auto& [name, text] : files) {
    // Type 36 is the raw file type the gallery looks for, and entries and data are added in the
    // same order, so each text belongs to its entry.
    spec.entries.push_back({36, kInline});
    spec.data.append(testing::grenmark_raw_file(name, text));
  }
  auto zone = peskar::peskar_read_zone(testing::ulkor_zone_image(spec));
  EXPECT_TRUE(zone && !zone->error);
  return zone ? std::move(*zone) : peskar::GrenmarkZone{};
}

TEST(GalleryGrenmark, ScriptsResolveAliasesAndAttachedParts) {
  // A missing alias weighs differently by place: medic loses its body and so vanishes, while
  // gunner only loses its head. The second alpha replaces the first. The nested, dead_body and
  // nobody files give no character, being in a subfolder, unwanted by name and without setModel.
  const auto zone = script_zone({
      {"character/rifleman.lsc",
       "main()\n{\n  self setModel(\"body_rifle\");\n  self attach(self.headModel, \"\", true);\n"
       "  self.headModel = xmodelalias\\head_alias::main();\n  self attach(self.hatModel);\n"
       "  self.gearModel = \"gear_unused\";\n  self attach(\"gear_pack\", \"tag_back\");\n}\n"},
      {"xmodelalias/head_alias.lsc", "a[0] = \"head_one\";\na[1] = \"head_two\";\n"},
      {"character/medic.lsc", "self setModel(xmodelalias\\missing_alias::main());\n"},
      {"character/gunner.lsc", "self setModel(\"body_gun\");\nself attach(self.headModel);\n"
                               "self.headModel = xmodelalias\\gone::main();\n"},
      {"character/alpha.lsc", "self setModel(\"first\");\n"},
      {"character/alpha.lsc", "self setModel(\"second\");\n"},
      {"character/sub/nested.lsc", "self setModel(\"x\");\n"},
      {"character/dead_body.lsc", "self setModel(\"x\");\n"},
      {"character/nobody.lsc", "self attach(\"x\");\n"},
  });
  const auto found = gallery::gallery_character_script_parse(zone);
  EXPECT_EQ(found, (std::vector<Character>{{"alpha", {"second"}, {}},
                                           {"gunner", {"body_gun"}, {}},
                                           {"rifleman", {"body_rifle", "head_one", "gear_pack"}, {}}}));
}

TEST(GalleryGrenmark, RawTextsInflateAndKeepWhatABrokenStreamGave) {
  const std::string text(3000, 'a');
  std::vector<std::uint8_t> packed(compressBound(text.size()));
  // On input this is the room available, on output the packed size, which is why the buffer is cut
  // to it afterwards.
  uLongf n = packed.size();
  ASSERT_EQ(compress(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
  packed.resize(n);
  std::vector<std::uint8_t> file(8, 0);
  file.insert(file.end(), packed.begin(), packed.end());
  ASSERT_EQ(file[8], 'x');
  EXPECT_EQ(gallery::gallery_raw_text(file), text);
  // Half the stream is missing now, so what comes out must be shorter than the text and a true
  // beginning of it.
  file.resize(8 + packed.size() / 2);
  const std::string partial = gallery::gallery_raw_text(file);
  EXPECT_LT(partial.size(), text.size());
  EXPECT_EQ(partial, text.substr(0, partial.size()));
  // Four bytes are too few to hold a stream at byte 8, and the invalid 0xFF turns into the
  // replacement character U+FFFD.
  const std::vector<std::uint8_t> plain = {'s', 'e', 't', 0xFF};
  EXPECT_EQ(gallery::gallery_raw_text(plain), "set\xEF\xBF\xBD");
  EXPECT_EQ(gallery::gallery_first_quoted("a \"b"), "b");
  EXPECT_EQ(gallery::gallery_first_quoted("none"), std::nullopt);
}

drelk::ZoneAsset model(std::string name, std::vector<drelk::AssetLink> materials = {}) {
  drelk::XModelAsset m;
  m.name = std::move(name);
  m.materials = std::move(materials);
  return {static_cast<std::uint32_t>(drelk::AssetType::XModel), std::move(m)};
}
drelk::ZoneAsset material(std::string name) {
  drelk::MaterialAsset m;
  m.name = std::move(name);
  return {static_cast<std::uint32_t>(drelk::AssetType::Material), std::move(m)};
}

TEST(GalleryGrenmark, MultiplayerModelsPairBodiesWithHeads) {
  drelk::Zone zone;
  // The last three names each fail a different test: no _mp_ in it, a rest that doesn't begin with
  // body or head, and no c_ prefix.
  for (const char* n : {"c_key_mp_body_c", "c_key_mp_head_y", "c_key_mp_body_a", "c_key_mp_head_x", "c_key_mp_body_b",
                        "c_other_mp_body_z", "c_nomp_body", "c_key_mp_bod", "body_mp_x"})
    zone.assets.push_back(model(n));
  EXPECT_EQ(gallery::gallery_collect_character_scripts(zone),
            (std::vector<Character>{{"key body_a", {"c_key_mp_body_a", "c_key_mp_head_x"}, {}},
                                    {"key body_b", {"c_key_mp_body_b", "c_key_mp_head_y"}, {}},
                                    {"key body_c", {"c_key_mp_body_c", "c_key_mp_head_x"}, {}},
                                    {"other body_z", {"c_other_mp_body_z"}, {}}}));
}

TEST(GalleryGrenmark, ExtraZonesOfReferencedMaterials) {
  drelk::Zone zone;
  // Links are positions in this list. mtl_here is in the visited zone itself, mtl_own has no
  // comma, and mtl_unknown isn't in the index, where just the longer mtl_unknown_x is. Link 9
  // points past the six assets. That leaves mtl_far, used by both models but listed once.
  zone.assets = {material(",mtl_far"), material(",mtl_here"), material("mtl_own"), material(",mtl_unknown"),
                 model("body", {drelk::AssetLink{0}, drelk::AssetLink{1}, drelk::AssetLink{}, drelk::AssetLink{9}}),
                 model("head", {drelk::AssetLink{2}, drelk::AssetLink{3}, drelk::AssetLink{0}})};
  const gallery::MaterialIndex index = {
      {"mtl_far", "level_03"}, {"mtl_here", "mp_yard"}, {"mtl_own", "level_01"}, {"mtl_unknown_x", "level_02"}};
  const std::vector<Character> both = {{"a", {"body", "missing_model"}, {}}, {"b", {"head"}, {}}};
  EXPECT_EQ(gallery::gallery_unique_model_names(zone, "mp_yard", both, index), (std::vector<std::string>{"level_03"}));
  const std::vector<Character> bare = {{"c", {"head_without"}, {}}};
  EXPECT_TRUE(gallery::gallery_unique_model_names(zone, "mp_yard", bare, index).empty());
}

}  // namespace
