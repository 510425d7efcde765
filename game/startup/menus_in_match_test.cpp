// The menus' expressions in a running match: the whole game app on the
// sample map, headless, run until the menus and the local player are in the
// match; then a team field, a score and the time left read through the
// menus' expression source give the match's own figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "game/combat/pawn.hpp"
#include "game/match/records/match_state.hpp"
#include "game/movement/local_player.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_context.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using namespace ui::expr;
using Env = ::testing::ScopedEnv;

std::optional<eng::Entity> local_pawn(eng::World& world) {
  for (auto [e, marker, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) return e;
  return std::nullopt;
}

// The menus' records are in and the match has written its figures with the
// local player in them.
bool menus_see_the_player(eng::World& world) {
  if (!ui::ui_records_present(world) || !local_pawn(world)) return false;
  const auto* figures = world.try_resource<ui::MatchFigures>();
  return figures && figures->valid && figures->team.has_value();
}

ExprValue eval(eng::World& world, std::uint8_t op, std::vector<ExprEntry> args) {
  args.insert(args.begin(), ExprOp{op});
  args.push_back(ExprOp{OP_RIGHTPAREN});
  const ui::ConstMenuRecords r = ui::menu_records(world);
  const ui::StateContext ctx(r.core, r.stats, r.content.content);
  return evaluate(args, ctx);
}

TEST(MenusInMatch, AMenuExpressionReadsTheTeamAScoreAndTheTimeLeft) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "1"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::World& world = app.world();
  // The bound only stops a broken load.
  for (int frame = 0; frame < 20000 && !menus_see_the_player(world); ++frame)
    testing_support::update_settled(app);
  ASSERT_TRUE(menus_see_the_player(world)) << "the menus never saw the local player in the match";

  // Scores and a clock of the test's own, so none of the answers is a default.
  const eng::Entity me = *local_pawn(world);
  world.get_mut<combat::Pawn>(me)->kills = 12;
  auto& match = world.resource_mut<match::MatchState>();
  match.allies_score = 4;
  match.axis_score = 9;
  match.time_limit = world.resource<eng::Time>().elapsed_secs() - match.start_time + 300.0f;
  testing_support::update_settled(app);

  const match::MatchState& m = world.resource<match::MatchState>();
  const std::int32_t factor = m.mode >= 2 && m.mode <= 5 ? 1 : 10;
  const combat::Pawn& pawn = *world.get<combat::Pawn>(me);
  const bool axis = pawn.team == combat::Team::Axis;
  const auto side_score = [&](bool of_axis) { return static_cast<std::int32_t>(of_axis ? m.axis_score : m.allies_score) * factor; };
  std::int32_t best = 0;
  for (auto [e, p] : world.query<const combat::Pawn>()) best = std::max(best, static_cast<std::int32_t>(p.kills * 10));
  const float now = world.resource<eng::Time>().elapsed_secs();
  const float left = m.time_limit - ((m.outcome != match::kRunning ? m.end_time : now) - m.start_time);
  ASSERT_EQ(m.outcome, match::kRunning) << "the match ended under the test";
  ASSERT_GT(side_score(axis), 0);

  EXPECT_EQ(eval(world, OP_TEAMFIELD, {ExprString{"name"}}),
            ExprValue(std::string(axis ? "TEAM_AXIS" : "TEAM_ALLIES")));
  EXPECT_EQ(eval(world, OP_TEAMFIELD, {ExprString{"score"}}), ExprValue(side_score(axis)));
  EXPECT_EQ(eval(world, OP_OTHERTEAMFIELD, {ExprString{"score"}}), ExprValue(side_score(!axis)));
  EXPECT_EQ(eval(world, OP_SCORE, {ExprString{"1"}}), ExprValue(best));
  EXPECT_EQ(best, 120) << "the player's 12 kills lead";
  EXPECT_EQ(eval(world, OP_PLAYERFIELD, {ExprString{"score"}}), ExprValue(120));
  EXPECT_EQ(eval(world, OP_TIMELEFT, {}), ExprValue(static_cast<std::int32_t>(std::ceil(left))));
  EXPECT_GT(left, 290.0f);
  // The team text of the menus names the player's side too.
  const ui::ConstMenuRecords r = ui::menu_records(world);
  EXPECT_EQ(ui::StateContext(r.core, r.stats, r.content.content).team_name(), axis ? "TEAM_AXIS" : "TEAM_ALLIES");
}

}  // namespace
}  // namespace startup
