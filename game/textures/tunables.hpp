#pragma once
// The tuning keys of textures/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace textures::tunable {

inline constexpr tune::Tunable kUpscaleOn{"upscale.on", 0.0f, 0.0f, 1.0f, "switch: upscale on"};

}  // namespace textures::tunable
