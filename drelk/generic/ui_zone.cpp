/*
 * Turns the generic assets of a zone into plain user-interface records. convert_ui_zone walks the
 * asset list once and picks a converter by type number, skipping values that are not a
 * GenericAsset, so each output list keeps the zone's order. Fonts pass through convert_font and
 * then convert_glyphs. String tables pass through read_string_table_asset, which
 * zone_string_tables also uses to collect them alone.
 */
#include "drelk/generic/ui_zone.hpp"

#include <limits>

#include "drelk/generic/access.hpp"
#include "drelk/generic/convert_read.hpp"

namespace drelk::zone::generic {

namespace {
// Counts below 1 become 0 before the cast; otherwise -1 would turn into 18446744073709551615.
std::uint64_t count_of(const GenericStruct& s, std::string_view member) {
  const std::int64_t v = generic_get_int(s, member);
  return v < 1 ? 0 : static_cast<std::uint64_t>(v);
}
}  // namespace

const std::string* StringTable::cell(std::uint64_t r, std::uint64_t c) const {
  // With no columns every c fails here, which also keeps the next line from dividing by zero.
  if (c >= column_count || r >= row_count) return nullptr;
  if (r > std::numeric_limits<std::uint64_t>::max() / column_count) return nullptr;
  const std::uint64_t i = r * column_count + c;
  // The stored values may be fewer than the counts promise: with 3 columns, row 2, column 1 is
  // index 7, which gives null if only 7 values exist.
  return i < values.size() ? &values[i] : nullptr;
}

std::optional<StringTable> read_string_table_asset(const ZoneAsset& asset) {
  const auto* g = std::get_if<GenericAsset>(&asset.value);
  if (asset.type != 32 || g == nullptr) return std::nullopt;
  StringTable t;
  t.column_count = count_of(g->value, "columnCount");
  t.row_count = count_of(g->value, "rowCount");
  // A null string becomes an empty one instead of being dropped, since a cell is found by its
  // position.
  for (auto& v : generic_get_strings(g->value, "values")) t.values.push_back(v.value_or(std::string()));
  t.name = read_text(g->value, "name");
  return t;
}

std::vector<StringTable> zone_string_tables(const Zone& zone) {
  std::vector<StringTable> out;
  for (const ZoneAsset& a : zone.assets)
    if (auto t = read_string_table_asset(a)) out.push_back(std::move(*t));
  return out;
}

std::vector<Glyph> convert_glyphs(std::span<const GenericStruct> glyphs) {
  std::vector<Glyph> out;
  out.reserve(glyphs.size());
  // The initializer is positional, so its order must follow the fields of Glyph.
  for (const GenericStruct& g : glyphs)
    out.push_back({generic_get_float(g, "s0"), generic_get_float(g, "t0"), generic_get_float(g, "s1"),
                   generic_get_float(g, "t1"), narrow<std::uint16_t>(generic_get_int(g, "letter")),
                   narrow<std::int8_t>(generic_get_int(g, "x0")), narrow<std::int8_t>(generic_get_int(g, "y0")),
                   narrow<std::uint8_t>(generic_get_int(g, "dx")), narrow<std::uint8_t>(generic_get_int(g, "pixelWidth")),
                   narrow<std::uint8_t>(generic_get_int(g, "pixelHeight"))});
  return out;
}

Font convert_font(const Zone& zone, const GenericStruct& s) {
  Font f;
  f.name = read_text(s, "fontName");
  f.pixel_height = narrow<std::uint32_t>(generic_get_int(s, "pixelHeight"));
  f.material = generic_asset_ref_name(zone, s, "material").value_or(std::string());
  f.glow_material = generic_asset_ref_name(zone, s, "glowMaterial").value_or(std::string());
  f.glyphs = convert_glyphs(generic_get_structs(s, "glyphs"));
  return f;
}

UiZone convert_ui_zone(const Zone& zone) {
  UiZone ui;
  for (const ZoneAsset& a : zone.assets) {
    const auto* g = std::get_if<GenericAsset>(&a.value);
    if (g == nullptr) continue;
    switch (a.type) {
      case 19: ui.fonts.push_back(convert_font(zone, g->value)); break;
      case 21: ui.menus.push_back(convert_menu_def(zone, g->value)); break;
      case 22: ui.localized.push_back({read_text(g->value, "name"), read_text(g->value, "value")}); break;
      case 32:
        if (auto t = read_string_table_asset(a)) ui.string_tables.push_back(std::move(*t));
        break;
      default: break;
    }
  }
  return ui;
}

}  // namespace drelk::zone::generic
