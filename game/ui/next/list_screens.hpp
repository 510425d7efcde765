#pragma once
// A plain painter for the new-style menus that open in place of the base
// game's but have no page of their own yet (the class list and editor, the
// mode and campaign lists): the loadout backdrop, a
// title, every shown button at its place with its text, and the footer, so
// that such a menu is never an invisible screen.
#include <optional>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/state.hpp"

namespace ui::next {

struct ListScreenTitle {
  std::string_view breadcrumb, title;
};
// The header texts of a menu this painter draws; none for any other menu.
std::optional<ListScreenTitle> list_screen_title(std::string_view menu_name);

void draw_next_list_screen(const UiState& ui, const OpenMenu& entry, float width, float height,
                           std::vector<draw::DrawCommand>& list);

}  // namespace ui::next
