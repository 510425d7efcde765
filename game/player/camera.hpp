#pragma once
// The view of each local player: once a frame the slot's world camera is
// put at the pawn's eye (smoothed over steps, shifted and rolled by the
// lean, bobbed by the walk, low and tilted while dead, or following a
// teammate while dead without respawn) and both of the slot's cameras get
// their field of view, blended between hip and aim.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/movement/mover.hpp"

namespace player {

inline constexpr float kPitchLimit = 1.4835298f;  // 85 degrees

// The eye's take-up of a step: the last seen step accumulator and the
// current offset (metres, added to the eye height).
struct StepSmoothing {
  bool initialised = false;
  float last = 0.0f;
  float offset = 0.0f;
};
// Advances the smoothing by a frame of dt seconds for the mover's step
// accumulator; `off` (smoothing switched off, death view, a run holding the
// camera) zeroes the offset. Returns the accumulator's change.
float step_smooth(StepSmoothing& s, float accumulator, float dt, float smooth_time, bool off);

// The pieces of the view that come from the pawn.
struct ViewInputs {
  glm::vec3 position{0.0f};
  const movement::Mover* mover = nullptr;
  float yaw = 0.0f, pitch = 0.0f;
  float ads = 0.0f;              // aim fraction
  float ads_view_bob_mult = 0.0f;  // the weapon's aim view-bob multiplier
  bool death_view = false;
  bool body_camera = false;
  float lean_roll_degrees = 10.0f;  // `lean.roll`
  float eye_offset = 0.0f;          // the step smoothing's offset
  // The first-person feel's outputs (zero without it).
  float feel_height = 0.0f, feel_pitch = 0.0f, feel_roll = 0.0f;
};
struct ViewPose {
  glm::vec3 eye{0.0f};
  float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
};
ViewPose view_pose(const ViewInputs& in);

// The walk's bob of a mover's view: the eye's sideways and upward offset
// (metres, each rate capped at 8 in) and the aim swing's yaw and pitch
// (degrees at an aim bob multiplier of 1, each rate capped at 45).
struct ViewBob {
  float side = 0.0f, up = 0.0f;
  float yaw_degrees = 0.0f, pitch_degrees = 0.0f;
};
ViewBob view_bob(const movement::Mover& mover);

// Yaw about the vertical axis, then pitch about the camera's x axis, then
// roll about its view axis.
glm::quat camera_rotation(float yaw, float pitch, float roll);

// One frame of the field of view's approach to its target (time constant 1/20 s).
float smooth_fov(float fov, float target, float dt);

// The first-person feel's offsets of a pawn's view, on the pawn: written by
// the feel's own system before the camera (first_person/feel); none or zero
// without it.
struct ViewFeel {
  float height = 0.0f;     // metres, added to the eye
  float pitch = 0.0f;      // radians
  float roll = 0.0f;       // radians
  float fov_punch = 0.0f;  // degrees, added to the field of view
  friend bool operator==(const ViewFeel&, const ViewFeel&) = default;
};

// Written by a run that holds the local camera (the live hands' scenario,
// before the camera): no step smoothing while it holds.
struct CameraHold {
  bool held = false;
  friend bool operator==(const CameraHold&, const CameraHold&) = default;
};

// On a local player whose camera follows a teammate while it waits for the
// next round: the teammate's name, for the HUD, and the teammate's pawn,
// whose body that slot's view leaves out (its eye is inside it).
struct Spectating {
  std::string name;
  eng::Entity target;
  friend bool operator==(const Spectating&, const Spectating&) = default;
};

void update_player_camera(eng::World& world);
// Which living teammate each dead local player waiting for the next round
// follows (Fire: the next one), as its Spectating; the camera then looks
// from that teammate's eye.
void follow_teammates(eng::World& world);

}  // namespace player
