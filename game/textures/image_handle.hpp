#pragma once
// The game's textures as engine image handles and their cache: what a
// resource holding textures needs, without the loaders and the renderer's
// image (game/textures/engine_image.hpp holds those).
#include "engine/core/asset.hpp"
#include "game/textures/texture_cache.hpp"

namespace eng {
struct Image;
}

namespace textures {

using ImageHandle = eng::Handle<eng::Image>;
using GameTextureCache = TextureCache<ImageHandle>;

}  // namespace textures
