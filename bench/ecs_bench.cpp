// Query iteration against a plain vector of structs doing the same update,
// and spawn/despawn throughput. The ratio of the two update loops is printed
// at the end.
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

void BM_PlainVector(benchmark::State& state) {
  std::vector<Body> bodies(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  for (auto _ : state) {
    for (Body& b : bodies) step(b.p, b.v);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bodies.data());
  state.SetItemsProcessed(state.iterations() * kEntities);
}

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

BENCHMARK(BM_PlainVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryForEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySparseDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnDespawn)->Unit(benchmark::kMillisecond);

// ---- layouts off the in-step case, each beside the plain loop it replaces ----

// The slowest frame's upkeep so far (the reordering between frames).
double g_worst_upkeep_ms = 0;

// One walk (which finds the storages out of step), then the world's upkeep
// between frames until it has nothing left to do; returns the frames it took.
template <class... Ts>
int settle(eng::World& world) {
  world.query<Ts...>().for_each([](eng::Entity, auto&&...) {});
  int frame = 0;
  for (; frame < 100000; ++frame) {
    auto t0 = std::chrono::steady_clock::now();
    std::size_t swaps = world.realign_storages(eng::World::kRealignBudget);
    auto t1 = std::chrono::steady_clock::now();
    g_worst_upkeep_ms = std::max(g_worst_upkeep_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (swaps == 0) break;
  }
  return frame;
}

// 1% of the entities lose and regain Velocity once; walks continue after.
struct ChurnFixture : QueryFixture {
  int frames = 0;
  ChurnFixture() {
    std::vector<eng::Entity> es = world.entities();
    for (std::size_t i = 0; i < es.size(); i += 100) world.remove<Velocity>(es[i]);
    for (std::size_t i = 0; i < es.size(); i += 100) world.insert(es[i], Velocity{1, 2, 3});
    frames = settle<eng::Mut<Position>, eng::Mut<Velocity>>(world);
  }
};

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
struct MixedFixture {
  eng::World world;
  int frames = 0;
  MixedFixture() {
    std::vector<eng::Entity> es;
    es.reserve(kEntities);
    for (std::size_t i = 0; i < kEntities; ++i) es.push_back(world.spawn_empty());
    std::mt19937 rng(7);
    auto shuffled = [&] {
      std::vector<eng::Entity> order = es;
      std::shuffle(order.begin(), order.end(), rng);
      return order;
    };
    for (eng::Entity e : shuffled()) world.insert(e, Position{float(e.index), 0, 0});
    for (eng::Entity e : shuffled()) world.insert(e, Velocity{1, 2, 3});
    for (eng::Entity e : shuffled()) world.insert(e, Accel{0, -9.8f, 0});
    for (eng::Entity e : shuffled()) world.insert(e, Mass{0.5f});
    for (eng::Entity e : shuffled()) world.insert(e, Drag{0.999f});
    frames = settle<eng::Mut<Position>, eng::Mut<Velocity>, Accel, Mass, Drag>(world);
  }
};

// Every entity has Position, every second one Velocity too.
struct Flagged {
  Body b;
  bool moving;
};
struct HalfFixture {
  eng::World world;
  int frames = 0;
  HalfFixture() {
    for (std::size_t i = 0; i < kEntities; ++i) {
      eng::Entity e = world.spawn(Position{float(i), 0, 0});
      if (i % 2 == 0) world.insert(e, Velocity{1, 2, 3});
    }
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

// Same-run ratios: each layout's walk against its plain loop, measured back
// to back.
void report_ratio() {
  std::vector<Body> bodies(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  auto line = [](const char* what, double plain, double loop, double each, int frames = 0) {
    std::printf("ecs: %-26s plain %.3f ms, query loop %.3f ms (%.2fx), query for_each %.3f ms (%.2fx); back in step "
                "after %d frames\n",
                what, plain, loop, loop / plain, each, each / plain, frames);
  };
  const int runs = 15;
  auto plain_bodies = [&] {
    for (Body& b : bodies) step(b.p, b.v);
    benchmark::ClobberMemory();
  };
  auto walk_pv = [](eng::World& w) {
    return std::pair<std::function<void()>, std::function<void()>>(
        [&w] {
          for (auto [e, p, v] : w.query<eng::Mut<Position>, eng::Mut<Velocity>>()) step(p, v);
          benchmark::ClobberMemory();
        },
        [&w] {
          w.query<eng::Mut<Position>, eng::Mut<Velocity>>().for_each(
              [](eng::Entity, Position& p, Velocity& v) { step(p, v); });
          benchmark::ClobberMemory();
        });
  };
  {
    QueryFixture f;
    auto [loop, each] = walk_pv(f.world);
    double plain = best_of(runs, plain_bodies);
    line("in step", plain, best_of(runs, loop), best_of(runs, each));
  }
  {
    ChurnFixture f;
    auto [loop, each] = walk_pv(f.world);
    double plain = best_of(runs, plain_bodies);
    line("after 1% churn", plain, best_of(runs, loop), best_of(runs, each), f.frames);
  }
  {
    MixedFixture f;
    Soa soa;
    soa.p.resize(kEntities);
    soa.v.assign(kEntities, {1, 2, 3});
    soa.a.assign(kEntities, {0, -9.8f, 0});
    soa.m.assign(kEntities, {0.5f});
    soa.d.assign(kEntities, {0.999f});
    double plain = best_of(runs, [&] {
      for (std::size_t i = 0; i < kEntities; ++i) step5(soa.p[i], soa.v[i], soa.a[i], soa.m[i], soa.d[i]);
      benchmark::ClobberMemory();
    });
    double loop = best_of(runs, [&] {
      for (auto [e, p, v, a, m, d] : f.world.query<eng::Mut<Position>, eng::Mut<Velocity>, Accel, Mass, Drag>())
        step5(p, v, a, m, d);
      benchmark::ClobberMemory();
    });
    double each = best_of(runs, [&] {
      f.world.query<eng::Mut<Position>, eng::Mut<Velocity>, Accel, Mass, Drag>().for_each(
          [](eng::Entity, Position& p, Velocity& v, const Accel& a, const Mass& m, const Drag& d) {
            step5(p, v, a, m, d);
          });
      benchmark::ClobberMemory();
    });
    benchmark::DoNotOptimize(soa.p.data());
    line("five, mixed orders (SoA)", plain, loop, each, f.frames);
  }
  {
    HalfFixture f;
    std::vector<Flagged> flagged(kEntities);
    for (std::size_t i = 0; i < kEntities; ++i) flagged[i] = {{{float(i), 0, 0}, {1, 2, 3}}, i % 2 == 0};
    double plain = best_of(runs, [&] {
      for (Flagged& x : flagged)
        if (x.moving) step(x.b.p, x.b.v);
      benchmark::ClobberMemory();
    });
    auto [loop, each] = walk_pv(f.world);
    line("half carry Velocity", plain, best_of(runs, loop), best_of(runs, each), f.frames);
    benchmark::DoNotOptimize(flagged.data());
  }
  benchmark::DoNotOptimize(bodies.data());
  std::printf("ecs: %zu entities; slowest frame of reordering %.3f ms (at most %zu swaps a frame)\n", kEntities,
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
