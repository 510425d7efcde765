#pragma once
// The tuning keys of target_practice/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace target_practice::tunable {

inline constexpr tune::Tunable kPracticeUavRefill{"practice.uav_refill", 2.0f, -tune::kNoLimit, tune::kNoLimit, "practice uav refill"};

}  // namespace target_practice::tunable
