#pragma once
// Where the animation's bone thinning looks from. The player plugin makes
// these markers required components of its own, so that every main camera
// and every pawn a local player controls has them; the player and the
// killcam fill the two resources the thinning reads.
namespace models {
// On the camera the local player looks through (player::MainCamera).
struct ViewCamera {};
// On each pawn a player of this machine controls (movement::LocalPlayer).
struct LocalViewer {};

// Resource: the local player's base field of view in degrees, the one a
// zoomed camera is measured against (a forced field of view, else the
// field-of-view setting). Written by the player plugin every frame.
struct ViewFov {
  float degrees = 65.0f;
};
// Resource: a killcam replay runs (thinning waits meanwhile: the replay's
// camera is not the player's). Put in and written by the killcam.
struct ReplayRunning {
  bool on = false;
};
}  // namespace models
