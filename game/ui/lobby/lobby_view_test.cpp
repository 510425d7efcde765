// The new-style lobby menu made from the classic PRIVATE MATCH menu (the
// settings rows, the join-team, start and friends' buttons, the team slots
// by their classic places) and the lobby view's rosters and names.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby/lobby_view.hpp"

#include <gtest/gtest.h>

#include "game/ui/items.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby/lobby_menus.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby {
namespace {

namespace gen = drelk::zone::generic;

LobbyTemplate classic_template() {
  LobbyTemplate t;
  t.menu.window.name = "private_match";
  t.menu.on_esc = R"("play" "mouse_click" ; "close" "self" ; )";
  gen::Item row;
  row.item_type = 1;
  row.window.rect = gen::Rect{-300, 34, 200, 18, 1, 1};
  row.window.dynamic_flags = 4;
  row.window.fore_color = {1, 1, 1, 1};
  row.text_scale = 0.3f;
  t.row.push_back(row);
  return t;
}

Menu next_lobby(const LobbyState& lobby, const LocalMenus& local) {
  auto built = build_next_lobby_menu(lobby, build_private_match_menu(lobby, local, classic_template()));
  EXPECT_TRUE(built);
  return built ? *built : Menu{};
}

// An item's rectangle back on the canvas; none when the menu has no such item.
std::optional<frontend::NextRect> canvas(const Menu& m, std::string_view name) {
  for (const auto& i : m.items)
    if (i.window.name == name) {
      const auto& r = i.window.rect;
      return frontend::NextRect{r.x * 2.25f + 960, r.y * 2.25f, r.w * 2.25f, r.h * 2.25f};
    }
  return std::nullopt;
}

void expect_rect(const Menu& m, std::string_view name, frontend::NextRect want) {
  const auto got = canvas(m, name);
  ASSERT_TRUE(got) << name;
  EXPECT_NEAR(got->x, want.x, 0.01) << name;
  EXPECT_NEAR(got->y, want.y, 0.01) << name;
  EXPECT_NEAR(got->w, want.w, 0.01) << name;
  EXPECT_NEAR(got->h, want.h, 0.01) << name;
}

const gen::Item* find(const Menu& m, std::string_view name) {
  for (const auto& i : m.items)
    if (i.window.name == name) return &i;
  return nullptr;
}

TEST(NextLobbyMenu, SettingsRowsStartAndFriends) {
  UiRecords ui = ui_records_new(nullptr, {}, {});
  ui.lobby.lobby = lobby_initial();
  ui.lobby.lobby.bots[1] = {"A", "B", "C"};
  const Menu m = next_lobby(ui.lobby.lobby, ui.local);
  EXPECT_EQ(m.window.name, "next_lobby");
  // Map, mode, time, score, difficulty, split screen; team and hardcore are not rows.
  for (int k = 0; k < 6; ++k) expect_rect(m, "lobby_set_" + std::to_string(k), {96, 226 + 48.0f * k, 560, 44});
  EXPECT_FALSE(find(m, "lobby_set_6"));
  EXPECT_EQ(find(m, "lobby_set_1")->action, R"("play" "mouse_click" ; "open" "next_modes" ; )");
  EXPECT_NE(find(m, "lobby_set_5")->action.find("splitscreen"), std::string::npos);
  expect_rect(m, "lobby_start", {96, 528, 560, 60});
  // The page paints the start button's shown text: the classic row's label stays on it.
  const UiRecords with_texts = ui_records_new(std::make_shared<const UiContent>(), {}, {});
  EXPECT_EQ(menu_item_text_expr_untrimmed(with_texts.core, with_texts.stats, with_texts.content.content,
                                          *find(m, "lobby_start")),
            "Start Match");
  expect_rect(m, "lobby_join_team", {1594, 416, 160, 36});
  const float mm = 226 + 48 * 6 + 14 + 60 + 40;
  expect_rect(m, "lobby_invite", {96, mm + 34, 560, 48});
  expect_rect(m, "ui_pm_code", {96, mm + 96, 411, 48});
  expect_rect(m, "lobby_join", {519, mm + 96, 137, 48});
  expect_rect(m, "cac_back", {96, 984, 150, 44});
  EXPECT_EQ(find(m, "cac_back")->action, R"("play" "mouse_click" ; "close" "self" ; )");
  // The items keep their actions and draw nothing themselves.
  const gen::Item* start = find(m, "lobby_start");
  EXPECT_NE(start->action.find("lobbyStart"), std::string::npos);
  EXPECT_TRUE(start->text.empty());
  EXPECT_EQ(start->text_scale, 0);
  EXPECT_EQ(start->window.fore_color[3], 0);
}

TEST(NextLobbyMenu, TeamSlotsFromTheClassicPlaces) {
  UiRecords ui = ui_records_new(nullptr, {}, {});
  ui.lobby.lobby = lobby_initial();
  ui.lobby.lobby.local_count = 2;
  ui.lobby.lobby.teams = {1, 1, 0, 0};
  ui.lobby.lobby.bots[1] = {"A"};
  const Menu m = next_lobby(ui.lobby.lobby, ui.local);
  // Slot 0 on team 1: the join-team button sits in team 0's column.
  expect_rect(m, "lobby_join_team", {1083, 416, 160, 36});
  expect_rect(m, "lobby_player_1_0", {1337, 466, 433, 40});
  expect_rect(m, "lobby_switch_1_0", {1776, 466, 48, 40});
  EXPECT_FALSE(find(m, "lobby_profile_1_0"));
  expect_rect(m, "lobby_player_1_1", {1337, 509, 379, 40});
  expect_rect(m, "lobby_profile_1_1", {1722, 509, 48, 40});
  // The bot at classic y 100 is row 2.
  expect_rect(m, "lobby_bot_1_2", {1337, 552, 487, 40});
  EXPECT_NE(find(m, "lobby_bot_1_2")->action.find("lobbyRemove 1 0"), std::string::npos);
  expect_rect(m, "lobby_add_1_3", {1337, 595, 487, 40});
  expect_rect(m, "lobby_add_0_0", {826, 466, 487, 40});
}

TEST(NextLobbyMenu, NothingTakenKeepsTheClassicMenu) {
  UiRecords ui = ui_records_new(nullptr, {}, {});
  Menu classic;
  classic.window.name = "private_match";
  gen::Item title;
  title.item_type = 0;
  classic.items.push_back(title);
  EXPECT_FALSE(build_next_lobby_menu(ui.lobby.lobby, classic));
}

TEST(LobbyView, RostersAndNames) {
  UiRecords ui = ui_records_new(nullptr, {}, {});
  ui.lobby.lobby = lobby_initial();
  ui.lobby.lobby.in_lobby = true;
  ui.lobby.lobby.own_peer = 2;
  ui.lobby.lobby.members = {{"Host", 4, 1, 0b0111, 0, 0, 0}, {"Me", 0, 0, 1, 2, 0, 0}, {"Far", 9, 0, 1, 3, 1, 0}};
  ui.lobby.lobby.bots[1] = {"Bot A"};
  const LobbyView v = lobby_view_build(ui.stats, ui.content.content, ui.lobby.lobby, ui.local);
  ASSERT_EQ(v.rosters[0].size(), 2u);  // this game's own member is its You row
  EXPECT_TRUE(std::holds_alternative<roster::You>(v.rosters[0][0]));
  const auto& host = std::get<roster::Member>(v.rosters[0][1]);
  EXPECT_EQ(host.name, "Host  [Grenmark Sorrel]");
  EXPECT_TRUE(host.host);
  ASSERT_EQ(v.rosters[1].size(), 2u);
  EXPECT_EQ(std::get<roster::Member>(v.rosters[1][0]).name, "Far");
  EXPECT_EQ(std::get<roster::Bot>(v.rosters[1][1]).name, "Bot A");
  EXPECT_EQ(v.host_name, std::optional<std::string>("Host"));
  EXPECT_TRUE(v.locked);  // a guest of a relay lobby
  EXPECT_EQ(v.setting_rows, 9u);
  ui.lobby.lobby.listing.kind = ListingSlot::Kind::Unpublished;
  EXPECT_EQ(lobby_view_build(ui.stats, ui.content.content, ui.lobby.lobby, ui.local).setting_rows, 6u);
  EXPECT_TRUE(lobby_view_build(ui.stats, ui.content.content, ui.lobby.lobby, ui.local).is_public);
}

// The view says when the mode has no teams (free-for-all), for the page's columns.
TEST(LobbyView, FreeForAllByTheSelectedMode) {
  UiRecords ui = ui_records_new(nullptr, {}, {});
  ui.lobby.lobby = lobby_initial();
  for (const std::uint8_t mode : {0, 1, 2, 3}) {
    ui.lobby.lobby.mode = mode;
    EXPECT_EQ(lobby_view_build(ui.stats, ui.content.content, ui.lobby.lobby, ui.local).free_for_all, mode == 1)
        << int(mode);
  }
}

}  // namespace
}  // namespace ui::lobby
