#pragma once
// The tuning keys of killcam/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace killcam::tunable {

inline constexpr tune::Tunable kKillcamSlowmo{"killcam.slowmo", 0.30f, 0.05f, tune::kNoLimit, "killcam slowmo"};
inline constexpr tune::Tunable kKillcamSlowmoWidth{"killcam.slowmo_width", 0.35f, 0.05f, tune::kNoLimit, "killcam slowmo width"};

}  // namespace killcam::tunable
