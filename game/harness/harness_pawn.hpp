#pragma once
// Until the match set-up spawns the local player's pawn, the movement
// harnesses (TARNWICK_MOVETEST, TARNWICK_LIPTEST, TARNWICK_WALK,
// TARNWICK_LEANTEST) bring their own: once the map is loaded and no local
// pawn exists, one is spawned at a start point the way a match spawns it.
#include "engine/core/world.hpp"

namespace harness {

// Whether a harness that drives the local pawn is switched on, as the
// environment is now: the move test plugin asks while it is built, so each
// app adds the spawn by its own start's switches.
bool harness_needs_local_pawn();

// Spawns the local player's pawn (combat::spawn_pawn at an allied start
// point, marked movement::LocalPlayer and slot 0 with its input record) when
// the map is ready and none exists. The match set-up replaces this.
void spawn_local_pawn_for_harness(eng::World& world);

}  // namespace harness
