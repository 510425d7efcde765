#pragma once
// The tuning keys of model_lighting/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace model_lighting::tunable {

inline constexpr tune::Tunable kVmFill{"vm.fill", 3.0f, -tune::kNoLimit, tune::kNoLimit, "vm fill"};

}  // namespace model_lighting::tunable
