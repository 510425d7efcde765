#pragma once
// Loaded textures as the renderer's CPU-side images.
#include "engine/render/image.hpp"
#include "game/textures/textures.hpp"

namespace textures {

// The engine image of a loaded texture. A cube's faces move from the file's
// order (each level holding six faces) to the engine's (each face holding its
// mip chain).
eng::Image to_engine_image(const CpuImage& image);

}  // namespace textures
