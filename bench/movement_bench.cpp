// 64 movers running the movement step for 10,000 ticks of 8 ms, on a
// generated yard of 400 pillars and crates with ramps and steps, beside the
// same movers on a bare floor (the reference) in the same run. Reports the
// microseconds per mover-tick and the share spent in collision queries.
// Each runs without and with a ground memo kept over the two ticks of a
// 16 ms frame, and on the yard with the memo kept from frame to frame (as
// the movement system keeps it now); the memo's runs also report how many
// movers ended elsewhere than without it (0 expected). The yard's churned
// cases move 48 boxes of another layer every frame (as hit boxes move) with
// the tree's upkeep after them, and one crate of the movers' own layer every
// 25 frames: the memo kept over frames beside the memo of one frame, in the
// same run.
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
constexpr std::uint32_t kChurnFirst = 100000;  // entities of the churned boxes

// The churned boxes: 48 of another layer and a crate of the movers' layer.
void add_churn(ph::CollisionWorld& w) {
  std::uint32_t id = kChurnFirst;
  for (int k = 0; k < 48; ++k) {
    ph::BodyDesc d;
    d.shape = ph::Shape::box({0.2f, 0.3f, 0.2f});
    d.pose.position = {-40.0f + (k % 8) * 10.0f, 1.0f, -40.0f + (k / 8) * 10.0f};
    d.kind = ph::BodyKind::QueryOnly;
    d.layers = {0x8, 0};
    (void)w.add(eng::Entity{id++, 0}, d);
  }
  add_box(w, id, {0, 0, 0}, {1, 1, 1});
}

void churn(ph::CollisionWorld& w, int frame) {
  for (int k = 0; k < 48; ++k)
    w.set_pose(eng::Entity{kChurnFirst + std::uint32_t(k), 0},
               ph::Pose{{-40.0f + (k % 8) * 10.0f + std::sin(frame * 0.05f + k), 1.0f, -40.0f + (k / 8) * 10.0f}});
  if (frame % 25 == 0)
    w.set_pose(eng::Entity{kChurnFirst + 48, 0}, ph::Pose{{0.5f + float(frame % 200) * 0.01f, 0.5f, 0.5f}});
  w.maintain_tree();
}

// Steps every mover for kTicks; memo 1: each mover keeps a ground memo over
// the two ticks of a frame, 2: from frame to frame. With `churned`, the
// churned boxes move before every frame. Returns the final positions.
std::vector<glm::vec3> run_movers(const movement::MoveContext& ctx, int memo, ph::CollisionWorld* churned) {
  std::vector<glm::vec3> pos(kMovers);
  std::vector<movement::Mover> movers(kMovers);
  std::vector<movement::GroundMemo> memos(kMovers);
  for (int i = 0; i < kMovers; ++i) pos[i] = {-40.0f + (i % 8) * 10.0f, 0.5f, -40.0f + (i / 8) * 10.0f};
  for (int t = 0; t < kTicks; ++t) {
    if (churned && t % 2 == 0) churn(*churned, t / 2);
    for (int i = 0; i < kMovers; ++i) {
      movement::MoveInput in;
      in.forward = 1.0f;
      in.right = std::sin(t * 0.002f + i) * 0.5f;
      in.jump = (t + i * 37) % 400 < 2;
      in.sprint = (t / 1000 + i) % 3 == 0;
      in.stance = static_cast<std::uint8_t>((t / 1500 + i) % 5 == 4 ? 1 : 0);
      float yaw = t * 0.0007f + i;
      if (memo == 1 && t % 2 == 0) memos[i] = {};
      movement::pawn_move_step(ctx, pos[i], movers[i], in, yaw, 0.0f, kDt, memo > 0 ? &memos[i] : nullptr);
    }
  }
  return pos;
}

void BM_Movers(benchmark::State& state) {
  ph::CollisionWorld world;
  build_world(world, state.range(0) == 1);
  const int memo = static_cast<int>(state.range(1));
  const bool churned = state.range(2) == 1;
  if (churned) add_churn(world);
  movement::QueryStats stats;
  movement::MoveContext ctx = movement::MoveContext::over(world);
  ctx.stats = &stats;
  double total_ns = 0;
  std::vector<glm::vec3> pos;
  for (auto _ : state) {
    stats.queries = 0;
    stats.nanoseconds = 0;
    auto t0 = std::chrono::steady_clock::now();
    pos = run_movers(ctx, memo, churned ? &world : nullptr);
    total_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pos.data());
  }
  const double mover_ticks = double(kMovers) * kTicks;
  state.counters["us_per_mover_tick"] = total_ns / 1000.0 / mover_ticks;
  state.counters["query_share"] = double(stats.nanoseconds.load()) / total_ns;
  state.counters["queries_per_mover_tick"] = double(stats.queries.load()) / mover_ticks;
  if (memo > 0) {
    ph::CollisionWorld again;
    build_world(again, state.range(0) == 1);
    if (churned) add_churn(again);
    movement::MoveContext plain = movement::MoveContext::over(again);
    const std::vector<glm::vec3> without = run_movers(plain, 0, churned ? &again : nullptr);
    int differ = 0;
    for (int i = 0; i < kMovers; ++i) differ += pos[i] != without[i];
    state.counters["movers_elsewhere"] = differ;
  }
}

// Args: 0 a bare floor (reference) or 1 the generated yard; 0 without the
// ground memo (reference), 1 with it over a frame, 2 with it from frame to
// frame; 0 a still world or 1 the churned boxes.
BENCHMARK(BM_Movers)
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 2, 0})
    ->Args({1, 1, 1})
    ->Args({1, 2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
