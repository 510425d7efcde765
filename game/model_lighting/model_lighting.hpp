#pragma once
// Model lighting each frame: the light grid's intensity follows the night
// and the weather, and each player's gun in hand gets its own sun.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/app.hpp"

namespace atmos::climate {
struct Weather;
}

namespace model_lighting {

// The model-light wetness factor (1 when dry), written each frame before the
// other model-lighting systems run; read by any feature at any time.
std::atomic<float>& model_light_wetness();
// The night look's ambient level (1 by day).
std::atomic<float>& night_ambient_factor();

// A first-person switch: TARNWICK_FP_<name> when set ("0" off, anything else
// on), else `fallback`.
bool fp_env_switch(bool fallback, std::string_view name);

// 1 - 0.4 x wetness while a preset owns the weather, else 1.
float wetness_factor(const atmos::climate::Weather* weather);
// The probe's intensity for this frame, or none when it stays (within half
// a percent of its base).
std::optional<float> grid_intensity_update(float current, float base, float wetness, bool grid_off, float night);

// The sun among the directional lights (not the view model's own): the
// first that casts shadows, else the brightest (the last of equal ones).
struct SunCandidate {
  float illuminance = 0;
  bool shadows = false;
};
std::optional<std::size_t> pick_sun(std::span<const SunCandidate> lights);
// The smoothed visibility after a frame of dt seconds with `open` of five rays free.
float smooth_visibility(float visibility, int open, float dt);

struct ModelLightingPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace model_lighting
