#pragma once
// Models re-dressed from the generic zone model: every surface whose
// material has a normal map gets a mesh with tangents and a material copy
// using the decoded map, and the eyes' cornea surfaces are dropped. Built
// once per dressing pass for the characters and the menus' figures, and once
// per model for the guns' new look.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.hpp"
#include "game/models/zone_model.hpp"

namespace content {
struct Content;
}

namespace models {

struct ModelCache {
  // image name -> decoded normal map; none when it could not be decoded (not retried)
  std::unordered_map<std::string, std::optional<eng::Handle<eng::Image>>> normal_maps;
  std::unordered_map<std::string, std::shared_ptr<const ZoneModel>> models;
};

// The shared model of that name from the loaded zones, or none.
std::shared_ptr<const ZoneModel> model_cache_get_or_build(ModelCache& cache, content::Content& zones,
                                                                  std::string_view name, ModelAssets assets);
// A copy of `base` with its surfaces re-dressed; none when the zone model
// cannot be matched to the base model's meshes.
std::shared_ptr<const ZoneModel> build_zone_model(ModelCache& cache, content::Content& zones,
                                                          std::string_view name, const ZoneModel& base,
                                                          ModelAssets assets);

// A DXT5 normal map's first level (alpha holds x, green holds y) as
// linear RGBA with z rebuilt; none unless the size is a multiple of 4 and
// `blocks` holds every 16-byte block.
std::optional<std::vector<std::uint8_t>> decode_dxt5_normal(std::span<const std::uint8_t> blocks, std::uint32_t width,
                                                            std::uint32_t height);
// One pixel of that decoding from its alpha and green.
std::array<std::uint8_t, 4> normal_from_alpha_green(std::uint8_t alpha, std::uint8_t green);

}  // namespace models
