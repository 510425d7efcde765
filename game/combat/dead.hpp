#pragma once
// The death mark lives with the movement, which holds dead pawns still.
#include "game/movement/dead.hpp"
