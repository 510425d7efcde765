// Model lighting each frame: the wetness factor, the grid probe's intensity
// and when it is rewritten, the choice of the sun, the view-model sun's
// visibility and the first-person switches.
#include "game/model_lighting/model_lighting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/world/load_data.hpp"
#include "testing/drelk/zone/light_grid_writer.hpp"

namespace model_lighting {
namespace {

TEST(ModelLighting, WetnessFactorAndGridIntensity) {
  atmos::climate::Weather w;
  w.wetness = 1.0f;
  w.active = true;
  EXPECT_FLOAT_EQ(wetness_factor(&w), 0.6f);
  w.wetness = 3.0f;  // clamped
  EXPECT_FLOAT_EQ(wetness_factor(&w), 0.6f);
  w.active = false;
  EXPECT_FLOAT_EQ(wetness_factor(&w), 1.0f);
  EXPECT_FLOAT_EQ(wetness_factor(nullptr), 1.0f);
  struct Case {
    const char* what;
    float current, base, wet;
    bool off;
    float night;
    std::optional<float> write;
  };
  const Case cases[] = {
      {"by day the base", 0, 3900, 1, false, 1, 3900.0f},
      {"at night a share of it", 3900, 3900, 1, false, 0.035f, 136.5f},
      {"wet weather dims it", 3900, 3900, 0.6f, false, 1, 2340.0f},
      {"switched off", 3900, 3900, 1, true, 1, 0.0f},
      {"within half a percent it stays", 3890, 3900, 1, false, 1, std::nullopt},
      {"just past half a percent it moves", 3880, 3900, 1, false, 1, 3900.0f},
  };
  for (const Case& c : cases) {
    const auto got = grid_intensity_update(c.current, c.base, c.wet, c.off, c.night);
    ASSERT_EQ(got.has_value(), c.write.has_value()) << c.what;
    if (got) {
      EXPECT_NEAR(*got, *c.write, 0.01f) << c.what;
    }
  }
}

TEST(ModelLighting, TheSunIsTheShadowCasterElseTheBrightest) {
  struct Case {
    const char* what;
    std::vector<SunCandidate> lights;
    std::optional<std::size_t> sun;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"a dim shadow caster beats a bright light", {{100000, false}, {500, true}}, 1},
      {"the first shadow caster", {{10, true}, {20, true}}, 0},
      {"the brightest without shadows", {{10, false}, {30, false}, {20, false}}, 1},
      {"the last of equal ones", {{30, false}, {30, false}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_sun(c.lights), c.sun) << c.what;
}

TEST(ModelLighting, VisibilityFollowsTheRaysWithATimeConstant) {
  // Two of five rays blocked: towards 0.6, about 63 % of the way after 0.15 s.
  float v = 1.0f;
  for (int i = 0; i < 15; ++i) v = smooth_visibility(v, 3, 0.01f);
  EXPECT_NEAR(v, 1.0f - 0.4f * (1.0f - std::exp(-1.0f)), 1e-4f);
  for (int i = 0; i < 300; ++i) v = smooth_visibility(v, 3, 0.01f);
  EXPECT_NEAR(v, 0.6f, 1e-4f);
  EXPECT_FLOAT_EQ(smooth_visibility(0.3f, 5, 0.0f), 0.3f);
}

TEST(ModelLighting, FirstPersonSwitches) {
  struct Case {
    const char* value;  // nullptr: unset
    bool fallback, want;
  };
  const Case cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"0", true, false},
                        {"1", false, true},    {"", false, true},       {"00", false, true}};
  for (const Case& c : cases) {
    if (c.value) setenv("TARNWICK_FP_LIGHTING", c.value, 1);
    else unsetenv("TARNWICK_FP_LIGHTING");
    EXPECT_EQ(fp_env_switch(c.fallback, "LIGHTING"), c.want) << (c.value ? c.value : "unset");
  }
  unsetenv("TARNWICK_FP_LIGHTING");
}

TEST(ModelLighting, FillCubeFromTheGridAtTheEye) {
  LightGrid g;
  g.size = {1, 1, 1};
  g.origin = {4096, 4096, 2048};  // the cell centred on the origin
  g.scale = 10.0f;
  g.cell_colour = {glm::vec3(1)};
  g.cell_point = {{1, 1}};
  AmbientCube c{};
  for (int f = 0; f < 6; ++f) c[f] = glm::vec3(0.1f * static_cast<float>(f), 0.5f, 0.0f);
  g.point_cube = {AmbientCube{}, c};
  const AmbientCube at = fill_cube_at(g, glm::vec3(0), 0.3f);
  EXPECT_FLOAT_EQ(at[0].r, 0.3f);  // raised to the floor
  EXPECT_FLOAT_EQ(at[5].r, 5.0f);
  EXPECT_FLOAT_EQ(at[2].g, 5.0f);
  EXPECT_FLOAT_EQ(at[2].b, 0.3f);
  // Outside the box every face is grey at the floor, not black.
  for (const glm::vec3& f : fill_cube_at(g, glm::vec3(5, 0, 0), 0.3f)) EXPECT_EQ(f, glm::vec3(0.3f));
  // A point index beyond the cubes gives the floor too.
  g.cell_point = {{1, 7}};
  EXPECT_EQ(fill_cube_at(g, glm::vec3(0), 0.2f)[5], glm::vec3(0.2f));
  AmbientCube a{}, b{};
  b.fill(glm::vec3(1));
  EXPECT_EQ(smooth_cube(a, b, 0.25f)[3], glm::vec3(0.25f));
}

TEST(ModelLighting, GunShineFollowsTheLightAtTheEye) {
  const float g = 0.5f;
  EXPECT_FLOAT_EQ(shine_target(glm::vec3(2000), 1000.0f, g), g);           // as bright as the open air
  EXPECT_FLOAT_EQ(shine_target(glm::vec3(1), 1000.0f, g), 0.2f * g);        // a dark corner
  EXPECT_FLOAT_EQ(shine_target(std::nullopt, 1000.0f, g), g);               // no first player's camera
  EXPECT_FLOAT_EQ(smooth_shine(0.0f, 0.3f, 0.016f), 0.3f);                  // the first frame takes it
  EXPECT_NEAR(smooth_shine(0.3f, 0.5f, 0.25f), 0.3f + 0.2f * (1.0f - std::exp(-1.0f)), 1e-6f);
  // Settled at o = 0.6 g: polished metal keeps 3000 x 0.6 x wetness whatever the night.
  const float night = 0.25f, p = 1.0f, wet = 0.8f, s = 0.6f * std::clamp(p * night, 0.001f, 1.0f);
  EXPECT_NEAR(gun_shine(s, p, night, wet, true), 3000.0f * 0.6f * wet, 1e-2f);
  EXPECT_NEAR(gun_shine(s, p, night, wet, false), 3000.0f * s * p * night * wet, 1e-2f);
}

TEST(ModelLighting, FillLightsShineIntoTheirFaces) {
  const glm::vec3 want[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}};
  for (std::uint32_t f = 0; f < 6; ++f) EXPECT_EQ(fill_direction(f), want[f]) << f;
}

// The map load's request for the light grid: a map with a grid gets it and
// its flat ambient light lowered; a map without one drops the previous map's
// grid and keeps its ambient light; no request leaves both alone.
TEST(ModelLighting, TheLoadsGridRequestBuildsOrDropsTheGrid) {
  namespace tw = testing::drelk;
  const tw::LightGridPointSpec point[] = {{{10, 10, 10}, 0}};
  auto with_grid = std::make_shared<drelk::GfxWorldAsset>();
  with_grid->light_grid = tw::light_grid_of(point, {0, 0, 0}, {100, 100, 100},
                                            {tw::light_grid_colour({{{255, 255, 255}, {255, 255, 255}, {255, 255, 255},
                                                                     {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}})});
  auto without_grid = std::make_shared<drelk::GfxWorldAsset>();
  struct Case {
    const char* what;
    std::shared_ptr<const drelk::GfxWorldAsset> gfx;  // null: no request
    bool grid;      // a LightGrid afterwards
    float ambient;  // the ambient light's brightness afterwards
  };
  const Case cases[] = {
      {"a map with a grid", with_grid, true, 1000.0f * world::kGridLitAmbientShare},
      {"a map without one", without_grid, false, 1000.0f},
      {"no request", nullptr, true, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World world;
    world.insert_resource(eng::Assets<eng::Image>{});
    world.insert_resource(eng::AmbientLight{{1, 1, 1}, 1000.0f});
    world.insert_resource(LightGrid{});  // the previous map's
    if (c.gfx) world.insert_resource(world::ModelLightingRequest{c.gfx, std::nullopt, {}});
    answer_model_lighting(world);
    world.apply_commands();
    EXPECT_FALSE(world.has_resource<world::ModelLightingRequest>());
    EXPECT_EQ(world.has_resource<LightGrid>(), c.grid);
    EXPECT_EQ(world.has_resource<GridVolume>(), c.gfx == with_grid);
    EXPECT_FLOAT_EQ(world.resource<eng::AmbientLight>().brightness, c.ambient);
  }
}

}  // namespace
}  // namespace model_lighting
