// Bots in a team match for 120 simulated seconds (60 ticks a second) on the
// sample install's generated warren (5 by 5 rooms joined by doorways, a
// corridor, crates for cover), against the real movement, weapons and combat
// systems, at 16, 34, 64 and 128 pawns, and a free-for-all of 34 (every
// pawn the others' enemy). The reference in the same run is the same world
// with the same pawns standing still without brains, so the difference is
// what the bots cost. Reports the whole tick, the brain's cost
// per bot per tick and its parts, the sight scans' and the callouts' cost per
// tick, the kills and a digest of every pawn's place and view each tick (two
// builds that make the same decisions give the same digest); at the end one
// line sets the brain's cost per bot at each size beside its cost at 16, and
// one gives the exponent k of each cost per tick (cost ~ pawns^k) from size
// to size.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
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
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/movement.hpp"
#include "game/state/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"
#include "tools/sample_install/warren.hpp"

namespace {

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

// FNV-1a over the bytes of every pawn's place and view angles, tick by tick.
struct Digest {
  std::uint64_t h = 1469598103934665603ull;
  void add(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
};
void digest_pawns(eng::World& world) {
  Digest& d = world.resource_mut<Digest>();
  for (auto [e, pawn, tf, angles] : world.query<combat::Pawn, eng::Transform, movement::ViewAngles>()) {
    d.add(&pawn.id, sizeof pawn.id);
    d.add(&tf.translation, sizeof tf.translation);
    d.add(&angles.yaw, sizeof angles.yaw);
    d.add(&angles.pitch, sizeof angles.pitch);
  }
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

struct Result {
  double brain_us_per_bot_tick = 0, us_per_tick = 0;
  // The brain's parts, per bot and tick: the frame's shared work, each
  // bot's perception, behaviour choice and step (its route searches and
  // route following among it).
  double shared = 0, perception = 0, decide = 0, act = 0, route = 0, follow = 0;
  // Per tick: the sight scans (the enemies gathered and the lines cast),
  // their gathering alone, and the callouts forgotten and folded.
  double sight = 0, sight_gather = 0, callouts = 0;
  std::size_t kills = 0;
  std::uint64_t digest = 0;
};
// By pawns, brains (false: the reference) and free-for-all.
using Key = std::tuple<int, bool, bool>;
std::map<Key, Result>& results() {
  static std::map<Key, Result> r;
  return r;
}

void BM_BotMatch(benchmark::State& state) {
  const int pawns = static_cast<int>(state.range(0));
  const bool brains = state.range(1) == 1;
  const bool ffa = state.range(2) == 1;
  const int per_team = pawns / 2;
  double tick_ns = 0, brain_us = 0;
  std::size_t kills = 0;
  std::uint64_t digest = 0;
  Result r;
  // The match's random source from a fixed seed: every run plays the same match.
  ::setenv("TARNWICK_SEED", "7", 1);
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
    app.init_resource<Digest>();
    app.add_systems(eng::Last, {count_kills, digest_pawns}).chain();
    eng::World& world = app.world();
    world.insert_resource(combat::MatchRules{ffa ? combat::kModeFreeForAll : std::uint8_t(0), false});
    build_warren(world);
    std::vector<content::SpawnPoint> spawns;
    std::vector<glm::vec3> starts[2];
    for (const auto& sp : sample_install::warren_layout().spawns) {
      const glm::vec3 at = engine_point(sp.origin[0], sp.origin[1], 0.0f);
      const std::string_view cls = sp.classname;
      if (cls == "mp_tdm_spawn") spawns.push_back({at, 0.0f, content::SpawnKind::Tdm});
      if (cls == "mp_dm_spawn" && ffa) spawns.push_back({at, 0.0f, content::SpawnKind::Dm});
      if (cls == "mp_tdm_spawn_allies_start") starts[0].push_back(at);
      if (cls == "mp_tdm_spawn_axis_start") starts[1].push_back(at);
    }
    world.insert_resource(world::MapInfo{spawns});
    bots::BotRng rng(7);
    const int per_start = static_cast<int>(starts[0].size());
    // Each team around its own starts: a row of them every metre and a
    // half, at most seven rows (inside their rooms), the rows centred on the
    // starts; a team too large for them stands in columns as well, a metre
    // and a half apart, centred the same way.
    constexpr int kMaxRows = 7;
    const int slots = (per_team + per_start - 1) / per_start;
    const int rows = std::min(slots, kMaxRows), columns = (slots + kMaxRows - 1) / kMaxRows;
    for (int i = 0; i < pawns; ++i) {
      const bool allies = i < per_team;
      const int k = i % per_team, slot = k / per_start;
      const float row = static_cast<float>(slot % kMaxRows) - 0.5f * static_cast<float>(rows - 1);
      const float column = static_cast<float>(slot / kMaxRows) - 0.5f * static_cast<float>(columns - 1);
      const glm::vec3 at =
          starts[allies ? 0 : 1].at(std::size_t(k % per_start)) + glm::vec3(1.5f * column, 0.0f, 1.5f * row);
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
    // The workers' leftovers (the navigation graph, the map analysis) land
    // before the next tick, outside the timing, so every run takes the same
    // course.
    auto settle_workers = [&] {
      auto& pools = world.resource_mut<eng::TaskPools>();
      pools.async_compute().wait_idle();
      pools.compute().wait_idle();
      pools.io().wait_idle();
    };
    app.update();
    settle_workers();
    bots::BrainCounters& counters = bots::brain_counters();
    for (std::atomic<std::uint64_t>* n :
         {&counters.think_ns, &counters.shared_ns, &counters.perception_ns, &counters.decide_ns, &counters.act_ns,
          &counters.route_ns, &counters.follow_ns, &counters.sight_ns, &counters.sight_gather_ns, &counters.callouts_ns})
      n->store(0);
    for (int t = 0; t < kTicks; ++t) {
      const auto t0 = std::chrono::steady_clock::now();
      app.update();
      tick_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      settle_workers();
    }
    brain_us += double(counters.think_ns.exchange(0)) / 1000.0;
    const double per = 1000.0 * kTicks * pawns;
    r.shared += double(counters.shared_ns.exchange(0)) / per;
    r.perception += double(counters.perception_ns.exchange(0)) / per;
    r.decide += double(counters.decide_ns.exchange(0)) / per;
    r.act += double(counters.act_ns.exchange(0)) / per;
    r.route += double(counters.route_ns.exchange(0)) / per;
    r.follow += double(counters.follow_ns.exchange(0)) / per;
    r.sight += double(counters.sight_ns.exchange(0)) / 1000.0 / kTicks;
    r.sight_gather += double(counters.sight_gather_ns.exchange(0)) / 1000.0 / kTicks;
    r.callouts += double(counters.callouts_ns.exchange(0)) / 1000.0 / kTicks;
    kills += world.resource<Kills>().n;
    digest = world.resource<Digest>().h;
  }
  r.us_per_tick = tick_ns / 1000.0 / kTicks;
  r.brain_us_per_bot_tick = brain_us / kTicks / pawns;
  r.digest = digest;
  r.kills = kills;
  // Over repetitions each size keeps its cheapest run: a loaded machine only
  // ever adds to a run's time.
  auto [kept, fresh] = results().try_emplace({pawns, brains, ffa}, r);
  if (!fresh && r.brain_us_per_bot_tick < kept->second.brain_us_per_bot_tick) kept->second = r;
  state.counters["pawns"] = pawns;
  state.counters["kills"] = double(kills);
  state.counters["us_per_tick"] = r.us_per_tick;
  state.counters["brain_us_per_bot_tick"] = r.brain_us_per_bot_tick;
  if (brains) {
    state.counters["shared_us"] = r.shared;
    state.counters["perception_us"] = r.perception;
    state.counters["decide_us"] = r.decide;
    state.counters["act_us"] = r.act;
    state.counters["route_us"] = r.route;
    state.counters["follow_us"] = r.follow;
    state.counters["sight_us_per_tick"] = r.sight;
    state.counters["sight_gather_us_per_tick"] = r.sight_gather;
    state.counters["callouts_us_per_tick"] = r.callouts;
  }
}

// Pawns; 0: the same pawns without brains (reference), 1: the bots playing;
// 0: a team match, 1: a free-for-all. With --benchmark_repetitions=N the
// summary takes each size's cheapest run.
BENCHMARK(BM_BotMatch)
    ->ArgsProduct({{16, 34, 64, 128}, {0, 1}, {0}})
    ->Args({34, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The brain's cost per bot at each size beside its cost at 16 pawns (the
  // cheapest run of each where several were made).
  const auto& r = results();
  const auto base = r.find({16, true, false});
  if (base != r.end() && base->second.brain_us_per_bot_tick > 0) {
    std::printf("brain per bot per tick:");
    for (const auto& [key, v] : r)
      if (std::get<1>(key) && !std::get<2>(key))
        std::printf(" %d pawns %.2f us (%.2fx of 16)", std::get<0>(key), v.brain_us_per_bot_tick,
                    v.brain_us_per_bot_tick / base->second.brain_us_per_bot_tick);
    std::printf("\n");
  }
  // How each cost per tick grows with the pawns: k of cost ~ pawns^k
  // between one size and the next (1: linear, 2: a cost per pair).
  struct Cost {
    const char* name;
    double (*per_tick)(int pawns, const Result&);
  };
  const Cost costs[] = {
      {"brain", [](int n, const Result& v) { return v.brain_us_per_bot_tick * n; }},
      {"brain beyond the sight scans", [](int n, const Result& v) { return v.brain_us_per_bot_tick * n - v.sight; }},
      {"sight scans", [](int, const Result& v) { return v.sight; }},
      {"their gathering", [](int, const Result& v) { return v.sight_gather; }},
      {"callouts", [](int, const Result& v) { return v.callouts; }},
  };
  for (const Cost& c : costs) {
    std::printf("%s per tick:", c.name);
    const Result* prev = nullptr;
    int prev_n = 0;
    for (const auto& [key, v] : r) {
      const auto [n, brains, ffa] = key;
      if (!brains || ffa) continue;
      const double us = c.per_tick(n, v);
      std::printf(" %d pawns %.2f us", n, us);
      if (prev && us > 0 && c.per_tick(prev_n, *prev) > 0)
        std::printf(" (k %.2f)", std::log(us / c.per_tick(prev_n, *prev)) / std::log(double(n) / prev_n));
      prev = &v;
      prev_n = n;
    }
    std::printf("\n");
  }
  for (const auto& [key, v] : r) {
    const auto [n, brains, ffa] = key;
    std::printf("digest of %d pawns %s: %016llx, %zu kills\n", n,
                !brains ? "standing" : ffa ? "playing free-for-all" : "playing", static_cast<unsigned long long>(v.digest),
                v.kills);
  }
  return 0;
}
