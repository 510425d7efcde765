#pragma once
// The user-interface content of a zone: menus, fonts, localized strings and
// string tables as plain records. Conversion never fails.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk::zone::generic {

struct StringTable {
  std::string name;
  std::vector<std::string> values;  // row by row
  std::uint64_t column_count = 0, row_count = 0;
  // The cell of row r and column c; empty outside the stored values.
  const std::string* cell(std::uint64_t r, std::uint64_t c) const;
};

struct LocalizedString {
  std::string name, value;
  friend bool operator==(const LocalizedString&, const LocalizedString&) = default;
};

struct Glyph {
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
  std::uint16_t letter = 0;
  std::int8_t x0 = 0, y0 = 0;
  std::uint8_t dx = 0, pixel_width = 0, pixel_height = 0;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

struct Font {
  std::string name, material, glow_material;
  std::vector<Glyph> glyphs;
  std::uint32_t pixel_height = 0;
};

struct UiZone {
  std::vector<Menu> menus;
  std::vector<Font> fonts;
  std::vector<LocalizedString> localized;
  std::vector<StringTable> string_tables;
};

UiZone convert_ui_zone(const Zone& zone);
// None when the asset is not a string table read through the schema.
std::optional<StringTable> read_string_table_asset(const ZoneAsset& asset);
std::vector<StringTable> zone_string_tables(const Zone& zone);
Font convert_font(const Zone& zone, const GenericStruct& font);
std::vector<Glyph> convert_glyphs(std::span<const GenericStruct> glyphs);

}  // namespace drelk::zone::generic
