// The hub's pause menu made from a small in-match class menu: the map
// preview goes, the title and line are the hub's, the buttons are rewritten
// and later copies of the class button dropped; the pause opens it in the hub.
#include "game/ui/hq_pause.hpp"

#include <gtest/gtest.h>

namespace ui {
namespace {

using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

Item item(const char* name, const char* text, const char* action, float y = 0) {
  Item i;
  i.window.name = name;
  i.text = text;
  i.action = action;
  i.window.rect.y = y;
  i.window.rect.h = 30;
  return i;
}

TEST(HqPause, BuiltFromTheClassMenu) {
  Menu cls;
  cls.window.name = "class";
  cls.items = {item("title", "@MPUI_CHOOSE_CLASS_CAP", "", 20),
               item("mappreview", "", ""),
               item("MapPic", "", ""),
               item("", "@MPUI_CHOOSE_CLASS", "open changeclass", 100),
               item("", "@MPUI_CHOOSE_CLASS", "open changeclass", 140),
               item("", "@MPUI_CHANGE_TEAM", "open team_marinesopfor", 180),
               item("", "@MENU_CONTROLS", "open main_controls", 220),
               item("", "@MENU_LEAVE_GAME", "open popmenu_leavegame", 260)};
  const Menu m = build_hq_pause_menu(cls);
  EXPECT_EQ(m.window.name, "hq_pause");
  struct Want {
    const char* text;
    const char* action;
  };
  const Want want[] = {
      {"Headquarters", ""},
      {"Make classes, open supply drops, and get ready for the next game.", ""},
      {"Create a Class", "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"pc_cac_popup\" ;"},
      {"Supply Drops", "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"supply_drops\" ;"},
      {"@MENU_CONTROLS", "open main_controls"},
      {"Leave Headquarters", "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"exec\" \"disconnect\" ;"},
  };
  ASSERT_EQ(m.items.size(), std::size(want));
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    EXPECT_EQ(m.items[i].text, want[i].text) << i;
    EXPECT_EQ(m.items[i].action, want[i].action) << i;
  }
  EXPECT_GT(m.items[1].window.rect.y, m.items[0].window.rect.y);  // the line sits under the title
  EXPECT_EQ(cls.items.size(), 8u);  // the source is untouched
  EXPECT_EQ(pause_menu_name(true), "hq_pause");
  EXPECT_EQ(pause_menu_name(false), "class");
}

}  // namespace
}  // namespace ui
