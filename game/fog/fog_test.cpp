/*
 * Checks the fog from script text to drawn pixel: parsing and describing an art script, finding it
 * among the zones, turning it into camera settings, and rendering a panel through it. The first
 * three need no app; the last draws offscreen with FogPlugin added.
 */
#include "game/fog/fog.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace fog {
namespace {

TEST(Fog, ArtScriptLines) {
  struct Case {
    const char* text;
    // In order: enabled, start, halfway, colour and opacity. Of six script numbers the last leaves
    // the opacity at 1; of seven, the sixth is the opacity, limited to 1, and a negative start
    // becomes 0.
    atmos::MapFog want;
  } cases[] = {
      {"setExpFog(500, 3000, 0.5, 0.55, 0.6, 0);", {true, 500, 3000, {0.5f, 0.55f, 0.6f}, 1}},
      {"\tsetExpFog( 0, 2000, 113/255, 120/255, 130/255, 0.8, 5 ); // evening\r\n",
       {true, 0, 2000, {113.0f / 255, 120.0f / 255, 130.0f / 255}, 0.8f}},
      {"setExpFog(-20, 100, 1, 1, 1, 2, 0)", {true, 0, 100, {1, 1, 1}, 1}},
      // A later call replaces an earlier one; a call of too few numbers or no reach does not.
      {"setExpFog(1, 2, 0.1, 0.2, 0.3, 0);\nsetExpFog(5, 6, 0.4, 0.5, 0.6, 0);\nsetExpFog(1, 2, 3);\n"
       "setExpFog(1, 0, 1, 1, 1, 0);",
       {true, 5, 6, {0.4f, 0.5f, 0.6f}, 1}},
      {"setExpFog(500, 3000, 0.5, 0.55, 0.6, 0);\nsetdvar(\"scr_fog_disable\", \"1\");", {}},
      {"setExpFog(500, 3000, 0.5, 0.55, 0.6, 0);\n// setdvar(\"scr_fog_disable\", \"1\");",
       {true, 500, 3000, {0.5f, 0.55f, 0.6f}, 1}},
      {"setdvar(\"scr_fog_disable\", \"0\");\nsetExpFog(10, 20, x, 0.1, 0.2, 0.3, 0)", {true, 10, 20, {0.1f, 0.2f, 0.3f}, 1}},
      {"// setExpFog(500, 3000, 0.5, 0.55, 0.6, 0);", {}},
      {"setExpFogOff", {}},
  };
  for (const Case& c : cases) {
    const atmos::MapFog got = parse_art_script(c.text);
    EXPECT_EQ(got.enabled, c.want.enabled) << c.text;
    EXPECT_EQ(got.start, c.want.start) << c.text;
    EXPECT_EQ(got.halfway, c.want.halfway) << c.text;
    // The colour channels get a tolerance because some are written as divisions, such as 113/255.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.colour[i], c.want.colour[i], 1e-6f) << c.text;
    EXPECT_NEAR(got.opacity, c.want.opacity, 1e-6f) << c.text;
  }
  EXPECT_EQ(describe_fog(parse_art_script(cases[0].text)), "from 500 units, half way at 3000 more, colour [0.5, 0.55, 0.6]");
  EXPECT_EQ(describe_fog(atmos::MapFog{}), "none");
}

TEST(Fog, FoundByNameInAnyCase) {
  std::vector<drelk::Zone> zones(2);
  // A script of another map in the first zone, so the search has to compare names and go on to the
  // second zone.
  zones[0].assets.push_back({0, drelk::RawFileAsset{"maps/createart/mp_other_art.lsc", {'a'}}});
  zones[1].assets.push_back({0, drelk::RawFileAsset{"Maps/CreateArt/MP_Yard_art.LSC", {'o', 'k'}}});
  EXPECT_EQ(find_art_script(zones, "mp_yard"), "ok");
  EXPECT_EQ(find_art_script(zones, "mp_none"), std::nullopt);
}

TEST(Fog, CameraFog) {
  const atmos::MapFog map{true, 500, 3000, {0.5f, 0.55f, 0.6f}, 1};
  auto fog = camera_fog(map, {}, false);
  EXPECT_EQ(fog.falloff, eng::render::FogFalloff::Linear);
  // 500 units * 0.0254 = 12.7 m.
  EXPECT_NEAR(fog.start, 12.7f, 1e-4f);
  // `end` carries the halfway distance, counted from the start: 3000 units are 76.2 m, and the
  // start is not added.
  EXPECT_NEAR(fog.end, 76.2f, 1e-4f);
  EXPECT_EQ(fog.color.a, 1.0f);
  FogTunables t;
  t.reach = 2;
  t.start = 0.5f;
  t.tone = 2;
  t.warm = 1;
  fog = camera_fog(map, t, false);
  // Reach 2 doubles the halfway distance, while start 0.5 halves 12.7 to 6.35.
  EXPECT_NEAR(fog.end, 152.4f, 1e-3f);
  EXPECT_NEAR(fog.start, 6.35f, 1e-4f);
  // The script's colour is sRGB and the camera's is linear: 0.55 becomes about 0.263, and tone 2
  // doubles it. Full warmth leaves green alone and multiplies red by 1.4.
  const float lin_g = std::pow((0.55f + 0.055f) / 1.055f, 2.4f);
  EXPECT_NEAR(fog.color.g, 2 * lin_g, 1e-3f);
  const float lin_r = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
  EXPECT_NEAR(fog.color.r, 2 * 1.4f * lin_r, 1e-3f);
  // Without a start: plain exponential fog reaching 75 % at start + 2 halfway.
  fog = camera_fog(map, t, true);
  EXPECT_EQ(fog.falloff, eng::render::FogFalloff::Exponential);
  // 165.1 m is 500 + 2 * 3000 = 6500 units, without the multipliers in t. At that distance exp(-ln
  // 4) leaves a quarter of the scene, hence 75 % fog.
  EXPECT_NEAR(fog.density, std::log(4.0f) / 165.1f, 1e-7f);
  // No fog: fully transparent.
  EXPECT_EQ(camera_fog(atmos::MapFog{}, {}, false).color, glm::vec4(0));
}

// A green panel seen through a red fog that starts at 10 m and is half
// strong 10 m further: untouched before the start, half red at 20 m, seven
// eighths at 40 m.
TEST(FogRender, StartAndHalfway) {
  constexpr std::uint32_t kW = 32, kH = 32;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.add_plugin<FogPlugin>();
  eng::World& w = off.world();
  eng::render::FogSettings settings;
  settings.color = {1, 0, 0, 1};
  settings.falloff = eng::render::FogFalloff::Linear;
  settings.start = 10;
  // Not the distance of full fog but the 10 m after the start at which half is reached.
  settings.end = 10;
  off.camera(eng::DistanceFog{settings});
  eng::StandardMaterial green;
  green.base_color = {0, 1, 0, 1};
  // Unlit, so the panel shows its plain green without any light in the scene.
  green.unlit = true;
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(1, 1));
  auto panel = w.spawn(eng::Mesh3d{quad},
                       eng::MeshMaterial3d{w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(green)},
                       eng::Transform::from_xyz(0, 0, -5));
  struct Case {
    float distance, fog;
  } cases[] = {{5, 0}, {9.5f, 0}, {20, 0.5f}, {40, 0.875f}};
  for (const Case& c : cases) {
    eng::Transform tf = eng::Transform::from_xyz(0, 0, -c.distance);
    // Growing with the distance, the panel covers the same part of the view each time, so the
    // centre pixel stays on it.
    tf.scale = glm::vec3(4 * c.distance);
    *w.get_mut<eng::Transform>(panel) = tf;
    auto img = off.frame();
    ASSERT_TRUE(img);
    const std::uint8_t* p = off.pixel(*img, kW / 2, kH / 2);
    // The mix is made in linear colour and then converted, so half red reads about 188 of 255, not
    // 128.
    const glm::ivec3 want = eng::render::test::to_srgb8({c.fog, 1 - c.fog, 0});
    EXPECT_NEAR(p[0], want.r, 3) << c.distance;
    EXPECT_NEAR(p[1], want.g, 3) << c.distance;
    EXPECT_NEAR(p[2], 0, 2) << c.distance;
  }
}

}  // namespace
}  // namespace fog
