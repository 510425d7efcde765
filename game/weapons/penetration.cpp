/*
 * Finds the penetration text in the loaded zones, parses it into a table of depths by bullet class
 * and surface, and stores that as a world resource. load_penetration_table does the search and
 * hands the text to parse_penetration_table, which touches no world state. Readers go through
 * depth_for, which turns classes 1 to 3 into rows 0 to 2.
 */
#include "game/weapons/penetration.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/content/content.hpp"
#include "game/terrain/surfaces.hpp"

namespace weapons {

float Penetration::depth_for(std::uint8_t penetrate_type, std::size_t surface) const {
  // Class 0 must be turned away before the subtraction, or the row index would wrap to a huge
  // value.
  if (penetrate_type < 1 || penetrate_type > 3 || surface >= kSurfaceCount) return 0.0f;
  return depth[penetrate_type - 1][surface];
}

Penetration parse_penetration_table(std::string_view text) {
  Penetration table;
  // Pieces after the first backslash, taken two at a time as (key, value).
  std::size_t at = text.find('\\');
  // `at` rests on the backslash that opens the next piece, or is npos at the end. "\small_wood\2"
  // yields "small_wood", then "2".
  auto next_piece = [&]() -> std::optional<std::string_view> {
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t from = at + 1;
    at = text.find('\\', from);
    return text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
  };
  for (;;) {
    auto key = next_piece();
    if (!key) break;
    auto value = next_piece();
    // A last key without a value is dropped.
    if (!value) break;
    // Only the first underscore splits, so a surface name may contain more.
    const std::size_t underscore = key->find('_');
    if (underscore == std::string_view::npos) continue;
    const std::string_view prefix = key->substr(0, underscore);
    int row = prefix == "small" ? 0 : prefix == "medium" ? 1 : prefix == "large" ? 2 : -1;
    if (row < 0) continue;
    auto surface = terrain::surface_index(key->substr(underscore + 1));
    if (!surface) continue;
    auto number = base::parse_f32(base::trim_unicode(*value));
    if (!number) continue;
    // A repeated key overwrites the earlier number.
    table.depth[static_cast<std::size_t>(row)][*surface] = *number;
  }
  return table;
}

void load_penetration_table(eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  const drelk::RawFileAsset* found = nullptr;
  if (content && content->zones)
    for (const drelk::Zone& zone : *content->zones) {
      for (const drelk::ZoneAsset& asset : zone.assets) {
        const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
        if (raw && base::iequals(raw->name, "info/bullet_penetration_mp")) {
          found = raw;
          break;
        }
      }
      // The inner break leaves only the asset loop; this one makes the first zone with a match
      // win.
      if (found) break;
    }
  if (!found) {
    eng::log::warn("no info/bullet_penetration_mp: bullets won't go through anything");
    return;
  }
  // Closing NUL bytes are removed so that they don't end up in the last value.
  std::string text = base::utf8_lossy(found->bytes);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  Penetration table = parse_penetration_table(text);
  if (eng::log::enabled(eng::log::Level::Info)) {
    auto three = [&](std::size_t surface) {
      return base::format_plain(table.depth[0][surface]) + "/" + base::format_plain(table.depth[1][surface]) + "/" +
             base::format_plain(table.depth[2][surface]);
    };
    // The indexes 5 and 21 are fixed here and must follow the order of the surface names.
    eng::log::info("bullet penetration: concrete {}, wood {}", three(5), three(21));
  }
  world.insert_resource(std::move(table));
}

}  // namespace weapons
