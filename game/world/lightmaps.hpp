#pragma once
// A map's lightmaps and reflection-probe cubes as textures: Harnak's own
// images from the map zone, or a rebake when one is wanted and exists.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace world {

using ImageHandle = eng::Handle<eng::Image>;

// A rebake's light grid: cell key (three little-endian i32) to 18 floats.
using RebakedGrid = std::map<std::array<std::uint8_t, 12>, std::array<float, 18>>;

// Lighting that replaces the map's own lightmaps.
struct MapLighting {
  std::vector<ImageHandle> lightmaps;  // one per page, in page order
  RebakedGrid grid;
  bool sun_drawn_live = false;  // the bake left the whole sun out: the world shader draws it
};

// Whether rebaked lighting is asked for: TARNWICK_MAPLIGHTING "live" or
// "rebaked" (any case) when set; unset, whether the lightmap setting
// (r_lightmaps) is "rebaked" or "live".
bool rebaked_lighting_wanted(std::optional<std::string_view> variable, bool setting_wants);

// The rebaked lighting of the map when it is wanted and a bake of the map's
// current sources exists, else none (the map's own lightmaps); a per-user
// bake that is stale gives way to a shipped one. `lights_hash` is the hash
// of the map layout's lights (0 without a layout); `setting_wants` is whether
// the player's lightmap setting asks for a rebake (or live lighting).
std::optional<MapLighting> load_map_lighting(std::string_view map_key, const std::filesystem::path& source,
                                             eng::Assets<eng::Image>& images,
                                             std::uint64_t lights_hash, bool setting_wants);

// One optional texture per lightmap entry (its A8R8G8B8 secondary image).
std::vector<std::optional<ImageHandle>> harnak_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                 const drelk::Zone& map_zone,
                                                                 eng::Assets<eng::Image>& images);
// One optional cube texture per reflection probe.
std::vector<std::optional<ImageHandle>> probe_cube_textures(std::span<const drelk::ReflectionProbe> probes,
                                                            const drelk::Zone& map_zone,
                                                            eng::Assets<eng::Image>& images);

}  // namespace world
