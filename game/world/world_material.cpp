#include "game/world/world_material.hpp"

#include <cstring>

#include "engine/render/shader.hpp"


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
  if (is_world_shader(material.fragment_shader)) {
    std::string stage = world_shader_for(params, material.standard);
    if (material.fragment_shader != stage) material.fragment_shader = std::move(stage);
  }
}

bool is_world_shader(std::string_view path) {
  if (path == kWorldShaderPath || path == kWorldSurfaceShaderPath || path == kWorldWaterShaderPath) return true;
  const auto variant = eng::render::split_variant_path(path);
  return variant && variant->first == kWorldSurfaceShaderPath;
}

std::vector<std::string> world_surface_defines(const WorldParams& p, const eng::StandardMaterial& standard) {
  std::vector<std::string> d;
  const auto off = [&](bool absent, const char* name) {
    if (absent) d.emplace_back(name);
  };
  // The same tests as the whole stage's, each leaving out what its branch
  // would never run for this material.
  off(p.flags.x <= 0.5f, "WORLD_NO_NORMAL_MAP");
  off(p.flags.y <= 0.5f, "WORLD_NO_SPECULAR_MAP");
  d.emplace_back(p.flags.z > 0.5f ? "WORLD_LIGHTMAP_ON" : "WORLD_LIGHTMAP_OFF");
  off(p.plight_color.w <= 0.5f, "WORLD_NO_PRIMARY_LIGHT");
  off(p.traced.y <= 0.5f, "WORLD_NO_LIVE_SUN");
  off(p.traced.x <= -0.5f, "WORLD_NO_ROLL_OFF");
  off(p.detail.z <= 0.5f, "WORLD_NO_DETAIL");
  off(p.surface.y <= 0.5f, "MATERIAL_CLASS_NO_LAYER");
  off(p.probe.x <= 0.5f, "WORLD_NO_PROBE");
  off(p.probe.z <= 0.5f, "WORLD_NO_SKY");
  off(p.probe_norm.y <= 0.5f, "WORLD_NO_PROBE_NORM");
  off(p.probe_box_min.w <= 0.5f, "WORLD_NO_PROBE_BOX");
  off(p.probe_box_max.w <= 0.5f, "WORLD_NO_REFLECTION_VIEW");
  off(p.falloff_parms.z == 0.0f, "WORLD_NO_FALLOFF");
  off(p.dist_falloff.w <= 0.5f, "WORLD_NO_DIST_FALLOFF");
  // The standard material's textures it has not got read as the neutral
  // white; a lightmapped surface never uses the standard ambient light.
  off(!standard.metallic_roughness_texture.valid(), "STANDARD_NO_METALLIC_ROUGHNESS_TEXTURE");
  off(!standard.normal_map_texture.valid(), "STANDARD_NO_NORMAL_TEXTURE");
  off(!standard.occlusion_texture.valid(), "STANDARD_NO_OCCLUSION_TEXTURE");
  off(!standard.emissive_texture.valid(), "STANDARD_NO_EMISSIVE_TEXTURE");
  off(p.flags.z > 0.5f, "STANDARD_NO_INDIRECT");
  return d;
}

// The water's stage, or the surface stage compiled for this material's
// branches alone (the software driver runs every branch of a stage).
std::string world_shader_for(const WorldParams& params, const eng::StandardMaterial& standard) {
  if (params.water_color.w > 0.5f) return std::string(kWorldWaterShaderPath);
  const std::vector<std::string> defines = world_surface_defines(params, standard);
  std::string path(kWorldSurfaceShaderPath.substr(0, kWorldSurfaceShaderPath.size() - 5));  // without ".frag"
  for (std::size_t i = 0; i < defines.size(); ++i) path += (i == 0 ? "@" : ",") + defines[i];
  return path + ".frag";
}

}  // namespace world
