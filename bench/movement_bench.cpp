// 64 movers running the movement step for 10,000 ticks of 8 ms, on a
// generated yard of 400 pillars and crates with ramps and steps, beside the
// same movers on a bare floor (the reference) in the same run. Reports the
// microseconds per mover-tick and the share spent in collision queries.
// Each runs without and with a ground memo kept over the two ticks of a
// 16 ms frame (as the movement system steps them); the memo's runs also
// report how many movers ended elsewhere than without it (0 expected).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/collision_world.hpp"
#include "game/movement/step.hpp"

namespace {
namespace ph = eng::physics;

std::uint32_t g_seed = 7;
float next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<float>(g_seed >> 8) / static_cast<float>(1u << 24);
}

void add_box(ph::CollisionWorld& w, std::uint32_t& id, glm::vec3 lo, glm::vec3 hi) {
  ph::BodyDesc d;
  d.shape = ph::Shape::box((hi - lo) * 0.5f);
  d.pose.position = (hi + lo) * 0.5f;
  d.layers = {0x2, 0};
  (void)w.add(eng::Entity{id++, 0}, d);
}

// A 100 m square yard.
void build_world(ph::CollisionWorld& w, bool yard) {
  std::uint32_t id = 1;
  add_box(w, id, {-52, -1, -52}, {52, 0, 52});
  for (glm::vec3 lo : {glm::vec3(-52, 0, -52), glm::vec3(50, 0, -52)}) add_box(w, id, lo, lo + glm::vec3(2, 4, 104));
  for (glm::vec3 lo : {glm::vec3(-52, 0, -52), glm::vec3(-52, 0, 50)}) add_box(w, id, lo, lo + glm::vec3(104, 4, 2));
  if (!yard) return;
  g_seed = 7;
  for (int i = 0; i < 400; ++i) {
    float x = -48 + next() * 96, z = -48 + next() * 96, s = 0.4f + next() * 2.4f, h = 0.2f + next() * 3.0f;
    add_box(w, id, {x, 0, z}, {x + s, h, z + s});
  }
  for (int i = 0; i < 40; ++i) {
    float x = -45 + next() * 90, z = -45 + next() * 90, len = 3 + next() * 4, rise = 0.5f + next() * 2.0f;
    std::vector<glm::vec3> pts{{x, 0, z}, {x + 2, 0, z}, {x, 0, z - len}, {x + 2, 0, z - len},
                               {x, rise, z - len}, {x + 2, rise, z - len}};
    ph::BodyDesc d;
    d.shape = *ph::Shape::convex_hull(pts);
    d.layers = {0x2, 0};
    (void)w.add(eng::Entity{id++, 0}, d);
  }
}

constexpr int kMovers = 64, kTicks = 10000;
constexpr float kDt = 0.008f;

// Steps every mover for kTicks; with `memo`, each mover keeps a ground memo
// over the two ticks of a frame. Returns the final positions.
std::vector<glm::vec3> run_movers(const movement::MoveContext& ctx, bool memo) {
  std::vector<glm::vec3> pos(kMovers);
  std::vector<movement::Mover> movers(kMovers);
  std::vector<movement::GroundMemo> memos(kMovers);
  for (int i = 0; i < kMovers; ++i) pos[i] = {-40.0f + (i % 8) * 10.0f, 0.5f, -40.0f + (i / 8) * 10.0f};
  for (int t = 0; t < kTicks; ++t)
    for (int i = 0; i < kMovers; ++i) {
      movement::MoveInput in;
      in.forward = 1.0f;
      in.right = std::sin(t * 0.002f + i) * 0.5f;
      in.jump = (t + i * 37) % 400 < 2;
      in.sprint = (t / 1000 + i) % 3 == 0;
      in.stance = static_cast<std::uint8_t>((t / 1500 + i) % 5 == 4 ? 1 : 0);
      float yaw = t * 0.0007f + i;
      if (t % 2 == 0) memos[i] = {};
      movement::pawn_move_step(ctx, pos[i], movers[i], in, yaw, 0.0f, kDt, memo ? &memos[i] : nullptr);
    }
  return pos;
}

void BM_Movers(benchmark::State& state) {
  ph::CollisionWorld world;
  build_world(world, state.range(0) == 1);
  const bool memo = state.range(1) == 1;
  movement::QueryStats stats;
  movement::MoveContext ctx = movement::MoveContext::over(world);
  ctx.stats = &stats;
  double total_ns = 0;
  std::vector<glm::vec3> pos;
  for (auto _ : state) {
    stats.queries = 0;
    stats.nanoseconds = 0;
    auto t0 = std::chrono::steady_clock::now();
    pos = run_movers(ctx, memo);
    total_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pos.data());
  }
  const double mover_ticks = double(kMovers) * kTicks;
  state.counters["us_per_mover_tick"] = total_ns / 1000.0 / mover_ticks;
  state.counters["query_share"] = double(stats.nanoseconds.load()) / total_ns;
  state.counters["queries_per_mover_tick"] = double(stats.queries.load()) / mover_ticks;
  if (memo) {
    movement::MoveContext plain = movement::MoveContext::over(world);
    const std::vector<glm::vec3> without = run_movers(plain, false);
    int differ = 0;
    for (int i = 0; i < kMovers; ++i) differ += pos[i] != without[i];
    state.counters["movers_elsewhere"] = differ;
  }
}

// Args: 0 a bare floor (reference) or 1 the generated yard; 0 without the
// ground memo (reference) or 1 with it.
BENCHMARK(BM_Movers)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
