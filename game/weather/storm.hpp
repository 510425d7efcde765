#pragma once
// The storm: the precipitation, wind and lightning that everything falling
// from the sky reads, copied from the climate every frame while a showcase
// preset is active.
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/weather/occlusion.hpp"

namespace weather {

// Resource, replaced at every match start with these values.
struct Storm {
  float rain = 0.85f;  // may exceed 1 in a heavy storm
  float snow = 0.0f;
  glm::vec2 wind{3, 1};  // (x, z), m/s
  float flash = 0.0f;    // the current lightning flash, 0..1
  std::uint32_t strikes = 0;           // grows by one with every strike (wrapping)
  std::optional<glm::vec3> strike;     // where the last strike hit
};


}  // namespace weather
