// The light grid: samples at points, the shared-exponent encoding, the
// contrast step and the map source it comes from, the volume's face layout,
// the build from a world's sparse grid on tiny synthetic grids, and the
// rebuilds with the contrast of the load that built the volume.
#include "game/model_lighting/light_grid.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/kinds.hpp"
#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"
#include "game/settings/settings.hpp"
#include "game/world/sorrel_records.hpp"
#include "testing/drelk/zone/light_grid_writer.hpp"
#include "testing/log_capture.hpp"
#include "testing/scoped_env.hpp"

namespace model_lighting {
namespace {

namespace tw = testing::drelk;

// Engine metres of the centre of grid cell (i, j, k).
glm::vec3 centre_of(double i, double j, double k) {
  const double x = 32.0 * i - 131072.0, y = 32.0 * j - 131072.0, z = 64.0 * k - 131072.0;
  return {static_cast<float>(x * 0.0254), static_cast<float>(z * 0.0254), static_cast<float>(-y * 0.0254)};
}

TEST(LightGrid, SampleFindsTheNearestCellAndNothingOutside) {
  LightGrid g;
  g.size = {2, 3, 2};
  g.origin = {4000, 5000, 2000};
  g.scale = 2.0f;
  g.cell_colour.resize(12);
  for (std::size_t c = 0; c < 12; ++c) g.cell_colour[c] = glm::vec3(static_cast<float>(c + 1), 0, 1);
  struct Case {
    const char* what;
    glm::vec3 at;
    float red;  // 0: black
  };
  const Case cases[] = {
      {"first cell", centre_of(4000, 5000, 2000), 2},
      {"x selects i", centre_of(4001, 5000, 2000), 4},
      {"engine z selects j, reversed", centre_of(4000, 5002, 2000), 10},
      {"engine y selects k, 64-inch cells", centre_of(4001, 5002, 2001), 24},
      {"a quarter cell off still the same cell", centre_of(4001.25, 5001.25, 2000.25), 8},
      {"just past the last cell in x", centre_of(4001.51, 5000, 2000), 0},
      {"below the box", centre_of(4000, 5000, 1999.49), 0},
      {"1 m further along +z is 1.23 cells lower in j", centre_of(4000, 5002, 2000) + glm::vec3(0, 0, 1), 6},
      {"not a number", glm::vec3(NAN, 0, 0), 0},
  };
  for (const Case& c : cases) {
    const glm::vec3 s = light_grid_sample(g, c.at);
    EXPECT_FLOAT_EQ(s.r, c.red) << c.what;
    EXPECT_FLOAT_EQ(s.b, c.red == 0 ? 0.0f : 2.0f) << c.what;
  }
}

// The colour an RGB9E5 word stands for.
glm::vec3 decode_rgb9e5(std::uint32_t w) {
  const double scale = std::ldexp(1.0, static_cast<int>(w >> 27) - 15 - 9);
  return {static_cast<float>((w & 511) * scale), static_cast<float>(((w >> 9) & 511) * scale),
          static_cast<float>(((w >> 18) & 511) * scale)};
}

TEST(LightGrid, SharedExponentEncoding) {
  struct Case {
    glm::vec3 in;
    std::uint32_t word;
  };
  const Case cases[] = {
      {{70000, 1, 0}, 511u | (31u << 27)},                             // clamped to 65408
      {{0, 0, 0}, 0},                                                   // black is the word 0
      {{1, 1, 1}, 256u | (256u << 9) | (256u << 18) | (16u << 27)},
      {{NAN, -1, 0.5f}, (256u << 18) | (15u << 27)},                   // NaN and negatives are 0
      {{1.999f, 0, 0}, 256u | (17u << 27)},                            // rounding up carries into the exponent
      {{1e-9f, 0, 0}, 0u},                                              // below the smallest step
  };
  for (const Case& c : cases) EXPECT_EQ(encode_rgb9e5(c.in), c.word) << c.in.r << " " << c.in.g << " " << c.in.b;
  // Values in range come back within half a mantissa step.
  for (glm::vec3 v : {glm::vec3(0.3f, 0.02f, 5.0f), glm::vec3(123.0f, 0.5f, 0.25f)}) {
    const glm::vec3 back = decode_rgb9e5(encode_rgb9e5(v));
    const float step = std::max({v.r, v.g, v.b}) / 256.0f;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], v[i], step) << i;
  }
}

TEST(LightGrid, ContrastAroundTheMean) {
  AmbientCube cube{};
  for (int f = 0; f < 6; ++f) cube[f] = glm::vec3(static_cast<float>(f), 0.5f, 0.0f);  // red mean 2.5
  const AmbientCube flat = apply_grid_contrast(cube, -1.0f);
  for (const glm::vec3& f : flat) EXPECT_FLOAT_EQ(f.r, 2.5f);
  const AmbientCube steep = apply_grid_contrast(cube, 1.0f);
  EXPECT_FLOAT_EQ(steep[0].r, 0.0f);  // 2.5 - 5 clamped
  EXPECT_FLOAT_EQ(steep[1].r, 0.0f);
  EXPECT_FLOAT_EQ(steep[2].r, 1.5f);
  EXPECT_FLOAT_EQ(steep[5].r, 7.5f);
  EXPECT_FLOAT_EQ(steep[3].g, 0.5f);
  EXPECT_EQ(apply_grid_contrast(cube, std::nullopt), cube);
  AmbientCube negative{};
  negative[0] = glm::vec3(-1.0f, 0, 0);
  EXPECT_FLOAT_EQ(apply_grid_contrast(negative, 0.0f)[0].r, 0.0f);  // contrast 0: only the clamp
}

TEST(LightGrid, IntensityFromTheSwitches) {
  EXPECT_FLOAT_EQ(grid_intensity_for(true, std::pair{0.5f, 0.2f}), 3000.0f);
  EXPECT_FLOAT_EQ(grid_intensity_for(false, std::pair{0.5f, 0.2f}), 1500.0f);
  EXPECT_EQ(grid_intensity_for(false, std::nullopt), 3899.9998f);
}

world::CurrentMapSource map_source(bool sorrel, bool enabled, float intensity, float contrast) {
  world::CurrentMapSource s;
  s.sorrel = sorrel;
  s.light_grid = {enabled, intensity, contrast};
  return s;
}

// The tweaks, the contrast and the intensity come from the map source the
// caller gives: a Harnak map's source ignores tweaks it may carry, a Sorrel
// map's counts them only when its script enabled them, and vision disabled
// leaves the cubes as they are.
TEST(LightGrid, ContrastAndIntensityFromTheCallersMapSource) {
  struct Case {
    const char* what;
    bool sorrel, enabled;
    float contrast_in;
    bool vision_disabled;
    std::optional<std::pair<float, float>> tweaks;
    std::optional<float> contrast;
    float intensity;
  };
  const Case cases[] = {
      {"Harnak, no tweaks", false, false, 0.0f, false, std::nullopt, 0.0f, 3899.9998f},
      {"Harnak, tweaks on", false, true, 0.5f, false, std::nullopt, 0.0f, 3899.9998f},
      {"Sorrel, tweaks off", true, false, 0.5f, false, std::nullopt, 0.0f, 3899.9998f},
      {"Sorrel, tweaks on", true, true, 0.5f, false, std::pair{2.0f, 0.5f}, 0.5f, 6000.0f},
      {"Sorrel, negative contrast", true, true, -0.25f, false, std::pair{2.0f, -0.25f}, -0.25f, 6000.0f},
      {"Sorrel, vision disabled", true, true, 0.5f, true, std::pair{2.0f, 0.5f}, std::nullopt, 3000.0f},
      {"Harnak, vision disabled", false, true, 0.5f, true, std::nullopt, std::nullopt, 3000.0f},
  };
  for (const Case& c : cases) {
    const world::CurrentMapSource source = map_source(c.sorrel, c.enabled, 2.0f, c.contrast_in);
    const auto tweaks = light_grid_tweaks(source);
    EXPECT_EQ(tweaks, c.tweaks) << c.what;
    EXPECT_EQ(grid_contrast_for(c.vision_disabled, tweaks), c.contrast) << c.what;
    EXPECT_FLOAT_EQ(grid_intensity_for(c.vision_disabled, tweaks), c.intensity) << c.what;
  }
}

std::uint32_t texel(const std::vector<std::uint8_t>& bytes, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                    std::array<std::uint64_t, 3> size) {
  const std::uint64_t at = (z * 2 * size[2] + y) * size[0] + x;
  std::uint32_t w;
  std::memcpy(&w, bytes.data() + 4 * at, 4);
  return w;
}

TEST(LightGrid, VolumeLayoutPutsEachFaceOnTheEngineAxis) {
  const std::array<std::uint64_t, 3> size{2, 3, 4};
  std::vector<std::optional<AmbientCube>> cells(24);
  AmbientCube cube;
  for (int f = 0; f < 6; ++f) cube[f] = glm::vec3(static_cast<float>(f + 1), 0, 0);
  cells[(3 * 3 + 2) * 2 + 1] = cube;  // cell i 1, j 2, k 3
  const auto bytes = encode_volume(cells, size);
  ASSERT_EQ(bytes.size(), 24u * 24u);
  // Engine +X, -X, +Y (the outside game's +Z), -Y, +Z (its -Y), -Z (its +Y).
  const int face_of_slot[6] = {0, 1, 4, 5, 3, 2};
  std::size_t set = 0;
  for (int s = 0; s < 6; ++s) {
    const std::uint64_t a = s / 2, h = s % 2;
    EXPECT_EQ(texel(bytes, 1, h * 4 + 3, a * 3 + 0, size), encode_rgb9e5(cube[face_of_slot[s]])) << s;
  }
  for (std::size_t i = 0; i < bytes.size(); i += 4) set += bytes[i] | bytes[i + 1] | bytes[i + 2] | bytes[i + 3] ? 1 : 0;
  EXPECT_EQ(set, 6u);  // the empty cells read as black
}

using Colour = std::array<std::array<std::uint8_t, 3>, 56>;
Colour uniform(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::array<std::array<std::uint8_t, 3>, 6> sides;
  sides.fill({r, g, b});
  return tw::light_grid_colour(sides);
}

TEST(LightGrid, SinglePointFillsItsBox) {
  const tw::LightGridPointSpec pts[] = {{{10, 10, 10}, 0}};
  const auto g = tw::light_grid_of(pts, {0, 0, 0}, {100, 100, 100}, {tw::light_grid_colour({{{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}}})});
  const auto built = build_light_grid(g, nullptr, 0.0f, 3000.0f);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->points, 1u);
  EXPECT_EQ(built->grid.size, (std::array<std::uint64_t, 3>{5, 5, 17}));
  EXPECT_EQ(built->grid.origin, (std::array<std::uint32_t, 3>{8, 8, 8}));
  // Each face is the mean of its four middle directions, from display bytes to linear.
  const AmbientCube& cube = built->grid.point_cube[0];
  EXPECT_FLOAT_EQ(cube[0].r, 1.0f);
  EXPECT_FLOAT_EQ(cube[1].r, 0.0f);
  EXPECT_FLOAT_EQ(cube[2].g, 1.0f);
  EXPECT_FLOAT_EQ(cube[4].b, 1.0f);
  for (std::size_t c = 0; c < built->grid.cell_point.size(); ++c) {
    ASSERT_TRUE(built->cell(c)) << c;
    EXPECT_EQ(built->grid.cell_point[c], (CellPoint{1, 0})) << c;
    EXPECT_NEAR(built->grid.cell_colour[c].r, 1.0f / 6.0f, 1e-6f);
  }
  EXPECT_NEAR(built->grid.reference, 3000.0f * (0.2126f + 0.7152f + 0.0722f) / 6.0f, 1e-2f);
  // Sampled at the point itself, from engine metres.
  EXPECT_NEAR(light_grid_sample(built->grid, centre_of(10, 10, 10)).r, 500.0f, 1e-2f);
}

TEST(LightGrid, BoxClippedToTheGridBounds) {
  const tw::LightGridPointSpec low[] = {{{1, 1, 1}, 0}};
  const auto g = tw::light_grid_of(low, {1, 0, 0}, {3, 60, 60}, {uniform(128, 128, 128)});
  const auto built = build_light_grid(g, nullptr, 0.0f, 1.0f);
  ASSERT_TRUE(built);
  // x: lower at the grid's minimum 1, upper at its maximum 3; y and z from 0.
  EXPECT_EQ(built->grid.origin, (std::array<std::uint32_t, 3>{1, 0, 0}));
  EXPECT_EQ(built->grid.size, (std::array<std::uint64_t, 3>{3, 4, 16}));
}

TEST(LightGrid, PointsAboveKeepTheirCubesAndTheFillTakesTheNearest) {
  // Two points: the box follows the first (n = 2 trims at the same position), raised by 12 layers.
  const tw::LightGridPointSpec pts[] = {{{10, 10, 10}, 0}, {{10, 11, 20}, 1}};
  const auto g = tw::light_grid_of(pts, {0, 0, 0}, {100, 100, 100}, {uniform(255, 0, 0), uniform(0, 0, 255)});
  const auto built = build_light_grid(g, nullptr, std::nullopt, 1.0f);
  ASSERT_TRUE(built);
  const LightGrid& grid = built->grid;
  auto cell = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
    return ((k - grid.origin[2]) * grid.size[1] + (j - grid.origin[1])) * grid.size[0] + (i - grid.origin[0]);
  };
  EXPECT_EQ(grid.cell_point[cell(10, 11, 20)], (CellPoint{1, 1}));
  EXPECT_EQ(grid.cell_point[cell(10, 10, 14)], (CellPoint{1, 0}));
  EXPECT_EQ(grid.cell_point[cell(10, 11, 17)], (CellPoint{1, 1}));
  EXPECT_EQ(grid.cell_point[cell(12, 12, 24)], (CellPoint{1, 1}));
  EXPECT_FLOAT_EQ(grid.point_cube[1][3].b, 1.0f);
  // The open-air reference is the brighter of the two (position 9 * 2 / 10 = 1 of the sorted list).
  EXPECT_NEAR(grid.reference, 0.2126f, 1e-5f);
}

TEST(LightGrid, ColourIndicesRebakesAndEmptyGrids) {
  const tw::LightGridPointSpec bad[] = {{{10, 10, 10}, 5}};
  EXPECT_FALSE(build_light_grid(tw::light_grid_of(bad, {0, 0, 0}, {100, 100, 100}, {uniform(1, 1, 1)}), nullptr, 0.0f, 1.0f));
  EXPECT_FALSE(build_light_grid(tw::light_grid_of({}, {0, 0, 0}, {100, 100, 100}, {}), nullptr, 0.0f, 1.0f));
  // A bad colour index skips its point; the point still counts for the reference.
  const tw::LightGridPointSpec mixed[] = {{{10, 10, 10}, 0}, {{10, 10, 11}, 9}};
  const auto one = build_light_grid(tw::light_grid_of(mixed, {0, 0, 0}, {100, 100, 100}, {uniform(255, 255, 255)}),
                                    nullptr, 0.0f, 1.0f);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->grid.point_cube.size(), 2u);
  EXPECT_EQ(one->grid.point_cube[1], AmbientCube{});
  EXPECT_NEAR(one->grid.reference, 1.0f, 1e-5f);
  // The rebake gives the cube of the cells it holds; the others keep the colour table's.
  const tw::LightGridPointSpec two[] = {{{10, 10, 10}, 0}, {{10, 10, 11}, 0}};
  RebakedGrid rebaked;
  std::array<std::uint8_t, 12> key{};
  const std::int32_t c[3] = {10, 10, 11};
  std::memcpy(key.data(), c, 12);
  rebaked[key].fill(0.25f);
  const auto mix = build_light_grid(tw::light_grid_of(two, {0, 0, 0}, {100, 100, 100}, {uniform(0, 0, 0)}), &rebaked,
                                    0.0f, 1.0f);
  ASSERT_TRUE(mix);
  EXPECT_FLOAT_EQ(mix->grid.point_cube[0][0].r, 0.0f);
  EXPECT_FLOAT_EQ(mix->grid.point_cube[1][0].r, 0.25f);
  // Points scattered over a huge box give no grid rather than a huge allocation.
  std::vector<tw::LightGridPointSpec> wide;
  for (std::uint32_t i = 0; i < 200; ++i) wide.push_back({{i * 300, i * 300, i * 300}, 0});
  EXPECT_FALSE(build_light_grid(tw::light_grid_of(wide, {0, 0, 0}, {65000, 65000, 65000}, {uniform(9, 9, 9)}), nullptr,
                                0.0f, 1.0f));
}

TEST(LightGrid, RebuildsFromCubesAndKeyframes) {
  GridVolume v;
  v.size = {2, 1, 1};
  v.cell_point = {{1, 0}, {1, 1}};
  AmbientCube a{}, b{};
  a.fill(glm::vec3(1, 0, 0));
  b.fill(glm::vec3(0, 0, 1));
  // Live: the second point has no cube, so its cell reads black.
  const std::vector<std::optional<AmbientCube>> cubes = {a, std::nullopt};
  const auto live = live_light_grid(v, cubes);
  EXPECT_EQ(texel(live, 0, 0, 0, v.size), encode_rgb9e5(a[0]));
  EXPECT_EQ(texel(live, 1, 0, 0, v.size), 0u);
  // Keyframes: a quarter of the way; a point beyond the shorter list stays black.
  const std::vector<GridRecord> from = {{{0, 0, 0}, a}, {{1, 0, 0}, a}}, to = {{{0, 0, 0}, b}};
  const auto tod = tod_light_grid(v, from, to, 0.25f);
  EXPECT_EQ(texel(tod, 0, 0, 0, v.size), encode_rgb9e5({0.75f, 0, 0.25f}));
  EXPECT_EQ(texel(tod, 1, 0, 0, v.size), 0u);
}

// Both rebuilds apply the contrast the volume carries, whatever was loaded since.
TEST(LightGrid, RebuildsTakeTheVolumesContrast) {
  AmbientCube cube{};
  for (int f = 0; f < 6; ++f) cube[f] = glm::vec3(static_cast<float>(f), 1.0f, 0.0f);  // red mean 2.5
  AmbientCube black{};
  const std::optional<float> contrasts[] = {std::nullopt, 0.0f, 1.0f, -0.5f};
  for (const std::optional<float>& contrast : contrasts) {
    GridVolume v;
    v.size = {1, 1, 1};
    v.cell_point = {{1, 0}};
    v.contrast = contrast;
    const std::vector<std::optional<AmbientCube>> cells = {apply_grid_contrast(cube, contrast)};
    const std::vector<std::uint8_t> expected = encode_volume(cells, v.size);
    const std::vector<std::optional<AmbientCube>> cubes = {cube};
    EXPECT_EQ(live_light_grid(v, cubes), expected) << (contrast ? *contrast : -99.0f);
    const std::vector<GridRecord> from = {{{0, 0, 0}, cube}}, to = {{{0, 0, 0}, black}};
    EXPECT_EQ(tod_light_grid(v, from, to, 0.0f), expected) << (contrast ? *contrast : -99.0f);
  }
}

// Two worlds in one process, one lit from a Sorrel map's source with a
// contrast and one from a Harnak map's: each load's volume keeps its own
// contrast and intensity, and a later rebuild of the first still uses its own.
TEST(LightGrid, TwoMapsInTurnKeepTheirOwnContrast) {
  if (vision_disabled()) GTEST_SKIP() << "TARNWICK_NOVISION set";
  drelk::GfxWorldAsset gfx;
  const tw::LightGridPointSpec pts[] = {{{10, 10, 10}, 0}};
  gfx.light_grid = tw::light_grid_of(
      pts, {0, 0, 0}, {100, 100, 100},
      {tw::light_grid_colour({{{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}}})});
  struct Load {
    eng::World world;
    const GridVolume* volume = nullptr;
  };
  auto load = [&](Load& l, const world::CurrentMapSource& source) {
    l.world.insert_resource(eng::Assets<eng::Image>{});
    auto cmds = l.world.commands();
    ASSERT_TRUE(build_model_lighting(cmds, gfx, l.world.resource_mut<eng::Assets<eng::Image>>(), nullptr, source));
    l.world.apply_commands();
    l.volume = l.world.try_resource<GridVolume>();
    ASSERT_NE(l.volume, nullptr);
  };
  Load sorrel, harnak;
  {
    // The load's line gives the volume's size in megabytes with one decimal.
    const testing::LogCapture log;
    load(sorrel, map_source(true, true, 2.0f, 1.0f));
    EXPECT_EQ(log.matching("light grid: 1 points, irradiance volume 5x17x5 (0.0 MB)").size(), 1u);
  }
  load(harnak, map_source(false, false, 1.0f, 0.0f));
  EXPECT_EQ(sorrel.volume->contrast, std::optional<float>(1.0f));
  EXPECT_EQ(harnak.volume->contrast, std::optional<float>(0.0f));
  float sorrel_base = 0, harnak_base = 0;
  for (auto [e, g] : sorrel.world.query<GridIntensity>()) sorrel_base = g.base;
  for (auto [e, g] : harnak.world.query<GridIntensity>()) harnak_base = g.base;
  EXPECT_FLOAT_EQ(sorrel_base, 6000.0f);
  EXPECT_FLOAT_EQ(harnak_base, 3899.9998f);
  // The Sorrel world's live rebuild after the Harnak load: its own contrast.
  AmbientCube cube{};
  for (int f = 0; f < 6; ++f) cube[f] = glm::vec3(static_cast<float>(f), 0.0f, 0.0f);
  std::vector<std::optional<AmbientCube>> cubes(1, cube);
  const auto live = live_light_grid(*sorrel.volume, cubes);
  std::vector<std::optional<AmbientCube>> cells(sorrel.volume->cell_point.size(), apply_grid_contrast(cube, 1.0f));
  EXPECT_EQ(live, encode_volume(cells, sorrel.volume->size));
}

// Live map lighting: never with ray-traced lighting; the environment's
// choice (any case) when set; else the player's lightmap setting.
TEST(LightGrid, MapLightingIsLiveByTheEnvironmentElseTheSetting) {
  struct Case {
    const char* variable;  // TARNWICK_MAPLIGHTING, nullptr: unset
    const char* lightmaps;  // r_lightmaps
    const char* lighting;   // r_lighting
    bool live;
  };
  const Case cases[] = {
      {nullptr, "original", "baked", false}, {nullptr, "live", "baked", true},     {nullptr, "rebaked", "baked", false},
      {"LIVE", "original", "baked", true},   {"rebaked", "live", "baked", false},  {nullptr, "live", "rt_high", false},
      {"live", "live", "rt_low", false},
  };
  testing::ScopedEnv lighting_env("TARNWICK_LIGHTING", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.variable ? c.variable : "(unset)") << " " << c.lightmaps << " " << c.lighting);
    testing::ScopedEnv variable("TARNWICK_MAPLIGHTING", c.variable);
    eng::World world;
    settings::Settings s;
    s.values["r_lightmaps"] = c.lightmaps;
    s.values["r_lighting"] = c.lighting;
    settings::Settings applied = s;
    settings::read_typed(applied);
    world.insert_resource(std::move(applied));
    EXPECT_EQ(map_lighting_live(world), c.live);
  }
}

}  // namespace
}  // namespace model_lighting
