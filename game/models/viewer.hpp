#pragma once
// Where the animation's bone thinning looks from. The player plugin makes
// these markers required components of its own, so that every main camera
// and every pawn a local player controls has them.
namespace models {
// On the camera the local player looks through (player::MainCamera).
struct ViewCamera {};
// On each pawn a player of this machine controls (movement::LocalPlayer).
struct LocalViewer {};
}  // namespace models
