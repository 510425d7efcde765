#pragma once
// The tuning keys of wet_gun/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace wet_gun::tunable {

inline constexpr tune::Tunable kWetgunBeads{"wetgun.beads", 1.0f, -tune::kNoLimit, tune::kNoLimit, "wetgun beads"};
inline constexpr tune::Tunable kWetgunDarken{"wetgun.darken", 1.0f, -tune::kNoLimit, tune::kNoLimit, "wetgun darken"};
inline constexpr tune::Tunable kWetgunRuns{"wetgun.runs", 1.0f, -tune::kNoLimit, tune::kNoLimit, "wetgun runs"};
inline constexpr tune::Tunable kWetgunShine{"wetgun.shine", 1.0f, -tune::kNoLimit, tune::kNoLimit, "wetgun shine"};

}  // namespace wet_gun::tunable
