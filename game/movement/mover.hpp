#pragma once
// A pawn's movement state, its per-tick input and view angles, the movement
// tuning, the markers that take a pawn out of the movement systems, the
// landing message, and the constants of the movement model.
//
// Lengths are metres, speeds m/s, angles radians, times milliseconds of the
// mover's own clock unless a field says otherwise. The model is tuned in the
// outside game's inches (1 in = 0.0254 m). Yaw 0 looks along -z.
#include <cstdint>
#include <limits>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace movement {

inline constexpr float kInch = 0.0254f;

struct Mover {
  std::optional<glm::vec3> push;    // outside push replacing walking while it lasts
  std::optional<glm::vec3> ladder;  // held ladder's horizontal normal, towards the mover
  float sprint_start = 0.0f;        // clock ms; 0 = never sprinted
  float sprint_end = 0.0f;
  float sprint_budget = 0.0f;
  bool sprint_locked = false;
  std::uint64_t mantle_anim = 0;
  float mantle_time = 0.0f;  // seconds
  glm::vec3 mantle_dir{0.0f};
  bool mantle_over = false;
  std::uint8_t mantle = 2;  // 0 mantling, ends standing; 1 ends crouched; 2 not mantling
  glm::vec3 velocity{0.0f};
  glm::vec3 ground_normal{0.0f, 1.0f, 0.0f};
  float stance_time = std::numeric_limits<float>::max();
  float eye_height = 1.524f;
  float sprint_left = 4.0f;  // seconds
  float sprint_scale = 1.0f;
  float jump_slowdown = 0.0f;
  float jump_time = -10000.0f;
  float jump_start_y = 0.0f;
  float fall_peak_y = std::numeric_limits<float>::lowest();
  float clock = 1.0f;
  float bob_phase = 0.0f;
  float lean = 0.0f;
  float step_offset = 0.0f;
  bool on_ground = false;
  bool ground_hit = false;
  bool sprinting = false;
  bool jumped = false;
  bool jump_held = false;
  bool can_mantle = false;
  bool ladder_locked = false;
  std::uint8_t stance = 0;  // 0 standing, 1 crouching, 2 prone
  std::uint8_t prev_stance = 0;

  bool mantling() const { return mantle != 2; }
  friend bool operator==(const Mover&, const Mover&) = default;
};

struct MoveInput {
  float forward = 0.0f;      // -1..1
  float right = 0.0f;        // -1..1
  float speed_scale = 1.0f;  // 0 or less also forbids sprinting
  float lean = 0.0f;         // -1..1
  std::uint8_t stance = 0;
  bool jump = false;
  bool sprint = false;
  friend bool operator==(const MoveInput&, const MoveInput&) = default;
};

struct ViewAngles {
  float yaw = 0.0f;
  float pitch = 0.0f;  // positive looks up
  friend bool operator==(const ViewAngles&, const ViewAngles&) = default;
};

struct MoveTuning {
  float speed = 1.0f;
  float accel = 9.0f;
  float friction = 5.5f;
  float sprint = 1.5f;
  friend bool operator==(const MoveTuning&, const MoveTuning&) = default;
};

// The movement systems leave the pawn alone (dead pawns, practice targets).
struct Frozen {};
// Moved by networked play, not by the movement systems.
struct NetDriven {};

// A mover came down on walkable ground after being airborne.
struct Landed {
  eng::Entity pawn;
  float fall = 0.0f;  // inches, never below 0
};

// Constants of the model.
inline constexpr float kRadius = 15 * kInch;
inline constexpr float kStandHeight = 70 * kInch;
inline constexpr float kCrouchHeight = 50 * kInch;
inline constexpr float kProneHeight = 30 * kInch;
inline constexpr float kStandEye = 60 * kInch;
inline constexpr float kCrouchEye = 40 * kInch;
inline constexpr float kProneEye = 11 * kInch;
inline constexpr float kBaseSpeed = 190 * kInch;
inline constexpr float kGravity = 800 * kInch;
inline constexpr float kJumpHeight = 39 * kInch;
inline constexpr float kJumpSpeed = 6.3449f;
inline constexpr float kJumpSpeedSquared = 40.257984f;
inline constexpr float kStepHeight = 18 * kInch;
inline constexpr float kProneStepHeight = 10 * kInch;
inline constexpr float kWalkable = 0.7f;
inline constexpr float kOverclip = 1.001f;
inline constexpr float kFullSprintMs = 4000.0f;
inline constexpr float kLeanDistance = 16 * kInch;

// A stance number from outside made safe to index with (anything past prone
// counts as prone).
constexpr std::uint8_t stance_index(std::uint8_t stance) { return stance > 2 ? 2 : stance; }
constexpr float stance_height(std::uint8_t s) {
  constexpr float h[3] = {kStandHeight, kCrouchHeight, kProneHeight};
  return h[stance_index(s)];
}
constexpr float stance_center(std::uint8_t s) { return stance_height(s) * 0.5f; }
constexpr float stance_eye(std::uint8_t s) {
  constexpr float e[3] = {kStandEye, kCrouchEye, kProneEye};
  return e[stance_index(s)];
}
constexpr float stance_speed(std::uint8_t s) {
  constexpr float v[3] = {1.0f, 0.65f, 0.15f};
  return v[stance_index(s)];
}

// Forward and right of a yaw on the ground plane; the view direction of
// (yaw, pitch).
glm::vec3 yaw_forward(float yaw);
glm::vec3 yaw_right(float yaw);
glm::vec3 view_direction(float yaw, float pitch);

}  // namespace movement
