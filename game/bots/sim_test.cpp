#include "game/bots/sim.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/tactical.hpp"

namespace bots {
namespace {

TEST(SimReports, ShotLinesBeforeAndAfterShots) {
  ShotTally none;
  auto lines = sim_shot_lines(none);
  EXPECT_EQ(lines[0], "accuracy by range: 0-15 m -, 15-30 m -, 30-45 m -, 45+ m -");
  EXPECT_EQ(lines[1], "shot fates: 0 shots, player 0%, world 0%, nothing 100%; target out of view 0%, no fight 0%");
  EXPECT_EQ(lines[2], "shots by look source: ");
  ShotTally t;
  t.shots = 4;
  t.player = 1;
  t.world = 2;
  t.out_of_view = 1;
  t.bands[1] = {4, 1};
  t.by_look["fight"] = {3, 1};
  t.by_look["prefire/unseen"] = {1, 0};
  lines = sim_shot_lines(t);
  EXPECT_EQ(lines[0], "accuracy by range: 0-15 m -, 15-30 m 25% of 4, 30-45 m -, 45+ m -");
  EXPECT_EQ(lines[1], "shot fates: 4 shots, player 25%, world 50%, nothing 25%; target out of view 25%, no fight 0%");
  EXPECT_EQ(lines[2], "shots by look source: fight 3 (33% hit), prefire/unseen 1 (0% hit)");
  // Every shot met a player or the world: nothing is 0%, not "-0%".
  ShotTally all_met;
  all_met.shots = 56;
  all_met.player = 13;
  all_met.world = 43;
  EXPECT_EQ(sim_shot_lines(all_met)[1],
            "shot fates: 56 shots, player 23%, world 77%, nothing 0%; target out of view 0%, no fight 0%");
}

TEST(NavReset, ALayoutEditDropsTheGraphHeatAndEveryRoute) {
  eng::App app;
  eng::World& world = app.world();
  world.insert_resource(nav::NavGraph{});
  tactical::TeamIntel intel;
  intel.heat[0] = {1.0f, 2.0f};
  world.insert_resource(intel);
  NavTrouble trouble;
  trouble.counts[3] = 2;
  world.insert_resource(trouble);
  Bot b;
  b.route = {1, 2};
  b.route_cursor = 1;
  b.destination = glm::vec3(1.0f);
  b.hold_plan = HoldPlan{};
  b.last_post_spot = 4;
  b.behaviour = Behaviour::Hold;
  eng::Entity e = world.spawn(b);
  app.add_systems(eng::Update, nav_reset_after_edit);
  app.update();  // nothing raised: nothing changes
  EXPECT_TRUE(world.has_resource<nav::NavGraph>());
  EXPECT_EQ(world.get<Bot>(e)->route.size(), 2u);
  world.init_resource<LayoutChanged>().changed = true;
  world.init_resource<LayoutChanged>().changed = true;  // raised twice: one reset
  app.update();
  EXPECT_FALSE(world.resource<LayoutChanged>().changed);
  EXPECT_FALSE(world.has_resource<nav::NavGraph>());
  EXPECT_TRUE(world.resource<tactical::TeamIntel>().heat[0].empty());
  EXPECT_TRUE(world.resource<NavTrouble>().counts.empty());
  const Bot& after = *world.get<Bot>(e);
  EXPECT_TRUE(after.route.empty());
  EXPECT_FALSE(after.destination);
  EXPECT_FALSE(after.hold_plan);
  EXPECT_FALSE(after.last_post_spot);
  EXPECT_EQ(after.behaviour, Behaviour::Hold);
}

}  // namespace
}  // namespace bots
