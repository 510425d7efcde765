#pragma once
// The base game's fixed sun as a model sun: the hour at which the model sun
// reaches the same height, the turn that lines its bearing up, and the
// colour normalised to its brightest channel.
#include <optional>

#include "game/bake/sampling.hpp"

namespace bake {

struct SunFit {
  float dir_x = 0, height = 0, dir_back = 0;
  Vec3 colour{0.0f};
  float intensity = 0, hour = 6, bearing_offset = 0;
};

SunFit sun_hour_fit(Vec3 direction, Vec3 colour, float intensity);
// The model sun's height (sine of its elevation) at an hour.
float model_sun_height(float hour);
// The model sun at an hour turned by the fit's bearing offset, as a unit
// direction pointing at it (z up): the map's own sun at the fitted hour.
Vec3 model_sun_direction(const SunFit& fit, float hour);

// TARNWICK_BAKE_PROBE as a point, read once per process.
std::optional<Vec3> bake_probe_point();

}  // namespace bake
