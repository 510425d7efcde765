/*
 * Decides whether a map uses baked replacement lighting and turns the chosen bake into engine
 * textures. load_map_lighting checks the request, stamps the map's source and lights, then tries
 * the bakes in order of preference and converts the first match into image handles and a keyed
 * grid. An empty result leaves the map's own lightmaps in use.
 */
#include "game/world/lightmaps.hpp"


#include <cstring>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "game/light_bin/cache.hpp"
#include "game/content/zone_routines.hpp"
#include "game/tune/store.hpp"
#include "game/world/map_zone.hpp"
#include "game/world/tunables.hpp"

namespace world {

bool rebaked_lighting_wanted(std::optional<std::string_view> variable, bool setting_wants) {
  auto wanted = [](std::string_view v) { return base::iequals(v, "live") || base::iequals(v, "rebaked"); };
  // A set variable decides alone: "original" gives false even when the setting wants a rebake.
  if (variable) return wanted(*variable);
  return setting_wants;
}

std::optional<MapLighting> load_map_lighting(std::string_view map_key, const std::filesystem::path& source,
                                             eng::Assets<eng::Image>& images,
                                             std::uint64_t lights_hash, bool setting_wants) {
  const auto variable = base::env_text("TARNWICK_MAPLIGHTING");
  if (!rebaked_lighting_wanted(variable ? std::optional<std::string_view>(*variable) : std::nullopt, setting_wants))
    return std::nullopt;
  const auto t = LoadClock::now();
  const auto profile = light_bin::bake_profile_from_env();
  const auto stamp = light_bin::map_light_stamp(source, lights_hash);
  // Tries the per-user bake, then the shipped one, both against the same stamp. The path
  // comparison avoids reading one folder twice; with no per-user folder, the shipped one is still
  // tried.
  auto read = [&](const std::optional<std::string>& wanted) -> std::optional<light_bin::BakedLighting> {
    std::optional<light_bin::BakedLighting> baked;
    const auto folder = light_bin::light_bin_path(map_key, wanted);
    if (folder) baked = light_bin::light_bin_read(*folder, stamp.first, stamp.second);
    // A stale bake of this machine does not hide a shipped one that still fits.
    if (!baked)
      if (auto shipped = light_bin::shipped_light_bin_folder(map_key, wanted); shipped && shipped != folder)
        baked = light_bin::light_bin_read(*shipped, stamp.first, stamp.second);
    return baked;
  };
  // A bake without the sun comes first (unless a custom profile is asked
  // for): the world shader then draws the whole sun itself.
  std::optional<light_bin::BakedLighting> baked;
  if (!profile && tune::get(tunable::kSunFull) > 0.5f) baked = read(std::string("livesun"));
  // Taken before the next read can fill the same variable, so only a hit on the sunless bake turns
  // on sun_drawn_live.
  const bool sunless = baked.has_value();
  if (!baked) baked = read(profile);
  if (!baked) {
    eng::log::info_to("tarnwick::lightmaps", "rebaked lighting: no bake of {0} (TARNWICK_BAKE={0} makes one)", map_key);
    return std::nullopt;
  }
  MapLighting out;
  out.sun_drawn_live = sunless;
  std::size_t pages = 0;
  for (const auto& page : baked->pages) {
    eng::Image image;
    if (page && page->width > 0 && page->height > 0) {
      // Layer 0 above layer 1: the world shader reads the two halves.
      image.format = eng::ImageFormat::Rgba16Float;
      image.width = page->width;
      image.height = page->height * 2;
      // Texels are 16-bit halves, so the byte count is twice their number: a 2 by 1 page has 2 * 1
      // * 4 channels * 2 layers = 16 halves, or 32 bytes, which fills a 2 by 2 image.
      image.data.resize(page->texels.size() * 2);
      std::memcpy(image.data.data(), page->texels.data(), image.data.size());
      image.sampler = eng::ImageSampler::linear_clamp();
      ++pages;
    } else {
      // An empty page: no light at all.
      image.format = eng::ImageFormat::Rgba16Float;
      image.width = 1;
      image.height = 2;
      // Two zeroed texels of 8 bytes, one per layer. The placeholder is still pushed below, so a
      // handle's index stays its page's index.
      image.data.assign(16, 0);
    }
    out.lightmaps.push_back(images.add(std::move(image)));
  }
  for (const auto& g : baked->grid) {
    std::array<std::uint8_t, 12> key{};
    const auto cell = light_bin::grid_point_cell(g);
    for (int k = 0; k < 3; ++k) {
      // Gives each coordinate exactly four bytes: cell (1, 2, 3) starts 1 at byte 0, 2 at byte 4
      // and 3 at byte 8.
      const auto c = static_cast<std::int32_t>(cell[k]);
      std::memcpy(key.data() + 4 * k, &c, 4);
    }
    // If two points share a cell, the later one's colours stay.
    out.grid[key] = g.colours;
  }
  eng::log::info_to("tarnwick::lightmaps", "rebaked lighting of {}: {} of {} pages, {} grid points", map_key, pages,
                    baked->pages.size(), baked->grid.size());
  eng::log::info_to("tarnwick::lightmaps", "rebaked lighting: {} loaded in {}", map_key, elapsed_text(t));
  return out;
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
