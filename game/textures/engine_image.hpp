#pragma once
// Loaded textures as the renderer's CPU-side images.
#include "engine/render/image.hpp"
#include "game/textures/image_handle.hpp"
#include "game/textures/texture_cache.hpp"

namespace textures {

// The engine image of a loaded texture. A cube's faces move from the file's
// order (each level holding six faces) to the engine's (each face holding its
// mip chain).
eng::Image to_engine_image(const CpuImage& image);

}  // namespace textures

namespace textures {

// The loader over the engine's image assets: each new image is added and its
// strong handle cached.
std::optional<ImageHandle> load_game_texture(GameTextureCache& cache, std::string_view name, bool srgb,
                                             const drelk::QzdArchiveSet* archives, eng::Assets<eng::Image>& images);
std::optional<ImageHandle> load_cube_texture(std::string_view name, bool sorrel, const drelk::QzdArchiveSet* archives,
                                             eng::Assets<eng::Image>& images);

}  // namespace textures

#include "drelk/zone/zone.hpp"

namespace textures {

// The image name of the map's sky cube: the first world asset's sky image,
// when it is set and refers to an image asset.
std::optional<std::string> sky_cube_image_name(const drelk::Zone& map_zone);

// The map's sky cube texture from the map zone (the first loaded zone);
// `sorrel` is whether the current map is a Sorrel map.
std::optional<ImageHandle> material_cube_texture(const drelk::Zone& map_zone, bool sorrel,
                                                 const drelk::QzdArchiveSet* archives,
                                                 eng::Assets<eng::Image>& images);

}  // namespace textures
