#pragma once
// The tuning keys of bots/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace bots::tunable {

inline constexpr tune::Tunable kBotsAimSpread{"bots.aim_spread", 1.0f, -tune::kNoLimit, tune::kNoLimit, "bots aim spread"};

}  // namespace bots::tunable
