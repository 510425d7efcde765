#pragma once
// The live grenade lives with combat, which counts the grenades near a pawn.
#include "game/combat/live_grenade.hpp"
