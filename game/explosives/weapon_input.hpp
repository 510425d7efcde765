#pragma once
// What the placed charges read of a pawn's weapons: whether its fire input
// is held and the name of the weapon in its hands.
#include <string_view>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace explosives {

bool pawn_fire_held(const eng::World& world, eng::Entity pawn);
// Empty when the pawn holds no weapon.
std::string_view pawn_weapon_name(const eng::World& world, eng::Entity pawn);

}  // namespace explosives
