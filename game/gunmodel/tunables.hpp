#pragma once
// The tuning keys of gunmodel/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace gunmodel::tunable {

inline constexpr tune::Tunable kGunmicroEdges{"gunmicro.edges", 0.8f, -tune::kNoLimit, tune::kNoLimit, "gunmicro edges"};
inline constexpr tune::Tunable kGunmicroGrunge{"gunmicro.grunge", 0.35f, -tune::kNoLimit, tune::kNoLimit, "gunmicro grunge"};
inline constexpr tune::Tunable kGunmicroScale{"gunmicro.scale", 9.0f, -tune::kNoLimit, tune::kNoLimit, "gunmicro scale"};

}  // namespace gunmodel::tunable
