#pragma once
// The tuning keys of taa/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace taa::tunable {

inline constexpr tune::Tunable kTaaCas{"taa.cas", 0.4f, -tune::kNoLimit, tune::kNoLimit, "taa cas"};
inline constexpr tune::Tunable kTaaCut{"taa.cut", 3.0f, -tune::kNoLimit, tune::kNoLimit, "taa cut"};
inline constexpr tune::Tunable kTaaMipBias{"taa.mip_bias", -1.0f, -tune::kNoLimit, tune::kNoLimit, "taa mip bias"};

}  // namespace taa::tunable
