#pragma once
// The local player's picture brightness and contact shadows: the automatic
// exposure of each slot's view-model camera (it draws last, over the world
// camera's HDR image, so its exposure acts on the finished picture) with the
// program's own compensation curve and range, and the world camera's ambient
// occlusion.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/post/effects.hpp"

namespace player {

// The compensation curve (scene EV, correction EV) through its seven
// points for the darkening steepness `slope` (`exp.slope`).
std::vector<glm::vec2> exposure_compensation_curve(float slope);

// The automatic exposure of a view-model camera: the `exp.min`..`exp.max`
// range, the metered fraction 0.05..`exp.filter_hi`, 3 EV/s brightening,
// 1 EV/s darkening, a 1.5 EV transition and the given curve.
eng::render::AutoExposure view_model_auto_exposure(std::vector<glm::vec2> curve);

// The world camera's ambient occlusion at `quality` and `thickness`: it
// reaches 1.6 m (the renderer's default is half a metre) and darkens as
// clamp(v^1.8, 0.03, 1) of the unhidden fraction v.
eng::render::ScreenSpaceAmbientOcclusion ambient_occlusion(eng::render::SsaoQuality quality, float thickness);

}  // namespace player
