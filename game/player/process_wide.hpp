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
