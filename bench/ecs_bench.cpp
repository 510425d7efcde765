// Query iteration against a plain vector of structs doing the same update,
// and spawn/despawn throughput. At the end, each layout's walks against the
// plain loop doing the same work, in the same run, at frame 1 (the first walk
// after the change), frame 10 and once the upkeep between frames is done,
// with what that upkeep cost a frame; for a walk new to a world already out
// of step, also what its first run cost (it forms the group and sorts it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"

namespace {

struct Position {
  float x, y, z;
};
struct Velocity {
  float x, y, z;
};
struct Body {
  Position p;
  Velocity v;
};

constexpr std::size_t kEntities = 1'000'000;
constexpr float kDt = 1.0f / 64.0f;

inline void step(Position& p, Velocity& v) {
  p.x += v.x * kDt;
  p.y += v.y * kDt;
  p.z += v.z * kDt;
  v.x *= 0.999f;
  v.y = v.y * 0.999f - 9.8f * kDt;
  v.z *= 0.999f;
}

// The shape of most of the game's walks: a few adds per entity, one
// component written and one read.
inline void light(Position& p, const Velocity& v) {
  p.x += v.x;
  p.y += v.y;
  p.z += v.z;
}

// The plain vector of structs doing what `update` does to each.
template <void (*update)(Position&, Velocity&)>
void BM_PlainVector(benchmark::State& state) {
  std::vector<Body> bodies(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  for (auto _ : state) {
    for (Body& b : bodies) update(b.p, b.v);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bodies.data());
  state.SetItemsProcessed(state.iterations() * kEntities);
}
void light_step(Position& p, Velocity& v) { light(p, v); }

struct QueryFixture {
  eng::World world;
  QueryFixture() {
    for (std::size_t i = 0; i < kEntities; ++i) world.spawn(Position{float(i), 0, 0}, Velocity{1, 2, 3});
  }
};

void BM_Query(benchmark::State& state) {
  QueryFixture f;
  for (auto _ : state) {
    for (auto [e, p, v] : f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>()) step(p, v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_QueryForEach(benchmark::State& state) {
  QueryFixture f;
  for (auto _ : state) {
    f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>().for_each([](eng::Entity, Position& p, Velocity& v) { step(p, v); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

// A query where a third, rarer component drives iteration.
struct Rare {};
void BM_QuerySparseDriver(benchmark::State& state) {
  QueryFixture f;
  std::size_t i = 0;
  for (auto [e] : f.world.query<>(eng::With<Position>{}))
    if (i++ % 10 == 0) f.world.commands().insert(e, Rare{});
  f.world.apply_commands();
  for (auto _ : state) {
    for (auto [e, p, v] : f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>(eng::With<Rare>{})) step(p, v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kEntities / 10));
}

void BM_SpawnDespawn(benchmark::State& state) {
  eng::World world;
  std::vector<eng::Entity> es;
  es.reserve(100'000);
  for (auto _ : state) {
    for (int i = 0; i < 100'000; ++i) es.push_back(world.spawn(Position{1, 2, 3}, Velocity{4, 5, 6}));
    for (eng::Entity e : es) world.despawn(e);
    es.clear();
  }
  state.SetItemsProcessed(state.iterations() * 100'000);
}

void BM_QueryLight(benchmark::State& state) {
  QueryFixture f;
  for (auto _ : state) {
    for (auto [e, p, v] : f.world.query<eng::Mut<Position>, Velocity>()) light(p, v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_QueryForEachLight(benchmark::State& state) {
  QueryFixture f;
  for (auto _ : state) {
    f.world.query<eng::Mut<Position>, Velocity>().for_each(
        [](eng::Entity, Position& p, const Velocity& v) { light(p, v); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

BENCHMARK(BM_PlainVector<step>)->Name("BM_PlainVector")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVector<light_step>)->Name("BM_PlainVectorLight")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryForEachLight)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_QueryForEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySparseDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnDespawn)->Unit(benchmark::kMillisecond);

// ---- layouts off the in-step case, each beside the plain loop it replaces ----

// One frame's upkeep between frames (the reordering), timed; the slowest so far.
double g_worst_upkeep_ms = 0;
std::vector<double> g_upkeep_ms;  // every frame that had work, for the percentiles
int g_worst_frame = 0;
std::size_t upkeep(eng::World& world, double& worst_ms) {
  auto t0 = std::chrono::steady_clock::now();
  std::size_t work = world.realign_storages(eng::World::kRealignBudget);
  auto t1 = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (ms > worst_ms) g_worst_frame = int(g_upkeep_ms.size());
  worst_ms = std::max(worst_ms, ms);
  g_worst_upkeep_ms = std::max(g_worst_upkeep_ms, ms);
  if (work) g_upkeep_ms.push_back(ms);
  return work;
}

// One walk (which finds the storages out of step), then the world's upkeep
// between frames until it has nothing left to do; returns the frames it took.
template <class... Ts>
int settle(eng::World& world) {
  world.query<Ts...>().for_each([](eng::Entity, auto&&...) {});
  double worst = 0;
  int frame = 0;
  for (; frame < 100000; ++frame)
    if (upkeep(world, worst) == 0) break;
  return frame;
}

// 1% of the entities lose and regain Velocity once; walks continue after.
void churn(eng::World& world) {
  std::vector<eng::Entity> es = world.entities();
  for (std::size_t i = 0; i < es.size(); i += 100) world.remove<Velocity>(es[i]);
  for (std::size_t i = 0; i < es.size(); i += 100) world.insert(es[i], Velocity{1, 2, 3});
}
struct ChurnFixture : QueryFixture {
  int frames = 0;
  ChurnFixture() {
    churn(world);
    frames = settle<eng::Mut<Position>, eng::Mut<Velocity>>(world);
  }
};

void BM_QueryAfterChurn(benchmark::State& state) {
  ChurnFixture f;
  for (auto _ : state) {
    f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>().for_each(
        [](eng::Entity, Position& p, Velocity& v) { step(p, v); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_QueryAfterChurn)->Unit(benchmark::kMillisecond);

// Five components, each given to the entities in an order of its own.
struct Accel {
  float x, y, z;
};
struct Mass {
  float inv;
};
struct Drag {
  float k;
};
struct Soa {
  std::vector<Position> p;
  std::vector<Velocity> v;
  std::vector<Accel> a;
  std::vector<Mass> m;
  std::vector<Drag> d;
};
inline void step5(Position& p, Velocity& v, const Accel& a, const Mass& m, const Drag& d) {
  v.x = (v.x + a.x * m.inv * kDt) * d.k;
  v.y = (v.y + a.y * m.inv * kDt) * d.k;
  v.z = (v.z + a.z * m.inv * kDt) * d.k;
  p.x += v.x * kDt;
  p.y += v.y * kDt;
  p.z += v.z * kDt;
}

// Every entity has Position, every second one Velocity too.
struct Flagged {
  Body b;
  bool moving;
};

std::vector<eng::Entity> spawn_empties(eng::World& world) {
  std::vector<eng::Entity> es;
  es.reserve(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) es.push_back(world.spawn_empty());
  return es;
}
std::vector<eng::Entity> shuffled(const std::vector<eng::Entity>& es, std::mt19937& rng) {
  std::vector<eng::Entity> order = es;
  std::shuffle(order.begin(), order.end(), rng);
  return order;
}

double best_of(int runs, const std::function<void()>& fn) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

// A layout: the world as the game's systems left it before the change
// (`before`; its walk runs once then, as a system would), the change itself
// (a map load, a match start, a wave of spawns), the walk in its two forms
// and the plain loop doing the same work.
struct Layout {
  const char* name;
  std::function<void(eng::World&)> before;
  std::function<void(eng::World&)> change;
  std::function<void(eng::World&)> walk_first;  // the walk that runs before the change
  std::function<void(eng::World&)> loop;
  std::function<void(eng::World&)> each;
  std::function<void()> plain;
};

// Same-run ratios: each layout's walk against its plain loop, measured back
// to back at frame 1 (the first walk after the change), frame 10 (after nine
// frames of upkeep) and once the upkeep has nothing left to do.
void report_layout(const Layout& l, bool walk_before) {
  const int runs = 7;
  eng::World world;
  l.before(world);
  if (walk_before) l.walk_first(world);
  l.change(world);
  g_upkeep_ms.clear();
  g_worst_frame = 0;
  double worst = 0;
  int frame = 1;  // the frame whose walks are measured next
  std::size_t work_total = 0;
  auto measure = [&](const char* when) {
    double plain = best_of(runs, l.plain);
    double loop = best_of(runs, [&] { l.loop(world); });
    double each = best_of(runs, [&] { l.each(world); });
    std::printf("ecs: %-30s %-8s plain %7.3f ms, query loop %7.3f ms (%5.2fx), for_each %7.3f ms (%5.2fx)\n", l.name,
                when, plain, loop, loop / plain, each, each / plain);
  };
  auto run_frames_to = [&](int target) {
    bool done = false;
    for (; frame < target && !done; ++frame) {
      std::size_t w = upkeep(world, worst);
      work_total += w;
      done = w == 0;
    }
    return done;
  };
  if (!walk_before) {
    // The first walk over these storages forms their group and sorts the
    // world into step: a one-off, timed alone and beside the plain loop.
    auto t0 = std::chrono::steady_clock::now();
    l.each(world);
    auto t1 = std::chrono::steady_clock::now();
    const double first = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double plain = best_of(runs, l.plain);
    const double each = best_of(runs, [&] { l.each(world); });
    std::printf(
        "ecs: %-30s first walk (forms and sorts the group) %7.3f ms (%5.2fx plain %7.3f ms); the sort about "
        "%7.3f ms\n",
        l.name, first, first / plain, plain, first - each);
  }
  measure("frame 1");
  bool settled = run_frames_to(10);
  measure("frame 10");
  if (!settled) settled = run_frames_to(200000);
  measure("settled");
  std::sort(g_upkeep_ms.begin(), g_upkeep_ms.end());
  auto pct = [](double p) {
    return g_upkeep_ms.empty() ? 0.0 : g_upkeep_ms[std::size_t(p * (g_upkeep_ms.size() - 1))];
  };
  std::printf(
      "ecs: %-30s upkeep: %zu frames with work (%zu units in all); a frame's upkeep: median %.3f ms, 99th "
      "percentile %.3f ms, slowest %.3f ms (frame %d)%s\n",
      l.name, g_upkeep_ms.size(), work_total, pct(0.5), pct(0.99), worst, g_worst_frame + 1,
      settled ? "" : " (not settled)");
}

void report_ratio() {
  std::vector<Body> bodies(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  auto plain_bodies = [&] {
    for (Body& b : bodies) step(b.p, b.v);
    benchmark::ClobberMemory();
  };
  auto loop_pv = [](eng::World& w) {
    for (auto [e, p, v] : w.query<eng::Mut<Position>, eng::Mut<Velocity>>()) step(p, v);
    benchmark::ClobberMemory();
  };
  auto each_pv = [](eng::World& w) {
    w.query<eng::Mut<Position>, eng::Mut<Velocity>>().for_each(
        [](eng::Entity, Position& p, Velocity& v) { step(p, v); });
    benchmark::ClobberMemory();
  };
  auto spawn_pv = [](eng::World& w) {
    for (std::size_t i = 0; i < kEntities; ++i) w.spawn(Position{float(i), 0, 0}, Velocity{1, 2, 3});
  };
  auto nothing = [](eng::World&) {};

  Soa soa;
  soa.p.resize(kEntities);
  soa.v.assign(kEntities, {1, 2, 3});
  soa.a.assign(kEntities, {0, -9.8f, 0});
  soa.m.assign(kEntities, {0.5f});
  soa.d.assign(kEntities, {0.999f});
  auto plain5 = [&] {
    for (std::size_t i = 0; i < kEntities; ++i) step5(soa.p[i], soa.v[i], soa.a[i], soa.m[i], soa.d[i]);
    benchmark::ClobberMemory();
  };
  auto loop5 = [](eng::World& w) {
    for (auto [e, p, v, a, m, d] : w.query<eng::Mut<Position>, eng::Mut<Velocity>, Accel, Mass, Drag>())
      step5(p, v, a, m, d);
    benchmark::ClobberMemory();
  };
  auto each5 = [](eng::World& w) {
    w.query<eng::Mut<Position>, eng::Mut<Velocity>, Accel, Mass, Drag>().for_each(
        [](eng::Entity, Position& p, Velocity& v, const Accel& a, const Mass& m, const Drag& d) {
          step5(p, v, a, m, d);
        });
    benchmark::ClobberMemory();
  };
  auto mixed5 = [](eng::World& w) {
    std::vector<eng::Entity> es = spawn_empties(w);
    std::mt19937 rng(7);
    for (eng::Entity e : shuffled(es, rng)) w.insert(e, Position{float(e.index), 0, 0});
    for (eng::Entity e : shuffled(es, rng)) w.insert(e, Velocity{1, 2, 3});
    for (eng::Entity e : shuffled(es, rng)) w.insert(e, Accel{0, -9.8f, 0});
    for (eng::Entity e : shuffled(es, rng)) w.insert(e, Mass{0.5f});
    for (eng::Entity e : shuffled(es, rng)) w.insert(e, Drag{0.999f});
  };

  std::vector<Flagged> flagged(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) flagged[i] = {{{float(i), 0, 0}, {1, 2, 3}}, i % 2 == 0};
  auto plain_half = [&] {
    for (Flagged& x : flagged)
      if (x.moving) step(x.b.p, x.b.v);
    benchmark::ClobberMemory();
  };

  // Light bodies: the walk's own cost per entity is most of the work. Also
  // over a world of the game's size (a few thousand), walked many times.
  auto plain_light = [&] {
    for (Body& b : bodies) light(b.p, b.v);
    benchmark::ClobberMemory();
  };
  auto loop_light = [](eng::World& w) {
    for (auto [e, p, v] : w.query<eng::Mut<Position>, Velocity>()) light(p, v);
    benchmark::ClobberMemory();
  };
  auto each_light = [](eng::World& w) {
    w.query<eng::Mut<Position>, Velocity>().for_each([](eng::Entity, Position& p, const Velocity& v) { light(p, v); });
    benchmark::ClobberMemory();
  };
  auto plain_half_light = [&] {
    for (Flagged& x : flagged)
      if (x.moving) light(x.b.p, x.b.v);
    benchmark::ClobberMemory();
  };
  constexpr std::size_t kSmall = 2'000;
  constexpr int kSmallWalks = 500;
  std::vector<Body> small_bodies(kSmall);
  for (std::size_t i = 0; i < kSmall; ++i) small_bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  auto spawn_small = [](eng::World& w) {
    for (std::size_t i = 0; i < kSmall; ++i) w.spawn(Position{float(i), 0, 0}, Velocity{1, 2, 3});
  };
  auto plain_light_small = [&] {
    for (int r = 0; r < kSmallWalks; ++r) {
      for (Body& b : small_bodies) light(b.p, b.v);
      benchmark::ClobberMemory();
    }
  };
  auto loop_light_small = [&](eng::World& w) {
    for (int r = 0; r < kSmallWalks; ++r) loop_light(w);
  };
  auto each_light_small = [&](eng::World& w) {
    for (int r = 0; r < kSmallWalks; ++r) each_light(w);
  };

  auto spawn_half = [](eng::World& w) {
    for (std::size_t i = 0; i < kEntities; ++i) {
      eng::Entity e = w.spawn(Position{float(i), 0, 0});
      if (i % 2 == 0) w.insert(e, Velocity{1, 2, 3});
    }
  };

  const Layout layouts[] = {
      {"in step", nothing, spawn_pv, each_pv, loop_pv, each_pv, plain_bodies},
      {"after 1% churn", spawn_pv, churn, each_pv, loop_pv, each_pv, plain_bodies},
      {"two, shuffled insertion", nothing,
       [](eng::World& w) {
         std::vector<eng::Entity> es = spawn_empties(w);
         std::mt19937 rng(11);
         for (eng::Entity e : shuffled(es, rng)) w.insert(e, Position{float(e.index), 0, 0});
         for (eng::Entity e : shuffled(es, rng)) w.insert(e, Velocity{1, 2, 3});
       },
       each_pv, loop_pv, each_pv, plain_bodies},
      {"five, mixed orders (SoA)", nothing, mixed5, each5, loop5, each5, plain5},
      {"half carry Velocity", nothing, spawn_half, each_pv, loop_pv, each_pv, plain_half},
      {"in step, light body", nothing, spawn_pv, each_light, loop_light, each_light, plain_light},
      {"after 1% churn, light body", spawn_pv, churn, each_light, loop_light, each_light, plain_light},
      {"half carry Velocity, light", nothing, spawn_half, each_light, loop_light, each_light, plain_half_light},
      {"2,000 in step, light, 500 walks", nothing, spawn_small, each_light, loop_light_small, each_light_small,
       plain_light_small},
      {"2,000 after churn, light, 500", spawn_small, churn, each_light, loop_light_small, each_light_small,
       plain_light_small},
  };
  for (const Layout& l : layouts) report_layout(l, true);
  // A walk the game has never run before meets a world already out of step.
  const Layout late{"five, mixed, new walk", nothing, mixed5, each5, loop5, each5, plain5};
  report_layout(late, false);
  const Layout late2{"two, shuffled, new walk", nothing, layouts[2].change, each_pv, loop_pv, each_pv, plain_bodies};
  report_layout(late2, false);
  benchmark::DoNotOptimize(bodies.data());
  benchmark::DoNotOptimize(soa.p.data());
  benchmark::DoNotOptimize(flagged.data());
  benchmark::DoNotOptimize(small_bodies.data());
  std::printf("ecs: %zu entities; slowest frame of reordering %.3f ms (budget %zu a frame)\n", kEntities,
              g_worst_upkeep_ms, eng::World::kRealignBudget);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report_ratio();
  return 0;
}
