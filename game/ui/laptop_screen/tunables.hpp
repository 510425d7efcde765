#pragma once
// The tuning keys of ui/laptop_screen/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace ui::laptop_screen::tunable {

inline constexpr tune::Tunable kLaptopMouse{"laptop.mouse", 0.5f, -tune::kNoLimit, tune::kNoLimit, "laptop mouse"};
inline constexpr tune::Tunable kLaptopStick{"laptop.stick", 1.0f, -tune::kNoLimit, tune::kNoLimit, "laptop stick"};

}  // namespace ui::laptop_screen::tunable
