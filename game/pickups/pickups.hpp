#pragma once
// The pickups feature: dropped weapons of dying and downed pawns, the swap
// of the weapon in hand for one on the ground, draining a ground weapon's
// cartridges into the same weapon's reserve, and expiry. The rules live in
// pickup.hpp; these are the systems and the spawner both drops and swaps use.
#include <functional>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/pickups/pickup.hpp"

namespace pickups {

// A ground weapon's entry as a class gun and back: the entry's text is the
// variant id, its number the camo.
loadout::ClassGun class_gun_of(const pickups::WeaponEntry& entry);
pickups::WeaponEntry weapon_entry_of(const loadout::ClassGun& gun);
// A pickup as the loadout takes it.
loadout::GroundGun ground_gun_of(const pickups::Pickup& pickup);

// Component on each local player: the display name of the weapon a use
// press would take now; none when no swap is possible.
struct PickupHint {
  std::optional<std::string> name;
};

// Resource: builds a ground weapon's model under its entity; false when it
// cannot be built (the pickup is then not spawned). The plugin installs the
// gun-model builder over the match content; tests put in their own.
struct PickupModels {
  std::function<bool(eng::World&, eng::Commands&, eng::Entity root, const pickups::WeaponEntry& entry)> build;
};

struct PickupPlacement {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Spawns one ground weapon (commands applied after the calling system).
// Returns the new entity, or none when its model cannot be built.
std::optional<eng::Entity> spawn_pickup(eng::World& world, weapons::WeaponRef record, const pickups::WeaponEntry& entry,
                                        std::uint32_t clip, std::uint32_t reserve, PickupPlacement at,
                                        glm::vec3 velocity, std::optional<eng::Entity> dropped_by, float now,
                                        std::optional<float> expires_at);
// Despawns the ground weapons pruning asks to go before one more is dropped.
void prune_ground_weapons(eng::World& world, std::span<const glm::vec3> pawns);

void pickup_attach_inputs(eng::World& world);
void drop_weapons(eng::World& world);
void pickup_scavenge_ammo(eng::World& world);
void pickup_swap(eng::World& world);
void expire_pickups(eng::World& world);
// The systems a harness places its input between: the pickups take their
// inputs, then swap.
void pickup_attach_inputs(eng::World& world);
void pickup_swap(eng::World& world);

struct PickupsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace pickups
