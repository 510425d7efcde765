/*
 * Pins down the numbers the sea is built from: the grid and its indices, the rest height, the hull
 * distance map, the weather mapping and the environment settings. The tests call the free
 * functions directly, without a world or running systems, so the spawning and per-frame update are
 * not exercised here. The hull tests share zone_with, which turns heights in metres into a small
 * zone in the asset's own axes and inches. Expected values are written as the formula behind them
 * where truncation or spacing matters.
 */
#include "game/ocean/ocean.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "testing/scoped_env.hpp"

namespace ocean {
namespace {

// The axis has 44 outer steps, 132 inner and 44 outer again, so the water's own edges fall on
// entries 44 and 176 and the ends on 0 and 220.
TEST(OceanMesh, AxisSpacingAndGridShape) {
  const auto a = ocean_axis(-200, 200);  // a 400 m wide water
  EXPECT_FLOAT_EQ(a[0], -200 - 6000);
  EXPECT_FLOAT_EQ(a[44], -200);
  EXPECT_NEAR(a[45] - a[44], 400.0f / 132, 1e-4f) << "about 3.03 m apart inside";
  EXPECT_FLOAT_EQ(a[176], 200);
  EXPECT_FLOAT_EQ(a[220], 200 + 6000);
  // Entry 22 is halfway through the outer steps: 0.5 cubed is 0.125, so it lies 750 m out rather
  // than 3000 m.
  EXPECT_NEAR(a[22], -200 - 6000 * 0.125f, 1e-2f) << "cubic outside";
  for (int i = 1; i < 221; ++i) EXPECT_LT(a[i - 1], a[i]) << i;

  const eng::Mesh m = build_ocean_mesh({{-200, -100}, {200, 100}}, 1.5f);
  // 221 * 221 vertices, and 220 * 220 cells with six indices apiece.
  ASSERT_EQ(m.positions.size(), 48841u);
  ASSERT_EQ(m.index_count(), 290400u);
  EXPECT_TRUE(m.validate());
  EXPECT_EQ(m.positions[0], glm::vec3(-6200, 1.5f, -6100));
  EXPECT_EQ(m.positions[1].z, m.positions[0].z) << "x is the inner loop";
  EXPECT_EQ(m.normals[12345], glm::vec3(0, 1, 0));
  const auto& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  // Vertices advance 221 per row but cells 220, so the vertex is e = 1112 while its cell starts at
  // index 6642.
  const std::uint32_t e = 5 * 221 + 7;  // row 5, column 7
  const std::size_t at = (5 * 220 + 7) * 6;
  EXPECT_EQ((std::vector<std::uint32_t>(idx.begin() + at, idx.begin() + at + 6)),
            (std::vector<std::uint32_t>{e, e + 221, e + 1, e + 1, e + 221, e + 222}));
}

TEST(OceanRest, OneCentimetreAboveTheLowestWater) {
  EXPECT_FLOAT_EQ(rest_height(2, 5), 2.01f) << "two surfaces at different heights";
  EXPECT_FLOAT_EQ(rest_height(2, 2.004f), 2.004f) << "a thin water tops out first";
}

// A zone whose world holds one triangle per case, each a flat-ish strip
// at a height, and the sea rect (0..64 m) x (0..64 m): cells of 0.25 m.
drelk::Zone zone_with(std::vector<std::array<float, 3>> heights_m, const char* material = "mtl_hull") {
  // The material goes in first because the surfaces refer to it as asset 0.
  drelk::Zone zone;
  drelk::MaterialAsset mat;
  mat.name = material;
  zone.assets.push_back({0, mat});
  drelk::GfxWorldAsset gfx;
  float x = 10;
  for (const auto& h : heights_m) {
    drelk::WorldSurface s;
    s.material.index = 0;
    s.first_vertex = std::int32_t(gfx.vertices.size());
    s.base_index = std::int32_t(gfx.indices.size());
    s.tri_count = 1;
    // Outside axes: engine (x, y, z) comes from (x, -z, y) inches.
    const float in = 1 / 0.0254f;
    // A right triangle with legs of 1 m whose bounding box is one square metre; the heights alter
    // its y range but not its footprint.
    const glm::vec3 p[3] = {{x, h[0], 10}, {x + 1, h[1], 10}, {x, h[2], 11}};
    for (const glm::vec3& v : p) {
      drelk::WorldVertex wv;
      wv.position = {v.x * in, -v.z * in, v.y * in};
      gfx.vertices.push_back(wv);
    }
    for (std::uint16_t i : {0, 1, 2}) gfx.indices.push_back(i);
    s.vertex_count = 3;
    gfx.surfaces.push_back(s);
    x += 20;
  }
  zone.assets.push_back({0, drelk::Boxed<drelk::GfxWorldAsset>(gfx)});
  return zone;
}

TEST(OceanHull, WaterlineBandAndSkippedMaterials) {
  // With the rest height at -2, a triangle counts when it reaches into the band from -3 to -0.5.
  const SeaRect rect{{0, 0}, {64, 64}};  // cells of 0.25 m
  struct Case {
    std::array<float, 3> heights;
    const char* material;
    bool made;
  } cases[] = {
      {{-3.01f, -3.5f, -5}, "mtl_hull", false},  // highest point 1.01 m under the rest height: ignored
      {{-2.999f, -3.5f, -5}, "mtl_hull", true},  // reaching 1 m under it counts
      {{-0.501f, 0, 1}, "mtl_hull", true},       // lowest point 1.5 m over it counts
      {{-0.49f, 0, 1}, "mtl_hull", false},
      {{-2, 0, 2}, "wc_water_sea", false},       // the water itself
      {{-2, 0, 2}, "clouds_sky_dome", false},
      {{-2, 0, 2}, "tools_clip", false},
  };
  for (const Case& c : cases) {
    const auto d = hull_distances(zone_with({c.heights}, c.material), rect, -2.0f);
    EXPECT_EQ(d.has_value(), c.made) << c.heights[0] << " " << c.material;
  }
  EXPECT_FALSE(hull_distances(drelk::Zone{}, rect, 0)) << "no world asset";
}

TEST(OceanHull, DistancesGrowAwayFromTheMarkedCells) {
  const SeaRect rect{{0, 0}, {64, 64}};
  const auto d = hull_distances(zone_with({{{0, 0, 0}}}), rect, 0);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 256u * 256u);
  // The triangle covers x 10..11 m, z 10..11 m: cells 40..44.
  auto at = [&](int x, int z) { return int((*d)[z * 256 + x]); };
  EXPECT_EQ(at(42, 42), 0);
  EXPECT_EQ(at(40, 44), 0);
  // 1.5 m of 32 m is 11.95 of 255, truncated to 11.
  EXPECT_EQ(at(50, 42), int(255 * (6 * 0.25f / 32)));  // six cells along x
  // Cell 173 is 129 cells from the marked edge at 44, which is 32.25 m.
  EXPECT_EQ(at(45 + 128, 42), 255) << "32 m and more away is full";
  EXPECT_NEAR(at(50, 50), int(255 * (6 * std::sqrt(2.0f) * 0.25f / 32)), 1) << "diagonal steps";
  const eng::Image img = hull_image(d);
  EXPECT_EQ(img.format, eng::ImageFormat::R8Unorm);
  EXPECT_EQ(img.width, 256u);
  EXPECT_TRUE(img.validate());
  const eng::Image none = hull_image(std::nullopt);
  EXPECT_EQ(none.data, std::vector<std::uint8_t>(256 * 256, 255)) << "the placeholder";
}

// A wind of 10.2 gives 10.2 / 12 = 0.85, the floor of the wind factor; the weaker (3, 0, 1) is
// raised to it. Waves multiply afterwards, so the strength can pass 1 or drop to 0.
TEST(OceanWeather, WindWavesTintReflection) {
  struct Case {
    glm::vec3 wind;
    float waves, want_w;
  } cases[] = {
      {{10.2f, 0, 0}, 1, 0.85f}, {{3, 0, 1}, 1, 0.85f}, {{12, 0, 0}, 1, 1.0f},
      {{10.2f, 0, 0}, 2, 0.85f * 1.5f}, {{24, 0, 0}, 2, 1.5f}, {{12, 0, 0}, -1, 0.0f},
  };
  for (const Case& c : cases) {
    OceanBlock b;
    OceanWeather w;
    w.wind = c.wind;
    w.waves = c.waves;
    apply_weather(b, w);
    EXPECT_NEAR(b.wind.w, c.want_w, 1e-5f) << c.wind.x << " " << c.waves;
  }
  OceanBlock b;
  OceanWeather w;
  // The horizontal length is about 0.07, under the 0.1 limit, so the block's initial direction
  // must survive.
  w.wind = {0.05f, 0, 0.05f};  // too weak to turn the waves
  w.tint = 4;
  w.reflection = 5;
  w.rain = 2;
  w.storm_darkness = -1;
  apply_weather(b, w);
  EXPECT_EQ(glm::vec2(b.wind), glm::vec2(0.8f, 0.6f));
  EXPECT_EQ(b.debug.z, 1.0f);
  EXPECT_EQ(b.debug.w, 2.0f);
  EXPECT_EQ(b.misc.x, 1.0f);
  EXPECT_EQ(b.debug.y, 0.0f);
  // The vertical part is left out of the direction, leaving (0, -1) after normalizing.
  w.wind = {0, 5, -3};
  apply_weather(b, w);
  EXPECT_EQ(glm::vec2(b.wind), glm::vec2(0, -1));
}

// The first three guards sit in blocks of their own, so one is destroyed before the next is made
// for the same variable.
TEST(OceanEnv, NumbersClampedOrDefault) {
  {
    testing::ScopedEnv v("TARNWICK_OCEAN_WIND", "0.3");
    EXPECT_FLOAT_EQ(env_number("TARNWICK_OCEAN_WIND", 0, 1, 0.85f), 0.3f);
  }
  {
    testing::ScopedEnv v("TARNWICK_OCEAN_WIND", "7");
    EXPECT_FLOAT_EQ(env_number("TARNWICK_OCEAN_WIND", 0, 1, 0.85f), 1.0f);
  }
  {
    testing::ScopedEnv v("TARNWICK_OCEAN_WIND", "windy");
    EXPECT_FLOAT_EQ(env_number("TARNWICK_OCEAN_WIND", 0, 1, 0.85f), 0.85f);
  }
  testing::ScopedEnv v("TARNWICK_OCEAN_WIND", nullptr);
  EXPECT_FLOAT_EQ(env_number("TARNWICK_OCEAN_WIND", 0, 1, 0.85f), 0.85f);
}

}  // namespace
}  // namespace ocean
