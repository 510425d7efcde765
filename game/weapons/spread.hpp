#pragma once
// The spread cone and the carrier's speed factor of the weapon in hand,
// blended between hip and aimed values by the aim and laser fractions.
#include <cstdint>

#include "game/weapons/state.hpp"

namespace weapons {

// "lasergun.spread" and "lasergun.speed", each kept within 0..1 (NaN reads as 0).
struct LaserTunables {
  float spread = 0.55f;
  float speed = 0.85f;
};
LaserTunables laser_tunables();

// Degrees, for the active record and the stance (0 stand, 1 crouch, 2 prone).
float weapon_spread_now(const WeaponState& state, std::uint8_t stance);
float weapon_spread_with(const WeaponState& state, std::uint8_t stance, const LaserTunables& tunables);

// Factor on the carrier's speed, from the base record.
float lasergun_speed_blend(const WeaponState& state);
float lasergun_speed_blend_with(const WeaponState& state, const LaserTunables& tunables);

}  // namespace weapons
