// The class editor's choice screen painter: its title from the picker
// record, rows in their places (a hidden row leaves its gap), and nothing
// for other menus.
#include <gtest/gtest.h>

#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/picker.hpp"

namespace ui::frontend::custom_camo {
namespace {

namespace gen = drelk::zone::generic;
using ui::frontend::testing_support::entries_of;

gen::Item button(std::string text, float y) {
  gen::Item i;
  i.item_type = 1;
  i.window.name = "b";
  i.text = std::move(text);
  i.window.rect = {20, y, 180, 20, 0, 0};
  i.window.dynamic_flags = 4;
  i.action = "\"play\" \"mouse_click\"";
  return i;
}

struct Screen {
  UiState ui;
  OpenMenu entry;
};

Screen picker_screen() {
  Screen s{ui::frontend::testing_support::fixed_font_state(), {}};
  OpenMenu editor;
  editor.name = "menu_cac_assault";
  auto em = std::make_shared<Menu>();
  em->window.name = "next_cac_edit";
  editor.menu = em;
  s.ui.open.push_back(editor);
  Menu popup;
  popup.window.name = "menu_popup_cac_perk1";
  popup.items = {button("Quick", 100), button("Juggernaut", 124)};
  auto built = ui::frontend::build_next_picker_menu(s.ui, popup, "menu_popup_cac_perk1");
  EXPECT_TRUE(built);
  s.entry.name = "menu_popup_cac_perk1";
  s.entry.menu = std::make_shared<const Menu>(*built);
  s.entry.item_visible.assign(built->items.size(), true);
  s.entry.item_slots.resize(built->items.size());
  s.ui.open.push_back(s.entry);
  return s;
}

// Row labels are drawn a letter to an entry: the height of a row's first letter.
std::optional<float> text_y(const std::vector<draw::DrawCommand>& list, std::string_view letter) {
  for (const auto& t : entries_of<draw::Text>(list))
    if (t.text == letter) return t.y;
  return std::nullopt;
}

TEST(ChoiceScreen, TitleRowsAndGaps) {
  Screen s = picker_screen();
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, list);
  const std::string letters = ui::frontend::testing_support::joined_letters(list);
  EXPECT_TRUE(ui::frontend::testing_support::drew_letters(letters, "PERK 1"));
  EXPECT_TRUE(ui::frontend::testing_support::drew_letters(letters, "CREATE A CLASS /"));
  const auto first = text_y(list, "Q"), second = text_y(list, "J");
  ASSERT_TRUE(first && second);
  EXPECT_GT(*second, *first);

  // The first row hidden: the second stays where it was.
  s.entry.item_visible[0] = false;
  std::vector<draw::DrawCommand> gap;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, gap);
  EXPECT_FALSE(text_y(gap, "Q"));
  EXPECT_EQ(text_y(gap, "J"), second);
}

TEST(ChoiceScreen, OtherMenusDrawNothing) {
  Screen s = picker_screen();
  for (const char* name : {"next_pick", "menu_popup_cac_perk1", "next_cac_edit"}) {
    auto m = std::make_shared<Menu>(*s.entry.menu);
    m->window.name = name;
    OpenMenu e = s.entry;
    e.menu = m;
    std::vector<draw::DrawCommand> list;
    draw_next_cac_editor(s.ui, e, 1920, 1080, list);
    EXPECT_TRUE(list.empty()) << name;
  }
}

}  // namespace
}  // namespace ui::frontend::custom_camo
