#pragma once
// The tuning keys of scatter/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace scatter::tunable {

inline constexpr tune::Tunable kWeatherPuddles{"weather.puddles", 0.0f, 0.0f, 1.0f, "switch: puddles shown while dry; the default follows the showcase preset"};

}  // namespace scatter::tunable
