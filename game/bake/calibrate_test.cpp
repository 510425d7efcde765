#include "game/bake/calibrate.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <fmt/format.h>

#include "game/bake/diag.hpp"
#include "game/bake/lamps.hpp"
#include "testing/log_capture.hpp"
#include "testing/scoped_env.hpp"

namespace bake {
namespace {

// A 2 x 1 lightmap (two planes of one row): BGRA bytes per texel.
HarnakLightmap lightmap(std::array<std::uint8_t, 4> plane0, std::array<std::uint8_t, 4> plane1) {
  HarnakLightmap im;
  im.width = 2;
  im.height = 1;
  for (int i = 0; i < 2; ++i) im.bytes.insert(im.bytes.end(), plane0.begin(), plane0.end());
  for (int i = 0; i < 2; ++i) im.bytes.insert(im.bytes.end(), plane1.begin(), plane1.end());
  return im;
}

TEST(HarnakLightmap, SampleDecodesColourAndDirection) {
  // Plane 0: red 100 (B, G, R, A = 0, 0, 100, 130); plane 1: red 50, alpha 128.
  const auto im = lightmap({0, 0, 100, 130}, {0, 0, 50, 128});
  const LightmapSample s = harnak_lightmap_sample(im, 0.5f, 0.5f);
  const float dx = 130 / 255.0f * 4.08f - 2.08f, dy = 128 / 255.0f * 4.064516f - 2.064516f;
  const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
  EXPECT_NEAR(s.direction.z, 1.0f, 1e-3f);
  EXPECT_NEAR(s.colour.x, std::pow(100 / 255.0f + 50 / 255.0f * k, 2.2f), 1e-5f);
  EXPECT_EQ(s.colour.y, 0.0f);
}

TEST(Calibration, FloorsRiseWhenTheBakeExplainsLittle) {
  // A page of one texel whose bake light is 0.45 of Harnak's.
  TexelAtlas atlas;
  atlas.width = atlas.height = 1;
  TexelSample t;
  t.normal = t.face_normal = Vec3(0, 0, 1);
  atlas.texels = {t};
  std::vector<BakePage> pages = {page_from_atlas(atlas)};
  const auto im = lightmap({200, 200, 200, 130}, {0, 0, 0, 128});
  const float base = luminance(harnak_lightmap_sample(im, 0.5f, 0.5f).colour);
  pages[0].terms.bounce_other[0] = Vec3(0.45f * base);
  const std::vector<std::optional<HarnakLightmap>> images = {im};
  struct Case {
    bool ramp;
    float floor, dark;
  };
  for (const auto& c : {Case{true, 0.425f, 0.675f}, Case{false, 0.3f, 0.5f}}) {
    const Floors f = final_floors(pages, images, 1.0f, 0.3f, 0.5f, c.ramp);
    EXPECT_NEAR(f.explained, 0.45, 1e-4);
    EXPECT_NEAR(f.floor, c.floor, 1e-4f);
    EXPECT_NEAR(f.dark_floor, c.dark, 1e-4f);
  }
}

// Harnak's light at a texel whose bake has no sky at all (an enclosed room):
// the lamp-miss floor applies there as where the sky is merely weak.
TEST(Calibration, VisibilityFloorWhereTheBakeHasNoSky) {
  TexelAtlas atlas;
  atlas.width = atlas.height = 1;
  TexelSample t;
  t.normal = t.face_normal = Vec3(0, 0, 1);
  atlas.texels = {t};
  const auto im = lightmap({200, 200, 200, 130}, {0, 0, 0, 128});
  const Vec3 base = harnak_lightmap_sample(im, 0.5f, 0.5f).colour;
  ASSERT_GT(luminance(base), 0.15f);
  struct Case {
    float sky, phi;
  };
  // Floors 0.3 and 0.5: a bright texel takes 0.3, raised to the lamp-miss
  // floor 0.7 unless the sky reaches a fifth of Harnak's light.
  for (const auto& c : {Case{0.0f, 0.7f}, Case{0.01f, 0.7f}, Case{luminance(base), 0.3f}}) {
    BakePage page = page_from_atlas(atlas);
    page.terms.bounce_sky[0] = Vec3(c.sky);
    std::vector<TexelGather> g(1);
    EXPECT_EQ(apply_visibility_floor(page, im, 1.0f, Floors{0.3f, 0.5f, 1.0}, 0.7f, nullptr, g, 1.0f), 1u);
    EXPECT_NEAR(g[0].light.x, base.x * c.phi, 1e-5f) << "sky " << c.sky;
  }
}

// TARNWICK_BAKE_PROBE names the thin-wall texels near its point that take
// the other side, and the texels inside walls near it that take Harnak's light.
TEST(BakeDiagnostics, ProbeLinesForThinWallsAndDroppedTexels) {
  const testing::ScopedEnv probe("TARNWICK_BAKE_PROBE", "0, 0, 0");
  const testing::LogCapture log;
  TexelAtlas atlas;
  atlas.width = 2;
  atlas.height = 1;
  TexelSample near, far;
  near.position = Vec3(10, 0, 0);
  far.position = Vec3(100, 0, 0);
  atlas.texels = {near, far};
  BakePage page = page_from_atlas(atlas);
  ThinWalls walls;
  walls.flips = {{0, Vec3(0.1f, 0.2f, 0.3f), Vec3(0.4f, 0.5f, 0.6f), 0.5f}, {1, Vec3(1.0f), Vec3(2.0f), 1.0f}};
  diag_probe_flips(page, walls);
  const auto im = lightmap({0, 0, 255, 130}, {0, 0, 0, 128});
  TexelSample inside;
  inside.position = Vec3(5, 0, 0);
  page.dropped = {{0, inside}, {1, far}};
  diag_probe_dropped(page, im, 1.0f);
  const auto flips = log.matching("probe flip");
  ASSERT_EQ(flips.size(), 1u);
  EXPECT_NE(flips[0].find("probe flip (10, 0, 0): this side (0.100, 0.200, 0.300) -> other side (0.400, 0.500, 0.600) "
                          "(harnak 0.500)"),
            std::string::npos)
      << flips[0];
  const auto dropped = log.matching("probe dropped");
  ASSERT_EQ(dropped.size(), 1u);
  const Vec3 c = harnak_lightmap_sample(im, 0.25f, 0.5f).colour;
  EXPECT_NE(dropped[0].find(fmt::format("probe dropped (5, 0, 0): takes Harnak's ({:.3f}, {:.3f}, {:.3f})", c.x, c.y, c.z)),
            std::string::npos)
      << dropped[0];
}

TEST(Calibration, SkyFitAndGridScaleMedians) {
  EXPECT_EQ(fit_sky_brightness({}, {}), 1.0f);
  EXPECT_EQ(fit_grid_scale({}, {}, 1.0f), 1.0f);
  GridCube cube;
  cube.valid = true;
  cube.faces.fill(Vec3(2.0f));
  ProbeFaces skylit{};
  for (auto& f : skylit) f.first = Vec3(1.0f);
  EXPECT_NEAR(*grid_point_ratio(cube, skylit, 1.0f), 2.0f, 1e-5f);
  ProbeFaces half = skylit;
  for (auto& f : half) f.second = Vec3(1.0f);  // sky exactly half: does not count
  EXPECT_FALSE(grid_point_ratio(cube, half, 1.0f));
  cube.valid = false;
  EXPECT_FALSE(grid_point_ratio(cube, skylit, 1.0f));
  // Ratio 100 clamps to 20.
  GridCube bright;
  bright.valid = true;
  bright.faces.fill(Vec3(100.0f));
  const std::vector<GridCube> cubes = {bright};
  const std::vector<ProbeFaces> probes = {skylit};
  EXPECT_EQ(fit_grid_scale(cubes, probes, 1.0f), 20.0f);
}

// The calibration line reports the spread of the ratios the grid scale is
// the median of: Harnak's light over the bake's at the points the sky
// lights, the lamp-lit and invalid points left out.
TEST(Calibration, TheCalibrationSpreadIsOfTheSkyLitPointsRatios) {
  std::vector<GridCube> cubes;
  std::vector<ProbeFaces> probes;
  auto add = [&](bool valid, float harnak, float sky, float other) {
    GridCube cube;
    cube.valid = valid;
    cube.faces.fill(Vec3(harnak));
    ProbeFaces probe{};
    for (auto& f : probe) f = {Vec3(sky), Vec3(other)};
    cubes.push_back(cube);
    probes.push_back(probe);
  };
  // Ten sky-lit points with ratios 10, 9, .., 1 (sky 1 at sky scale 0.5).
  for (int i = 10; i >= 1; --i) add(true, 0.5f * float(i), 1.0f, 0.0f);
  add(true, 40.0f, 0.2f, 1.0f);   // lit mostly by a lamp: does not count
  add(false, 40.0f, 1.0f, 0.0f);  // no Harnak cube
  add(true, 0.0f, 1.0f, 0.0f);    // Harnak dark
  probes.push_back(probes[0]);    // a probe without a cube: past the pairs
  const std::vector<float> ratios = grid_calibration_ratios(cubes, probes, 0.5f);
  ASSERT_EQ(ratios.size(), 10u);
  EXPECT_NEAR(ratios.front(), 10.0f, 1e-4f);  // in the grid's order
  const RatioSpread spread = ratio_spread(ratios);
  EXPECT_EQ(spread.count, 10u);
  EXPECT_NEAR(spread.low, 2.0f, 1e-4f);     // index 1 of 10
  EXPECT_NEAR(spread.median, 6.0f, 1e-4f);  // index 5: the grid scale's median
  EXPECT_NEAR(spread.high, 10.0f, 1e-4f);   // index 9
  EXPECT_NEAR(fit_grid_scale(cubes, probes, 0.5f), spread.median, 1e-6f);
  EXPECT_EQ(ratio_spread({}), RatioSpread{});
  const RatioSpread one = ratio_spread({3.0f});
  EXPECT_EQ(one.low, 3.0f);
  EXPECT_EQ(one.median, 3.0f);
  EXPECT_EQ(one.high, 3.0f);
}

TEST(Calibration, GridValuesAreRaisedToTheFloorOfHarnaksCube) {
  ProbeGrid grid;
  grid.cells = {{1, 2, 3}};
  grid.probes.assign(1, ProbeFaces{});
  grid.local.assign(1, std::array<Vec3, 6>{});
  GridCube dark, bright;
  dark.valid = bright.valid = true;
  dark.faces.fill(Vec3(0.01f));
  bright.faces.fill(Vec3(1.0f));
  auto v = grid_final_values(grid, std::vector<GridCube>{dark}, 1.0f, nullptr, 0.3f, 0.5f);
  EXPECT_NEAR(v[0].second[0].x, 0.5f * 0.01f, 1e-6f);
  v = grid_final_values(grid, std::vector<GridCube>{bright}, 1.0f, nullptr, 0.3f, 0.5f);
  EXPECT_NEAR(v[0].second[0].x, 0.3f, 1e-6f);
  v = grid_final_values(grid, {}, 1.0f, nullptr, 0.3f, 0.5f);
  EXPECT_EQ(v[0].second[0], Vec3(0.0f));
  EXPECT_EQ(v[0].first, (Cell{1, 2, 3}));
  // A keyframe that keeps a hundredth of Harnak's day light is floored by that, as dark.
  v = grid_final_values(grid, std::vector<GridCube>{bright}, 1.0f, nullptr, 0.3f, 0.5f, 0.01f);
  EXPECT_NEAR(v[0].second[0].x, 0.5f * 0.01f, 1e-6f);
}

TEST(BakeDiagnostics, PointListsStopAtTheFirstBadPiece) {
  struct Case {
    const char* text;
    std::vector<float> want;
  };
  const Case cases[] = {{"10, 20, 30", {10, 20, 30}}, {"10,20", {10, 20}}, {"10,20,x", {10, 20}}, {"x,1", {}},
                        {" 1 ,2,3,4,5,6,7", {1, 2, 3, 4, 5, 6, 7}}};
  for (const auto& c : cases) EXPECT_EQ(parse_point_list(c.text), c.want) << c.text;
}

TEST(LampFit, FixtureNamesAndCandidateMerging) {
  EXPECT_TRUE(is_fixture_name("light_hanging_on"));
  EXPECT_TRUE(is_fixture_name("me_lantern"));
  EXPECT_FALSE(is_fixture_name("lighthouse_beacon"));
  EXPECT_FALSE(is_fixture_name("crate"));
  const std::vector<Vec3> near = {Vec3(0), Vec3(60, 0, 0)}, far = {Vec3(0), Vec3(70, 0, 0)};
  EXPECT_EQ(merge_candidates(near, {}).size(), 1u);
  EXPECT_EQ(merge_candidates(far, {}).size(), 2u);
  EXPECT_EQ(merge_candidates({}, far).size(), 2u);
}

TEST(LampFit, NoSamplesFitNoLampsAndExplainEverything) {
  const LampFit f = fit_lamps({}, {}, std::vector<Vec3>{Vec3(0)}, 1.0f);
  EXPECT_TRUE(f.lamps.empty());
  EXPECT_DOUBLE_EQ(f.explained, 100.0);
}

TEST(LampFit, ASingleLampIsRecoveredFromItsOwnLight) {
  // Samples on a floor lit by a linear lamp of radius 250 at one candidate.
  const Vec3 lamp(0, 0, 100);
  const BakeScene open = scene_from_triangles(std::vector<std::array<Vec3, 3>>{});
  std::vector<ResidualSample> samples;
  for (int x = -3; x <= 3; ++x)
    for (int y = -3; y <= 3; ++y) {
      ResidualSample s;
      s.position = Vec3(float(x) * 20.0f, float(y) * 20.0f, 0);
      s.normal = s.face_normal = Vec3(0, 0, 1);
      const Vec3 o = s.position + 0.1f * s.face_normal;
      const float d = glm::length(lamp - o);
      s.residual = Vec3(1.0f, 0.5f, 0.25f) * ((1.0f - d / 250.0f) * glm::dot(s.normal, (lamp - o) / d));
      samples.push_back(s);
    }
  const std::vector<Vec3> candidates = {lamp};
  std::vector<std::vector<std::pair<std::size_t, float>>> pairs;
  for (const auto& s : samples) pairs.push_back(lamp_sample_contributions(open, s, candidates, 700.0f));
  const LampFit f = fit_lamps(samples, pairs, candidates, 1.0f);
  EXPECT_GT(f.explained, 99.0);
  ASSERT_FALSE(f.lamps.empty());
}

// The per-name comparison keeps names with over 200 samples whose mean of
// Harnak's light is over 0.02, in the map's order, each with bake / Harnak.
TEST(NameRatioFilter, KeepsNamesWithEnoughSamplesAndLight) {
  struct Case {
    const char* what;
    NameSums sums;
    std::optional<float> ratio;  // none: dropped
  };
  const Case cases[] = {
      {"exactly 200 samples is too few", {60.0f, 6.0f, 200}, std::nullopt},
      {"201 samples with a mean of 0.03 is kept", {12.06f, 6.03f, 201}, 2.0f},
      {"a mean of Harnak's light at 0.02 is too dark", {10.0f, 6.0f, 300}, std::nullopt},
      {"a mean just over 0.02 is kept", {3.0f, 6.03f, 300}, 3.0f / 6.03f},
      {"no Harnak light at all is dropped", {5.0f, 0.0f, 1000}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<NameRatio> got = name_ratio_filter({{"m", c.sums}});
    if (!c.ratio) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "m");
    EXPECT_FLOAT_EQ(got[0].ratio, *c.ratio);
    EXPECT_EQ(got[0].count, c.sums.count);
  }
  const std::vector<NameRatio> order =
      name_ratio_filter({{"b", {1.0f, 10.0f, 300}}, {"a", {4.0f, 10.0f, 300}}, {"c", {1.0f, 1.0f, 10}}});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].name, "a");
  EXPECT_EQ(order[1].name, "b");
}

}  // namespace
}  // namespace bake
