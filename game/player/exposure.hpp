#pragma once
// The local player's picture brightness and contact shadows: the automatic
// exposure of each slot's view-model camera (it draws last, over the world
// camera's HDR image, so its exposure acts on the finished picture) with the
// program's own compensation curve and range, and the ambient-occlusion
// shader the program puts in place of the renderer's.
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"

namespace player {

// The compensation curve (scene EV, correction EV) through its seven
// points for the darkening steepness `slope` (`exp.slope`).
std::vector<glm::vec2> exposure_compensation_curve(float slope);

// The automatic exposure of a view-model camera: the `exp.min`..`exp.max`
// range, the metered fraction 0.05..`exp.filter_hi`, 3 EV/s brightening,
// 1 EV/s darkening, a 1.5 EV transition and the given curve.
eng::render::AutoExposure view_model_auto_exposure(std::vector<glm::vec2> curve);

// The renderer's ambient-occlusion shader path and the program's source for it.
inline constexpr std::string_view kSsaoShaderPath = "embedded://eng/render/post/ssao.frag";
std::string_view ssao_shader_source();

// Registers the ambient-occlusion source under the renderer's path (and
// as the module's own embedded file), before the renderer first loads it.
void override_ssao_shader(eng::App& app);

}  // namespace player
