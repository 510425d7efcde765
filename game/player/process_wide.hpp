#pragma once
// The pawn layer's process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one system and read by
// systems of other features; the rest of the pawn's state is ECS data.
// A folder below the player that keeps such a value declares it itself
// (the player's folder sits above them), and this list includes it:
// - combat's match rules (mode number, hardcore, search and destroy's
//   attacking side): game/combat/match_rules.hpp;
// - the number of local players: game/splitscreen/local_player_count.hpp.
#include <atomic>
#include <cstdint>

#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_player_count.hpp"

namespace player {
// A field of view (degrees) that replaces the `cg_fov` setting wherever a
// field of view is computed while it is a positive finite number; 0 when
// unset. The campaign and the lean test set and clear it.
std::atomic<float>& fov_override();
}  // namespace player

namespace perf {
// "nohud" in TARNWICK_PERF: the HUD is not drawn (set once by the plugin).
bool perf_hide_hud();
}  // namespace perf

namespace flycam {
// The fly camera is on: player input, the HUD, the chat and the scope stand aside.
std::atomic<bool>& flycam_active();
}  // namespace flycam

namespace ui::scope3d {
// The scope style flags (`cg_scopestyle` "lens" and "3d"), both off by
// default: written each frame by the scope overlay, read by the aiming
// view, the 3D scope and the scope's own camera.
std::atomic<bool>& scope_lens_on();
std::atomic<bool>& scope_3d_on();
// The first local player's airstrike laptop screen is up: the look and the
// pad's aim assist leave the mouse and stick to the laptop cursor.
std::atomic<bool>& laptop_up();
}  // namespace ui::scope3d
