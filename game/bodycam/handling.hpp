#pragma once
// Gun handling of the body-camera style: four damped springs and a few
// oscillators per local player make the gun trail the mouse, kick when
// fired, bob with the steps, dip on landing, breathe, swing down when
// sprinting and tuck away from a wall ahead; the camera gets its own gentler
// shake. The result is the gun's and camera's offsets for the placement and
// the shot's free aim for the weapons. Lengths metres, angles radians.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace eng {
class World;
}

namespace bodycam {

// On the local player's pawn while the style is Bodycam.
struct Handling {
  glm::quat gun_rotation{1.0f, 0.0f, 0.0f, 0.0f};     // gun relative to the view
  glm::quat camera_rotation{1.0f, 0.0f, 0.0f, 0.0f};  // camera relative to its mount
  glm::vec3 gun_sway{0.0f};  // spring 1: yaw, pitch, roll
  glm::vec3 gun_sway_rate{0.0f};
  glm::vec3 gun_kick{0.0f};  // spring 2: x right, y up, z back
  glm::vec3 gun_kick_rate{0.0f};
  glm::vec3 camera_shake{0.0f};  // spring 3: yaw, pitch, roll
  glm::vec3 camera_shake_rate{0.0f};
  glm::vec3 camera_jolt{0.0f};  // spring 4
  glm::vec3 camera_jolt_rate{0.0f};
  float wall_tuck = 0.0f;  // 0..1
  std::int32_t last_step = 0;
  float clock = 0.0f;
  glm::vec3 gun_offset{0.0f};     // gun relative to the eye, view space
  glm::vec3 camera_offset{0.0f};  // camera offset, mount space
  bool lag_valid = false;
  glm::vec2 lag_angles{0.0f};  // yaw, pitch of the trailing mount
};

// The eye offset of the mover's lean in world axes: a full lean is 16 in
// sideways along the yaw's right vector and 2 in down.
glm::vec3 lean_eye_offset(const movement::Mover& mover, float yaw);

// The random draws of one own shot: r1, r2, r3, r4 in [-1, 1), u in [0, 1).
struct ShotDraw {
  float r1 = 0, u = 0, r2 = 0, r3 = 0, r4 = 0;
};

// What one frame of handling reads.
struct HandlingFrame {
  float dt = 0.0f;  // the frame time (clamped to 0.05 s inside)
  glm::vec3 position{0.0f};
  movement::Mover mover;
  float yaw = 0.0f, pitch = 0.0f;
  float aim = 0.0f;          // aim-down-sights fraction
  float speed_scale = 1.0f;  // the movement tuning's first value
  glm::vec2 look{0.0f};      // radians of view turn from the mouse this frame (x, y), 0 when not grabbed
  std::span<const ShotDraw> shots;
  float landed = 0.0f;  // the largest fall of the frame, inches
  // Distance to solid geometry along a ray (origin, unit direction, maximum), none without a hit.
  std::function<std::optional<float>(glm::vec3, glm::vec3, float)> probe;
};

// One frame of the simulation; none when dt is not positive (nothing moves).
std::optional<weapons::FreeAim> advance_handling(Handling& h, const HandlingFrame& f);
// The rest value, keeping the lag angles (a dead pawn).
void reset_handling(Handling& h);

// Each frame in a match, between movement and weapons.
void simulate_handling(eng::World& world);

}  // namespace bodycam
