#pragma once
// Height maps for the world shader's parallax: an upscaled ".height" image
// beside the material's normal or colour map, or, in showcase mode, a height
// field rebuilt from the compressed normal map's slopes (cached per normal
// map for the app's run).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace world {

// Total area above 6000 square inches, of which more than 90% lies on flat surfaces.
bool group_is_large_and_flat(const drelk::GfxWorldAsset& gfx, std::span<const std::size_t> surfaces);

// clamp((v - low) / range, 0, 1) for each value.
std::vector<float> normalize_to_range(std::span<const float> values, float low, float range);

// A BC3 normal map's level 0 rebuilt as a height field (one byte per texel,
// with its full mip chain); none unless it is BC3 with sides a multiple of 4.
struct HeightField {
  std::uint32_t width = 0, height = 0;
  std::uint32_t levels = 0;
  std::vector<std::uint8_t> data;  // level 0 first
};
std::optional<HeightField> height_from_bc3_normals(std::span<const std::uint8_t> level0, std::uint32_t w,
                                                   std::uint32_t h);

// The image of a height field for the store (R8, repeat, linear, nearest mip).
eng::Image height_image(const HeightField& field);

// Resource (inserted by the world's plugin): the height maps rebuilt from
// normal maps, by normal-map name, kept for the app's run so that loading a
// map again rebuilds none. Its handles are into this app's image store; a
// name whose rebuild failed is kept as none.
struct ParallaxHeightMaps {
  std::unordered_map<std::string, std::optional<eng::Handle<eng::Image>>> by_name;
};
// The height map rebuilt from the BC3 normal map "images/<name>.qzi" of
// `archives`, added to `images` the first time and taken from `cache` after;
// none when there are no archives or the file is missing or not BC3.
// `cache` must belong to the app that owns `images`.
std::optional<eng::Handle<eng::Image>> rebuilt_height_map(ParallaxHeightMaps& cache, const std::string& name,
                                                          const drelk::QzdArchiveSet* archives,
                                                          eng::Assets<eng::Image>& images);

}  // namespace world
