#pragma once
// The player's field of view; the override it takes is declared with the
// pawn layer's process-wide values.
#include "engine/core/world.hpp"
#include "game/player/process_wide.hpp"

namespace player {

// The player's field of view in degrees: the override clamped to 10..120
// when it is positive and finite, else the applied `cg_fov`.
float player_fov(const eng::World& world);

}  // namespace player
