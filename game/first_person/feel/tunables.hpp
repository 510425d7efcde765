#pragma once
// The tuning keys of first_person/feel/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace first_person::feel::tunable {

inline constexpr tune::Tunable kFeelBobLag{"feel.bob_lag", 0.03f, -tune::kNoLimit, tune::kNoLimit, "feel bob lag"};
inline constexpr tune::Tunable kFeelBobUp{"feel.bob_up", 0.45f, -tune::kNoLimit, tune::kNoLimit, "feel bob up"};
inline constexpr tune::Tunable kFeelFovPunch{"feel.fov_punch", 0.8f, -tune::kNoLimit, tune::kNoLimit, "feel fov punch"};
inline constexpr tune::Tunable kFeelShotPitch{"feel.shot_pitch", 0.25f, -tune::kNoLimit, tune::kNoLimit, "feel shot pitch"};
inline constexpr tune::Tunable kFeelShotRoll{"feel.shot_roll", 0.45f, -tune::kNoLimit, tune::kNoLimit, "feel shot roll"};
inline constexpr tune::Tunable kFeelStepGun{"feel.step_gun", 0.6f, -tune::kNoLimit, tune::kNoLimit, "feel step gun"};

}  // namespace first_person::feel::tunable
