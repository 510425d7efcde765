// 18 bots in a team match for 120 simulated seconds (60 ticks a second) on
// the sample install's generated warren (5 by 5 rooms joined by doorways, a
// corridor, crates for cover), against the real movement, weapons and combat systems. The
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
#include "game/bots/bots.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/draws.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement.hpp"
#include "game/state/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"
#include "tools/sample_install/warren.hpp"

namespace {

constexpr int kBots = 18;
constexpr int kTicks = 120 * 60;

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

// The game's inches (z up) to the engine's metres (y up, -z north).
glm::vec3 engine_point(float x, float y, float z) { return glm::vec3(x, z, -y) * 0.0254f; }

void build_warren(eng::World& world) {
  const sample_install::WarrenLayout layout = sample_install::warren_layout();
  std::vector<sample_install::WarrenBox> boxes = layout.floor_and_walls;
  boxes.insert(boxes.end(), layout.crates.begin(), layout.crates.end());
  for (const auto& b : boxes) {
    const glm::vec3 lo = engine_point(b.mins[0], b.maxs[1], b.mins[2]), hi = engine_point(b.maxs[0], b.mins[1], b.maxs[2]);
    const glm::vec3 c = (lo + hi) * 0.5f;
    world.spawn(eng::Transform::from_xyz(c.x, c.y, c.z),
                eng::physics::Collider{eng::physics::Shape::box((hi - lo) * 0.5f)},
                eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0});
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
    build_warren(world);
    std::vector<content::SpawnPoint> spawns;
    std::vector<glm::vec3> starts[2];
    for (const auto& sp : sample_install::warren_layout().spawns) {
      const glm::vec3 at = engine_point(sp.origin[0], sp.origin[1], 0.0f);
      const std::string_view cls = sp.classname;
      if (cls == "mp_tdm_spawn") spawns.push_back({at, 0.0f, content::SpawnKind::Tdm});
      if (cls == "mp_tdm_spawn_allies_start") starts[0].push_back(at);
      if (cls == "mp_tdm_spawn_axis_start") starts[1].push_back(at);
    }
    world.insert_resource(world::MapInfo{spawns});
    bots::BotRng rng(7);
    for (int i = 0; i < kBots; ++i) {
      const bool allies = i < kBots / 2;
      // Each team around its own starts, a metre and a half apart.
      const int k = i % (kBots / 2);
      const glm::vec3 at = starts[allies ? 0 : 1].at(std::size_t(k) % starts[0].size()) +
                           glm::vec3(0.0f, 0.0f, 1.5f * float(k / 4));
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
    counters.think_ns.store(0);
    for (int t = 0; t < kTicks; ++t) {
      const auto t0 = std::chrono::steady_clock::now();
      app.update();
      tick_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    brain_us += double(counters.think_ns.exchange(0)) / 1000.0;
    kills += world.resource<Kills>().n;
  }
  state.counters["kills"] = double(kills);
  state.counters["us_per_tick"] = tick_ns / 1000.0 / kTicks;
  state.counters["brain_us_per_bot_tick"] = brain_us / kTicks / kBots;
}

// 0: the same pawns without brains (reference); 1: the bots playing.
BENCHMARK(BM_BotMatch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
