#pragma once
// Weapons lying on the ground as the pawns and bots see them: the pickup
// component on a dropped weapon and every pawn's take input. The pickups
// (game/pickups) drop, prune, swap and drain them; the bots steer to them
// and press the input.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/entity.hpp"
#include "game/weapons/stats.hpp"

namespace pickups {

// A loadout's weapon entry: "weapon:attachment+attachment", its label, its
// camo and its extra value.
struct WeaponEntry {
  std::string spec;
  std::string label;
  std::optional<std::string> camo;
  std::uint64_t extra = 0;
  friend bool operator==(const WeaponEntry&, const WeaponEntry&) = default;
};

// Component on a dropped weapon.
struct Pickup {
  WeaponEntry entry;
  std::optional<float> expires_at;  // none: lives until taken or pruned
  weapons::WeaponRef weapon;        // compared by identity with the loadouts' records
  std::optional<eng::Entity> dropped_by;
  std::uint32_t clip = 0;
  std::uint32_t reserve = 0;
  float dropped_at = 0.0f;
};

// Component on every pawn: take the best pickup in reach in the coming run
// of the swap (consumed by it whether or not a swap happens).
struct PickupInput {
  bool pressed = false;
};

}  // namespace pickups
