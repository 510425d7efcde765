#pragma once
// The tuning keys of fixture_lights/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace fixture_lights::tunable {

inline constexpr tune::Tunable kLampsLight{"lamps.light", 150000.0f, -tune::kNoLimit, tune::kNoLimit, "lamps light"};
inline constexpr tune::Tunable kLampsRange{"lamps.range", 5.0f, -tune::kNoLimit, tune::kNoLimit, "lamps range"};

}  // namespace fixture_lights::tunable
