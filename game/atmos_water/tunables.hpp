#pragma once
// The tuning keys of atmos_water/, each declared once with its default, its range
// and what it sets; read them with tune::get, "{}" filled in by the map's name.
#include "game/tune/tunable.hpp"

namespace atmos_water::tunable {

inline constexpr tune::Tunable kWaterBrightness{"water.brightness.{}", 1.0f, 0.0f, 3.0f, "the map's water brightness"};
inline constexpr tune::Tunable kWaterClarity{"water.clarity.{}", 1.0f, 0.0f, 3.0f, "the map's water clarity (less absorption above 1)"};
inline constexpr tune::Tunable kWaterModern{"water.modern.{}", 1.0f, 0.0f, 1.0f, "switch: the map's water drawn by the modern water; off by default on the classic-water map"};
inline constexpr tune::Tunable kWaterReflection{"water.reflection.{}", 1.0f, 0.0f, 3.0f, "the map's water reflection strength"};
inline constexpr tune::Tunable kWaterTint{"water.tint.{}", 0.0f, -1.0f, 1.0f, "the map's water tint"};
inline constexpr tune::Tunable kWaterWaves{"water.waves.{}", 1.0f, 0.0f, 1.5f, "the map's wave height; the look editor's default follows the water material"};

}  // namespace atmos_water::tunable
