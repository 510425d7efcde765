#pragma once
// The landing message alone, for readers that need nothing else of movement.
#include "game/movement/mover.hpp"
