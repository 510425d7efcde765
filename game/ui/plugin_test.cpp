// The UI plugin's start-up in a headless app: the menus load on entering the
// front end, a second entry keeps the UI state and reopens "main", a failed
// start's message shows in the message pop-up, and unloadable menus start a
// match instead, or stop the program when that match's map is what failed.
#include "game/settings/plugin.hpp"
#include "drelk/generic/menu.hpp"
#include "game/audio/audio.hpp"
#include "game/state/ui_focus.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/state.hpp"
#include "game/campaign/menu_return.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/state.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/world/world.hpp"
#include "game/match/records/role.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/loading_card.hpp"

namespace ui {
namespace {

// HARNAK_PATH set for the life of the object.
struct InstallPath {
  explicit InstallPath(const std::string& path) {
    if (const char* old = std::getenv("HARNAK_PATH")) kept = old;
    ::setenv("HARNAK_PATH", path.c_str(), 1);
  }
  ~InstallPath() {
    if (kept) ::setenv("HARNAK_PATH", kept->c_str(), 1);
    else ::unsetenv("HARNAK_PATH");
  }
  std::optional<std::string> kept;
};

struct StartUp : ::testing::Test {
  void SetUp() override {
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<audio::SfxPlugin>();
    app.add_plugin<settings::SettingsRecordPlugin>();
    app.add_plugin<UiPlugin>();
  }
  std::vector<std::string> stack() {
    std::vector<std::string> out;
    for (const auto& e : menu_records(app.world()).core.open) out.push_back(e.name);
    return out;
  }
  void go(GameState s) {
    app.world().resource_mut<eng::NextState<GameState>>().set(s);
    app.update();
  }
  eng::App app;
};

TEST_F(StartUp, TheFrontEndOpensMainAndKeepsItsStateAcrossEntries) {
  InstallPath path(testing_support::sample_install_dir().string());
  app.update();
  ASSERT_TRUE(try_menu_records(app.world()));
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text"}));
  auto state = menu_records_mut(app.world());
  menu_open(state, "options");
  dvar_set(state.core, state.stats, "m_invert", "1");
  go(GameState::InGame);
  go(GameState::Frontend);
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text"}));
  EXPECT_EQ(dvar_get((menu_records(app.world())).core, "m_invert"), "1");
  // A match that ended reopens the private match over "main".
  app.world().init_resource<state::ReopenPrivateMatch>();
  go(GameState::InGame);
  go(GameState::Frontend);
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text", "private_match"}));
  EXPECT_FALSE(app.world().has_resource<state::ReopenPrivateMatch>());
  // Back from a campaign mission's end: the marker is taken (without the campaign's
  // menu, which needs the test features, the lobby opens as after any match).
  app.world().init_resource<state::ReopenPrivateMatch>();
  go(GameState::InGame);
  app.world().insert_resource(campaign::ReturnToCampaignMenu{});
  go(GameState::Frontend);
  EXPECT_FALSE(app.world().try_resource<campaign::ReturnToCampaignMenu>());
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text", "private_match"}));
}

// Starting a map from the hub's menus drops every open menu without its
// close script.
TEST_F(StartUp, AMapStartedFromTheHubDropsTheMenus) {
  InstallPath path(testing_support::sample_install_dir().string());
  app.update();
  go(GameState::InGame);
  app.world().insert_resource(hq::HubActive{true});
  auto state = menu_records_mut(app.world());
  auto closing = std::make_shared<Menu>();
  closing->window.name = "hub_closing";
  closing->on_close = "setdvar hub_closed 1 ; open main";
  std::const_pointer_cast<UiContent>(state.content.content)->menus["hub_closing"] = closing;
  menu_open(state, "hub_closing");
  state.core.focus_menu = "hub_closing";
  state.core.pending_map = "mp_nowhere";
  app.update();
  const auto& after = menu_records(app.world());
  EXPECT_TRUE(after.core.open.empty());
  EXPECT_FALSE(after.core.focus_menu);
  EXPECT_EQ(dvar_get(after.core, "hub_closed"), "");
}

TEST_F(StartUp, AFailedStartShowsItsMessage) {
  InstallPath path(testing_support::sample_install_dir().string());
  // The first entry, which loads the menus, shows the failure of a map load.
  app.world().insert_resource(::world::MapLoadFailure{"could not load mp_nowhere"});
  app.update();
  ASSERT_TRUE(try_menu_records(app.world()));
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text", "error_popmenu"}));
  EXPECT_EQ(dvar_get((menu_records(app.world())).core, "com_errormessage"), "could not load mp_nowhere");
  EXPECT_FALSE(app.world().try_resource<::world::MapLoadFailure>());
  // A later entry, with the menus kept, shows it the same way.
  go(GameState::InGame);
  app.world().insert_resource(::world::MapLoadFailure{"map zone missing"});
  go(GameState::Frontend);
  EXPECT_EQ(stack(), (std::vector<std::string>{"main", "main_text", "error_popmenu"}));
  EXPECT_EQ(dvar_get((menu_records(app.world())).core, "com_errormessage"), "map zone missing");
  EXPECT_FALSE(app.world().try_resource<::world::MapLoadFailure>());
}

TEST_F(StartUp, UnloadableMenusStartAMatchInstead) {
  InstallPath path("/nonexistent/harnak");
  ::setenv("TARNWICK_NOGAME", "harnak", 1);
  app.update();
  app.update();
  ::unsetenv("TARNWICK_NOGAME");
  EXPECT_FALSE(try_menu_records(app.world()));
  EXPECT_EQ(app.world().resource<eng::State<GameState>>().get(), GameState::Loading);
}

// With neither menus nor a map to load (no install), the front end that a
// failed map load returns to would start that match again, and so on for
// ever: the program stops with a failure status instead.
TEST_F(StartUp, UnloadableMenusAfterAFailedMapLoadStopTheProgram) {
  InstallPath path("/nonexistent/harnak");
  ::setenv("TARNWICK_NOGAME", "harnak", 1);
  app.world().insert_resource(::world::MapLoadFailure{"Harnak install not found (set HARNAK_PATH)"});
  app.update();
  int exits = 0;
  for (const eng::AppExit& e : app.world().read<eng::AppExit>()) {
    EXPECT_EQ(e.code, 1);
    ++exits;
  }
  EXPECT_EQ(exits, 1);
  app.update();
  ::unsetenv("TARNWICK_NOGAME");
  EXPECT_FALSE(try_menu_records(app.world()));
  EXPECT_EQ(app.world().resource<eng::State<GameState>>().get(), GameState::Frontend) << "no match was started";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The card the UI draws: a local match shows its mode and limits; a
// networked match's mode is unknown to it (255, no chips); a match without
// a score limit shows 0.
TEST(LoadingCard, TheDrawnCardShowsALocalMatchsModeAndLimits) {
  const struct {
    const char* what;
    std::optional<std::uint16_t> player;  // none: a local match
    std::uint8_t mode;
  } cases[] = {{"a local match", std::nullopt, 3}, {"a networked host", 0, 255}, {"a networked guest", 2, 255}};
  for (const auto& c : cases) {
    eng::App app;
    state::MatchConfig config;
    config.mode = 3;
    config.time_limit = 300;
    config.score_limit = 4;
    app.world().insert_resource(config);
    if (c.player) app.world().insert_resource(match::NetStart{{}, *c.player});
    const frontend::LoadingCardInfo info = loading_card_info(app.world(), true);
    EXPECT_EQ(info.mode, c.mode) << c.what;
    EXPECT_EQ(info.time_limit, 300.0f) << c.what;
    EXPECT_EQ(info.score_limit, 4u) << c.what;
  }
  eng::App app;
  state::MatchConfig unlimited;
  unlimited.score_limit = state::kNoScoreLimit;
  app.world().insert_resource(unlimited);
  EXPECT_EQ(loading_card_info(app.world(), true).score_limit, 0u) << "no score limit";
}

}  // namespace
}  // namespace ui
