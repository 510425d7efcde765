// The bake's closest-hit and any-hit queries through the hierarchy, beside
// the reference of testing every triangle, on the same random triangle
// soup and the same rays.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "game/bake/scene.hpp"

namespace {

using bake::Vec3;
using Tri = std::array<Vec3, 3>;

// The rays are pairs of origin and unit direction.
struct Fixture {
  bake::BakeScene scene;
  std::vector<std::pair<Vec3, Vec3>> rays;
};

// Built on the first call for a size and kept for the whole run. The benchmarks call it before
// their timed loop, so building is not measured, and both methods get the same object. References
// stay valid as sizes are added, because std::map does not move its elements.
const Fixture& fixture(int triangles) {
  static std::map<int, Fixture> made;
  auto it = made.find(triangles);
  if (it != made.end()) return it->second;
  // The fixed seed repeats the draws on each run. Triangles are drawn before rays, so the rays
  // differ between sizes, and an extra draw here would change everything after it.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-500.0f, 500.0f), off(-12.0f, 12.0f), dir(-1.0f, 1.0f);
  std::vector<Tri> tris;
  for (int i = 0; i < triangles; ++i) {
    const Vec3 c(pos(rng), pos(rng), pos(rng));
    tris.push_back({c + Vec3(off(rng), off(rng), off(rng)), c + Vec3(off(rng), off(rng), off(rng)),
                    c + Vec3(off(rng), off(rng), off(rng))});
  }
  Fixture f{bake::scene_from_triangles(tris), {}};
  for (int i = 0; i < 256; ++i) {
    Vec3 d(dir(rng), dir(rng), dir(rng));
    // The small offset keeps an all-zero draw from being normalised into NaN.
    f.rays.emplace_back(Vec3(pos(rng), pos(rng), pos(rng)), glm::normalize(d + Vec3(0.001f)));
  }
  return made.emplace(triangles, std::move(f)).first->second;
}

// The reach of 100000 exceeds the soup's diagonal of about 1,800, so distance excludes no
// triangle.
void BM_ClosestHitHierarchy(benchmark::State& state) {
  const Fixture& f = fixture(int(state.range(0)));
  for (auto _ : state)
    for (const auto& [o, d] : f.rays) benchmark::DoNotOptimize(bake::scene_closest_hit(f.scene, o, d, 100000.0f));
  // Counts rays, not triangle tests, so the rates compare directly: 256 items an iteration at
  // either size.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(f.rays.size()));
}

void BM_ClosestHitBruteForce(benchmark::State& state) {
  const Fixture& f = fixture(int(state.range(0)));
  for (auto _ : state)
    for (const auto& [o, d] : f.rays) {
      const bake::SceneRay r = bake::make_ray(o, d, 0.0f, 100000.0f);
      // Stays infinite when no test returns anything smaller. With no early exit, 20000 triangles
      // cost 5.12 million tests an iteration.
      float best = std::numeric_limits<float>::infinity();
      for (std::uint32_t t = 0; t < f.scene.triangles.size(); ++t) best = std::min(best, bake::scene_tri_test(f.scene, r, t));
      benchmark::DoNotOptimize(best);
    }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(f.rays.size()));
}

// Asks just whether something blocks the ray within 300 units, so the search need not find the
// nearest hit.
void BM_VisibleHierarchy(benchmark::State& state) {
  const Fixture& f = fixture(int(state.range(0)));
  for (auto _ : state)
    for (const auto& [o, d] : f.rays) benchmark::DoNotOptimize(bake::scene_visible(f.scene, bake::make_ray(o, d, 0.0f, 300.0f)));
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(f.rays.size()));
}

void BM_VisibleBruteForce(benchmark::State& state) {
  const Fixture& f = fixture(int(state.range(0)));
  for (auto _ : state)
    for (const auto& [o, d] : f.rays) {
      const bake::SceneRay r = bake::make_ray(o, d, 0.0f, 300.0f);
      bool clear = true;
      // Stops at the first triangle hit before tmax; a clear ray pays for testing them all.
      for (std::uint32_t t = 0; t < f.scene.triangles.size() && clear; ++t) clear = !(bake::scene_tri_test(f.scene, r, t) < r.tmax);
      benchmark::DoNotOptimize(clear);
    }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(f.rays.size()));
}

// The two sizes show how each method's cost grows when the triangles increase twentyfold.
BENCHMARK(BM_ClosestHitHierarchy)->Arg(1000)->Arg(20000);
BENCHMARK(BM_ClosestHitBruteForce)->Arg(1000)->Arg(20000);
BENCHMARK(BM_VisibleHierarchy)->Arg(1000)->Arg(20000);
BENCHMARK(BM_VisibleBruteForce)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
