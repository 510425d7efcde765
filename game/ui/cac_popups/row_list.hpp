#pragma once
// Popups made from one of the base game's list popups: its rows are removed
// and its first row is cloned once per new entry at the template's row
// pitch; the decorations that span the list grow or shrink with it and
// those under it move. Each clone gets its highlight number, label, action,
// lock test and highlight value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drelk/generic/menu.hpp"

namespace ui::cac_popups {

using drelk::zone::generic::Expression;
using drelk::zone::generic::Menu;

struct CacListEntry {
  Expression label;    // the row's text expression
  std::string action;  // empty: the row's button is never shown
  std::optional<std::string> replace_from;  // the template's highlight value ...
  std::string replace_to;                   // ... and what the row sets instead
};

// The label expression ( "text" ).
Expression label_expr(std::string_view text);

// The new menu named `name`; none when the template has no row. A row is a
// button left of x 230 whose onFocus script names "ui_highlight" in quotes.
// lock_values[i], when present, is the stat whose bit 0 shows entry i.
std::optional<Menu> cac_weapon_list_build(const Menu& template_menu, std::string_view name,
                                          std::span<const CacListEntry> entries,
                                          std::span<const std::int32_t> lock_values = {});

}  // namespace ui::cac_popups
