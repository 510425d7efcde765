/*
 * Works out on the CPU the values that effect passes run with: the jittered projection, the
 * reduced drawing size, bloom mip weights and the tone-mapping parameters. pack_tonemap_params and
 * tonemap_stage_path are tied through params[0]: the first writes the curve and three switches as
 * floats, the second turns them back into shader definitions, so a change to that layout must be
 * made in both.
 */
#include "engine/render/post/post_blocks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/matrix.hpp>

namespace eng::render {

namespace {
// Mirrors the index's digits behind the point: 6 in base 2 is 110, giving 0.011, or 0.375.
float halton(std::uint32_t index, std::uint32_t base) {
  float f = 1.0f, r = 0.0f;
  for (std::uint32_t i = index; i > 0; i /= base) {
    f /= float(base);
    r += f * float(i % base);
  }
  return r;
}
}  // namespace

glm::vec2 taa_jitter(std::uint64_t frame) {
  // Counting from 1 skips index 0, which is 0 in both bases and would put the offset on the
  // pixel's corner.
  const auto i = static_cast<std::uint32_t>(frame % 8) + 1;
  return {halton(i, 2) - 0.5f, halton(i, 3) - 0.5f};
}

void jitter_view(ViewBlock& vb, glm::vec2 jitter, glm::uvec2 size) {
  if (size.x == 0 || size.y == 0) return;
  // Clip space is 2 wide, so a pixel is 2 / size. In a perspective projection this column scales
  // with view depth as w does, so the shift is equal at every distance.
  vb.clip_from_view[2][0] += 2.0f * jitter.x / float(size.x);
  vb.clip_from_view[2][1] += 2.0f * jitter.y / float(size.y);
  // Both products must follow the moved projection; view_from_world has to be filled in
  // beforehand.
  vb.clip_from_world = vb.clip_from_view * vb.view_from_world;
  vb.world_from_clip = glm::inverse(vb.clip_from_world);
}

glm::uvec2 scaled_size(glm::uvec2 size, const std::optional<RenderScale>& scale) {
  // Written as a negation so that a NaN share also gives the full size.
  if (!scale || !(scale->share < 1.0f)) return size;
  const float share = std::clamp(scale->share, 0.25f, 1.0f);
  // A 100 x 1 picture at 0.25 rounds to 25 x 0, which the floor raises to 25 x 1.
  return glm::max(glm::uvec2(glm::round(glm::vec2(size) * share)), glm::uvec2(1));
}

float bloom_mip_weight(const Bloom& bloom, float frequency) {
  if (frequency > bloom.high_pass_frequency) return 0.0f;
  // Stopping at 0.99 keeps the exponent below finite, at most about 100.
  const float curvature = std::clamp(bloom.low_frequency_boost_curvature, 0.0f, 0.99f);
  // With the default boost the exponent is 20: frequency 0 gives weight 1, and 0.1 already gives
  // about 1.61.
  const float boost = (1.0f - std::pow(1.0f - std::clamp(frequency, 0.0f, 1.0f), 1.0f / (1.0f - curvature))) *
                      std::max(bloom.low_frequency_boost, 0.0f);
  return 1.0f + boost;
}

std::string tonemap_stage_path(glm::vec4 params0) {
  return fmt::format("embedded://eng/render/post/tonemap@TM_CURVE {},TM_GRADING {},TM_DITHER {},TM_EXPOSURE {}.frag",
                     int(params0.x + 0.5f), params0.y > 0.5f ? 1 : 0, params0.z > 0.5f ? 1 : 0,
                     params0.w > 0.5f ? 1 : 0);
}

void pack_tonemap_params(const PostEffects& post, bool auto_exposure, PostBlock& block) {
  const Tonemapping curve = post.tonemapping.value_or(Tonemapping::None);
  block.params[0] = {float(static_cast<int>(curve)), post.color_grading ? 1.0f : 0.0f,
                     post.deband_dither == DebandDither::Enabled ? 1.0f : 0.0f, auto_exposure ? 1.0f : 0.0f};
  // Without a grade the remaining params keep what the block held, and params[0].y is 0.
  if (!post.color_grading) return;
  const ColorGrading& g = *post.color_grading;
  block.params[1] = {g.global.exposure, g.global.temperature, g.global.tint, g.global.hue};
  block.params[2] = {g.global.post_saturation, g.global.midtones_range.x, g.global.midtones_range.y, 0};
  const ColorGradingSection* sections[3] = {&g.shadows, &g.midtones, &g.highlights};
  for (int i = 0; i < 3; ++i)
    block.params[3 + i] = {sections[i]->saturation, sections[i]->contrast, sections[i]->gamma, sections[i]->gain};
  // A section has five values and a vec4 holds four, so the three lifts share this one.
  block.params[6] = {g.shadows.lift, g.midtones.lift, g.highlights.lift, 0};
}

}  // namespace eng::render
