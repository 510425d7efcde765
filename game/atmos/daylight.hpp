#pragma once
// Daylight: the climate turned into the renderer's lights. On a map with an
// active showcase preset the map's sun follows the modelled sun or moon (live
// clock) or stays as the map set it (fixed), a separate lightning light
// flashes, the sky light and the fog colour follow, and the reflection
// strength that wet surfaces read is published.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/frame.hpp"
#include "game/atmos/climate.hpp"

namespace atmos::daylight {

// Marker of the lightning light entity ("lightning").
struct LightningLight {};

// The process-wide reflection strength (1 on maps without a preset).
float reflection_strength(const eng::World& world);

// What the live-clock mode gives the lights.
struct LiveLight {
  glm::vec3 colour;      // the sun entity's colour (linear)
  float illuminance;     // after overcast
  glm::vec3 forward;     // where the sun light shines along
  glm::vec3 up;          // the up vector its rotation uses
  glm::vec3 ambient_colour;
  float ambient_brightness;
  float reflection;      // clamped 0.05..1.5
  glm::vec3 fog_colour;
};
LiveLight live_light(const climate::TimeOfDay& tod, const climate::Weather& w, const climate::MapSun& sun,
                     float overcast_column, float night_moon);

// The up vector for a rotation looking along `forward`.
glm::vec3 up_for(glm::vec3 forward);

// Fixed mode: snow s = 0.6 x snow over the fog the map set.
eng::render::FogSettings snowy_fog(const eng::render::FogSettings& saved, float snow);

// On a showcase climate's map: the lightning light, and the sun, ambient
// light, fog and exposure range of the time of day (or the map's fixed ones).
void update_daylight(eng::World& world);

struct DaylightPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos::daylight
