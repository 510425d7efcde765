#pragma once
// The tuning keys of fog/, each declared once with its default, its range and
// what it sets; read them with tune::get, "{}" filled in by the map's name.
#include "game/tune/tunable.hpp"

namespace fog::tunable {

// The defaults of reach, tone and warm follow the showcase preset or the map's built-in look.
inline constexpr tune::Tunable kFogReach{"fog.{}.reach", 1.0f, 0.05f, 100.0f, "the map's fog reach"};
inline constexpr tune::Tunable kFogStart{"fog.{}.start", 1.0f, 0.0f, 10.0f, "the map's fog start"};
inline constexpr tune::Tunable kFogTone{"fog.{}.tone", 1.0f, 0.0f, 4.0f, "the map's fog tone"};
inline constexpr tune::Tunable kFogWarm{"fog.{}.warm", 0.0f, -1.0f, 1.0f, "the map's fog warmth; the default is the map's sky tint"};

}  // namespace fog::tunable
