#include "game/target_practice/target_practice.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"

namespace target_practice {
namespace {

TEST(TargetPractice, DistancesFromTheVariable) {
  struct Case {
    std::string text;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"10, 25,abc,0.4,40", {10, 25, 40}},
      {"", {}},
      {"0.5,0.2", {}},
      {" 7 ", {7}},
      {",,3,", {3}},
      // A team's worth at most: the rest of a longer list is left out.
      {"1,2,3,4,5,6,7,8,9,10,11,12", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"1,x,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(match::parse_distances(c.text), c.want) << c.text;
}

TEST(TargetPractice, RowAcrossTheLineOfFire) {
  // Yaw 0 looks along -z; right is +x.
  struct Case {
    std::size_t k, n;
    float distance, free;
    glm::vec3 want;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {1, 3, 10, 20, {0, 0, -10}},           // the middle one straight ahead
      {0, 3, 10, 20, {-1.016f, 0, -10}},
      {2, 3, 10, 20, {1.016f, 0, -10}},
      {1, 3, 10, 11, {0, 0, -9.984f}},       // 40 inches short of what the rays reach
      {0, 1, 10, 5, {0, 0, -3.984f}},        // a wall 5 m away
      {0, 1, 10, 1, {0, 0, -1.524f}},        // never nearer than 60 inches
      {0, 1, 10, nan, {0, 0, -10}},          // no free length to go by
      {0, 2, 10, 20, {-0.508f, 0, -10}},
  };
  for (const Case& c : cases) {
    const glm::vec3 got = target_point({0, 0, 0}, 0.0f, c.distance, c.free, c.k, c.n);
    EXPECT_NEAR(glm::distance(got, c.want), 0.0f, 1e-4f) << c.k << "/" << c.n << " free " << c.free;
  }
}

TEST(TargetPractice, TheUavComesFirst) {
  struct Case {
    std::vector<std::uint8_t> in, want;
  };
  const Case cases[] = {{{}, {0}}, {{0, 2}, {0, 2}}, {{3, 0, 4, 0, 5}, {0, 3, 4}}, {{1, 2, 3}, {0, 1, 2}}};
  for (Case c : cases) {
    put_uav_first(c.in);
    EXPECT_EQ(c.in, c.want);
  }
}

// A match on an open floor with the practice targets and one local player, "Me".
struct Practice {
  eng::App app;
  eng::Entity me;
  Practice() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(15625)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<TargetPracticePlugin>();
    eng::World& world = app.world();
    world.insert_resource(world::MapInfo{{content::SpawnPoint{{-60, 0, 0}, 0.0f, content::SpawnKind::Tdm}}});
    world.spawn(eng::Transform::from_xyz(0, -0.5f, 0),
                eng::physics::Collider{eng::physics::Shape::box({80, 0.5f, 80})}, eng::physics::CollisionLayers{0x2, 0});
    eng::Commands commands = world.commands();
    me = combat::spawn_pawn(commands, "Me", combat::Team::Allies, {0, 0, 0, 0});
    commands.insert(me, movement::LocalPlayer{});
    world.apply_commands();
  }
  std::map<std::string, eng::Entity> targets() {
    std::map<std::string, eng::Entity> by_name;
    for (auto [e, t, pawn] : app.world().query<const match::Target, const combat::Pawn>()) by_name[pawn.name] = e;
    return by_name;
  }
};

TEST(TargetPractice, TargetsStandTheirGroundAndComeBack) {
  ::setenv("TARNWICK_TARGETS", "10, 25", 1);
  Practice practice;
  eng::App& app = practice.app;
  eng::World& world = app.world();
  const eng::Entity me = practice.me;
  killstreaks::Killstreak given;
  given.chosen = {killstreaks::StreakKind::Airstrike};
  world.insert(me, given);
  for (int i = 0; i < 4; ++i) app.update();

  std::map<std::string, eng::Entity> by_name = practice.targets();
  ASSERT_EQ(by_name.size(), 3u);
  ASSERT_TRUE(by_name.contains("Target 1") && by_name.contains("Target 2") && by_name.contains("Buddy"));
  const eng::Entity near = by_name["Target 1"], buddy = by_name["Buddy"];
  EXPECT_EQ(world.get<combat::Pawn>(near)->team, combat::Team::Axis);
  EXPECT_EQ(world.get<combat::Pawn>(buddy)->team, combat::Team::Allies);
  EXPECT_TRUE(world.has<movement::Frozen>(near));
  const auto spot = world.get<match::Target>(near)->spot;
  ASSERT_TRUE(spot);
  // In the open field every direction is free for 26 m (the farthest
  // target and a metre), and the last of equally open directions wins: the
  // first of two targets stands 10 m ahead and 20 inches left of the line.
  const float yaw = world.get<movement::ViewAngles>(me)->yaw;
  EXPECT_NEAR(yaw, 15 * 0.39269908f, 1e-5f);
  const glm::vec3 ahead = spot->first;
  EXPECT_NEAR(glm::length(glm::vec2(ahead.x, ahead.z)), std::sqrt(100.0f + 0.508f * 0.508f), 1e-3f);
  EXPECT_NEAR(glm::dot(ahead, movement::yaw_right(yaw)), -0.508f, 1e-3f);
  EXPECT_NEAR(spot->second, yaw + 3.14159265f, 1e-5f);
  EXPECT_NEAR(world.get<eng::Transform>(near)->translation.y, 0.0254f, 1e-4f);

  // Knocked 3 inches off it goes back; 1 inch it stays.
  glm::vec3 home = world.get<eng::Transform>(near)->translation;
  world.get_mut<eng::Transform>(near)->translation += glm::vec3(3 * 0.0254f, 0, 0);
  app.update();
  EXPECT_NEAR(glm::distance(world.get<eng::Transform>(near)->translation, home), 0.0f, 1e-4f);
  world.get_mut<eng::Transform>(near)->translation += glm::vec3(0.0254f, 0, 0);
  app.update();
  EXPECT_NEAR(glm::distance(world.get<eng::Transform>(near)->translation, home), 0.0254f, 1e-4f);

  // Killed, it is back within a second, on its spot.
  world.send(combat::Damage{near, "falling", std::nullopt, 500, combat::HitLocation::Legs});
  app.update();
  ASSERT_TRUE(world.has<movement::Dead>(near));
  const float killed = world.resource<eng::Time>().elapsed_secs();
  EXPECT_LE(world.get<movement::Dead>(near)->respawn_at, killed + 1.0f + 1e-4f);
  for (int i = 0; i < 160; ++i) app.update();
  EXPECT_FALSE(world.has<movement::Dead>(near));
  EXPECT_LT(glm::distance(world.get<eng::Transform>(near)->translation, spot->first), 0.03f);

  // The UAV was put first and refilled after two seconds.
  const auto* streaks = world.get<killstreaks::Killstreak>(me);
  ASSERT_TRUE(streaks);
  EXPECT_EQ(streaks->chosen, (std::vector<killstreaks::StreakKind>{killstreaks::StreakKind::Uav,
                                                                   killstreaks::StreakKind::Airstrike}));
  EXPECT_TRUE(streaks->holds(killstreaks::StreakKind::Uav));
  ::unsetenv("TARNWICK_TARGETS");
}

// The UAV is not refilled while a call-in's hands run, and is refilled the
// practice delay after they are gone.
TEST(TargetPractice, TheUavWaitsForTheCallInsHands) {
  ::setenv("TARNWICK_TARGETS", "10", 1);
  Practice practice;
  eng::App& app = practice.app;
  eng::World& world = app.world();
  const eng::Entity me = practice.me;
  world.insert(me, killstreaks::Killstreak{});
  world.insert(me, killstreaks::hands::HardpointHands{});
  auto holds_uav = [&] { return world.get<killstreaks::Killstreak>(me)->holds(killstreaks::StreakKind::Uav); };
  for (int i = 0; i < 256; ++i) app.update();  // 4 s
  EXPECT_FALSE(holds_uav());
  EXPECT_EQ(world.get<killstreaks::Killstreak>(me)->chosen,
            std::vector<killstreaks::StreakKind>{killstreaks::StreakKind::Uav});
  world.remove<killstreaks::hands::HardpointHands>(me);
  app.update();
  EXPECT_TRUE(holds_uav());  // the timer ran since the first frame
  world.get_mut<killstreaks::Killstreak>(me)->held = 0;  // used
  for (int i = 0; i < 120; ++i) app.update();          // 1.9 s
  EXPECT_FALSE(holds_uav());
  for (int i = 0; i < 10; ++i) app.update();
  EXPECT_TRUE(holds_uav());
  ::unsetenv("TARNWICK_TARGETS");
}

// Two matches in one program (as a host's and a guest's world are) each
// place their own row: one world having placed its row does not stop the
// other, and a world places its row once however many frames it runs.
TEST(TargetPractice, EachWorldPlacesItsOwnRowOnce) {
  ::setenv("TARNWICK_TARGETS", "10, 25", 1);
  Practice first, second;
  for (int i = 0; i < 4; ++i) first.app.update();
  for (int i = 0; i < 4; ++i) second.app.update();
  for (Practice* p : {&first, &second}) {
    const auto by_name = p->targets();
    EXPECT_EQ(by_name.size(), 3u);
    EXPECT_TRUE(by_name.contains("Target 1") && by_name.contains("Target 2") && by_name.contains("Buddy"));
  }
  // Every target gone: the row is not placed again in that world.
  for (const auto& [name, e] : first.targets()) first.app.world().despawn(e);
  for (int i = 0; i < 4; ++i) first.app.update();
  EXPECT_TRUE(first.targets().empty());
  ::unsetenv("TARNWICK_TARGETS");
}

}  // namespace
}  // namespace target_practice
