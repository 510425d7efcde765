// A short match of bots in a small walled yard: the whole brain runs against
// the real movement, weapons and combat systems, driving the pawns only
// through their inputs.
#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/bots.hpp"
#include "game/bots/draws.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/state/state.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"

namespace bots {
namespace {

struct Tally {
  std::size_t shots = 0, hits = 0, kills = 0;
  float moved = 0.0f;
};
void tally(eng::World& world) {
  std::size_t s = 0, h = 0, k = 0;
  for (const weapons::ShotFired& shot : world.read<weapons::ShotFired>()) {
    ++s;
    if (shot.hit_body) ++h;
  }
  for (const combat::Killed& kill : world.read<combat::Killed>()) {
    (void)kill;
    ++k;
  }
  auto& t = world.resource_mut<Tally>();
  t.shots += s;
  t.hits += h;
  t.kills += k;
}

void wall(eng::World& world, glm::vec3 centre, glm::vec3 half) {
  world.spawn(eng::Transform::from_xyz(centre.x, centre.y, centre.z),
              eng::physics::Collider{eng::physics::Shape::box(half)},
              eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0});
}

TEST(BotMatch, BotsFindEachOtherAndKill) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<movement::MovementPlugin>();
  app.add_plugin<weapons::WeaponsPlugin>();
  app.add_plugin<combat::CombatPlugin>();
  app.add_plugin<BotsPlugin>();
  app.init_resource<Tally>();
  app.add_systems(eng::Last, tally);
  eng::World& world = app.world();
  // A 40 by 40 m yard split by a wall with one opening at its east end:
  // the teams start out of each other's sight and must go round.
  wall(world, {0, -0.5f, 0}, {20, 0.5f, 20});
  wall(world, {0, 1.5f, 20.5f}, {20, 1.5f, 0.5f});
  wall(world, {0, 1.5f, -20.5f}, {20, 1.5f, 0.5f});
  wall(world, {20.5f, 1.5f, 0}, {0.5f, 1.5f, 20});
  wall(world, {-20.5f, 1.5f, 0}, {0.5f, 1.5f, 20});
  wall(world, {-4, 1.5f, 0}, {16, 1.5f, 0.5f});
  using K = content::SpawnKind;
  std::vector<content::SpawnPoint> spawns = {
      {{-12, 0, 14}, 3.14f, K::Tdm}, {{12, 0, 14}, 3.14f, K::Tdm}, {{-12, 0, -14}, 0.0f, K::Tdm},
      {{12, 0, -14}, 0.0f, K::Tdm},  {{0, 0, 15}, 3.14f, K::Tdm},  {{0, 0, -15}, 0.0f, K::Tdm}};
  world.insert_resource(world::MapInfo{spawns});

  BotRng rng(42);
  const glm::vec3 starts[4] = {{-14, 0, 14}, {-10, 0, 14}, {-14, 0, -14}, {-10, 0, -14}};
  std::vector<eng::Entity> pawns;
  for (int i = 0; i < 4; ++i) {
    eng::Commands c = world.commands();
    auto team = i < 2 ? combat::Team::Allies : combat::Team::Axis;
    eng::Entity e = combat::spawn_pawn(c, fmt::format("bot{}", i), team,
                                       {starts[i].x, starts[i].y, starts[i].z, i < 2 ? 0.0f : 3.14f});
    world.apply_commands();
    Bot b;
    b.skill = 0.8f;
    b.aim_profile = aim_profile_for_skill_spread(b.skill, 1.0f, rng);
    b.role = i % 2 ? Role::Rusher : Role::Flanker;
    world.insert(e, b);
    world.insert(e, weapons::WeaponInput{});
    pawns.push_back(e);
  }
  std::vector<glm::vec3> first;
  for (eng::Entity e : pawns) first.push_back(world.get<eng::Transform>(e)->translation);
  int frames = 0;
  for (; frames < 60 * 60 && world.resource<Tally>().kills == 0; ++frames) app.update();

  const Tally& t = world.resource<Tally>();
  EXPECT_GT(t.shots, 0u);
  EXPECT_GT(t.hits, 0u);
  EXPECT_GE(t.kills, 1u) << frames << " frames, " << t.shots << " shots, " << t.hits << " hits";
  std::size_t moved = 0;
  for (std::size_t i = 0; i < pawns.size(); ++i)
    if (glm::distance(world.get<eng::Transform>(pawns[i])->translation, first[i]) > 2.0f) ++moved;
  EXPECT_GT(moved, 0u) << frames << " frames";
}

}  // namespace
}  // namespace bots
