#pragma once
// The loadout's side of weapons on the ground: which one a pawn is offered
// (seen, within reach, scored by distance and angle), how a taken weapon
// replaces the one in the hands, and the bots' reach test.
#include <functional>
#include <optional>
#include <set>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "game/loadout/loadout.hpp"
#include "game/weapons/state.hpp"

namespace loadout {

// Whether solid collision lies along the ray from `from` along the unit
// direction `dir`, up to `length` metres (the pickups' collision filter).
using RayBlocked = std::function<bool(glm::vec3 from, glm::vec3 dir, float length)>;

// A weapon on the ground as the loadout takes it (the pickups fill it from
// their component): the class gun its entry names, its record (compared by
// identity with the loadout's) and its cartridges.
struct GroundGun {
  ClassGun gun;
  weapons::WeaponRef stats;
  std::uint32_t clip = 0;
  std::uint32_t reserve = 0;
};

struct PickupCandidate {
  eng::Entity entity;
  ClassGun gun;
  weapons::WeaponRef stats;
  std::uint32_t clip = 0, reserve = 0;  // the ground weapon's, copied
  eng::Transform transform;
  float score = 0.0f;  // lower is better
};

// None when out of reach (128 in), not seen from the eye, or at the eye.
std::optional<PickupCandidate> pickup_candidate(glm::vec3 eye, glm::vec3 view, const RayBlocked& blocked,
                                                eng::Entity entity, const GroundGun& ground,
                                                const eng::Transform& transform);

// The better of `best` and this ground weapon: weapons already claimed in
// this run and weapons the pawn carries are never offered; ties keep `best`.
std::optional<PickupCandidate> pickup_consider(std::optional<PickupCandidate> best,
                                               const std::set<eng::Entity>& claimed, const Loadout& loadout,
                                               const weapons::WeaponState& live, glm::vec3 eye, glm::vec3 view,
                                               const RayBlocked& blocked, eng::Entity entity,
                                               const GroundGun& ground, const eng::Transform& transform);

struct SwappedOut {
  ClassGun gun;
  weapons::WeaponRef stats;
  std::uint32_t clip = 0, reserve = 0;
};
// Puts a ground weapon into the hands in place of the live slot's weapon
// and starts raising it; returns the weapon given up, for the caller to drop.
SwappedOut loadout_swap_in_weapon(Loadout& loadout, weapons::WeaponState& live, ClassGun gun,
                                  weapons::WeaponRef stats, std::uint32_t clip, std::uint32_t reserve, float now);

// Whether the loadout lets its pawn take a ground weapon now: no weapon
// switch under way and no inventory or under-barrel item in the hands.
bool loadout_allows_pickup(const Loadout& loadout);

// Whether a bot standing at `bot` can take the weapon at `weapon`.
bool pickup_within_reach(glm::vec3 bot, const RayBlocked& blocked, glm::vec3 weapon);

}  // namespace loadout
