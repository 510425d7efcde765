#pragma once
// The tuning keys of look_editor/, each declared once with its default, its
// range and what it sets; read them with tune::get, "{}" filled in by the map's
// name. The rows of the look editor reach any key by its name.
#include "game/tune/tunable.hpp"

namespace look_editor::tunable {

inline constexpr tune::Tunable kSunBrightness{"sun.brightness.{}", 1.0f, 0.0f, 10.0f, "the map's sun brightness"};
inline constexpr tune::Tunable kSunWarmth{"sun.warmth.{}", 0.0f, -1.0f, 1.0f, "the map's sun warmth"};

}  // namespace look_editor::tunable
