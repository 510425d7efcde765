#pragma once
// Measuring the bake against Harnak's own light: its lightmap sampler and
// light-grid cubes, the sky brightness fit, the grid scale, the share of
// Harnak's light the bake explains with the floors it gives, the per-page
// visibility floor, and the grid values stored in the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <optional>
#include <span>
#include <vector>

#include "game/bake/denoise.hpp"
#include "game/bake/integrate.hpp"

namespace bake {

// One of Harnak's lightmaps: BGRA, two planes of `height` rows stacked.
struct HarnakLightmap {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
};
struct LightmapSample {
  Vec3 colour{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
};
LightmapSample harnak_lightmap_sample(const HarnakLightmap& image, float u, float v);

struct GridCube {
  bool valid = false;
  std::array<Vec3, 6> faces{};
};
std::vector<GridCube> harnak_grid_cubes(const drelk::WorldLightGrid& grid);

float fit_sky_brightness(std::span<const BakePage> pages, std::span<const std::optional<HarnakLightmap>> images);

std::optional<float> grid_point_ratio(const GridCube& cube, const ProbeFaces& probe, float sky);
// The grid-point ratios of the pairs that count (cube i with probe i, as
// many pairs as the shorter list), in order.
std::vector<float> grid_calibration_ratios(std::span<const GridCube> cubes, std::span<const ProbeFaces> probes,
                                           float sky);
// The grid scale: the median of those ratios, clamped into 0.05..20; 1 without any.
float fit_grid_scale(std::span<const GridCube> cubes, std::span<const ProbeFaces> probes, float sky);
// The 10%, median and 90% of the calibration ratios, each the element at
// index floor(q n) of the sorted n ratios (the median the grid scale takes);
// all 0 without ratios.
struct RatioSpread {
  float low = 0.0f, median = 0.0f, high = 0.0f;
  std::size_t count = 0;
  bool operator==(const RatioSpread&) const = default;
};
RatioSpread ratio_spread(std::vector<float> ratios);

struct Floors {
  float floor = 0.3f, dark_floor = 0.5f;
  double explained = 0.0;
};
Floors final_floors(std::span<const BakePage> pages, std::span<const std::optional<HarnakLightmap>> images, float sky_used,
                    float floor_setting, float dark_floor, bool explained_ramp);

// Raises gathered texels to a share of Harnak's light; returns how many.
// `daylight` scales Harnak's light first (a time-of-day keyframe keeps that
// share of the day's light Harnak baked).
std::size_t apply_visibility_floor(const BakePage& page, const HarnakLightmap& image, float sky_used, const Floors& floors,
                                   float lamp_miss_floor, const std::vector<float>* shading, std::vector<TexelGather>& gathered,
                                   float daylight = 1.0f);
// Texels the first bounce dropped as inside walls come back with Harnak's
// light (scaled by `daylight`, as above).
void restore_dropped_texels(BakePage& page, const HarnakLightmap& image, std::vector<TexelGather>& gathered,
                            float daylight = 1.0f);

// The stored grid: per cell its coordinates and six RGB faces; Harnak's
// cubes that floor it are scaled by `daylight`.
std::vector<std::pair<Cell, std::array<Vec3, 6>>> grid_final_values(const ProbeGrid& grid, std::span<const GridCube> cubes,
                                                                     float sky, const std::vector<float>* weights,
                                                                     float floor, float dark_floor, float daylight = 1.0f);

// Kept Harnak light where the bake explains too little (TARNWICK_BAKE_LOCAL).
std::size_t keep_harnak_light(BakePage& page, const HarnakLightmap& image, float sky_fit);
std::size_t keep_harnak_grid_light(ProbeGrid& grid, std::span<const GridCube> cubes, float sky_fit);

// Texels two sides of a thin wall share: each takes the side nearer Harnak's light.
struct ThinWalls {
  std::size_t pairs = 0, flipped = 0;
  // Each texel that took the other side: its index, this side's and the
  // other side's constant colour, and Harnak's luminance there.
  struct Flip {
    std::size_t texel;
    Vec3 this_side, other_side;
    float harnak;
  };
  std::vector<Flip> flips;
};
ThinWalls thin_wall_texels(eng::TaskPool& pool, const SceneContext& ctx, const BakePage& page, std::span<const BakePage> pages,
                           const ProbeGrid& grid, const HarnakLightmap& image, std::uint32_t rays, float sky_used,
                           float contact, std::vector<TexelGather>& gathered);

// The 10%, median and 90% of the ratio of the bake's grid light to Harnak's.
std::array<float, 3> grid_comparison(const drelk::WorldLightGrid& g, std::span<const std::pair<Cell, std::array<Vec3, 6>>> values);

// Per-name sums of the bake's light (a) and Harnak's (b) over `count` samples.
struct NameSums {
  float a = 0.0f, b = 0.0f;
  std::uint64_t count = 0;
};
struct NameRatio {
  std::string name;
  float ratio = 0.0f;  // a / b
  std::uint64_t count = 0;
  bool operator==(const NameRatio&) const = default;
};
// The names with enough samples (over 200) and enough of Harnak's light (a
// mean over 0.02) to compare, in the map's order.
std::vector<NameRatio> name_ratio_filter(const std::map<std::string, NameSums>& stats);

// "preview{}.png" per page: Harnak's lightmap beside the baked one.
void preview_images(std::span<const std::optional<PackedPage>> pages, std::span<const std::optional<HarnakLightmap>> images,
                    const std::filesystem::path& folder);

}  // namespace bake
