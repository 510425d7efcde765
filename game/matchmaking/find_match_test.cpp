// The Find Match controller: queued screen commands against the matchmaker
// (search and cancel, joins of listed rows, the filter cycles), the published
// copy of the state, the made-up lobbies and the menu rebuilt per row count.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/matchmaking/find_match.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"
#include "testing/scoped_env.hpp"

namespace matchmaking {
namespace {

namespace next = ui::frontend;
using K = ui::MatchmakingRequest::Kind;

FoundLobby found(std::uint64_t room, std::uint8_t members, std::uint8_t max, std::uint8_t open = 1) {
  FoundLobby l;
  l.entry.room = room;
  l.entry.members = members;
  l.entry.ping_ms = 30;
  l.entry.listing = mp::Listing{"war", "mp_drillyard", static_cast<std::uint8_t>(members + 2), max, 0, 0, open, ""};
  l.relay = 0;
  return l;
}

struct Rig {
  ui::UiRecords ui = ui::ui_records_new(std::make_shared<ui::UiContent>(), {}, {});
  Matchmaker mm;
  online::OnlineState online;
  std::vector<online::SessionStart> started;
  std::size_t rows_built = 0;
  float now = 100;

  Rig() {
    mm.hooks.spawn_thread = [](auto, auto) { return false; };
    mm.hooks.begin_match = [this](online::OnlineState&, online::RelayEndpoint, online::SessionStart s) {
      started.push_back(s);
    };
    mm.relays.push_back(RelayStatus{online::RelayEndpoint{}, std::nullopt, 20});
  }
  // Posts the script words as the screen's buttons do, then runs one frame.
  void press(std::vector<std::string> words, bool mock = false) {
    ui::matchmaking_ui_command(ui.find_match.matchmaking, words);
    frame(mock);
  }
  void frame(bool mock = false) { join_browser_update(ui, mm, online, now, rows_built, mock); }
};

TEST(FindMatch, FindTwiceSearchesThenCancels) {
  Rig rig;
  rig.press({"mmFind"});
  EXPECT_EQ(find_match_phase(rig.mm), 1);
  next::FindMatchState s = rig.ui.find_match.find_match;
  EXPECT_TRUE(s.searching);
  EXPECT_EQ(s.status, "Searching for a match...");
  rig.press({"mmFind"});  // posted as cancel while the search runs
  EXPECT_EQ(find_match_phase(rig.mm), 0);
  s = rig.ui.find_match.find_match;
  EXPECT_FALSE(s.searching);
  EXPECT_EQ(s.status, "");

  // No search starts while an online session runs.
  rig.online.status = online::status::Connecting{};
  rig.press({"mmFind"});
  EXPECT_EQ(find_match_phase(rig.mm), 0);
  // A failed start counts as no session.
  rig.online.status = online::status::Failed{"no relay"};
  rig.press({"mmFind"});
  EXPECT_EQ(find_match_phase(rig.mm), 1);
}

TEST(FindMatch, FilterCyclesComeRoundAgain) {
  Rig rig;
  const std::vector<std::optional<std::string>> modes = {"war", "dm", "war3p", std::nullopt};
  for (const auto& mode : modes) {
    rig.mm.refresh_now = false;
    rig.press({"mmMode"});
    EXPECT_EQ(rig.mm.mode_filter, mode);
    EXPECT_TRUE(rig.mm.refresh_now);
  }
  for (std::uint16_t ping : {80, 150, 250, 0}) {
    rig.press({"mmPing"});
    EXPECT_EQ(rig.mm.max_ping, ping);
  }
  rig.press({"mmFull"});
  EXPECT_TRUE(rig.mm.hide_full);
  EXPECT_TRUE(rig.ui.find_match.find_match.hide_full);
  rig.press({"mmFull"});
  EXPECT_FALSE(rig.mm.hide_full);
  // Several commands of one frame are handled in order.
  ui::matchmaking_ui_command(rig.ui.find_match.matchmaking, std::vector<std::string>{"mmMode"});
  ui::matchmaking_ui_command(rig.ui.find_match.matchmaking, std::vector<std::string>{"mmMode"});
  rig.frame();
  EXPECT_EQ(rig.mm.mode_filter, std::optional<std::string>("dm"));
  EXPECT_EQ(rig.ui.find_match.find_match.mode_filter, 2);
}

TEST(FindMatch, JoinsOnlyAJoinableRowOnScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool searching;
    bool joins;
  } cases[] = {
      {"an open row", {"mmJoin", "0"}, false, true},
      {"a full row", {"mmJoin", "1"}, false, false},
      {"a closed row", {"mmJoin", "2"}, false, false},
      {"past the list", {"mmJoin", "3"}, false, false},
      {"no row number", {"mmJoin"}, false, false},
      {"while searching", {"mmJoin", "0"}, true, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.mm.lobbies = {found(41, 3, 8), found(42, 8, 8), found(43, 1, 8, 0)};
    rig.frame();  // the rows reach the screen's copy
    if (c.searching) rig.mm.state = search::Searching{rig.now, rig.now + 60, {}};
    rig.press(c.words);
    ASSERT_EQ(rig.started.size(), c.joins ? 1u : 0u) << c.name;
    if (!c.joins) continue;
    EXPECT_EQ(std::get<online::start::JoinListed>(rig.started[0]).room, 41u);
    EXPECT_EQ(find_match_phase(rig.mm), 2);
    EXPECT_EQ(rig.ui.find_match.find_match.status, "Joining...");
    EXPECT_TRUE(rig.ui.find_match.find_match.searching);
  }
}

TEST(FindMatch, MadeUpLobbiesAndTheMenuRebuild) {
  Rig rig;
  ui::dvar_set(rig.ui.core, rig.ui.stats, "ui_menustyle", "modern");
  ui::menu_open(rig.ui, "next_join");
  ASSERT_EQ(rig.ui.core.open.size(), 1u);
  auto rows = [&] {
    std::size_t n = 0;
    for (const auto& item : rig.ui.core.open.back().menu->items) n += item.window.name.starts_with("mm_row_");
    return n;
  };
  EXPECT_EQ(rows(), 0u);
  rig.frame(true);
  const next::FindMatchState s = rig.ui.find_match.find_match;
  ASSERT_EQ(s.lobbies.size(), 5u);
  EXPECT_TRUE(s.mock);
  EXPECT_EQ(rows(), 5u);
  EXPECT_EQ(rig.rows_built, 5u);
  const auto built = rig.ui.core.open.back().menu;
  rig.frame(true);
  EXPECT_EQ(rig.ui.core.open.back().menu, built);  // same count: not built again
  // The made-up rows: ids are players x 7 + ping, the full one is closed and cannot be joined.
  const std::vector<std::uint64_t> ids = {77, 117, 145, 194, 79};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(s.lobbies[i].lobby_id, ids[i]) << i;
  EXPECT_FALSE(next::listing_is_joinable(s.lobbies[2]));
  rig.press({"mmJoin", "2"}, true);
  EXPECT_TRUE(rig.started.empty());
  // A real lobby replaces the made-up ones at once.
  rig.mm.lobbies = {found(7, 2, 8)};
  rig.frame(true);
  EXPECT_FALSE(rig.ui.find_match.find_match.mock);
  EXPECT_EQ(rows(), 1u);
}

// The made-up lobbies' switch is the app's own: the list of an app built
// while TARNWICK_MOCKLOBBIES is set shows them, one built after it without
// the switch does not.
TEST(FindMatch, EachAppFollowsTheMadeUpLobbiesSwitchItWasBuiltWith) {
  struct Case {
    const char* mock;  // TARNWICK_MOCKLOBBIES while the app is built; null: unset
    bool shown;
  };
  const Case cases[] = {{"1", true}, {nullptr, false}, {"", true}};
  for (const Case& c : cases) {
    Rig rig;
    ui::dvar_set(rig.ui.core, rig.ui.stats, "ui_menustyle", "modern");
    eng::App app;
    app.world().insert_resource(std::move(rig.mm));  // the rig's, which starts no thread
    {
      ::testing::ScopedEnv mock("TARNWICK_MOCKLOBBIES", c.mock);
      MatchmakingPlugin{}.build(app);
    }
    app.world().insert_resource(eng::Time{});
    ::ui::ui_records_insert(app.world(), std::move(rig.ui));
    app.world().insert_resource(std::move(rig.online));
    app.world().run_system(join_browser_system);
    EXPECT_EQ(ui::menu_records(app.world()).find_match.find_match.mock, c.shown) << (c.mock ? c.mock : "(unset)");
  }
}

TEST(FindMatch, PingWindowWidensWithTheSearch) {
  Rig rig;
  rig.press({"mmFind"});
  rig.now += 12.5f;
  rig.frame();
  EXPECT_FLOAT_EQ(rig.ui.find_match.find_match.search_seconds, 12.5f);
  EXPECT_EQ(rig.ui.find_match.find_match.ping_limit, 115);
}

}  // namespace
}  // namespace matchmaking
