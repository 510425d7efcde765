#pragma once
// The tuning keys of movement/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace movement::tunable {

inline constexpr tune::Tunable kMoveCrestStop{"move.crest_stop", 1.0f, -tune::kNoLimit, tune::kNoLimit, "move crest stop"};

}  // namespace movement::tunable
