/*
 * Gives the laser's numbers their defaults under keys that start with "lasergun.". No key has a
 * limit at either end, so these declarations put no bound on a tuned value. mount_laser_units
 * reads two of them, the mount distance and the full-size length, and hands them to
 * laser_unit_placement as inches.
 */
#pragma once
// The tuning keys of laser/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace laser::tunable {

inline constexpr tune::Tunable kLasergunBeamBright{"lasergun.beam_bright", 14.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun beam bright"};
inline constexpr tune::Tunable kLasergunDotBright{"lasergun.dot_bright", 8.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun dot bright"};
inline constexpr tune::Tunable kLasergunDotMinAngle{"lasergun.dot_min_angle", 0.005f, -tune::kNoLimit, tune::kNoLimit, "lasergun dot min angle"};
inline constexpr tune::Tunable kLasergunDotRadius{"lasergun.dot_radius", 3.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun dot radius"};
inline constexpr tune::Tunable kLasergunEndFloor{"lasergun.end_floor", 0.5f, -tune::kNoLimit, tune::kNoLimit, "lasergun end floor"};
inline constexpr tune::Tunable kLasergunFlarePct{"lasergun.flare_pct", 0.2f, -tune::kNoLimit, tune::kNoLimit, "lasergun flare pct"};
// Divides the muzzle's forward distance to give the unit's size, held between 0.5 and 1: at 16, a
// muzzle 12 inches out gives 0.75.
inline constexpr tune::Tunable kLasergunFullSizeLength{"lasergun.full_size_length", 16.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun full size length"};
inline constexpr tune::Tunable kLasergunMaxAngle{"lasergun.max_angle", 0.0015f, -tune::kNoLimit, tune::kNoLimit, "lasergun max angle"};
inline constexpr tune::Tunable kLasergunMinAngle{"lasergun.min_angle", 0.0006f, -tune::kNoLimit, tune::kNoLimit, "lasergun min angle"};
// Inches ahead of "tag_clip"; it counts only on guns that have that bone and no "tag_laser".
inline constexpr tune::Tunable kLasergunMountAhead{"lasergun.mount_ahead", 10.0f, -tune::kNoLimit, tune::kNoLimit, "lasergun mount ahead"};
inline constexpr tune::Tunable kLasergunRadius{"lasergun.radius", 0.8f, -tune::kNoLimit, tune::kNoLimit, "lasergun radius"};

}  // namespace laser::tunable
