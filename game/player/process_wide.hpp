#pragma once
// The pawn layer's process-wide values, each with the reason it is not ECS
// data. A folder below the player that keeps such a value declares it
// itself (the player's folder sits above it), and this list includes it.
//
// The match's mode and hardcore flag, search and destroy's attacking side,
// the number of local players, the scope style, the laptop screen's being
// on, the fly camera's flight and the field-of-view override are resources
// (combat::MatchRules, combat::SdAttackingSide,
// splitscreen::LocalPlayerCount, game/player/scope_style.hpp,
// flycam::Flycam, game/player/fov_override.hpp), and so are the sound
// mixer's levels and whether the app plays without audio output
// (audio::Mixer).
#include <cstdint>

#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_player_count.hpp"

namespace perf {
// "nohud" in TARNWICK_PERF: the HUD is not drawn. Read once from the
// environment when the plugin is built and never written after: a value
// fixed for the program's life.
bool perf_hide_hud();
}  // namespace perf

// The custom camos the menus save and the gun models paint are the app's
// gunmodel::CustomCamos (game/gunmodel/camo_table.hpp).
//
// Counters that only hand out numbers unique in the program:
// - combat/pawn.cpp: the pawns' ids (atomic); an id unique in the program is
//   unique in each app's match, and no system reads the counter.
//
// A thread hand-off and a cache of the disk:
// - grenmark/zones.cpp: the optional game's body rig zone, built once on
//   whichever thread asks first and then published (atomic pointer) to the
//   readers that must not wait for the build; the install's files do not
//   change while the program runs, and every app reads the same rig.
