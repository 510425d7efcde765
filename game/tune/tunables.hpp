#pragma once
// The tuning keys of tune/ (the per-map looks), each declared once with its
// default, its range and what it sets; "{}" is a map's or a preset's name.
#include "game/tune/tunable.hpp"

namespace tune {

inline constexpr Tunable kExposure{"exposure.{}", 0.0f, -kNoLimit, kNoLimit,
                                   "exposure of a map, or of a showcase preset (whose own exposure is the default); "
                                   "the map's built-in look replaces the default"};

}  // namespace tune
