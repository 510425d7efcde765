// The world surface's occlusion in the fog, drawn offscreen: a fully occluded
// floor lit only by the ambient light, 3 m below the camera. In the linear
// (start and halfway) fog the occlusion gives way with distance, as the fog
// would have hidden it; a fog of no opacity keeps the floor's own colour
// visible, so only the occlusion changes.
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kSize = 32;

int floor_red(const eng::render::FogSettings* fog) {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::World& w = off.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 1.0f});
  const eng::Transform at =
      eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)));
  if (fog) off.camera_at(at, eng::Exposure::from_multiplier(1.0f), eng::DistanceFog{*fog});
  else off.camera_at(at, eng::Exposure::from_multiplier(1.0f));
  eng::StandardMaterial grey;
  grey.base_color = {0.5f, 0.5f, 0.5f, 1};
  grey.perceptual_roughness = 1;
  grey.occlusion_texture =
      w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(1, 1, {0, 0, 0, 255}, eng::ImageFormat::Rgba8Unorm));
  WorldLighting l;
  l.params.flags.w = 1;
  test::spawn_world_floor(w, grey, l);
  return test::centre_red(off, kSize);
}

TEST(WorldFogOcclusion, TheLinearFogLiftsTheOcclusionWithDistance) {
  eng::render::FogSettings linear;
  linear.color = {1, 1, 1, 0};  // no opacity: the fog itself adds nothing
  linear.falloff = eng::render::FogFalloff::Linear;
  linear.start = 0;
  linear.end = 0.5f;  // the halfway distance: at 3 m the fog is 98% there
  eng::render::FogSettings exponential = linear;
  exponential.falloff = eng::render::FogFalloff::Exponential;
  exponential.density = 10;
  EXPECT_LT(floor_red(nullptr), 10) << "no fog: the occluded floor stays dark";
  EXPECT_LT(floor_red(&exponential), 10) << "exponential fog: the occlusion stays";
  EXPECT_GT(floor_red(&linear), 100) << "linear fog: the occlusion is lifted";
}

}  // namespace
}  // namespace world
