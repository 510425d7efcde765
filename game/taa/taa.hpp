#pragma once
// Temporal anti-aliasing tuning: while the anti-aliasing mode is temporal,
// the main camera carries the renderer's temporal anti-aliasing with its
// motion prepass, its history is reset on camera cuts, its texture mip bias
// goes lower (lower still under the upscaler) and its shadow filtering
// becomes temporal; the view-model camera is sharpened when the upscaler is
// not already sharpening.
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/render_scale/render_scale.hpp"

namespace taa {

// On a main camera: its motion prepass was added for the temporal
// anti-aliasing, and goes with it.
struct OurMotionVectors {};

// On a main camera: the texture level-of-detail bias its passes use, and
// how its shadow maps are filtered (the renderer's own components).
using MipBias = eng::MipBias;
using ShadowFiltering = eng::ShadowFilteringMethod;

// The mip bias under temporal anti-aliasing: the tunable plus log2 of the
// upscaler's share while it is on.
float mip_bias_for(float tuned_bias, const render_scale::UpscalerChoice& choice);
// A camera move that resets the history: farther than `cut` since last frame.
bool is_camera_cut(const std::optional<glm::vec3>& previous, glm::vec3 now, float cut);
// The view-model camera's sharpening strength, or none.
std::optional<float> sharpening_for(bool aa, float cas, const render_scale::UpscalerChoice& choice);

struct TaaPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace taa
