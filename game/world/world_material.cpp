#include "game/world/world_material.hpp"

#include <cstring>


namespace world {

WorldMaterial make_world_material(eng::StandardMaterial base, const WorldLighting& l, const SharedSurfaceMaps& shared) {
  WorldMaterial m;
  m.standard = std::move(base);
  m.fragment_shader = std::string(kWorldShaderPath);
  m.prepass_fragment_shader = std::string(kWorldPrepassShaderPath);
  set_world_params(m, l.params);
  using Kind = eng::render::TextureSlotKind;
  // Every world surface reads the weather's wet map unless given another.
  eng::ImageRef wet_map = l.wet_map;
  if (!wet_map.valid())
    if (shared.wet_map) wet_map = *shared.wet_map;
  m.textures = {{Kind::Texture2d, l.normal_map},  {Kind::Texture2d, l.specular_map}, {Kind::Texture2d, l.lightmap},
                {Kind::Cube, l.reflection_probe}, {Kind::Texture2d, l.detail_map},   {Kind::Texture2d, wet_map},
                {Kind::Texture2d, l.ssr_history}, {Kind::Texture2d, l.height_map},   {Kind::Texture2d, l.primary_map},
                {Kind::Texture2d, l.scene_depth}};
  return m;
}

WorldParams world_params_of(const WorldMaterial& material) {
  WorldParams p;
  if (material.uniform_data.size() == sizeof p) std::memcpy(&p, material.uniform_data.data(), sizeof p);
  return p;
}

void set_world_params(WorldMaterial& material, const WorldParams& params) {
  material.uniform_data.resize(sizeof params);
  std::memcpy(material.uniform_data.data(), &params, sizeof params);
  if (is_world_shader(material.fragment_shader) && material.fragment_shader != world_shader_for(params))
    material.fragment_shader = std::string(world_shader_for(params));
}

bool is_world_shader(std::string_view path) {
  return path == kWorldShaderPath || path == kWorldSurfaceShaderPath || path == kWorldWaterShaderPath;
}

// The same test as the whole stage's.
std::string_view world_shader_for(const WorldParams& params) {
  return params.water_color.w > 0.5f ? kWorldWaterShaderPath : kWorldSurfaceShaderPath;
}

}  // namespace world
