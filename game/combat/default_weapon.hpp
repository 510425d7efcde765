#pragma once
// The weapon state a new or respawned pawn carries. The weapons code owns the
// default weapon record and registers the maker that builds the state from
// it; until one is registered the state is empty.
#include <algorithm>
#include <cstdint>

#include "game/weapons/state.hpp"

namespace combat {

using WeaponStateMaker = weapons::WeaponState (*)();
// Registers the maker (null: none) and answers the one it replaces.
WeaponStateMaker set_default_weapon_state_maker(WeaponStateMaker maker);
weapons::WeaponState default_weapon_state();

// Reserve of a fresh weapon: three magazines, no more than the maximum
// ammunition (never negative, whatever the definition says).
constexpr std::int32_t starting_reserve(std::int32_t magazine, std::int32_t max_ammo) {
  const std::int64_t three = 3 * static_cast<std::int64_t>(std::max(magazine, 0));
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(three, max_ammo)));
}

}  // namespace combat
