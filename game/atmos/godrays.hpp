#pragma once
// God rays: every frame, per world camera, whether the sun's streaks are
// drawn and where and how strongly; the renderer's god-rays passes read the
// camera's GodRays.
#include <optional>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"

namespace atmos::godrays {

// A world camera's god rays: the sun on screen, strength, cap, colour and
// density, as the renderer's passes take them.
using GodRays = eng::render::GodRays;

// "low" and "high" give god rays; any other quality none.
bool quality_gives_god_rays(std::string_view r_volumetric);

// What a camera's god rays follow from besides the camera itself.
struct SunLight {
  glm::vec3 toward{0, 0, 1};  // the sun's global Z axis: from the scene towards the sun
  glm::vec3 color{1, 1, 1};   // linear
  float illuminance = 0.0f;   // lux
};

// The god rays of a camera placed by `camera` (its global transform) with
// projection `clip_from_view`: the sun 1000 m out projected on screen, faded
// as it leaves the screen or turns away from the view; its colour takes 30 %
// of the map's haze (linear, when the map has fog); `weather` scales the
// strength (1 outside a showcase climate) and `gain` multiplies it when set.
GodRays god_rays_for(const glm::mat4& camera, const glm::mat4& clip_from_view, const SunLight& sun,
                     std::optional<glm::vec3> haze, float weather, std::optional<float> gain);

// The weather's share of the rays in a showcase climate: rain of 0.6 or
// more, or full night, removes them.
float climate_factor(float rain, float night);

// TARNWICK_GODRAYS_GAIN as a float; none when unset or not a number.
std::optional<float> god_rays_gain();

struct GodRaysPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos::godrays
