// Which new-style page the menu runtime opens in place of a base game menu:
// by the menu's name, only in the new style, keeping the requested name on
// the stack (the in-match menus only where they have a left-hand column),
// with the pages' opening times; and the plain painter of the
// pages that have none of their own.
#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/modes_page.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;

gen::Item button(std::string text, std::string action, float x, float y, std::uint8_t align = 1) {
  gen::Item i;
  i.item_type = 1;
  i.text = std::move(text);
  i.action = std::move(action);
  i.window.rect = gen::Rect{x, y, 120, 18, align, 1};
  i.window.dynamic_flags = 4;
  i.window.fore_color = {1, 1, 1, 1};
  i.text_scale = 0.3f;
  return i;
}

std::shared_ptr<const Menu> menu(std::string name, std::vector<gen::Item> items) {
  auto m = std::make_shared<Menu>();
  m->window.name = std::move(name);
  m->on_esc = "\"close\" \"self\"";
  m->items = std::move(items);
  return m;
}

// The base game's menus the pages are made from: the class list, a class
// menu (whose first left-hand row also shapes the lobby), a weapon popup,
// the campaign menu and the profile chooser.
UiRecords content_state(std::string_view style) {
  auto content = std::make_shared<UiContent>();
  content->menus["pc_cac_popup"] = menu("pc_cac_popup", {button("Class 1", "\"open\" \"menu_cac_assault\"", 10, 40)});
  content->menus["menu_cac_assault"] =
      menu("menu_cac_assault", {button("Primary Weapon", "\"open\" \"popup_cac_primary\"", 20, 34)});
  content->menus["popup_cac_primary"] = menu("popup_cac_primary", {button("M4", "\"close\" \"self\"", 10, 60)});
  content->menus["sp:main_text"] = menu("main_text", {button("New Game", "\"open\" \"x\"", 10, 60)});
  content->menus["player_profile"] = menu("player_profile", {button("Player", "\"open\" \"x\"", 10, 60)});
  content->menus["popup_leavegame"] = menu("popup_leavegame", {button("Yes", "\"exec\" \"disconnect\" ;", 10, 60),
                                                               button("No", "\"close\" \"self\" ;", 10, 80)});
  // The in-match menus: a class column on the left, a team menu without one.
  const std::string assault = "\"scriptMenuResponse\" \"assault_mp,0\"";
  content->menus["changeclass"] = menu("changeclass", {button("Assault", assault, -300, 60, 2)});
  // The pause menus are made from "class", which has the vote, mute and leave rows.
  content->menus["class"] = menu("class", {button("Resume Game", "\"close\" \"self\"", -300, 60, 2),
                                           button("@MPUI_CALL_VOTE", "\"open\" \"x\"", -300, 84, 2),
                                           button("@MPUI_MUTE_PLAYERS", "\"open\" \"x\"", -300, 108, 2),
                                           button("@MENU_LEAVE_GAME", "\"open\" \"popup_leavegame\"", -300, 132, 2)});
  content->menus["team_marinesopfor"] = menu("team_marinesopfor", {button("Marines", assault, 10, 60)});
  UiRecords ui = ui_records_new(std::move(content), {}, {});
  dvar_set(ui.core, ui.stats, "ui_menustyle", style);
  ui.lobby.lobby = lobby::lobby_initial();
  return ui;
}

TEST(OpenInPlace, NamesOpenTheirPages) {
  struct Case {
    const char* style;
    const char* open;
    const char* menu;  // the record on top, "" when nothing opened
  } cases[] = {
      {"modern", "pc_cac_popup", "next_cac_select"},
      {"modern", "menu_cac_assault", "next_cac_edit"},
      {"modern", "sp:main_text", "sp_modern"},
      {"modern", "player_profile", "next_profiles"},
      {"modern", "next_modes", "next_modes"},
      {"modern", "next_streaks", "next_streaks"},
      {"modern", "private_match", "next_lobby"},
      {"modern", "MENU_CAC_ASSAULT", "next_cac_edit"},
      {"classic", "pc_cac_popup", "pc_cac_popup"},
      {"classic", "menu_cac_assault", "menu_cac_assault"},
      {"classic", "private_match", "private_match"},
      {"classic", "next_modes", "next_modes"},  // a built page opens in either style
      {"classic", "sp:main_text", "main_text"},
      {"modern", "changeclass", "next_match|changeclass"},
      {"modern", "class", "next_match|class"},
      {"modern", "hq_pause", "next_match|hq_pause"},
      {"modern", "team_marinesopfor", "team_marinesopfor"},
      {"classic", "changeclass", "changeclass"},
      {"classic", "hq_pause", "hq_pause"},
      {"modern", "popup_leavegame", "next_popup|popup_leavegame"},
      {"classic", "popup_leavegame", "popup_leavegame"},
  };
  for (const Case& c : cases) {
    UiRecords ui = content_state(c.style);
    menu_open(ui, c.open);
    if (!*c.menu) {
      EXPECT_TRUE(ui.core.open.empty()) << c.style << " " << c.open;
      continue;
    }
    ASSERT_EQ(ui.core.open.size(), 1u) << c.style << " " << c.open;
    EXPECT_EQ(ui.core.open.back().menu->window.name, c.menu) << c.style << " " << c.open;
    // The stack keeps the name that was asked for.
    EXPECT_EQ(ui.core.open.back().name, base::to_ascii_lower(c.open)) << c.style << " " << c.open;
  }
}

TEST(OpenInPlace, ChoicePopupsOverTheClassEditorBecomeChoiceScreens) {
  UiRecords ui = content_state("modern");
  menu_open(ui, "popup_cac_primary");
  // No class editor open: the small popup is restyled as any other.
  EXPECT_EQ(ui.core.open.back().menu->window.name, "next_popup|popup_cac_primary");
  menu_close(ui, "popup_cac_primary");
  menu_open(ui, "pc_cac_popup");
  menu_run_script(ui, ui.core.open.back().menu->items.front().action, "pc_cac_popup");
  ASSERT_EQ(ui.core.open.back().menu->window.name, "next_cac_edit");
  menu_run_script(ui, ui.core.open.back().menu->items.front().action, "menu_cac_assault");
  EXPECT_TRUE(ui.core.open.back().menu->window.name.starts_with("next_pick|")) << ui.core.open.back().menu->window.name;
  EXPECT_EQ(ui.core.open.back().name, "popup_cac_primary");
}

TEST(OpenInPlace, OpeningTimesOfTheLobbyAndClassPages) {
  UiRecords ui = content_state("modern");
  EXPECT_EQ(ui.front_end.next_opened.lobby, INT64_MIN);
  menu_open(ui, "private_match");
  const std::int64_t first = ui.front_end.next_opened.lobby;
  EXPECT_NE(first, INT64_MIN);
  // A refresh in place keeps the first time, so the page does not fade in again.
  ui.front_end.next_opened.lobby = first - 5000;
  lobby::lobby_refresh_menu(ui);
  EXPECT_EQ(ui.core.open.back().menu->window.name, "next_lobby");
  EXPECT_EQ(ui.front_end.next_opened.lobby, first - 5000);
  menu_open(ui, "menu_cac_assault");
  EXPECT_NE(ui.front_end.next_opened.cac_edit, INT64_MIN);
}

TEST(ModesPage, PaintsTheLobbysModesAndTheShownOne) {
  UiRecords ui = testing_support::fixed_font_state();
  dvar_set(ui.core, ui.stats, "ui_menustyle", "modern");
  menu_open(ui, "next_modes");
  ASSERT_EQ(ui.core.open.size(), 1u);
  std::vector<draw::DrawCommand> list;
  draw_next_modes(ui.core, ui.stats, ui.content.content, ui.lobby.lobby, ui.core.open.back(), 1920, 1080, list);
  std::string letters = testing_support::joined_letters(list);
  for (const char* label : {"TeamDeathmatch", "Free-for-all", "Domination", "Sabotage", "GAMETYPE", "Hardcore", "Off"})
    EXPECT_TRUE(testing_support::drew_letters(letters, label)) << label;
  // The panel shows the lobby's current mode until a row is focused.
  EXPECT_TRUE(testing_support::drew_letters(letters, mode_description("Team Deathmatch").text));
  ui.core.focus_menu = ui.core.open.back().name;
  ui.core.focus_item = 2;  // the third row, Domination
  ui.lobby.lobby.hardcore = true;
  list.clear();
  draw_next_modes(ui.core, ui.stats, ui.content.content, ui.lobby.lobby, ui.core.open.back(), 1920, 1080, list);
  letters = testing_support::joined_letters(list);
  EXPECT_TRUE(testing_support::drew_letters(letters, mode_description("Domination").text));
  EXPECT_TRUE(testing_support::drew_letters(letters, "Hardcore: a minimal HUD and less health."));
  // Menus with pages of their own are left alone.
  OpenMenu other = ui.core.open.back();
  auto m = std::make_shared<Menu>(*other.menu);
  m->window.name = "next_lobby";
  other.menu = m;
  list.clear();
  draw_next_modes(ui.core, ui.stats, ui.content.content, ui.lobby.lobby, other, 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ui::frontend
