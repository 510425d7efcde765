#pragma once
// The parameter block every camera effect pass reads (set 1, binding 0),
// packed without Vulkan.
#include <glm/vec4.hpp>

#include "engine/render/post/effects.hpp"

namespace eng::render {

struct PostBlock {
  glm::vec4 source_size{0};  // width, height, 1 / width, 1 / height
  glm::vec4 rect{0};         // the camera's rectangle in the source, UV min xy, max zw
  glm::vec4 params[14]{};
};
static_assert(sizeof(PostBlock) == 256);

// The tone-mapping pass's parameters: the curve, the grade, the dither and
// whether an auto-exposure multiplier is bound.
void pack_tonemap_params(const PostEffects& post, bool auto_exposure, PostBlock& block);

// The weight a bloom mip is added up with, by its frequency (0 the largest
// mip, 1 the smallest): 1 plus the low-frequency boost, which grows towards
// the low end with the boost's curvature; none past the high-pass frequency.
float bloom_mip_weight(const Bloom& bloom, float frequency);

}  // namespace eng::render
