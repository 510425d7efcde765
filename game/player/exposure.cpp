/*
 * Builds exposure and ambient occlusion settings as plain values; the caller supplies the curve
 * and must apply the results.
 */
#include "game/player/exposure.hpp"

#include "game/player/tunables.hpp"
#include "game/tune/store.hpp"

namespace player {

std::vector<glm::vec2> exposure_compensation_curve(float s) {
  // Only the points below x = -2.5 depend on s: s = 1 lowers -6 to -4.0, while s = 0 leaves the
  // curve flat at -2.5.
  return {{-16.0f, -0.5f * s - 2.5f}, {-9.0f, -0.5f * s - 2.5f}, {-6.0f, -1.5f * s - 2.5f}, {-4.5f, -1.5f * s - 2.5f},
          {-2.5f, -2.5f},             {4.0f, -2.5f},             {16.0f, -2.5f}};
}

eng::render::AutoExposure view_model_auto_exposure(std::vector<glm::vec2> curve) {
  eng::render::AutoExposure a;
  // Tunables are read on each call, so a later change needs a new call.
  a.range = {tune::get(tunable::kExpMin), tune::get(tunable::kExpMax)};
  a.filter = {0.05f, tune::get(tunable::kExpFilterHi)};
  a.speed_brighten = 3.0f;
  a.speed_darken = 1.0f;
  a.exponential_transition_distance = 1.5f;
  a.compensation_curve = std::move(curve);
  return a;
}

eng::render::ScreenSpaceAmbientOcclusion ambient_occlusion(eng::render::SsaoQuality quality, float thickness) {
  eng::render::ScreenSpaceAmbientOcclusion ao;
  ao.quality_level = quality;
  ao.constant_object_thickness = thickness;
  ao.radius = 1.6f;
  ao.power = 1.8f;
  ao.min_visibility = 0.03f;
  return ao;
}

}  // namespace player
