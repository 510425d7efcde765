#pragma once
// The tuning keys of content/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace content::tunable {

inline constexpr tune::Tunable kLampsGlow{"lamps.glow", 3.0f, -tune::kNoLimit, tune::kNoLimit, "lamps glow"};

}  // namespace content::tunable
