#pragma once
#include "engine/render/shader.hpp"

namespace eng::render {

// The camera effect passes' stages and modules under embedded://eng/render/post/.
void register_post_shaders(ShaderRegistry& registry);

}  // namespace eng::render
