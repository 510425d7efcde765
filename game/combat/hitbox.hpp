#pragma once
// The five hit locations of a pawn and the component on each of its
// hit-location children.
#include <cstdint>

#include "engine/core/entity.hpp"
#include "game/collision/layers.hpp"

namespace combat {

// Also the numbering of damage and kill messages and of the weapons'
// per-location damage multipliers.
enum class HitLocation : std::uint8_t { Head = 0, Neck = 1, Torso = 2, TorsoLower = 3, Legs = 4 };
inline constexpr std::uint8_t kHitLocationCount = 5;

struct Hitbox {
  eng::Entity pawn;  // the owning pawn
  HitLocation location = HitLocation::Head;
  friend bool operator==(const Hitbox&, const Hitbox&) = default;
};

// Collision layer of the hit locations (layer 3); they filter nothing, so
// only queries whose mask includes it find them.
inline constexpr std::uint32_t kHitboxLayer = collision::bits(collision::Layer::Hitbox);

}  // namespace combat
