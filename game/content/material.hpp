#pragma once
// Zone materials as the engine's standard material: the colour texture,
// alpha mode, culling, depth bias and lighting from the render-state bits,
// and the rules keyed on the technique set and material names. Results are
// cached per defining material in the content record.
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/asset.hpp"
#include "game/content/content.hpp"

namespace eng {
struct Image;
}

namespace content {

struct MaterialInfos;

// (zone, asset) is first followed to the defining material. Indices outside
// the loaded zones are a programming error. A material converted here gets
// its side record in `infos`, the records of the app whose store
// `materials` is (none: not recorded).
ConvertedMaterial convert_zone_material(Content& content, std::size_t zone, std::size_t asset,
                                        eng::Assets<eng::StandardMaterial>& materials, eng::Assets<eng::Image>& images,
                                        MaterialInfos* infos);

// Reads and decodes, in parallel, the textures that converting these
// materials (assets of `zone`, in this order) will load (colour, roughness,
// specular) and caches them in the content record, so the conversions that
// follow find them there. The images, their order and the failures
// remembered are those the conversions alone would give.
void prefetch_material_textures(Content& content, std::size_t zone, std::span<const std::size_t> assets,
                                eng::Assets<eng::Image>& images);

}  // namespace content
