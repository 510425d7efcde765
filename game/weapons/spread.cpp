/*
 * Blends hip and aimed values of the held weapon into its spread and the carrier's speed factor,
 * with the laser tunables read from the store or passed in.
 */
#include "game/weapons/spread.hpp"

#include <algorithm>
#include <cmath>

#include "game/tune/store.hpp"
#include "game/weapons/tunables.hpp"

namespace weapons {
namespace {
// 0..1 with a fixed range; NaN gives 0.
float unit(float v) { return v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }
}  // namespace

LaserTunables laser_tunables() {
  return {unit(tune::get(tunable::kLasergunSpread)), unit(tune::get(tunable::kLasergunSpeed))};
}

float weapon_spread_with(const WeaponState& state, std::uint8_t stance, const LaserTunables& tunables) {
  const WeaponStats* w = state.active();
  if (!w) return 0.0f;
  // Stances above 2 count as prone.
  const std::size_t s = std::min<std::size_t>(stance, 2);
  const float max = w->hip_spread_max[s], min = w->hip_spread_min[s];
  const float aimed = w->ads_spread + (max - w->ads_spread) * state.bloom;
  if (state.ads >= 1.0f) return aimed;
  const float hip = min + (max - min) * state.bloom;
  // With min 2, max 8, aimed spread 1 and bloom 0.5, hip is 5 and aimed 4.5; full laser at 0.55
  // gives 4.725.
  return hip + (aimed - hip) * state.laser * unit(tunables.spread);
}

float weapon_spread_now(const WeaponState& state, std::uint8_t stance) {
  // Full aim returns before the tunables are used, so the store need not be read.
  if (state.ads >= 1.0f) return weapon_spread_with(state, stance, {});
  return weapon_spread_with(state, stance, laser_tunables());
}

float lasergun_speed_blend_with(const WeaponState& state, const LaserTunables& tunables) {
  const WeaponStats* w = state.stats.get();
  if (!w) return 1.0f;
  const float hip = w->move_speed_scale;
  const float aimed = w->ads_move_speed_scale > 0.0f ? 0.4f * w->ads_move_speed_scale : 0.4f;
  const float laser = state.laser * unit(tunables.speed);
  // The larger fraction wins, so aim and laser never add up; a NaN laser leaves the aim fraction
  // alone.
  const float weight = std::isnan(laser) ? state.ads : std::max(state.ads, laser);
  return hip + (aimed - hip) * weight;
}

float lasergun_speed_blend(const WeaponState& state) { return lasergun_speed_blend_with(state, laser_tunables()); }

}  // namespace weapons
