#pragma once
// Bots and weapons on the ground: a bot whose gun is empty takes a weapon
// lying within reach, and a bot low on reserve walks to a dropped weapon of
// a kind it carries for its cartridges. The swap and the transfer are the
// pickup code's; the bot only looks and presses the pickup input, or sets
// its destination.
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/pickups/records/dropped_weapons.hpp"

namespace bots {

struct GroundWeapon {
  eng::Entity entity;
  const pickups::Pickup* pickup = nullptr;
  glm::vec3 pos{0.0f};
};

// The most cartridges a reserve of this weapon holds: a maximum below 21
// counts magazines.
std::uint32_t weapon_max_reserve(const weapons::WeaponStats& w);

// The first weapon in reach that the bot does not hold and may take, and
// then the nearest of those to the eye (earlier ones win ties).
std::optional<glm::vec3> bot_pick_ground_weapon(glm::vec3 eye, std::span<const loadout::HeldWeapon> held,
                                                const loadout::Loadout& kit, const loadout::RayBlocked& blocked,
                                                std::span<const GroundWeapon> ground);

// The nearest dropped weapon within 30.48 m carrying cartridges for a held
// weapon whose reserve is not full (earlier ones win ties).
std::optional<glm::vec3> bot_nearest_ammo_pickup(glm::vec3 feet, std::span<const loadout::HeldWeapon> held,
                                                 std::span<const GroundWeapon> ground);

void bots_use_ground_weapons(eng::World& world);

}  // namespace bots
