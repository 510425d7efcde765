// The lamp shadows on a lightmapped world floor, drawn offscreen: a box
// stands between a lamp shadow light and the floor. The lamp shadow takes
// away the baked light behind the box, the lightmap's and the primary
// light's (a night look's lamp), but not the live sun's, which has its own
// shadow maps.
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/settings/plugin.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kSize = 64;

struct Case {
  const char* what;
  std::uint8_t lightmap;  // the lightmap's grey (both halves)
  bool live_sun;
  bool primary;  // the primary light on, a lamp straight above the box
  bool shadowed;  // darker behind the box
};

// The red behind the box and on the open floor.
std::pair<int, int> behind_and_open(const Case& c) {
  eng::render::test::OffscreenApp off{kSize, kSize};
  off.app.add_plugin<settings::SettingsRecordPlugin>();
  off.app.add_plugin<showcase_shadows::ShowcaseShadowsPlugin>();
  eng::World& w = off.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.0f});
  const eng::RenderLayers both = eng::RenderLayers::layer(0).with(40);
  const eng::Entity cam =
      off.camera_at(eng::Transform::from_xyz(0, 7, 5).looking_at({0.5f, 0, 0}), eng::Exposure::from_multiplier(1.0f), both);
  auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  eng::StandardMaterial white;
  white.perceptual_roughness = 1;
  WorldLighting l;
  l.params.flags = {0, 0, 1, 1};
  l.params.traced.x = -1;  // no light roll-off
  if (c.primary) {
    l.params.plight_pos = {0, 6, 0, 1.0f / 30.0f};
    l.params.plight_color = {0.6f, 0.6f, 0.6f, 1};
    l.params.plight_dir = {0, -1, 0, 100};  // no window: full strength inside the radius
  }
  if (c.live_sun) {
    l.params.traced.y = 1;
    l.params.sun_dir = {0, 1, 0, 0};
    l.params.sun_diffuse = {0.6f, 0.6f, 0.6f, 0};
  }
  // Both alphas 0.51 encode the slope (0, 0): the light straight down the normal.
  l.lightmap = images.add(
      eng::Image::solid(1, 1, {c.lightmap, c.lightmap, c.lightmap, 130}, eng::ImageFormat::Rgba8Unorm));
  const auto fm = w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(white, l));
  w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(20, 20))}, eng::ExtendedMaterial3d{fm},
          eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::cuboid(1, 1, 1))}, eng::MeshMaterial3d{off.unlit({0, 0, 1, 1})},
          eng::Transform::from_xyz(0, 0.5f, 0), both);
  eng::PointLight p;
  p.intensity = showcase_shadows::LAMP_MARK;
  p.range = 10;
  p.shadows_enabled = true;
  p.shadow_depth_bias = 0.08f;
  p.shadow_normal_bias = 0.6f;
  w.spawn(p, eng::Transform::from_xyz(-1.5f, 2, 0), eng::RenderLayers::layer(40));
  const auto img = off.frame(4);
  EXPECT_EQ(off.validation_errors(), 0u) << c.what;
  if (!img) return {-1, -1};
  auto red_at = [&](glm::vec3 at) {
    const auto px = eng::world_to_viewport(*w.get<eng::Camera>(cam), *w.get<eng::GlobalTransform>(cam),
                                           *w.get<eng::PerspectiveProjection>(cam), {kSize, kSize}, at);
    EXPECT_TRUE(px) << c.what;
    return px ? off.rgb(*img, static_cast<std::uint32_t>(px->x), static_cast<std::uint32_t>(px->y)).r : -1;
  };
  return {red_at({1.5f, 0, 0}), red_at({-1.5f, 0, 1.8f})};
}

TEST(WorldLampShade, TheLampShadowTakesTheBakedLightButNotTheLiveSuns) {
  const Case cases[] = {
      {"lightmap light", 120, false, false, true},
      {"the primary light alone", 0, false, true, true},
      {"the live sun alone", 0, true, false, false},
  };
  for (const Case& c : cases) {
    const auto [behind, open] = behind_and_open(c);
    EXPECT_GT(open, 100) << c.what;
    if (c.shadowed) EXPECT_LT(behind, open - 30) << c.what << ": " << behind << " against " << open;
    else EXPECT_NEAR(behind, open, 3) << c.what;
  }
}

}  // namespace
}  // namespace world
