/*
 * Paints a few known menus as plain lists. The name table supplies the header texts and also
 * decides whether anything is drawn: a menu without an entry adds no commands to the list.
 */
#include "game/ui/next/list_screens.hpp"

#include <array>

#include "game/ui/items.hpp"
#include "game/ui/next/kit.hpp"
#include "game/ui/next/widgets.hpp"

namespace ui::next {
namespace {

struct Named {
  std::string_view menu;
  ListScreenTitle title;
};
constexpr std::array<Named, 3> kScreens{{
    {"next_cac_select", {"Loadout", "Create a Class"}},
    {"next_cac_edit", {"Create a Class", "Edit Class"}},
    {"next_modes", {"Private Match", "Game Mode"}},
}};

constexpr std::int32_t kButton = 1;

}  // namespace

// The comparison is exact, case included. The result views string literals, so it stays valid
// after the call.
std::optional<ListScreenTitle> list_screen_title(std::string_view menu_name) {
  for (const Named& n : kScreens)
    if (n.menu == menu_name) return n.title;
  return std::nullopt;
}

void draw_next_list_screen(const UiState& ui, const OpenMenu& entry, float width, float height,
                           std::vector<draw::DrawCommand>& list) {
  if (!entry.menu) return;
  const std::optional<ListScreenTitle> title = list_screen_title(entry.menu->window.name);
  if (!title) return;
  NextCanvas c = next_canvas(ui, list, width, height);
  next_draw_loadout_backdrop(c);
  next_draw_standard_header(c, title->breadcrumb, title->title);
  const std::optional<std::size_t> focused = next_focused_index(ui, entry);
  const auto& items = entry.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // cac_back gets no row, since the footer already shows the Back prompt. Items keep their index
    // in the full list because the visibility and focus checks both use it.
    if (item.item_type != kButton || item.window.name == "cac_back" || !menu_item_visible(ui, entry, i)) continue;
    const NextRect rect = next_canvas_rect(item.window.rect);
    const bool on = focused == i;
    // A button without an action is still listed but never highlighted, even when it has the
    // focus.
    const bool open = !item.action.empty();
    next_draw_list_row(c, rect, item.text, on && open, std::nullopt);
  }
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::next
