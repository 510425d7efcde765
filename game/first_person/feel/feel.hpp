#pragma once
// The first-person feel: the pawn's movement, look rate, landings, stair
// steps and shots turned into small spring-damped offsets of the camera and
// the gun (sway, walking bob, breathing, dips, shot kick, a field-of-view
// punch). Nothing here moves the pawn, its aim or its bullets.
//
// Lengths in inches and gun angles in degrees unless a field says otherwise.
#include <cstdint>
#include <optional>
#include <utility>

#include <glm/vec3.hpp>

#include "game/movement/mover.hpp"
#include "game/weapons/stats.hpp"

namespace eng {
class World;
class App;
}  // namespace eng

namespace first_person::feel {

struct Feel {
  std::optional<std::pair<const weapons::WeaponStats*, std::uint32_t>> last_shot;
  std::optional<glm::vec3> last_local_velocity;  // forward, left, up; inches per second
  std::optional<float> last_eye_height;          // metres
  std::optional<float> last_step_offset;         // metres
  std::optional<std::pair<float, float>> last_view;  // pitch, yaw
  float last_vertical_speed = 0.0f;
  bool was_on_ground = false;

  glm::vec3 gun_offset{0.0f}, gun_offset_velocity{0.0f};
  glm::vec3 gun_angles{0.0f}, gun_angles_velocity{0.0f};
  glm::vec3 kick_angles{0.0f}, kick_angles_velocity{0.0f};
  float fov_punch = 0.0f, fov_punch_velocity = 0.0f;
  float step_dip = 0.0f, step_dip_velocity = 0.0f;
  float land_dip = 0.0f, land_dip_velocity = 0.0f;

  float breath_time = 0.0f;
  std::int32_t last_foot = 0;
  float noise = 0.0f;
  float roll_sign = 0.0f;
  glm::vec3 bob_offset{0.0f};
  glm::vec3 bob_angles{0.0f};

  float view_height = 0.0f;  // metres
  float view_pitch = 0.0f;   // radians
  float view_roll = 0.0f;    // radians
  glm::vec3 gun_angles_out{0.0f};
  glm::vec3 gun_offset_out{0.0f};
  float fov_punch_out = 0.0f;  // degrees
  friend bool operator==(const Feel&, const Feel&) = default;
};

// Advances a three-component spring in sub-steps of at most 4 ms (at most 16).
void spring_step(glm::vec3& position, glm::vec3& velocity, glm::vec3 target, float stiffness, float damping_ratio,
                 float dt);

struct FeelFrame {
  float frame_dt = 0.0f;
  bool sway = true, bob = true, live_hands = true;
  float weight = 1.0f;  // TARNWICK_FP_WEIGHT
  movement::Mover mover;
  float yaw = 0.0f, pitch = 0.0f;
  const weapons::WeaponStats* record = nullptr;
  float ads = 0.0f;
  std::uint32_t shots = 0;
};

// One frame of the feel for one pawn.
void feel_step(Feel& feel, const FeelFrame& frame);

void attach_feel(eng::World& world);
void update_feel(eng::World& world);
void first_person_add_feel_systems(eng::App& app);

}  // namespace first_person::feel
