/*
 * Turns a parsed material and its map's data into the parameter block that the world shader reads.
 * fill_world_params runs numbered steps over one block, and later steps read or overwrite what
 * earlier ones wrote: the material class depends on the falloff, and water replaces the sun and
 * the sky flag. Positions and directions go from the map's axes to the engine's as (x, z, -y),
 * with positions and radii scaled by 0.0254 to metres. Many w or z components serve as on/off
 * flags, which world_surface_defines tests against 0.5 to choose the shader variant.
 */
#include "game/world/world_params.hpp"

#include <bit>
#include <cmath>
#include <string>

#include "base/env.hpp"
#include "game/state/current_map.hpp"
#include "game/material_class/material_class.hpp"
#include "game/tune/store.hpp"
#include "game/world/lightmaps.hpp"
#include "game/world/records.hpp"
#include "game/world/tunables.hpp"

namespace world {
namespace {

constexpr std::uint32_t kDetailMapHash = 0xEB529B4D;

glm::vec4 vec(const std::array<float, 4>& v) { return {v[0], v[1], v[2], v[3]}; }

// The first constant whose name begins with the 12-byte prefix.
const drelk::MaterialConstant* constant_prefix(const drelk::MaterialAsset& m, std::string_view prefix12) {
  // Names shorter than 12 bytes are skipped, and a prefix shorter than 12 would match nothing, so
  // callers must pass the full 12.
  for (const auto& c : m.constants)
    if (c.name.size() >= 12 && std::string_view(c.name).substr(0, 12) == prefix12.substr(0, 12)) return &c;
  return nullptr;
}
const drelk::MaterialConstant* constant_named(const drelk::MaterialAsset* m, std::string_view name) {
  // A null material reads as having no constants, so callers fall back to their defaults.
  if (m == nullptr) return nullptr;
  for (const auto& c : m->constants)
    if (c.name == name) return &c;
  return nullptr;
}

// The state-bits entry the blend state is read from: the first of the
// technique slots 7, 8, 4, 5 that names an entry of the table, else entry 0.
std::optional<std::size_t> chosen_state_bits(const drelk::MaterialAsset& m) {
  for (std::size_t slot : {7u, 8u, 4u, 5u}) {
    // 255 marks a slot without an entry; an index past the table's end is passed over in the same
    // way.
    const std::uint8_t i = m.state_bits_entry[slot];
    if (i != 255 && i < m.state_bits.size()) return i;
  }
  if (!m.state_bits.empty()) return 0;
  return std::nullopt;
}

glm::vec3 harnak_sun_dir(const drelk::SunParams& sun) {
  const float p = sun.angles[0] * 0.017453292f, y = sun.angles[1] * 0.017453292f;
  // Pitch and yaw in degrees become a unit vector already in engine axes: pitch -90 with yaw 0
  // gives about (0, 1, 0), straight up.
  glm::vec3 d(std::cos(p) * std::cos(y), -std::sin(p), -std::sin(y) * std::cos(p));
  const float len = glm::length(d);
  return len > 0 ? d / len : d;
}

}  // namespace

void material_falloff_params(const drelk::MaterialAsset* material, std::string_view technique_set, WorldParams& params) {
  if (material == nullptr) return;
  // Both the constant and a technique set naming "falloff" are needed; otherwise the block is left
  // as it was.
  const auto* parms = constant_prefix(*material, "falloffParms");
  if (parms == nullptr) return;
  if (technique_set.find("falloff") == std::string_view::npos) return;
  const auto* begin = constant_prefix(*material, "falloffBegin");
  const auto* end = constant_prefix(*material, "falloffEndCo");
  params.falloff_begin = begin ? vec(begin->literal) : glm::vec4(1);
  params.falloff_end = end ? vec(end->literal) : glm::vec4(0);
  const glm::vec4 p = vec(parms->literal);
  // "distfalloff" also contains "falloff", so it passes the test above and is told apart here.
  // This branch leaves falloff_parms alone, so such a surface can still get a material class.
  if (technique_set.find("distfalloff") != std::string_view::npos) {
    float doubled = 1.0f;
    if (auto i = chosen_state_bits(*material); i && (material->state_bits[*i].first & 0xFF) == 0x39) doubled = 2.0f;
    // Dividing by 0.0254 suits a per-length value, the inverse of how positions scale: 0.01
    // becomes about 0.394.
    params.dist_falloff = {p.x / 0.0254f, p.y, doubled, 1.0f};
  } else {
    params.falloff_parms = p;
  }
}

glm::vec4 probe_norm_settings() {
  const auto env = base::env_text("TARNWICK_PROBENORM");
  // Only the exact text "0" clears y; an unset variable or any other value leaves it at 1.
  return {tune::get(tunable::kProbeNormalize), env && *env == "0" ? 0.0f : 1.0f, tune::get(tunable::kProbeNormK),
          tune::get(tunable::kProbeNormMax)};
}

bool world_lights_enabled() {
  // "1" forces the lights on, but no other value forces them off: the tuning keys then decide.
  if (const auto v = base::env_text("TARNWICK_WORLDLIGHTS"); v && *v == "1") return true;
  float night = tune::get(tunable::kLookNightOfMap, state::current_map_name());
  // Written as a negated comparison so that NaN falls back to look.night just as a negative value
  // does.
  if (!(night >= 0.0f)) night = tune::get(tunable::kLookNight);
  return night >= 0.5f;
}

float material_class_of(std::uint32_t bits) {
  if (bits == 0) return 0.0f;
  // The lowest set bit picks the class, counted from 1: 0b1000 gives 4. The extra bit 27 caps the
  // result at 28, so 1u << 31 gives 28 too.
  return 1.0f + static_cast<float>(std::countr_zero(bits | (1u << 27)));
}

FilledWorldParams fill_world_params(const WorldParamsInputs& in) {
  FilledWorldParams out;
  WorldParams& w = out.params;
  const bool sorrel = in.sorrel_map;
  const bool showcase = in.showcase;
  // 1. Presence flags and the lightmap exposure.
  w.flags = {in.normal_map ? 1.0f : 0.0f, in.specular_map ? 1.0f : 0.0f, in.lightmap ? 1.0f : 0.0f, 3000.0f};
  // 2. Probe.
  if (in.probe_cube) {
    // A probe cube keeps the sky flag at 0 even when TARNWICK_NOPROBE turns the probe off. The
    // second value is the last mip level, 7 for 8 mips; the zero test stops the unsigned
    // subtraction from wrapping.
    w.probe = {base::env_present("TARNWICK_NOPROBE") ? 0.0f : 1.0f,
               in.probe_mips == 0 ? 0.0f : static_cast<float>(in.probe_mips - 1), 0.0f, sorrel ? 1.0f : 0.0f};
  } else {
    w.probe = {0.0f, 0.0f, in.sky_cube ? 1.0f : 0.0f, sorrel ? 1.0f : 0.0f};
  }
  // 3. Falloff.
  material_falloff_params(in.material, in.technique_set, w);
  // 4. Material class.
  const bool water = in.technique_set.substr(0, 8) == "wc_water";
  // Reads falloff_parms.z, so the falloff step must have run first.
  if (w.falloff_parms.z == 0.0f && !water && in.alpha_mode != eng::AlphaModeKind::Add) {
    w.surface = {in.material ? material_class_of(in.material->surface_type_bits) : 0.0f,
                 in.material_class ? 1.0f : 0.0f, tune::get(tunable::kMatclassDetail),
                 tune::get(tunable::kMatclassAntitile)};
  }
  // 5, 6. Probe normalisation; rebaked lightmap and parallax.
  w.probe_norm = probe_norm_settings();
  w.traced.z = in.lightmap && in.lighting_flag ? 1.0f : 0.0f;
  w.traced.w = in.parallax_scale;
  // 7. Probe centre, in showcase mode.
  if (in.probe_cube && showcase && in.gfx_world && in.probe_index < in.gfx_world->reflection_probes.size()) {
    const auto& o = in.gfx_world->reflection_probes[in.probe_index].origin;
    w.probe_center = {o[0] * 0.0254f, o[2] * 0.0254f, -o[1] * 0.0254f, 1.0f};
  }
  // 8. The live sun of the Harnak sun model.
  if (in.harnak_sun && in.gfx_world) {
    const auto& sun = in.gfx_world->sun;
    w.sun_dir = glm::vec4(harnak_sun_dir(sun), 0.0f);
    // Takes the ambient and diffuse shares out of the sunlight: sun_light 1.5, ambient_scale 0.5
    // and diffuse_fraction 0.25 leave 0.75. The clamp prevents negative light when ambient exceeds
    // the sun.
    const float s = std::max((1.0f - sun.diffuse_fraction) * (sun.sun_light - sun.ambient_scale), 0.0f);
    w.sun_diffuse = {sun.sun_color[0] * s, sun.sun_color[1] * s, sun.sun_color[2] * s, 0.0f};
    w.traced.y = 1.0f;
  }
  // 9. Linear lightmaps.
  if (tune::get_live(tunable::kGiLinear, in.sun_live ? 1.0f : 0.0f) > 0.5f) w.traced.x = -1.0f;
  // 10. Water.
  if (water) {
    // Water cannot be filled without the map's sun, so a missing gfx_world panics here.
    if (in.gfx_world == nullptr) base::panic("gfxworld");
    const auto* colour = constant_named(in.material, "waterColor");
    const auto* env = constant_named(in.material, "envMapParms");
    // The 1 in w makes world_shader_for choose the water stage, with or without a waterColor
    // constant.
    w.water_color = colour ? glm::vec4(colour->literal[0], colour->literal[1], colour->literal[2], 1.0f)
                           : glm::vec4(0.3f, 0.3f, 0.24f, 1.0f);
    w.water_env = env ? vec(env->literal) : glm::vec4(0.2f, 0.5f, 2.5f, 2.5f);
    const auto& sun = in.gfx_world->sun;
    // Replaces the live sun's values from step 8: water takes the whole sun_light, at least 0.5,
    // with no ambient or diffuse share removed.
    w.sun_dir = glm::vec4(harnak_sun_dir(sun), 0.0f);
    const float s = std::max(sun.sun_light, 0.5f);
    w.sun_diffuse = {sun.sun_color[0] * s, sun.sun_color[1] * s, sun.sun_color[2] * s, 0.0f};
    w.probe.z = showcase ? 1.0f : 0.0f;
  }
  // 11. Detail map: only the first texture with the detail map's hash.
  if (in.material && in.zone && in.load_texture) {
    for (const auto& t : in.material->textures) {
      if (t.name_hash != kDetailMapHash) continue;
      // A missing index, one outside the zone or an asset that is not an image leaves the detail
      // flag unset, and later textures are not tried.
      if (t.image.index && *t.image.index < in.zone->assets.size() &&
          std::holds_alternative<drelk::ImageAsset>(in.zone->assets[*t.image.index].value)) {
        const std::string& name = drelk::asset_name(in.zone->assets[*t.image.index]);
        if (auto tex = in.load_texture(name, false)) {
          const auto* scale = constant_named(in.material, "detailScale");
          const std::uint32_t mips = in.mip_count ? in.mip_count(*tex) : 0;
          w.detail = {scale ? scale->literal[0] : 8.0f, scale ? scale->literal[1] : 8.0f, 1.0f,
                      mips == 0 ? 0.0f : static_cast<float>(mips - 1)};
          out.detail_map = std::move(tex);
        }
      }
      break;
    }
  }
  // 12. The primary light of the group.
  if (world_lights_enabled() && in.lightmap && in.primary_light < in.primary_lights.size()) {
    const auto& l = in.primary_lights[in.primary_light];
    // Other light types, or a radius of zero or less, leave the primary light off.
    if ((l.type == 2 || l.type == 3) && l.radius > 0) {
      if (in.lightmap_index < in.primary_light_maps.size()) out.primary_map = in.primary_light_maps[in.lightmap_index];
      w.plight_pos = {l.origin[0] * 0.0254f, l.origin[2] * 0.0254f, -l.origin[1] * 0.0254f,
                      1.0f / std::max(l.radius * 0.0254f, 0.01f)};
      const float scale = tune::get(tunable::kWorldlightsScale);
      w.plight_color = {l.color[0] * scale, l.color[1] * scale, l.color[2] * scale, 1.0f};
      const glm::vec3 d(-l.dir[0], -l.dir[2], l.dir[1]);
      const float inv = 1.0f / glm::length(d);
      // A zero direction makes the inverse length infinite, and straight down is used instead.
      const glm::vec3 dir = std::isfinite(inv) && inv > 0 ? d * inv : glm::vec3(0, -1, 0);
      const std::string_view def = l.def_name ? std::string_view(*l.def_name) : std::string_view();
      const float kind = def.find("no_falloff") != std::string_view::npos ? 100.0f
                         : def.find("linear") != std::string_view::npos  ? 200.0f
                         : def.find("quadratic") != std::string_view::npos ? 300.0f
                                                                            : 0.0f;
      // The hundreds carry the falloff kind and the rest the exponent: a "linear" def with
      // exponent 5 gives 205.
      w.plight_dir = glm::vec4(dir, kind + static_cast<float>(l.exponent));
      const float D = std::max(l.cos_half_fov_inner - l.cos_half_fov_outer, 0.001f);
      // Scale and offset for a linear cone ramp: inner 0.9 and outer 0.7 give 5 and -3.5, so a
      // cosine of 0.7 maps to 0 and 0.9 to 1. The 0.001 floor keeps the division finite when both
      // cosines are equal.
      w.plight_spot = {1.0f / D, -l.cos_half_fov_outer / D, l.type == 2 ? 1.0f : 0.0f,
                       out.primary_map && out.primary_map->valid() ? 1.0f : 0.0f};
    }
  }
  return out;
}

}  // namespace world
