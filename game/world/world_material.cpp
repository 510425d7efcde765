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
}

}  // namespace world
