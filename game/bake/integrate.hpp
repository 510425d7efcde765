#pragma once
// Carrying light from surface to surface: the bake's pages (one per
// lightmap: its atlas texels and their light terms) and its probe grid at
// Harnak's light-grid points, the tracer of one bounce ray, the gather of
// one lightmap texel, the direct light of a texel, the bounce loop that
// alternates texel and probe passes, and the progress lines of long passes.
// Passes run their items on a task pool; every item is a pure function of
// its index and of inputs nobody writes during the pass.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/bake/scene.hpp"
#include "game/bake/sky.hpp"
#include "game/bake/texels.hpp"

namespace eng {
class TaskPool;
}

namespace bake {

// A lamp of the bake (Harnak's primary lights and fitted lamps).
struct BakeLamp {
  Vec3 position{0.0f};
  Vec3 axis{0.0f, 0.0f, 1.0f};  // points back towards the lamp
  Vec3 colour{0.0f};
  float radius = 0.0f;
  bool spot = false;
  float cos_outer = 0.0f, cos_inner = 0.0f;
  bool quadratic = false;
};

struct BakeLights {
  SunLight sun;
  std::vector<BakeLamp> lamps;
  std::vector<LayoutLight> layout_lights;
};

// Spot and omni primary lights (kinds 2 and 3) with a positive radius.
std::vector<BakeLamp> lamps_from_primary_lights(std::span<const drelk::ComPrimaryLight> lights);

struct SceneContext {
  const BakeScene& scene;
  const SkyCube& sky;
  const BakeLights& lights;
};

struct KeptLight {
  Vec3 colour{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
};

struct LightTerms {
  std::vector<Vec3> sun, lamps, saved_lamps;
  std::vector<KeptLight> kept;
  std::vector<Vec3> bounce_sky, bounce_other;
};

struct BakePage {
  std::vector<std::optional<TexelSample>> texels;
  std::vector<std::pair<std::size_t, TexelSample>> dropped;
  std::vector<std::pair<std::size_t, TexelSample>> extras;
  std::size_t width = 0, height = 0;
  std::vector<std::int32_t> texel_map;
  LightTerms terms;
  std::size_t covered() const;
};

BakePage page_from_atlas(TexelAtlas atlas);
void page_texel_map(BakePage& page);

using Cell = std::array<std::int32_t, 3>;
using ProbeFaces = std::array<std::pair<Vec3, Vec3>, 6>;  // (sky, other) per face

struct ProbeGrid {
  std::vector<Cell> cells;
  std::vector<ProbeFaces> probes;
  std::vector<std::array<Vec3, 6>> local;
  std::map<Cell, std::size_t> cell_map;
  float scale = 1.0f;
};
struct ProbeResult {
  bool valid = false;
  ProbeFaces faces{};
};

ProbeGrid probe_grid_from_world(const drelk::WorldLightGrid& grid);
// Position of a grid cell in Harnak's units.
Vec3 grid_point_position(const Cell& c);
// Harnak's light-grid cell of a world point.
Cell grid_cell_of(Vec3 p);
std::vector<ProbeFaces> probe_fill_from_neighbours(const std::vector<ProbeResult>& results, const ProbeGrid& grid);

struct BakeProgress {
  std::string label;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::uint64_t total = 1;
  std::atomic<std::uint64_t> done{0};
  BakeProgress(std::string l, std::uint64_t t) : label(std::move(l)), total(std::max<std::uint64_t>(t, 1)) {}
};
void progress_tick(BakeProgress& progress);

enum class HitKind : std::uint8_t { Lit, BackFace };
struct BounceHit {
  HitKind kind = HitKind::Lit;
  float distance = 0.0f;
  Vec3 sky{0.0f}, other{0.0f};
};

BounceHit trace_bounce_ray(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid, Vec3 origin,
                           Vec3 direction);

// Twelve floats: L0 RGB, then the L1 vectors of R, G and B in the texel's
// tangent frame (tangent, bitangent, normal).
struct TexelGather {
  Vec3 light{0.0f};
  std::array<Vec3, 3> vectors{};
};

TexelGather gather_texel(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                         const TexelSample& texel, std::uint32_t seed, std::uint32_t rays, float sky_scale,
                         float contact_strength, const KeptLight& kept);

// Direct sun (`sun`) and lamp light (`lamps`) of one texel.
std::pair<Vec3, Vec3> texel_direct_light(const SceneContext& ctx, const TexelSample& texel, std::uint32_t index);
void direct_light_pages(eng::TaskPool& pool, const SceneContext& ctx, std::vector<BakePage>& pages);

// One texel's bounce: the sky and other light arriving, and whether the
// texel lies inside a wall (over a quarter of its rays meet near back faces).
struct TexelBounce {
  Vec3 sky{0.0f}, other{0.0f};
  bool buried = false;
};
TexelBounce texel_bounce(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                         const TexelSample& texel, std::uint32_t index, std::uint32_t rays, std::uint32_t pass);

ProbeResult probe_evaluate(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                           std::size_t cell, std::uint32_t rays, std::uint32_t pass);
std::vector<ProbeResult> grid_pass(eng::TaskPool& pool, const SceneContext& ctx, std::span<const BakePage> pages,
                                   const ProbeGrid& grid, std::uint32_t rays, std::uint32_t pass);
// Stores solved probes, filling invalid ones from their valid neighbours.
void grid_store_probes(ProbeGrid& grid, std::vector<ProbeResult> results);

// The bounce loop: `bounces` passes of texel and probe integration.
void bake_bounces(eng::TaskPool& pool, const SceneContext& ctx, std::vector<BakePage>& pages, ProbeGrid& grid,
                  std::uint32_t samples, std::uint32_t bounces, bool drop_buried);

// The final gather of every texel of a page.
std::vector<TexelGather> final_gather_page(eng::TaskPool& pool, const SceneContext& ctx, const BakePage& page,
                                           std::span<const BakePage> pages, const ProbeGrid& grid,
                                           std::uint32_t rays, float sky_scale, float contact);

}  // namespace bake
