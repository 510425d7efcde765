#pragma once
// What the placed charges read of a pawn's weapons: whether its fire input
// is held and the name of the weapon in its hands. The weapons code
// registers the fire reader; without one no pawn fires.
#include <string_view>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace explosives {

using FireReader = bool (*)(const eng::World&, eng::Entity);
void set_fire_reader(FireReader reader);
bool pawn_fire_held(const eng::World& world, eng::Entity pawn);
// Empty when the pawn holds no weapon.
std::string_view pawn_weapon_name(const eng::World& world, eng::Entity pawn);

}  // namespace explosives
