#pragma once
// Ostvald's guns, gun attributes and attachments appended to the base
// game's create-a-class tables, with their display texts, in the forms the
// create-a-class menus read: "ulkor_" before references, "ulkor/" before
// image names, "ULKOR_" before localization keys.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/ui/menu_records.hpp"

namespace ostvald {
struct OstvaldCatalog;
}

namespace ui::assets {

struct OstvaldWeapon {
  std::string name, name_key, desc_key, icon;
  std::vector<std::string> attachments;
  std::int32_t stat_index = 0;
  std::uint8_t weapon_class = 0;  // 0 sniper .. 5 pistol
};
struct OstvaldAttachment {
  std::string name, name_key, desc_key, icon;
};
struct OstvaldAttributeRow {
  std::string first_cell, reference;
  std::array<std::int32_t, 5> values{};
};
// What the create-a-class tables need of the Ostvald catalogue.
struct OstvaldCatalog {
  std::vector<OstvaldWeapon> weapons;
  std::vector<OstvaldAttachment> attachments;
  std::vector<OstvaldAttributeRow> attributes;
  std::unordered_map<std::string, std::string> strings;  // upper-cased key to text
};

// The create-a-class view of the Ostvald import's catalogue: a gun's number
// is its stat index, an attachment's perk text its description.
OstvaldCatalog ostvald_cac_catalog(const ostvald::OstvaldCatalog& catalog);

// The bit of an attachment name (ASCII case ignored); none for a name not in the table.
std::optional<std::int32_t> attachment_bit(std::string_view name);
// Registers "ULKOR_<TEXT>" with Ostvald's text for it (or the text itself) and returns the key.
std::string ostvald_text_key(const OstvaldCatalog& catalog, std::unordered_map<std::string, std::string>& strings,
                             std::string_view text);
// Appends a row cut or padded to the table's column count.
void string_table_append_row(StringTable& table, std::vector<std::string> cells);
// The loader's step for Ostvald: nothing without a catalogue.
void ostvald_add_cac_rows(const OstvaldCatalog* catalog, std::unordered_map<std::string, std::string>& strings,
                          std::unordered_map<std::string, StringTable>& tables);

}  // namespace ui::assets
