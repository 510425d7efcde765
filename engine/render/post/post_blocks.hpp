#pragma once
// The parameter block every camera effect pass reads (set 1, binding 0),
// packed without Vulkan.
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/blocks.hpp"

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
// The tone-mapping stage compiled for the choices params[0] of its block
// carries (curve, grading, dither, auto-exposure): a variant path of
// tonemap.frag whose definitions fix them.
std::string tonemap_stage_path(glm::vec4 params0);

// The weight a bloom mip is added up with, by its frequency (0 the largest
// mip, 1 the smallest): 1 plus the low-frequency boost, which grows towards
// the low end with the boost's curvature; none past the high-pass frequency.
float bloom_mip_weight(const Bloom& bloom, float frequency);

// The sub-pixel offset of temporal anti-aliasing's projection in a frame, in
// pixels within (-0.5, 0.5): a Halton (2, 3) sequence of eight frames.
glm::vec2 taa_jitter(std::uint64_t frame);
// Moves a view's projection by `jitter` pixels of a `size` view.
void jitter_view(ViewBlock& vb, glm::vec2 jitter, glm::uvec2 size);

}  // namespace eng::render
