#pragma once
// The pawn layer's process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one system and read by
// systems of other features; the rest of the pawn's state is ECS data.
#include <atomic>
#include <cstdint>

namespace combat {
// The running match's mode number (0 war .. 6 third-person war), its
// hardcore flag and search and destroy's attacking side (1 makes team 1 the
// attackers, any other value team 0): written by the match set-up (the side
// also by search and destroy's rounds) and read without a world by
// spawning, the damage rules, the HUD and the bots.
std::uint8_t match_mode();
void set_match_mode(std::uint8_t mode);
bool match_hardcore();
void set_match_hardcore(bool hardcore);
std::uint8_t sd_attacking_side();
void set_sd_attacking_side(std::uint8_t side);
}  // namespace combat

namespace player {
// A field of view (degrees) that replaces the `cg_fov` setting wherever a
// field of view is computed while it is a positive finite number; 0 when
// unset. The campaign and the lean test set and clear it.
std::atomic<float>& fov_override();
}  // namespace player

namespace splitscreen {
// Local players (split-screen slots), 1 to 4; 1 outside split screen: kept
// by the split-screen systems, read by the renderer's settings, the cameras
// and the match set-up.
std::uint32_t local_player_count();
void set_local_player_count(std::uint32_t n);
}  // namespace splitscreen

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
