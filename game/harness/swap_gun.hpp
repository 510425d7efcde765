#pragma once
// The swap runs' set-up: the enemy they kill must drop a gun the player can
// swap for, so it is handed one the player does not carry.
#include "engine/core/world.hpp"

namespace harness {

// Puts in `victim`'s hand, loaded in full (an emptied gun is not dropped),
// the first gun of its loadout that `player` does not carry, and refreshes
// the loadout facts. Does nothing when either has no loadout or the victim
// has no such gun.
void hand_victim_a_gun_the_player_lacks(eng::World& world, eng::Entity player, eng::Entity victim, float now);

}  // namespace harness
