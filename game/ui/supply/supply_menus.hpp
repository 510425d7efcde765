#pragma once
// The classic supply screens built whenever they open: SUPPLY DROPS (its
// "Open Supply Drop" row, usable while a drop waits), CHARACTER (the
// collected characters, thirteen to a page) on the frame and row look of
// the base game's create-a-class menu, and a class slot's variant popup;
// and the two-button "next_drops" copy the new menu style paints.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::supply {

using drelk::zone::generic::Expression;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;
using drelk::zone::generic::Rect;

// A menu record with every text, list, number, colour and flag empty.
Menu blank_menu_record();
// A decoration: a filled image that is never selectable.
Item decor_image_item(const Rect& rect, std::string_view material, const std::array<float, 4>& colour);
// A popup row button in the popups' font and text placement.
Item popup_button_item(const Rect& rect, Expression text, std::string_view action, std::string_view on_focus,
                       const std::array<float, 4>& colour);
// Visible while local "ui_highlight" equals `row` and local "ui_choicegroup" equals `group`.
Expression popup_highlight_expr(std::int32_t row, std::string_view group);

// An empty menu in the look of "menu_cac_assault" under a new name and
// caption, with that menu's left-column row items at height 34; none
// without the template.
struct CacFrame {
  Menu menu;
  std::vector<Item> row;
};
std::optional<CacFrame> cac_frame_menu(const assets::ContentHandle& content, std::string_view name,
                                       std::string_view caption);

// The character list's paging: pages of 13, at least one page shown, and
// the page of "ui_character_page" limited to the last.
struct CharacterPaging {
  std::uint64_t pages = 0, shown_pages = 1, page = 0;
};
CharacterPaging character_paging(std::size_t entries, std::string_view page_setting);

// "supply_drops", "supply_variants" and "supply_character" built anew (the
// given menu is replaced, none when they cannot be built); other names
// carry the given menu on.
std::shared_ptr<const Menu> supply_menus_build(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                                               std::string_view lower, std::shared_ptr<const Menu> menu);
// The new style's "next_drops" from the built SUPPLY DROPS menu; none
// without a button whose action holds "supplyOpen".
std::optional<Menu> supply_open_menu_build(const Menu& menu);

}  // namespace ui::supply
