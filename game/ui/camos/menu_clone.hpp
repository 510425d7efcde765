#pragma once
// Small operations the create-a-class builders use on copies of the base
// game's menus: a full copy of a menu or an item, the band removal that
// clears rows of a copied popup, two rewrites of item scripts, the integer
// in the first cell of a string-table row and a blank row for a table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"

namespace ui::camos {

using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;
using drelk::zone::generic::StringTable;

// Deep copies: nothing is shared with the source.
Menu menu_def_clone(const Menu& menu);
Item menu_item_copy(const Item& item);

// Removes the items with 0 <= x <= 220, y0 + 120 <= y <= y0 + 160 and h <= 18.
void items_remove_band(std::vector<Item>& items, float y0);

// The digits after the first `"ui_highlight" ` replaced by n.
std::string script_set_highlight_index(std::string_view script, std::int32_t n);
// The word the first "set <name> " command in the items' onFocus scripts assigns.
std::optional<std::string> script_set_value(const Menu& menu, std::string_view name);

// Column 0 of a row as a signed 32-bit decimal integer (optional sign), or none.
std::optional<std::int32_t> table_row_int(const StringTable& table, std::uint64_t row);
// Appends a row of empty cells; returns its index.
std::uint64_t table_append_blank_row(StringTable& table);

}  // namespace ui::camos
