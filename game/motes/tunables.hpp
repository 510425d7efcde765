#pragma once
// The tuning keys of motes/, each declared once with its default, its range and
// what it sets; read them with tune::get. Both are also read per map as
// "<key>.<map>".
#include "game/tune/tunable.hpp"

namespace motes::tunable {

inline constexpr tune::Tunable kMotesDust{"motes.dust", 1.0f, -tune::kNoLimit, tune::kNoLimit, "share of dust motes shown"};
inline constexpr tune::Tunable kMotesLeaves{"motes.leaves", 1.0f, -tune::kNoLimit, tune::kNoLimit, "share of falling leaves shown"};

}  // namespace motes::tunable
