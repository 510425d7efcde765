#pragma once
// For render tests: the shaders a world surface needs, registered with the
// app's render assets.
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/material_class/material_class.hpp"
#include "game/showcase_shadow_shader/shadows_shader.hpp"
#include "game/world/world_material.hpp"

namespace world::test {

inline void add_world_shaders(eng::World& w) {
  auto& assets = w.resource_mut<eng::RenderAssets>();
  assets.add_shader(std::string(material_class::kShaderPath), std::string(material_class::shader_source()));
  assets.add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath),
                    std::string(showcase_shadow_shader::shadows_shader_source()));
  assets.add_shader(std::string(kWorldShaderPath), std::string(world_shader_source()));
  assets.add_shader(std::string(kWorldSurfaceShaderPath), std::string(world_surface_shader_source()));
  assets.add_shader(std::string(kWorldWaterShaderPath), std::string(world_water_shader_source()));
  assets.add_shader(std::string(kWorldPrepassShaderPath), std::string(world_prepass_shader_source()));
}

// A 6 m floor at the origin, facing up, drawn with the world material of
// `base` and `lighting`.
inline eng::Entity spawn_world_floor(eng::World& w, const eng::StandardMaterial& base, const WorldLighting& lighting) {
  const auto m = w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(base, lighting));
  return w.spawn(eng::Mesh3d{w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6))},
                 eng::ExtendedMaterial3d{m},
                 eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
}

// The red of the picture's centre once the images are made and the
// pipelines built (-1 without a picture); no validation error on the way.
inline int centre_red(eng::render::test::OffscreenApp& off, std::uint32_t size) {
  off.frame(2);
  auto img = off.frame(2);
  EXPECT_EQ(off.validation_errors(), 0u);
  return img ? off.rgb(*img, size / 2, size / 2).r : -1;
}

}  // namespace world::test
