/*
 * Declares named tuning values as compile-time constants, holding key, default, lower and upper
 * limit and a description; the current value is looked up through the constant, as
 * spawn_player_cameras does with kExpSlope. The limits are open on both sides throughout, so code
 * that reads a value has to cope with zero, negative or very large numbers itself.
 */
#pragma once
// The tuning keys of player/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace player::tunable {

inline constexpr tune::Tunable kAutoleanAmount{"autolean.amount", 1.0f, -tune::kNoLimit, tune::kNoLimit, "autolean amount"};
inline constexpr tune::Tunable kAutoleanDeadband{"autolean.deadband", 5.0f, -tune::kNoLimit, tune::kNoLimit, "autolean deadband"};
// The high variants differ from their plain partners by default: a smaller deadband (2 against 5),
// a shorter hold (0.15 against 0.35) and a longer reach (32 against 22).
inline constexpr tune::Tunable kAutoleanDeadbandHigh{"autolean.deadband_high", 2.0f, -tune::kNoLimit, tune::kNoLimit, "autolean deadband high"};
inline constexpr tune::Tunable kAutoleanHold{"autolean.hold", 0.35f, -tune::kNoLimit, tune::kNoLimit, "autolean hold"};
inline constexpr tune::Tunable kAutoleanHoldHigh{"autolean.hold_high", 0.15f, -tune::kNoLimit, tune::kNoLimit, "autolean hold high"};
inline constexpr tune::Tunable kAutoleanMargin{"autolean.margin", 3.0f, -tune::kNoLimit, tune::kNoLimit, "autolean margin"};
inline constexpr tune::Tunable kAutoleanReach{"autolean.reach", 22.0f, -tune::kNoLimit, tune::kNoLimit, "autolean reach"};
inline constexpr tune::Tunable kAutoleanReachHigh{"autolean.reach_high", 32.0f, -tune::kNoLimit, tune::kNoLimit, "autolean reach high"};
inline constexpr tune::Tunable kAutoleanShoulder{"autolean.shoulder", 10.0f, -tune::kNoLimit, tune::kNoLimit, "autolean shoulder"};
inline constexpr tune::Tunable kCamZsmoothTime{"cam.zsmooth_time", 0.1f, -tune::kNoLimit, tune::kNoLimit, "cam zsmooth time"};
inline constexpr tune::Tunable kExpFilterHi{"exp.filter_hi", 0.85f, -tune::kNoLimit, tune::kNoLimit, "exp filter hi"};
inline constexpr tune::Tunable kExpMax{"exp.max", 3.0f, -tune::kNoLimit, tune::kNoLimit, "exp max"};
inline constexpr tune::Tunable kExpMin{"exp.min", -4.5f, -tune::kNoLimit, tune::kNoLimit, "exp min"};
// Read when the cameras are spawned, to build the exposure curve they start the match with.
inline constexpr tune::Tunable kExpSlope{"exp.slope", 1.0f, -tune::kNoLimit, tune::kNoLimit, "exp slope"};
inline constexpr tune::Tunable kLeanRoll{"lean.roll", 10.0f, -tune::kNoLimit, tune::kNoLimit, "lean roll"};

}  // namespace player::tunable
