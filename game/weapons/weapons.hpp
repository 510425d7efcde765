#pragma once
// The weapons plugin: the weapon messages, the penetration table, the stock
// weapon and the fire system, run after the movement step.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/weapons/fire.hpp"

namespace weapons {

// Every living shooter's weapon advanced by one frame, its shots traced and
// their messages sent.
void fire_weapons(eng::World& world);

// The scene of a world: world colliders through the collision world, hit
// boxes tested at their pawns' poses of this tick.
std::unique_ptr<ShotScene> world_shot_scene(const eng::World& world);

// Whether a loadout's perk list holds `perk`, ignoring ASCII case; false
// without a loadout. The fire system's test of the shooter's and the
// victim's perks.
bool weapon_has_perk(std::optional<std::span<const std::string>> perks, std::string_view perk);

// Every pawn that begins a life (combat::LifeStarted: spawned or respawned)
// gets a fresh weapon state holding the stock weapon, a full clip and three
// clips in reserve (no more than the weapon's maximum). WeaponsPlugin adds
// it; an app of the pawns without the weapons' other systems may add it alone.
void arm_new_lives(eng::App& app);

struct WeaponsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace weapons
