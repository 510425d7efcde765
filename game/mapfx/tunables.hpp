#pragma once
// The tuning keys of mapfx/, each declared once with its default, its range and
// what it sets; read them with tune::get, "{}" filled in by the map's name.
#include "game/tune/tunable.hpp"

namespace mapfx::tunable {

inline constexpr tune::Tunable kMapfxFog{"mapfx.fog.{}", 0.0f, 0.0f, 1.0f, "switch: the map's fog effects kept"};

}  // namespace mapfx::tunable
