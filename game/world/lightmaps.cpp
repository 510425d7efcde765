#include "game/world/lightmaps.hpp"


#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"

namespace world {

std::atomic<bool>& sun_drawn_live() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool rebaked_lighting_wanted(std::optional<std::string_view> variable, std::optional<std::string_view> setting) {
  auto wanted = [](std::string_view v) { return base::iequals(v, "live") || base::iequals(v, "rebaked"); };
  if (variable) return wanted(*variable);
  return setting && (*setting == "rebaked" || *setting == "live");
}

std::optional<MapLighting> load_map_lighting(std::string_view map_key, const std::filesystem::path&) {
  sun_drawn_live().store(false, std::memory_order_relaxed);
  const auto variable = base::env_text("TARNWICK_MAPLIGHTING");
  if (!rebaked_lighting_wanted(variable ? std::optional<std::string_view>(*variable) : std::nullopt, std::nullopt))
    return std::nullopt;
  eng::log::info_to("tarnwick::lightmaps", "rebaked lighting: no bake of {0} (TARNWICK_BAKE={0} makes one)", map_key);
  return std::nullopt;
}

std::vector<std::optional<ImageHandle>> harnak_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                 const drelk::Zone& map_zone,
                                                                 eng::Assets<eng::Image>& images) {
  return content::secondary_lightmap_textures(entries, map_zone.assets, images);
}

std::vector<std::optional<ImageHandle>> probe_cube_textures(std::span<const drelk::ReflectionProbe> probes,
                                                            const drelk::Zone& map_zone,
                                                            eng::Assets<eng::Image>& images) {
  return content::reflection_probe_textures(probes, map_zone.assets, images);
}

}  // namespace world
