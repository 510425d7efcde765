#pragma once
// The combat record's classic pages turned into the front end's screen: the
// buttons and edit fields moved onto the 1920 x 1080 canvas (navigation
// rows in a left column under section headers, content rows, emblem cells
// and swatches on the right, a Back button in the footer), every moved item
// anchored to the centre and the top so the canvas maps onto the menu's
// units. The painter finds its rows again by these rectangles.
#include <cstdint>
#include <vector>

#include "game/ui/frontend/kit.hpp"

namespace ui::frontend {

// A menu item's rectangle on the canvas (x x 2.25 + 960, y x 2.25, ...).
NextRect record_canvas_rect(const drelk::zone::generic::Rect& r);
// "next_record" (or "next_emblem") from the classic page; `tab` chooses the
// second band's header ("Filter" on 2, "Edit" on 3, else "Pages").
Menu restyle_combat_record_menu(const Menu& classic, bool is_emblem, std::uint64_t tab);
// The buttons of the left column, in item order, without the Back button.
std::vector<const drelk::zone::generic::Item*> combat_nav_rows(const std::vector<drelk::zone::generic::Item>& items);

}  // namespace ui::frontend
