// The menu dump: which loaded menus it reports as popups and how, the key
// that decides when the top menu is described again, and an item's lines.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/menu_dump.hpp"

#include <gtest/gtest.h>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;

// align is used for both axes: 2 makes the button centred for the dump, 1 does not.
gen::Item button(std::string text, float x, float y, std::uint8_t align) {
  gen::Item i;
  i.item_type = 1;
  i.text = std::move(text);
  i.action = "close self";
  i.window.name = "b";
  i.window.rect = {x, y, 120, 20, align, align};
  return i;
}

std::shared_ptr<const Menu> menu(std::string name, std::vector<gen::Item> items) {
  auto m = std::make_shared<Menu>();
  m->window.name = std::move(name);
  m->items = std::move(items);
  return m;
}

TEST(MenuDump, PopupLinesForTheLoadedMenus) {
  auto content = std::make_shared<UiContent>();
  gen::Item slider;
  slider.item_type = 10;
  // Eligible, but with alignment 1, so it is reported as "popup+" with its two texts joined by a
  // bar.
  content->menus["b_left"] = menu("b_left", {button("Yes", 100, 200, 1), button("No", 240, 200, 1)});
  content->menus["a_centred"] = menu("a_centred", {button("OK", 0, 0, 2)});  // eligible, all centred: no line
  // The slider makes the menu ineligible, but its one button still earns a "popup?" line, which
  // lists the slider's type 10.
  content->menus["c_slider"] = menu("c_slider", {button("Apply", 100, 200, 1), slider});
  content->menus["d_none"] = menu("d_none", {slider});  // no popup button: no line
  // menu() returns a pointer to const, so the record is copied to set full_screen. It has a button
  // and a slider like c_slider, which leaves that flag as the reason for no line.
  auto full = std::make_shared<Menu>(*menu("e_full", {button("Go", 100, 200, 1), slider}));
  full->full_screen = true;
  content->menus["e_full"] = full;
  UiRecords ui = testing_support::fixed_font_state(content);
  const std::vector<std::string> expected = {"UIDUMP popup+ b_left: Yes | No",
                                             "UIDUMP popup? c_slider (1 buttons, other types [10]): Apply"};
  EXPECT_EQ(dump_popup_lines(ui.core, ui.stats, ui.content.content), expected);
}

TEST(MenuDump, TopKeyAndItemLines) {
  auto content = std::make_shared<UiContent>();
  UiRecords ui = testing_support::fixed_font_state(content);
  EXPECT_EQ(dump_top_key(ui.core), "");
  OpenMenu first;
  first.name = "main_text";
  // The fraction checks the rounding: the line has to show 20.
  gen::Item b = button("Start", 20.4f, 100, 1);
  // Without a visibility expression there would be two lines; this adds the third, which carries
  // the flags and test set below.
  b.visible_exp = {gen::ExprString{"ui_x"}, gen::ExprInt{1}};
  b.dvar_flags = 4;
  b.dvar_test = "ui_x";
  first.menu = menu("main_window", {b});
  first.item_visible = {true};
  first.item_slots.resize(1);
  ui.core.open.push_back(first);
  EXPECT_EQ(dump_top_key(ui.core), "main_text#1");
  const auto lines = dump_menu_lines(ui.core, ui.stats, ui.content.content, ui.browser);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "UIDUMP menu main_text (window main_window) onOpen \"\" onEsc \"\"");
  // The two checks skip the shown value between them, so the test does not depend on how
  // visibility is worked out.
  EXPECT_TRUE(lines[1].starts_with("UIDUMP   0 ty  1 \"b\" [20,100 120x20 a1/1] text \"Start\" shown ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" action \"close self\" focus \"\"")) << lines[1];
  EXPECT_EQ(lines[2], "UIDUMP     visible [String(\"ui_x\"), Int(1)] dvar_flags 4 dvar_test \"ui_x\"");
  // A second menu on top has another key; the same menu with another item count too.
  OpenMenu second = first;
  // The entry is a copy, so its item count is equal and the name alone makes the key differ.
  second.name = "popmenu_quit";
  ui.core.open.push_back(second);
  EXPECT_EQ(dump_top_key(ui.core), "popmenu_quit#1");
  ui.core.open.pop_back();
  EXPECT_EQ(dump_top_key(ui.core), "main_text#1");
}

}  // namespace
}  // namespace ui::frontend
