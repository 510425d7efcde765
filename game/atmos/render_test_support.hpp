#pragma once
// For the atmosphere's render tests: a direction from degrees turned right
// of the -z view and up from the horizon.
#include <cmath>

#include <glm/vec3.hpp>

namespace atmos::test_support {

inline constexpr float kDeg = 0.017453292f;

inline glm::vec3 toward(float yaw_deg, float pitch_deg) {
  return {std::sin(yaw_deg * kDeg) * std::cos(pitch_deg * kDeg), std::sin(pitch_deg * kDeg),
          -std::cos(yaw_deg * kDeg) * std::cos(pitch_deg * kDeg)};
}

}  // namespace atmos::test_support
