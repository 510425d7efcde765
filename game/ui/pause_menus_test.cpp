// The pause menus made from a small in-match menu laid out as the base game
// lays out its own (a left-hand column of buttons 40 apart, the match's texts
// on the right), and the shared removal rules, as tables of items in and out.
#include "drelk/generic/menu.hpp"
#include "game/ui/pause_menus.hpp"

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "game/ui/frontend/match_panels.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

#include <cmath>
#include <limits>

namespace ui {
namespace {

using drelk::zone::generic::Expression;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

Item item(std::string text, float y, std::string action = "", float x = -310, std::uint8_t horz = 2,
          std::int32_t type = 1) {
  Item i;
  i.text = std::move(text);
  i.action = std::move(action);
  i.item_type = type;
  i.window.rect = {x, y, 200, 32, horz, 1};
  return i;
}
Item label(std::string text, float y, float x = -310, std::uint8_t horz = 2) {
  return item(std::move(text), y, "", x, horz, 0);
}
Expression visible() { return {ExprOp{16}, ExprString{"1"}}; }

struct Row {
  std::string text;  // the shown text (display text, upper-cased)
  float y;
};
std::vector<Row> rows_of(const Menu& m) {
  std::vector<Row> out;
  for (const Item& i : m.items) out.push_back({item_display_text(i), i.window.rect.y});
  return out;
}
void expect_rows(const Menu& m, const std::vector<Row>& want) {
  const auto got = rows_of(m);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << got[i].text;
  }
}

Menu class_menu(std::vector<Item> items) {
  Menu m;
  m.window.name = "class";
  m.items = std::move(items);
  return m;
}

TEST(PauseMenus, DisplayTextAndRows) {
  Item plain = item("@Menu_Options", 10);
  EXPECT_EQ(item_display_text(plain), "@MENU_OPTIONS");
  plain.text_exp = {ExprOp{16}, ExprString{"Quit Mission"}};
  EXPECT_EQ(item_display_text(plain), "QUIT MISSION");
  plain.text_exp = {ExprOp{16}, ExprOp{68}};  // a function, not a string: the item's text
  EXPECT_EQ(item_display_text(plain), "@MENU_OPTIONS");
  plain.text_exp = {ExprOp{16}, ExprString{"a"}, ExprOp{1}};  // three entries: the item's text
  EXPECT_EQ(item_display_text(plain), "@MENU_OPTIONS");

  const std::vector<Item> items = {label("@MPUI_CALL_VOTE", 50), item("@mpui_call_vote", 70),
                                   item("@MPUI_CALL_VOTE", 90)};
  EXPECT_EQ(menu_find_button_row(items, "@MPUI_CALL_VOTE"), 70.0f);  // the first button; labels do not count
  EXPECT_EQ(menu_find_button_row(items, "@MPUI_MUTE_PLAYERS"), std::nullopt);
}

TEST(PauseMenus, MatchPauseLosesVoteAndMuteAndClosesUp) {
  struct Case {
    const char* what;
    std::vector<Item> in;
    std::vector<Row> out;
  };
  const Case cases[] = {
      {"rows above the vote row",
       {item("Resume", 120), item("@MPUI_CHOOSE_CLASS", 160), item("@MPUI_CHANGE_TEAM", 200),
        item("@MPUI_CALL_VOTE", 240), label("vote icon", 240), item("@MPUI_MUTE_PLAYERS", 280),
        item("@MENU_OPTIONS", 320), label("note", 340), item("@MENU_LEAVE_GAME", 360),
        label("right panel", 300, 20, 3)},
       {{"RESUME", 120},
        {"@MPUI_CHOOSE_CLASS", 160},
        {"@MPUI_CHANGE_TEAM", 200},
        {"@MENU_OPTIONS", 240},
        {"NOTE", 260},
        {"@MENU_LEAVE_GAME", 280},
        {"RIGHT PANEL", 300}}},
      // The vote row on top: the rows under the mute row rise by twice the vote-to-mute distance.
      {"vote row on top",
       {item("@MPUI_CALL_VOTE", 120), item("@MPUI_MUTE_PLAYERS", 150), item("@MENU_LEAVE_GAME", 200),
        item("centred elsewhere", 200, "", 20, 2)},
       {{"@MENU_LEAVE_GAME", 140}, {"CENTRED ELSEWHERE", 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto m = class_pause_menu_build(class_menu(c.in), false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->window.name, "class");
    expect_rows(*m, c.out);
  }
  // Without either row the builder gives up (the base game's menu opens as it is).
  EXPECT_FALSE(class_pause_menu_build(class_menu({item("@MPUI_CALL_VOTE", 120)}), false));
  EXPECT_FALSE(class_pause_menu_build(class_menu({item("@MPUI_MUTE_PLAYERS", 120)}), true));
}

TEST(PauseMenus, MissionPauseDropsEndGameClassAndTeamRows) {
  std::vector<Item> in = {
      item("Resume", 120, "close class"),
      item("@MPUI_CHOOSE_CLASS", 160, "\"scriptMenuResponse\" \"changeclass_marines\""),
      item("@MPUI_CHANGE_TEAM", 200, "\"scriptMenuResponse\" \"changeteam\""),
      // A class button sharing its row with another button: the row stays.
      item("@MPUI_CHOOSE_CLASS", 240, "\"scriptMenuResponse\" \"changeclass_opfor\""),
      item("@MENU_CONTROLS", 240, "open main_controls"),
      item("@MPUI_CALL_VOTE", 280),
      item("@MPUI_MUTE_PLAYERS", 320),
      item("@MPUI_END_GAME", 360, "open popup_endgame"),
      label("half past", 200.5f),  // 0.5 below a dropped row: neither dropped with it nor moved for it
      item("@MENU_LEAVE_GAME", 400, "open popup_leavegame"),
  };
  in.back().visible_exp = visible();
  // Vote and mute go and the rows under them rise by 80; then the end-game
  // button goes and the rows 160 and 200, all class or team buttons, close up by 40 each.
  const auto m = class_pause_menu_build(class_menu(in), true);
  ASSERT_TRUE(m);
  expect_rows(*m, {{"RESUME", 120},
                   {"@MPUI_CHOOSE_CLASS", 160},
                   {"@MENU_CONTROLS", 160},
                   {"HALF PAST", 160.5f},
                   {"QUIT MISSION", 240}});
  EXPECT_TRUE(m->items.back().visible_exp.empty());
  EXPECT_EQ(m->items.back().text, "@MENU_LEAVE_GAME");  // the text itself stays; the text expression shows
  // Outside a mission the same menu keeps its class, team and end-game rows.
  const auto match = class_pause_menu_build(class_menu(in), false);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->items.size(), in.size() - 2);

  // With rows 40 apart the class and team rows close up by 40 each.
  const auto spaced = class_pause_menu_build(
      class_menu({item("Resume", 120, "close class"),
                  item("@MPUI_CHOOSE_CLASS", 160, "\"scriptMenuResponse\" \"changeclass_marines\""),
                  item("@MPUI_CHANGE_TEAM", 200, "\"scriptMenuResponse\" \"changeteam\""),
                  item("@MENU_OPTIONS", 240, "open options"), item("@MPUI_END_GAME", 280, "open popup_endgame"),
                  item("@MPUI_CALL_VOTE", 320), item("@MPUI_MUTE_PLAYERS", 360),
                  item("@MENU_LEAVE_GAME", 400, "open popup_leavegame")}),
      true);
  ASSERT_TRUE(spaced);
  expect_rows(*spaced, {{"RESUME", 120}, {"@MENU_OPTIONS", 160}, {"QUIT MISSION", 240}});

  // A single row has no step: the rows stay, the leave button is renamed all the same.
  const auto single = class_pause_menu_build(
      class_menu({item("@MPUI_CALL_VOTE", 100), item("@MPUI_MUTE_PLAYERS", 140),
                  item("@MPUI_CHANGE_TEAM", 180, "changeteam"), item("x", 180, "open popup_leavegame", 20, 2)}),
      true);
  ASSERT_TRUE(single);
  expect_rows(*single, {{"@MPUI_CHANGE_TEAM", 100}, {"QUIT MISSION", 180}});
}

TEST(PauseMenus, HeadquartersPauseFromTheClassMenu) {
  Item game_type = label("", 40, 20, 1);
  game_type.text_exp = {ExprOp{16}, ExprOp{68}, ExprOp{1}};
  Item description = label("", 70, 20, 1);
  description.text_exp = {ExprOp{16}, ExprOp{70}, ExprOp{1}};
  Item lone_name = label("kept", 90, 20, 1);
  lone_name.text_exp = {ExprOp{68}};  // the operator is not the second entry
  Item map_name = label("", 100, 20, 1);
  map_name.text_exp = {ExprString{"@"}, ExprOp{5}, ExprOp{56}, ExprString{"mp/mapsTable.csv"}};
  Item minimap = label("", 150, 20, 1);
  minimap.window.name = "mini_map2";
  Item compass = label("", 150, 20, 1);
  compass.window.name = "compassFrame";
  std::vector<Item> in = {
      game_type,
      description,
      lone_name,
      map_name,
      minimap,
      compass,
      label("right 110", 110, 20, 3),
      label("right 380", 380, 20, 3),
      label("right 109.9", 109.9f, 20, 3),
      label("right 380.1", 380.1f, 20, 3),
      item("@MPUI_CHOOSE_CLASS", 120, "\"scriptMenuResponse\" \"changeclass_marines\""),
      item("@MPUI_CHOOSE_CLASS", 120, "\"scriptMenuResponse\" \"changeclass_opfor\""),
      item("@MPUI_CHANGE_TEAM", 160, "\"scriptMenuResponse\" \"changeteam\""),
      item("@MENU_OPTIONS", 200, "open options"),
      item("@MPUI_CALL_VOTE", 240),
      item("@MPUI_MUTE_PLAYERS", 280),
      item("@MENU_LEAVE_GAME", 320, "open popup_leavegame"),
      item("@MENU_LEAVE_GAME", 320, "open popup_leavegame"),
  };
  in[10].visible_exp = visible();
  in[12].visible_exp = visible();
  const auto m = hq_pause_menu_build(class_menu(in));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "hq_pause");
  const std::string line = base::to_ascii_upper(kHqPauseLine);
  expect_rows(*m, {{"HEADQUARTERS", 40},
                   {line, 70},
                   {"KEPT", 90},
                   {"RIGHT 109.9", 109.9f},
                   {"RIGHT 380.1", 380.1f},
                   {"CREATE A CLASS", 120},
                   {"SUPPLY DROPS", 160},
                   {"@MENU_OPTIONS", 200},
                   {"LEAVE HEADQUARTERS", 240}});  // up by leave - vote = 80
  struct Want {
    std::size_t at;
    std::string action;
    bool visible_cleared;
  };
  const Want want[] = {
      {5, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"pc_cac_popup\" ; ", true},
      {6, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"supply_drops\" ; ", false},
      {8, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"exec\" \"disconnect\" ; ", true},
  };
  for (const Want& w : want) {
    EXPECT_EQ(m->items[w.at].action, w.action) << w.at;
    EXPECT_EQ(m->items[w.at].visible_exp.empty(), w.visible_cleared) << w.at;
  }
  // The text expression is the literal one: "(" and the string.
  EXPECT_EQ(m->items[6].text_exp, (Expression{ExprOp{16}, ExprString{"Supply Drops"}}));
  EXPECT_EQ(m->items[6].text, "@MPUI_CHANGE_TEAM");

  // Each of the three rows is needed.
  for (const char* missing : {"@MPUI_CALL_VOTE", "@MPUI_MUTE_PLAYERS", "@MENU_LEAVE_GAME"}) {
    std::vector<Item> without = in;
    std::erase_if(without, [&](const Item& i) { return i.text == missing; });
    EXPECT_FALSE(hq_pause_menu_build(class_menu(without))) << missing;
  }
}

// The base game's order, with options, controls and the end of the match
// between the mute and the leave rows: every row the hub keeps stands on a row
// of its own, one step under the other (the rows under the mute row close the
// vote and mute rows' gap rather than move up by leave - vote), and no team
// is shown.
TEST(PauseMenus, HeadquartersRowsKeepRowsOfTheirOwn) {
  // And the player's faction's emblem, which the hub (no team's match) drops,
  // as it drops End Game (no match to end), the rows under it closing up.
  Item emblem = label("Marines", 300, 20, 1);
  emblem.window.rect.w = emblem.window.rect.h = 100;
  const auto m = hq_pause_menu_build(class_menu({
      emblem,
      item("Resume Game", 120, "close class"),
      item("@MPUI_CHOOSE_CLASS", 160, "\"scriptMenuResponse\" \"changeclass_marines\""),
      item("@MPUI_CHANGE_TEAM", 200, "\"scriptMenuResponse\" \"changeteam\""),
      item("@MPUI_CALL_VOTE", 240),
      item("@MPUI_MUTE_PLAYERS", 280),
      item("@MENU_OPTIONS", 320, "open main_options"),
      item("@MENU_CONTROLS", 360, "open main_controls"),
      item("@MPUI_END_GAME", 400, "open popup_endgame"),
      item("@MENU_LEAVE_GAME", 440, "open popup_leavegame"),
  }));
  ASSERT_TRUE(m);
  expect_rows(*m, {{"RESUME GAME", 120},
                   {"CREATE A CLASS", 160},
                   {"SUPPLY DROPS", 200},
                   {"@MENU_OPTIONS", 240},
                   {"@MENU_CONTROLS", 280},
                   {"LEAVE HEADQUARTERS", 320}});
}

TEST(PauseMenus, HeadquartersItemsOneAtATime) {
  HqItemsContext context{280, 80};
  Item below = label("moved", 300);
  EXPECT_TRUE(hq_menu_items(context, below));
  EXPECT_FLOAT_EQ(below.window.rect.y, 220);
  Item right = label("not left", 300, -310, 3);  // not centred: stays
  EXPECT_TRUE(hq_menu_items(context, right));
  EXPECT_FLOAT_EQ(right.window.rect.y, 300);
  Item at_cut = label("at cut", 280);
  EXPECT_TRUE(hq_menu_items(context, at_cut));
  EXPECT_FLOAT_EQ(at_cut.window.rect.y, 280);
  Item first = item("@mpui_choose_class", 120), second = item("@MPUI_CHOOSE_CLASS", 160);
  EXPECT_TRUE(hq_menu_items(context, first));
  EXPECT_TRUE(context.class_seen);
  EXPECT_FALSE(hq_menu_items(context, second));
  Item other = item("@MENU_OPTIONS", 200, "open options");
  EXPECT_TRUE(hq_menu_items(context, other));
  EXPECT_EQ(other.action, "open options");
  EXPECT_TRUE(other.text_exp.empty());
}

TEST(PauseMenus, SharedRemovalRules) {
  struct Case {
    const char* rule;
    void (*apply)(PauseItems&);
    std::vector<Item> in;
    std::vector<std::string> kept;
  };
  auto leave_hq = [](float y) {
    Item i = item("x", y);
    i.text_exp = {ExprOp{16}, ExprString{"Leave Headquarters"}};
    return i;
  };
  Item three_entries = leave_hq(40);
  three_entries.text = "three";
  three_entries.text_exp.push_back(ExprOp{1});
  Item first_leave = leave_hq(10);
  first_leave.text = "first";
  const Case cases[] = {
      {"spectator buttons",
       remove_spectator_buttons,
       {item("spec", 10, "\"scriptMenuResponse\" \"spectator\""), item("bare word", 20, "spectator"),
        label("label", 30), item("auto", 40, "\"scriptMenuResponse\" \"autoassign\"")},
       {"bare word", "label", "auto"}},
      {"end-game buttons",
       remove_endgame_buttons,
       {item("end", 10, "open popup_endgame"), label("not a button", 20), item("leave", 30, "open popup_leavegame")},
       {"not a button", "leave"}},
      {"duplicate leave buttons",
       remove_duplicate_leave_buttons,
       {first_leave, leave_hq(20), three_entries, label("label", 30)},
       {"first", "three", "label"}},
      {"figure rows",
       [](PauseItems& items) {
         const float rows[] = {100, 200};
         remove_figure_rows(items, rows);
       },
       {item("inside", 100, "", 0), item("near", 200.4f, "", 229), item("edge", 100, "", -100),
        item("edge2", 100, "", 230), item("other row", 150, "", 0)},
       {"edge", "edge2", "other row"}},
      {"listed rows",
       [](PauseItems& items) {
         const float rows[] = {100};
         remove_listed_rows(items, rows);
       },
       {item("left", 100.3f), item("right", 100, "", 20, 2), item("half", 100.5f), item("at -200", 100, "", -200)},
       {"right", "half", "at -200"}},
      {"vote and mute rows",
       [](PauseItems& items) { remove_vote_mute_rows(items, 100, 140); },
       {item("vote", 100), label("mute label", 140), item("stay", 120), label("nan", std::nanf(""))},
       {"stay", "nan"}},
  };
  for (const Case& c : cases) {
    PauseItems items = c.in;
    c.apply(items);
    std::vector<std::string> kept;
    for (const Item& i : items) kept.push_back(i.text);
    EXPECT_EQ(kept, c.kept) << c.rule;
  }
}

TEST(PauseMenus, PauseNames) {
  EXPECT_EQ(pause_menu_name(true), "hq_pause");
  EXPECT_EQ(pause_menu_name(false), "class");
}

// The sample install's pause menu as a player sees it: "Your team" names the
// team the player is on (a networked guest's follows the host's word,
// menus_take_team), and a networked guest is offered no End Game: the
// match is its host's to end. A guest's Leave leaves the host's lobby too.
TEST(PauseMenus, ThePausePanelShowsThePlayersTeamAndAGuestCannotEndTheMatch) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  for (const bool guest : {false, true})
    for (const match::Team team : {match::Team::Allies, match::Team::Axis}) {
      SCOPED_TRACE(std::string(guest ? "guest, " : "local, ") + (team == match::Team::Axis ? "opfor" : "marines"));
      UiRecords state = ui_records_new(content, default_setting_pages(), StatsStore{});
      state.core.in_match = true;
      state.core.as_guest = guest;
      ingame::menus_take_team(state.core, team);
      menu_open(state, pause_menu_name(false));
      ASSERT_FALSE(state.core.open.empty());
      const OpenMenu& pause = state.core.open.back();
      EXPECT_EQ(
          frontend::next_item_text(state.core, state.stats, state.content.content, state.browser, pause, "m_faction"),
          team == match::Team::Axis ? "Opfor" : "Marines");
      const bool end_game = std::any_of(pause.menu->items.begin(), pause.menu->items.end(), [](const Item& i) {
        return i.action.find("popup_endgame") != std::string::npos;
      });
      EXPECT_EQ(end_game, !guest);
      state.lobby.lobby.in_lobby = true;
      state.lobby.lobby.own_peer = guest ? 3 : 0;
      console_commands_run(state, "disconnect");
      EXPECT_TRUE(state.core.leave_match_requested);
      EXPECT_EQ(state.lobby.lobby.pending_action, guest ? 2 : 255) << "a guest's leave leaves the lobby";
    }
}

// End Game's Yes runs "endround": the match's host (or a local match) asks
// the match to end now; the hub's End Game leaves the hub as its Leave does;
// a mission, a guest and the front end have no match of theirs to end.
TEST(PauseMenus, EndGameEndsTheMatchWhereThereIsOneToEnd) {
  struct Case {
    const char* where;
    bool in_match, hub, campaign, guest;
    bool end, leave;
  };
  const Case cases[] = {
      {"a local match or a host", true, false, false, false, true, false},
      {"the hub", true, true, false, false, false, true},
      {"a mission", true, false, true, false, false, false},
      {"a guest", true, false, false, true, false, false},
      {"the front end", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    UiRecords state;
    state.core.in_match = c.in_match;
    state.core.in_hub = c.hub;
    state.core.in_campaign = c.campaign;
    state.core.as_guest = c.guest;
    console_commands_run(state, "\"endround\" ; ");
    EXPECT_EQ(state.core.end_match_requested, c.end) << c.where;
    EXPECT_EQ(state.core.leave_match_requested, c.leave) << c.where;
  }
}

// The classic leave popup asks the question of where the player is: its
// first message item reads it, a second message item is emptied, the buttons
// keep their texts and scripts.
TEST(PauseMenus, LeavePopupAsksWhereThePlayerIs) {
  EXPECT_EQ(leave_question(false, false), "Leave this match?");
  EXPECT_EQ(leave_question(true, false), "Quit this mission?");
  EXPECT_EQ(leave_question(false, true), "Leave Headquarters?");
  Menu popup;
  popup.window.name = "popup_leavegame";
  popup.items = {label("@MENU_LEAVE_GAME", 0), label("@MENU_LEAVE_GAME_QUESTION", 40),
                 item("@MENU_YES", 80, "\"exec\" \"disconnect\" ;"), item("@MENU_NO", 120, "close self"),
                 label("", 160)};
  const Menu m = leave_popup_with_question(popup, "Quit this mission?");
  ASSERT_EQ(m.items.size(), 5u);
  EXPECT_EQ(m.items[0].text_exp, (Expression{ExprOp{16}, ExprString{"Quit this mission?"}}));
  EXPECT_EQ(m.items[1].text_exp, (Expression{ExprOp{16}, ExprString{""}}));
  EXPECT_TRUE(m.items[2].text_exp.empty());
  EXPECT_EQ(m.items[2].action, "\"exec\" \"disconnect\" ;");
  EXPECT_TRUE(m.items[3].text_exp.empty());
  EXPECT_TRUE(m.items[4].text_exp.empty());
}

}  // namespace
}  // namespace ui
