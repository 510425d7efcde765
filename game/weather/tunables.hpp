#pragma once
// The tuning keys of weather/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace weather::tunable {

inline constexpr tune::Tunable kRainDensity{"rain.density", 1.0f, -tune::kNoLimit, tune::kNoLimit, "rain density"};
inline constexpr tune::Tunable kRainFar{"rain.far", 0.7f, -tune::kNoLimit, tune::kNoLimit, "rain far"};
inline constexpr tune::Tunable kRainNear{"rain.near", 1.0f, -tune::kNoLimit, tune::kNoLimit, "rain near"};
inline constexpr tune::Tunable kRainOpacity{"rain.opacity", 0.35f, 0.0f, tune::kNoLimit, "rain opacity"};

}  // namespace weather::tunable
