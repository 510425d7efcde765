#pragma once
// The tuning keys of weapons/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace weapons::tunable {

inline constexpr tune::Tunable kLasergunSpeed{"lasergun.speed", 0.85f, 0.0f, 1.0f, "lasergun speed"};
inline constexpr tune::Tunable kLasergunSpread{"lasergun.spread", 0.55f, 0.0f, 1.0f, "lasergun spread"};

}  // namespace weapons::tunable
