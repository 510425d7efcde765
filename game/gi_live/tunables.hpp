#pragma once
// The tuning keys of gi_live/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace gi_live::tunable {

inline constexpr tune::Tunable kGiAlbedo{"gi.albedo", 1.7f, 0.0f, 2.0f, "gi albedo"};
inline constexpr tune::Tunable kGiBounces{"gi.bounces", 4.0f, -tune::kNoLimit, tune::kNoLimit, "gi bounces"};
inline constexpr tune::Tunable kGiFloor{"gi.floor", 0.05f, 0.0f, 1.0f, "gi floor"};
inline constexpr tune::Tunable kGiFreeze{"gi.freeze", 0.0f, 0.0f, 1.0f, "switch: gi freeze"};
inline constexpr tune::Tunable kGiGrid{"gi.grid", 0.2f, 0.0f, tune::kNoLimit, "gi grid"};
inline constexpr tune::Tunable kGiLamps{"gi.lamps", 1.0f, 0.0f, tune::kNoLimit, "gi lamps"};
inline constexpr tune::Tunable kGiModels{"gi.models", 1.0f, 0.0f, 1.0f, "switch: gi models"};
inline constexpr tune::Tunable kGiMoon{"gi.moon", 2.0f, 0.0f, tune::kNoLimit, "gi moon"};
inline constexpr tune::Tunable kGiNightSky{"gi.night_sky", 0.08f, 0.0f, tune::kNoLimit, "gi night sky"};
inline constexpr tune::Tunable kGiSky{"gi.sky", 1.2f, 0.0f, tune::kNoLimit, "gi sky"};

}  // namespace gi_live::tunable
