#pragma once
// The pawn layer's process-wide flags. Each is one value for the whole
// program by the game's own definition, written by one system and read by
// systems of other features; the rest of the pawn's state is ECS data.
#include <atomic>

namespace flycam {
// The fly camera is on: player input, the HUD, the chat and the scope stand aside.
std::atomic<bool>& flycam_active();
}  // namespace flycam

namespace cover {
// The cover prompt's flags (a spot can be taken here; the player is in
// cover) and the crosshair's (the shot is blocked), written by the cover
// systems each frame for the local player; the HUD, the pad hints and
// bindings and a guest's automatic cover key read them.
bool cover_hint_available();
bool cover_hint_engaged();
bool cover_shot_blocked();
void set_cover_hint_available(bool v);
void set_cover_hint_engaged(bool v);
void set_cover_shot_blocked(bool v);
}  // namespace cover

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
