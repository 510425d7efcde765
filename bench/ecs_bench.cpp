// Query iteration against a plain vector of structs doing the same update,
// and spawn/despawn throughput. The ratio of the two update loops is printed
// at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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

// Same-run ratio of the two full loops, measured back to back.
void report_ratio() {
  std::vector<Body> bodies(kEntities);
  for (std::size_t i = 0; i < kEntities; ++i) bodies[i] = {{float(i), 0, 0}, {1, 2, 3}};
  QueryFixture f;
  auto time = [](auto&& fn) {
    double best = 1e30;
    for (int r = 0; r < 15; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      fn();
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
  };
  double plain = time([&] {
    for (Body& b : bodies) step(b.p, b.v);
    benchmark::ClobberMemory();
  });
  double query = time([&] {
    for (auto [e, p, v] : f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>()) step(p, v);
    benchmark::ClobberMemory();
  });
  double each = time([&] {
    f.world.query<eng::Mut<Position>, eng::Mut<Velocity>>().for_each([](eng::Entity, Position& p, Velocity& v) { step(p, v); });
    benchmark::ClobberMemory();
  });
  benchmark::DoNotOptimize(bodies.data());
  std::printf("ecs: plain vector %.3f ms, query loop %.3f ms (%.2fx), query for_each %.3f ms (%.2fx), %zu entities\n",
              plain, query, query / plain, each, each / plain, kEntities);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report_ratio();
  return 0;
}
