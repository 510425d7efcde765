#pragma once
// The local player's mark lives with the movement, which steers the marked pawn.
#include "game/movement/local_player.hpp"
