#pragma once
// For render tests: the shaders a world surface needs, registered with the
// app's render assets.
#include <string>

#include "engine/core/world.hpp"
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

}  // namespace world::test
