// The material-class layer on a world surface whose roughness comes from a
// texture, drawn offscreen: a glossy metal floor seen straight down under a
// dim light from straight above shows the light's highlight at its centre.
// A class with rough surfaces (roughness 0.8 to 0.95) keeps the texture's
// roughness, varied a little, rather than putting its own in its place.
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kSize = 32;

int highlight_red(bool material_class) {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::World& w = off.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.0f});
  off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                eng::Exposure::from_multiplier(1.0f));
  eng::DirectionalLight light;
  light.illuminance = 0.05f;
  w.spawn(light, eng::Transform{}.looking_at({0, -1, 0}, {0, 0, -1}));
  eng::StandardMaterial metal;
  metal.base_color = {1, 1, 1, 1};
  metal.metallic = 1;
  metal.perceptual_roughness = 1;
  // Roughness 0.1 in green, metal in blue.
  metal.metallic_roughness_texture = w.resource_mut<eng::Assets<eng::Image>>().add(
      eng::Image::solid(1, 1, {0, 26, 255, 255}, eng::ImageFormat::Rgba8Unorm));
  WorldLighting l;
  l.params.flags.w = 1;
  if (material_class) l.params.surface = {2, 1, 0, 0};  // no detail bumps, no colour variation
  test::spawn_world_floor(w, metal, l);
  return test::centre_red(off, kSize);
}

TEST(WorldMaterialClass, ARoughnessTextureKeepsItsRoughnessUnderTheClass) {
  const int plain = highlight_red(false), classed = highlight_red(true);
  EXPECT_GT(plain, 200) << "the glossy highlight";
  EXPECT_GT(classed, plain - 40) << "with the class: " << classed << " against " << plain;
}

}  // namespace
}  // namespace world
