#include "engine/render/post/post_blocks.hpp"

#include <algorithm>
#include <cmath>

namespace eng::render {

float bloom_mip_weight(const Bloom& bloom, float frequency) {
  if (frequency > bloom.high_pass_frequency) return 0.0f;
  const float curvature = std::clamp(bloom.low_frequency_boost_curvature, 0.0f, 0.99f);
  const float boost = (1.0f - std::pow(1.0f - std::clamp(frequency, 0.0f, 1.0f), 1.0f / (1.0f - curvature))) *
                      std::max(bloom.low_frequency_boost, 0.0f);
  return 1.0f + boost;
}

void pack_tonemap_params(const PostEffects& post, bool auto_exposure, PostBlock& block) {
  const Tonemapping curve = post.tonemapping.value_or(Tonemapping::None);
  block.params[0] = {float(static_cast<int>(curve)), post.color_grading ? 1.0f : 0.0f,
                     post.deband_dither == DebandDither::Enabled ? 1.0f : 0.0f, auto_exposure ? 1.0f : 0.0f};
  if (!post.color_grading) return;
  const ColorGrading& g = *post.color_grading;
  block.params[1] = {g.global.exposure, g.global.temperature, g.global.tint, g.global.hue};
  block.params[2] = {g.global.post_saturation, g.global.midtones_range.x, g.global.midtones_range.y, 0};
  const ColorGradingSection* sections[3] = {&g.shadows, &g.midtones, &g.highlights};
  for (int i = 0; i < 3; ++i)
    block.params[3 + i] = {sections[i]->saturation, sections[i]->contrast, sections[i]->gamma, sections[i]->gain};
  block.params[6] = {g.shadows.lift, g.midtones.lift, g.highlights.lift, 0};
}

}  // namespace eng::render
