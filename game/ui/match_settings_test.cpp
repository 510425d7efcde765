// The menus' match settings: factions, modes and limits, the score-bar
// window, the bomb's time left, and the show-scores flag.
#include "game/ui/match_settings.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/factions.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/modes/objectives.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_context.hpp"

namespace ui {
namespace {

// The cases cover both sides' defaults and both known words. "DEZ" and "opfor" show that a word in
// another case, or an unknown one, falls back to the side's default.
TEST(MatchSettings, FactionsAndModeNames) {
  struct Faction {
    std::uint8_t side;
    std::string_view word;
    FactionKeys want;
  };
  const Faction factions[] = {
      {0, "", {"usmc", "MPUI_MARINES"}},  {1, "", {"arab", "MPUI_OPFOR"}},
      {0, "soviet", {"ussr", "MPUI_SPETSNAZ"}}, {1, "dez", {"dez", "MPUI_DEZ"}},
      {0, "DEZ", {"usmc", "MPUI_MARINES"}}, {1, "opfor", {"arab", "MPUI_OPFOR"}},
  };
  for (const Faction& f : factions) EXPECT_EQ(faction_keys(f.side, f.word), f.want) << f.word;
  EXPECT_EQ(game_mode_display_name("koth", true), "HC Headquarters");
  // "ctf" has no row in the mode table, so it stands for the keys that pass through unchanged.
  EXPECT_EQ(game_mode_display_name("ctf", false), "ctf");
  EXPECT_EQ(game_mode_display_name("ctf", true), "HC ctf");
  EXPECT_EQ(game_mode_display_name("war3p", false), "3rd Person TDM");
  EXPECT_EQ(game_mode_key(3), "sd");
}

// A match on a 100 ms clock with the menus' state and one local player.
class MatchSettingsApp : public ::testing::Test {
 public:
  // The state and the menus' records have to be there before the first update, or the run
  // condition skips the system and the figures keep their defaults. Of the pawn's numbers the
  // tests rely on 3, its kills (a score of 30), and 42, its spare amount, which comes out as
  // player_value.
  void SetUp() override {
    // Each app.update() moves the clock on by one fixed step, so the tests can count time in
    // frames: ten updates are one second.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.init_state<GameState>(GameState::InGame);
    ui_records_insert(app.world(), UiRecords{});
    match_menu_settings_register(app);
    me = w().spawn(combat::Pawn{"me", 3, 0, 42, 1, combat::Team::Allies}, movement::LocalPlayer{},
                   splitscreen::PlayerInput{});
  }
  eng::World& w() { return app.world(); }
  std::string setting(std::string_view name) { return dvar_get((menu_records(w())).core, name); }
  // Fetched anew at each use, since every update that runs the system replaces the record.
  const MatchFigures& figures() { return w().resource<MatchFigures>(); }
  eng::App app;
  eng::Entity me;
};

// The three matches run one after another in the same app, so each round also shows that settings
// from the round before are overwritten.
TEST_F(MatchSettingsApp, TeamsModeAndLimits) {
  struct Case {
    std::uint8_t mode;
    std::uint32_t score_limit;
    float time_limit;
    const char *score, *time, *key;
  };
  // Mode 2 keeps its limit of 200, while modes 0 and 1 multiply theirs by ten: 75 becomes "750"
  // and 30 becomes "300". The time column is the limit in minutes, 450 / 60 = 7.5.
  const Case cases[] = {
      {2, 200, 450.0f, "200", "7.5", "dom"},
      {0, 75, 600.0f, "750", "10", "war"},
      {1, 30, 300.0f, "300", "5", "dm"},
  };
  content::TeamFactions f;
  f.allies_key = "soviet";
  f.axis_key = "dez";
  w().insert_resource(f);
  for (const Case& c : cases) {
    match::MatchState m;
    m.mode = c.mode;
    m.score_limit = c.score_limit;
    m.time_limit = c.time_limit;
    // Four points show as 4 in mode 2 and as 40 in the other two, so the team scores are checked
    // against the same factor as the limit.
    m.allies_score = 4;
    w().insert_resource(m);
    app.update();
    EXPECT_EQ(setting("ui_scorelimit"), c.score) << int(c.mode);
    EXPECT_EQ(setting("ui_timelimit"), c.time) << int(c.mode);
    for (const char* name : {"ui_gametype", "g_gametype", "ui_netGametypeName"}) EXPECT_EQ(setting(name), c.key);
    EXPECT_EQ(figures().free_for_all, c.mode == 1);
    EXPECT_EQ(figures().team_scores[0], c.mode == 2 ? 4u : 40u);
  }
  EXPECT_EQ(setting("scr_allies"), "ussr");
  EXPECT_EQ(setting("g_TeamName_Allies"), "MPUI_SPETSNAZ");
  EXPECT_EQ(setting("g_TeamIcon_Axis"), "faction_128_dez");
  EXPECT_EQ(setting("ui_hud_hardcore"), "0");
  EXPECT_TRUE(figures().valid);
  EXPECT_TRUE(figures().player_known);
  EXPECT_EQ(figures().player_name, "me");
  EXPECT_EQ(figures().player_value, 42u);
  EXPECT_EQ(figures().player_score, 30);
}

// A second marked entity makes the local player ambiguous, so the player's own fields stay at
// their defaults. The score list does not depend on the marker and still holds both pawns, 7 and 3
// kills as 70 and 30.
TEST_F(MatchSettingsApp, TwoLocalPlayersMeanNone) {
  w().spawn(combat::Pawn{"other", 7, 0, 0, 2, combat::Team::Axis}, movement::LocalPlayer{});
  app.update();
  EXPECT_FALSE(figures().player_known);
  EXPECT_EQ(figures().player_name, "");
  EXPECT_EQ(figures().player_score, 0);
  EXPECT_EQ(figures().scores, (std::vector<std::int32_t>{70, 30}));
  // No one counts as in play, so the window never opens.
  EXPECT_EQ(setting("ui_score_bar"), "0");
}

// Five seconds are 50 frames here. The window opens on the first frame, is still open 10 frames
// later although the player is dead, and has closed after 45 more, at frame 56.
TEST_F(MatchSettingsApp, TheScoreBarOpensForFiveSecondsAtEachSpawn) {
  const auto bar_after = [&](int frames) {
    for (int i = 0; i < frames; ++i) app.update();
    return setting("ui_score_bar");
  };
  EXPECT_EQ(bar_after(1), "1");
  w().insert(me, movement::Dead{});
  EXPECT_EQ(bar_after(10), "1") << "dying does not close it";
  EXPECT_EQ(bar_after(45), "0") << "five seconds after the spawn";
  w().remove<movement::Dead>(me);
  // Both components change between two updates, so no frame sees the player alive and past the
  // class choice, which would open the bar early.
  w().insert(me, player::AwaitingClass{});
  EXPECT_EQ(bar_after(5), "0") << "not while choosing a class";
  w().remove<player::AwaitingClass>(me);
  // Nothing holds the player back any more, so the next frame counts as a new entry into play.
  EXPECT_EQ(bar_after(1), "1") << "a respawn opens it again";
}

TEST_F(MatchSettingsApp, TimeLeftFollowsAPlantedBomb) {
  match::MatchState m;
  m.mode = 3;
  m.time_limit = 150.0f;
  w().insert_resource(m);
  match::Objectives o;
  o.bomb_state = 0;  // a bomb, not planted: the round clock
  w().insert_resource(o);
  app.update();
  const float now = w().resource<eng::Time>().elapsed_secs();
  EXPECT_NEAR(figures().time_left, 150.0f - now, 1e-3f);
  EXPECT_EQ(setting("ui_bomb_timer"), "0");
  w().resource_mut<match::Objectives>().bomb_state = 1;
  // The coming update moves the clock on by 0.1 s before the system reads it; adding that step
  // leaves exactly the 12.5 s that the check expects.
  w().resource_mut<match::Objectives>().detonate_at = now + 0.1f + 12.5f;
  app.update();
  EXPECT_NEAR(figures().time_left, 12.5f, 1e-3f);
  EXPECT_EQ(setting("ui_bomb_timer"), "1");
  // By the next update this moment is already past, and the figure has to stop at exactly 0, not
  // go below it.
  w().resource_mut<match::Objectives>().detonate_at = now;
  app.update();
  EXPECT_EQ(figures().time_left, 0.0f);
}

// Search and destroy's match has no clock: the round clock is the time left.
TEST_F(MatchSettingsApp, TimeLeftIsTheRoundClockOfAMatchWithoutOne) {
  match::MatchState m;
  m.mode = 3;
  // An infinite limit rules out the match clock, so the time left can come only from the
  // objectives added below.
  m.time_limit = std::numeric_limits<float>::infinity();
  w().insert_resource(m);
  // Run once only to learn the current time, from which the round's end is then set: one step of
  // 0.1 s for the next update plus the 150 s to be seen.
  app.update();
  const float now = w().resource<eng::Time>().elapsed_secs();
  match::Objectives o;
  o.bomb_state = 0;
  o.timer_kind = 0;
  o.timer_end = now + 0.1f + 150.0f;
  w().insert_resource(o);
  app.update();
  EXPECT_NEAR(figures().time_left, 150.0f, 1e-2f);
}

// The flag is checked through its whole course: off, on with Tab held, off on release, and on
// again once the match is over without any key.
TEST_F(MatchSettingsApp, ScoresShowWhileTabIsHeldOrTheMatchIsOver) {
  w().insert_resource(match::MatchState{});
  app.update();
  EXPECT_FALSE(menu_records(w()).core.scoreboard_visible);
  w().get_mut<splitscreen::PlayerInput>(me)->keys.press(eng::KeyCode::Tab);
  app.update();
  EXPECT_TRUE(menu_records(w()).core.scoreboard_visible);
  const ConstMenuRecords shown = menu_records(w());
  // No menu has been pushed onto the stack here, yet the expressions' context has to report the
  // scoreboard as open.
  EXPECT_TRUE(StateContext(shown.core, shown.stats, shown.content.content).menu_is_open("scoreboard"));
  w().get_mut<splitscreen::PlayerInput>(me)->keys.release(eng::KeyCode::Tab);
  app.update();
  EXPECT_FALSE(menu_records(w()).core.scoreboard_visible);
  // Any outcome other than match::kRunning counts as a finished match.
  w().resource_mut<match::MatchState>().outcome = 0;
  app.update();
  EXPECT_TRUE(menu_records(w()).core.scoreboard_visible);
  EXPECT_TRUE(figures().match_over);
}

// An open menu, the main player's or a split-screen player's, covers the
// match: the figures say so to what draws over the match (the chat panel).
TEST_F(MatchSettingsApp, AMenuOfAnyLocalPlayerCountsAsOpen) {
  w().insert_resource(match::MatchState{});
  app.update();
  EXPECT_FALSE(figures().menu_open);
  // Two players are set up and only the second gets a menu, so looking at the first one alone
  // would fail the test. The entry's menu pointer can be null because the system only asks whether
  // the lists are empty.
  menu_records_mut(w()).local.local_player_uis.resize(2);
  menu_records_mut(w()).local.local_player_uis[1].open.push_back(OpenMenu{"class", {}, {}, nullptr});
  app.update();
  EXPECT_TRUE(figures().menu_open);
  // The split-screen menu goes away before the main player's is added, so each source is tested by
  // itself.
  menu_records_mut(w()).local.local_player_uis[1].open.clear();
  menu_records_mut(w()).core.open.push_back(OpenMenu{"class", {}, {}, nullptr});
  app.update();
  EXPECT_TRUE(figures().menu_open);
}

// The menus' expressions in a running match read what this frame wrote of
// it: the player's side and its score, the other side's, the best score and
// the time left; leaving the match takes the figures away again.
TEST_F(MatchSettingsApp, TheMenusExpressionsReadTheRunningMatch) {
  using namespace expr;
  w().resource_mut<MenuCore>().in_match = true;  // as the menus' entry into the match sets it
  // The rival has no LocalPlayer marker, so "me" stays the only local player while the rival still
  // enters the score list.
  w().spawn(combat::Pawn{"rival", 7, 0, 0, 2, combat::Team::Axis});
  match::MatchState m;
  m.time_limit = 600.0f;
  m.allies_score = 3;
  m.axis_score = 7;
  w().insert_resource(m);
  app.update();
  // Builds the expression as a flat list: the operator first, then its arguments, then the closing
  // parenthesis. The records are fetched inside the call, so each evaluation reads the current
  // state.
  const auto eval = [&](std::uint8_t op, std::vector<ExprEntry> args) {
    args.insert(args.begin(), ExprOp{op});
    args.push_back(ExprOp{OP_RIGHTPAREN});
    const ConstMenuRecords r = menu_records(w());
    return evaluate(args, StateContext(r.core, r.stats, r.content.content));
  };
  EXPECT_EQ(eval(OP_TEAMFIELD, {ExprString{"name"}}), ExprValue(std::string("TEAM_ALLIES")));
  // This 30 is the team's 3 points times ten; the player's own 30 further down comes from 3 kills.
  // The two 70s likewise come from the axis score and from the rival's 7 kills.
  EXPECT_EQ(eval(OP_TEAMFIELD, {ExprString{"score"}}), ExprValue(30));
  EXPECT_EQ(eval(OP_OTHERTEAMFIELD, {ExprString{"score"}}), ExprValue(70));
  EXPECT_EQ(eval(OP_SCORE, {ExprString{"1"}}), ExprValue(70));
  EXPECT_EQ(eval(OP_PLAYERFIELD, {ExprString{"score"}}), ExprValue(30));
  const float now = w().resource<eng::Time>().elapsed_secs();
  // The expected value is rounded up to whole seconds: 599.9 s left reads as 600.
  EXPECT_EQ(eval(OP_TIMELEFT, {}), ExprValue(static_cast<std::int32_t>(std::ceil(600.0f - now))));
  const ConstMenuRecords r = menu_records(w());
  EXPECT_EQ(StateContext(r.core, r.stats, r.content.content).team_name(), "TEAM_ALLIES");
}

}  // namespace
}  // namespace ui
