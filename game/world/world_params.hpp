#pragma once
// The world material's per-material values: the uniform block the world
// shader reads and the rules that fill it from a zone material, the group's
// textures, the map's sun and its primary lights.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <glm/vec4.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"

namespace world {

// 21 vec4 fields, std140, in the shader's order.
struct WorldParams {
  glm::vec4 falloff_parms{0}, falloff_begin{0}, falloff_end{0}, flags{0}, probe{0}, water_color{0}, water_env{0},
      sun_dir{0}, sun_diffuse{0}, dist_falloff{0}, traced{0}, detail{0}, probe_center{0}, probe_box_min{0},
      probe_box_max{0}, plight_pos{0}, plight_color{0}, plight_dir{0}, plight_spot{0}, surface{0}, probe_norm{0};
};
static_assert(sizeof(WorldParams) == 21 * 16);

// The view-angle and distance falloff fields from the material's constants
// and its technique set's name. Does nothing without a material.
void material_falloff_params(const drelk::MaterialAsset* material, std::string_view technique_set, WorldParams& params);

// (strength, on, k, most) of the probe normalisation.
glm::vec4 probe_norm_settings();

// TARNWICK_WORLDLIGHTS "1", else the map's night tunables.
bool world_lights_enabled();

using ImageHandle = eng::Handle<eng::Image>;

// Everything one fill reads besides the material.
struct WorldParamsInputs {
  const drelk::Zone* zone = nullptr;  // the material's zone (for image names)
  const drelk::MaterialAsset* material = nullptr;
  std::string_view technique_set;
  bool normal_map = false, specular_map = false, lightmap = false;
  bool probe_cube = false;
  std::uint32_t probe_mips = 0;  // the cube's mip count in the store (0 when missing)
  bool sky_cube = false;
  std::size_t probe_index = 0;
  std::uint8_t primary_light = 0, lightmap_index = 0;
  std::span<const std::optional<ImageHandle>> primary_light_maps;
  const drelk::GfxWorldAsset* gfx_world = nullptr;
  std::span<const drelk::ComPrimaryLight> primary_lights;
  eng::AlphaModeKind alpha_mode = eng::AlphaModeKind::Opaque;
  float parallax_scale = 0;
  bool lighting_flag = false;  // the map's lighting came from a rebake
  bool sun_live = false;       // live lighting draws the whole sun
  bool sorrel_map = false;     // the map came from the Sorrel install
  bool material_class = true;  // the surfaces use their material classes (material_class::MaterialClassSwitch)
  bool showcase = false;       // a showcase climate preset is in force
  bool harnak_sun = false;     // the base game's sun model (SunModelSwitch): the live sun in the params
  // Loads a game texture by name (linear when srgb is false); its mip count.
  std::function<std::optional<ImageHandle>(std::string_view name, bool srgb)> load_texture;
  std::function<std::uint32_t(const ImageHandle&)> mip_count;
};

struct FilledWorldParams {
  WorldParams params;
  std::optional<ImageHandle> detail_map, primary_map;
};
FilledWorldParams fill_world_params(const WorldParamsInputs& in);

// The material-class number of surface-type bits (0 for none, at most 28).
float material_class_of(std::uint32_t surface_type_bits);

}  // namespace world
