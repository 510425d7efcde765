// Ray casts against a map's collision as the map load builds it (clip
// brushes as convex hulls, terrain triangles as a mesh), through the
// collision world's query, beside a brute-force loop over the same brush
// planes and triangles, in the same run. Two maps: the sample map and a
// generated one (hundreds of brushes, thousands of terrain triangles).
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace {

using drelk::ClipMapAsset;

// Shared by the generated map and by the rays of both fixtures, so what each one draws depends on
// what was built before it. An added or removed call to next() changes everything drawn
// afterwards.
std::uint32_t g_seed = 11;
// Returns a value from 0 up to but not including 1. The multiplication wraps at 32 bits by design,
// and the upper 24 bits fit a float exactly: seed 11 becomes 1032213998, shifted 4032085, which
// gives about 0.2403.
float next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<float>(g_seed >> 8) / static_cast<float>(1u << 24);
}

// A 4096-inch square yard: a floor, 400 pillars and crates (some with a
// chamfered edge), and a 64 x 64 terrain patch of 8192 triangles.
ClipMapAsset generated_map() {
  ClipMapAsset c;
  // The only material; the zeros in axial_materials and side_materials below are indices to it.
  c.materials = {{"floor", 5 << 20, 1}};
  auto brush = [&](drelk::Vec3f lo, drelk::Vec3f hi) {
    drelk::ClipBrush b;
    b.mins = lo;
    b.maxs = hi;
    b.contents = 1;
    b.axial_materials = {0, 0, 0, 0, 0, 0};
    c.brushes.push_back(b);
  };
  brush({-2048, -2048, -64}, {2048, 2048, 0});
  for (int i = 0; i < 400; ++i) {
    // y stays below -100 and w below 112, so no box reaches past y = 12, clear of the terrain that
    // starts at y = 100. Boxes may overlap one another.
    const float x = -1900 + next() * 3800, y = -1900 + next() * 1800, w = 16 + next() * 96, h = 32 + next() * 256;
    brush({x, y, 0}, {x + w, y + w, h});
    if (i % 3 == 0) {
      // Cuts the corner at (x + w, y + w) with a diagonal upright plane. With x = y = 0 and w =
      // 100 it lies on x + y = 150 and runs from (100, 50) to (50, 100).
      c.planes.push_back({{0.70710678f, 0.70710678f, 0}, 0.70710678f * (x + y + 1.5f * w)});
      // Both lines rely on what was just appended: the plane is the last in the list and the brush
      // is the one made above.
      c.brushes.back().side_planes = {static_cast<std::uint32_t>(c.planes.size() - 1)};
      c.brushes.back().side_materials = {0};
    }
  }
  constexpr int n = 64;
  const float lo = 100, size = 1900;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      // The wave uses x before the shift by 1000, so vertices span x from -900 to 1000 and heights
      // from -16 to 32.
      const float x = lo + size * i / n, y = lo + size * j / n;
      c.verts.push_back({x - 1000, y, 8 + 24 * std::sin(x * 0.01f) * std::cos(y * 0.013f)});
    }
  // Matches the push order above, rows of 65 vertices: at(2, 1) is 67. The largest index, 4224,
  // fits 16 bits; a much finer grid would not.
  auto at = [&](int i, int j) { return static_cast<std::uint16_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Each cell is split along the diagonal from (i, j) to (i + 1, j + 1), both halves wound the
      // same way.
      c.tri_indices.insert(c.tri_indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      c.tri_indices.insert(c.tri_indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return c;
}

// Returns a copy of the zone's first clip map, as the zone itself ends with this function. A zone
// that can't be read, or has no clip map, gives an empty asset and no error.
ClipMapAsset sample_map() {
  auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
  if (zone)
    for (const auto& a : zone->assets)
      if (const auto* clip = asset_if<ClipMapAsset>(&a.value)) return *clip;
  return {};
}

// dir has to be of unit length, so that distances along the ray are metres and compare with
// length.
struct Ray {
  glm::vec3 origin, dir;
  float length;
};

// The same geometry for the brute-force loop, in engine metres.
struct Reference {
  std::vector<std::vector<glm::vec4>> brushes;  // planes (n, d)
  std::vector<std::array<glm::vec3, 3>> triangles;

  // Nearest entry into a convex plane set (a start inside hits at 0).
  static std::optional<float> convex(const std::vector<glm::vec4>& planes, const Ray& r) {
    // Starting from 0 and the ray's length, rather than from infinities, makes a start inside hit
    // at 0 and drops entries behind the origin or past the end.
    float enter = 0.0f, leave = r.length;
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      const float dist = glm::dot(n, r.origin) - p.w, denom = glm::dot(n, r.dir);
      // A ray parallel to the plane never crosses it: outside, it misses the whole brush; inside,
      // this plane sets no limit.
      if (denom == 0.0f) {
        if (dist > 0.0f) return std::nullopt;
        continue;
      }
      const float t = -dist / denom;
      // The ray is inside only after its last entry and before its first exit. For the plane x =
      // 10 and a ray from x = 12 heading along -x, dist is 2 and denom -1, so it enters at 2.
      if (denom < 0.0f)
        enter = std::max(enter, t);
      else
        leave = std::min(leave, t);
      if (enter > leave) return std::nullopt;
    }
    return enter;
  }
  // Solves for the hit's weights u and v along the two edges and then its distance. The sign of
  // det is not tested, so both faces of a triangle count.
  static std::optional<float> triangle(const std::array<glm::vec3, 3>& t, const Ray& r) {
    const glm::vec3 e1 = t[1] - t[0], e2 = t[2] - t[0], p = glm::cross(r.dir, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const float inv = 1.0f / det;
    const glm::vec3 s = r.origin - t[0];
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(r.dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float d = glm::dot(e2, q) * inv;
    if (d < 0.0f || d > r.length) return std::nullopt;
    return d;
  }
  // Tests every brush and every triangle for each ray, with nothing skipped by position, so the
  // cost grows in step with the map.
  std::optional<float> cast(const Ray& r) const {
    std::optional<float> best;
    for (const auto& b : brushes)
      if (auto t = convex(b, r); t && (!best || *t < *best)) best = t;
    for (const auto& tri : triangles)
      if (auto t = triangle(tri, r); t && (!best || *t < *best)) best = t;
    return best;
  }
};

struct MapFixture {
  eng::App app;
  Reference reference;
  std::vector<Ray> rays;
  double build_ms = 0;

  explicit MapFixture(const ClipMapAsset& clip, float half_extent_inches) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    // Started after the plugins are added, so build_ms covers the collision build, the applied
    // commands and the first update, but not the app's setup.
    const auto start = std::chrono::steady_clock::now();
    auto commands = app.world().commands();
    collision::build_brush_collision(commands, clip);
    app.world().apply_commands();
    app.update();
    build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto brush_models = collision::submodel_triangle_set(clip);
    // Takes the planes the build itself produced, and only those on the layers the benchmarks
    // query. The mask 0x2A must stay equal to the one in their filters, or the two sides would
    // cast against different brushes.
    for (const auto& [e, planes] : app.world().resource<collision::BrushPlanes>().planes)
      if (app.world().get<eng::physics::CollisionLayers>(e)->memberships & 0x2A) reference.brushes.push_back(planes);
    const auto verts = collision::clip_vertices_in_metres(clip);
    for (const auto& t : collision::collect_world_triangles(clip, brush_models))
      reference.triangles.push_back({verts[t[0]], verts[t[1]], verts[t[2]]});
    // Rays from above, down and sideways, as bullets and sight checks cast them.
    const float m = half_extent_inches * 0.0254f;
    // The count has to stay 1024, a power of two, because the benchmarks wrap their index with &
    // 1023.
    for (int i = 0; i < 1024; ++i) {
      const glm::vec3 o((next() * 2 - 1) * m, 0.5f + next() * 4.0f, (next() * 2 - 1) * m);
      // The y part lies between -1.05 and -0.05, so each ray heads downward and the vector is
      // never zero when normalized.
      const glm::vec3 d = glm::normalize(glm::vec3(next() * 2 - 1, -0.05f - next(), next() * 2 - 1));
      rays.push_back({o, d, 50.0f});
    }
  }
};

// The first call builds both fixtures, sample first, whichever is asked for, so the seeded draws
// come out the same under any benchmark selection. With several threads, one builds while the
// others wait.
MapFixture& fixture(int which) {
  static MapFixture sample(sample_map(), 480);
  static MapFixture generated(generated_map(), 2000);
  return which == 0 ? sample : generated;
}

void BM_Ray(benchmark::State& state) {
  MapFixture& f = fixture(static_cast<int>(state.range(0)));
  const auto& spatial = f.app.world().resource<eng::physics::SpatialQuery>();
  const auto filter = eng::physics::QueryFilter::layers(0x2A);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The index is local, so each thread walks the same rays from the start, and after ray 1023
    // comes ray 0 again.
    const Ray& r = f.rays[i++ & 1023];
    auto h = spatial.cast_ray({r.origin, r.dir, r.length, true}, filter);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  // Counters are summed over threads unless told otherwise: four threads with a share of 0.75 each
  // would show 3.
  state.counters["hit_share"] = benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
  state.counters["build_ms"] = benchmark::Counter(f.build_ms, benchmark::Counter::kAvgThreads);
}

void BM_RayBruteForce(benchmark::State& state) {
  MapFixture& f = fixture(static_cast<int>(state.range(0)));
  const auto& spatial = f.app.world().resource<eng::physics::SpatialQuery>();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = f.rays[i++ & 1023];
    auto t = f.reference.cast(r);
    hits += t.has_value();
    benchmark::DoNotOptimize(t);
  }
  // Both answer alike: count the rays whose nearest hit differs by over 1 mm.
  std::size_t disagree = 0;
  const auto filter = eng::physics::QueryFilter::layers(0x2A);
  // Goes once over all the rays after the timed loop, so the check is complete however few
  // iterations ran and costs no measured time.
  for (const Ray& r : f.rays) {
    auto a = spatial.cast_ray({r.origin, r.dir, r.length, true}, filter);
    auto b = f.reference.cast(r);
    // The test for hit against miss comes first; past it, a hit in a means b holds a value too and
    // can be read.
    if (a.has_value() != b.has_value() || (a && std::fabs(a->distance - *b) > 1e-3f)) ++disagree;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = double(hits) / double(state.iterations());
  state.counters["disagree"] = double(disagree);
  state.counters["brushes"] = double(f.reference.brushes.size());
  state.counters["triangles"] = double(f.reference.triangles.size());
}

// 0: the sample map; 1: the generated map.
BENCHMARK(BM_Ray)->Arg(0)->Arg(1);
BENCHMARK(BM_RayBruteForce)->Arg(0)->Arg(1);
// From several threads at once, as movement and bullets ask.
BENCHMARK(BM_Ray)->Arg(1)->Threads(4)->UseRealTime();

}  // namespace
