// 18 bots in a team match for 120 simulated seconds (60 ticks a second) on
// a generated yard of 5 by 5 rooms of 14 m joined by doorways, with crates
// for cover, against the real movement, weapons and combat systems. The
// reference in the same run is the same world with the same pawns standing
// still without brains, so the difference is what the bots cost. Reports
// the whole tick, the brain's cost per bot per tick, and the kills.
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/bots_plugin.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/draws.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement_plugin.hpp"
#include "game/state/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"

namespace {

constexpr int kBots = 18;
constexpr int kTicks = 120 * 60;
constexpr int kRooms = 5;
constexpr float kRoom = 14.0f;

struct Kills {
  std::size_t n = 0;
};
void count_kills(eng::World& world) {
  std::size_t k = 0;
  for (const combat::Killed& kill : world.read<combat::Killed>()) {
    (void)kill;
    ++k;
  }
  world.resource_mut<Kills>().n += k;
}

void box(eng::World& world, glm::vec3 lo, glm::vec3 hi) {
  const glm::vec3 c = (lo + hi) * 0.5f;
  world.spawn(eng::Transform::from_xyz(c.x, c.y, c.z), eng::physics::Collider{eng::physics::Shape::box((hi - lo) * 0.5f)},
              eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0});
}

void build_yard(eng::World& world) {
  const float size = kRooms * kRoom, wall = 0.2f, height = 3.0f, door = 2.0f;
  box(world, {0, -0.5f, 0}, {size, 0, size});
  box(world, {-wall, 0, 0}, {0, height, size});
  box(world, {size, 0, 0}, {size + wall, height, size});
  box(world, {0, 0, -wall}, {size, height, 0});
  box(world, {0, 0, size}, {size, height, size + wall});
  for (int i = 1; i < kRooms; ++i) {
    const float at = i * kRoom;
    for (int j = 0; j < kRooms; ++j) {
      const float a = j * kRoom, mid = a + kRoom / 2;
      box(world, {at - wall / 2, 0, a}, {at + wall / 2, height, mid - door / 2});
      box(world, {at - wall / 2, 0, mid + door / 2}, {at + wall / 2, height, a + kRoom});
      box(world, {a, 0, at - wall / 2}, {mid - door / 2, height, at + wall / 2});
      box(world, {mid + door / 2, 0, at - wall / 2}, {a + kRoom, height, at + wall / 2});
    }
  }
  // Waist-high crates in every room for cover.
  for (int rx = 0; rx < kRooms; ++rx)
    for (int rz = 0; rz < kRooms; ++rz) {
      const float x = rx * kRoom + 4.0f + float((rx + rz) % 3), z = rz * kRoom + 5.0f + float((rx * 2 + rz) % 4);
      box(world, {x, 0, z}, {x + 1.2f, 1.0f, z + 1.2f});
    }
}

void BM_BotMatch(benchmark::State& state) {
  const bool brains = state.range(0) == 1;
  double tick_ns = 0, brain_us = 0;
  std::size_t kills = 0;
  for (auto _ : state) {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<movement::MovementPlugin>();
    app.add_plugin<weapons::WeaponsPlugin>();
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<bots::BotsPlugin>();
    app.init_resource<Kills>();
    app.add_systems(eng::Last, count_kills);
    eng::World& world = app.world();
    build_yard(world);
    std::vector<content::SpawnPoint> spawns;
    for (int rx = 0; rx < kRooms; ++rx)
      for (int rz = 0; rz < kRooms; ++rz)
        if ((rx + rz) % 2 == 0)
          spawns.push_back({{rx * kRoom + 2.0f, 0, rz * kRoom + 2.0f}, 0.0f, content::SpawnKind::Tdm});
    world.insert_resource(world::MapInfo{spawns});
    bots::BotRng rng(7);
    for (int i = 0; i < kBots; ++i) {
      const bool allies = i < kBots / 2;
      const int k = i % (kBots / 2);
      const glm::vec3 at = allies ? glm::vec3(2.0f + 2.0f * (k % 3), 0, 2.0f + 2.0f * (k / 3))
                                  : glm::vec3(kRooms * kRoom - 2.0f - 2.0f * (k % 3), 0, kRooms * kRoom - 2.0f - 2.0f * (k / 3));
      eng::Commands c = world.commands();
      const eng::Entity e = combat::spawn_pawn(c, "bot", allies ? combat::Team::Allies : combat::Team::Axis,
                                               {at.x, at.y, at.z, 0.0f});
      world.apply_commands();
      world.insert(e, weapons::WeaponInput{});
      if (brains) {
        bots::Bot b;
        b.skill = 0.3f + 0.6f * rng.unit();
        b.aim_profile = bots::aim_profile_for_skill_spread(b.skill, 1.0f, rng);
        b.role = bots::Role(i % 3);
        world.insert(e, b);
      }
    }
    app.update();
    bots::BrainCounters& counters = bots::brain_counters();
    counters.think_us.store(0);
    for (int t = 0; t < kTicks; ++t) {
      const auto t0 = std::chrono::steady_clock::now();
      app.update();
      tick_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    brain_us += double(counters.think_us.exchange(0));
    kills += world.resource<Kills>().n;
  }
  state.counters["kills"] = double(kills);
  state.counters["us_per_tick"] = tick_ns / 1000.0 / kTicks;
  state.counters["brain_us_per_bot_tick"] = brain_us / kTicks / kBots;
}

// 0: the same pawns without brains (reference); 1: the bots playing.
BENCHMARK(BM_BotMatch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
