#pragma once
// The tuning keys of showcase_shadows/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace showcase_shadows::tunable {

inline constexpr tune::Tunable kShadowsAllMaps{"shadows.all_maps", 1.0f, -tune::kNoLimit, tune::kNoLimit, "shadows all maps"};
inline constexpr tune::Tunable kShadowsContact{"shadows.contact", 0.35f, -tune::kNoLimit, tune::kNoLimit, "shadows contact"};
inline constexpr tune::Tunable kShadowsLampStrength{"shadows.lamp_strength", 0.7f, 0.0f, 1.0f, "shadows lamp strength"};
inline constexpr tune::Tunable kShadowsLamps{"shadows.lamps", 4.0f, -tune::kNoLimit, tune::kNoLimit, "shadows lamps"};
inline constexpr tune::Tunable kShadowsSoft{"shadows.soft", 0.6f, -tune::kNoLimit, tune::kNoLimit, "shadows soft"};

}  // namespace showcase_shadows::tunable
