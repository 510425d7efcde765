#pragma once
// What bullet fire needs of the pawns and of the damage and explosives
// modules, in one place: hit-box owners and locations, sides, perks and the
// damage and launch messages.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/weapons/fire.hpp"

namespace combat {
struct Hitbox;
}

namespace weapons::combat_link {

eng::Entity hitbox_pawn(const combat::Hitbox& box);
std::uint8_t hitbox_location(const combat::Hitbox& box);
// Both are pawns and on different sides.
bool enemies(const eng::World& world, eng::Entity a, eng::Entity b);
bool is_dead(const eng::World& world, eng::Entity pawn);
// Whether the pawn's loadout lists the perk (the bullet-damage and armour
// perks ignore case; the penetration perk is matched exactly).
bool has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk, bool ignore_case);

void register_messages(eng::App& app);
void send_damage(eng::World& world, const DamageHit& hit);
void send_launch(eng::World& world, const LaunchShot& shot);

}  // namespace weapons::combat_link
