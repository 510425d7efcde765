#pragma once
// The view model's pose relative to its camera: idle sway, the sprint pose
// of weapons that have one, the walking bob, the recoil kick with the
// first-person feel and live-hands offsets, the gun-position preset and the
// laser-aim hold, composed into one rotation and one translation. Pure
// functions over the pawn's values, so the formulas can be checked alone.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace viewmodel {

// The weapon's sprint pose and the running state of the pose system.
struct WeaponMotion {
  bool pose_present = false;
  float sprint_bob_h = 0, sprint_bob_v = 0;
  float sprint_rot_pitch = 0, sprint_rot_yaw = 0, sprint_rot_roll = 0;
  float sprint_ofs_forward = 0, sprint_ofs_right = 0, sprint_ofs_up = 0;
  bool inspect_requested = false;
  float inspect_time = 0;
  float idle_phase = 0, idle_factor = 1, sprint_blend = 0;
  float inspect_pitch = 0, inspect_yaw = 0, inspect_roll = 0;
  float inspect_forward = 0, inspect_left = 0, inspect_up = 0;
  float inspect_left_arm = 0, inspect_weight = 0;
};

// What the pose reads of the weapon definition.
struct PoseWeapon {
  float idle_crouch_factor = 1, idle_prone_factor = 1;
  float hip_idle_speed = 1, ads_idle_speed = 1;
  float hip_idle_amount = 0, ads_idle_amount = 0;
  float ads_bob_factor = 1;
  float sprint_in_time = 0.5f, sprint_out_time = 0.5f;  // seconds
  bool scope_overlay = false;
};

// Six view-model offsets: pitch, yaw, roll (degrees), forward, left, up (inches).
using HandOffsets = std::array<float, 6>;

struct PoseInputs {
  std::uint8_t stance = 0;  // 0 standing, 1 crouched, 2 prone
  bool sprinting = false;
  float bob_cycle = 0;
  glm::vec2 velocity{0};  // horizontal, metres per second
  float kick_pitch = 0, kick_yaw = 0;
  float aim = 0, laser_aim = 0;
  HandOffsets feel{};  // first-person feel plus live hands, summed
  bool live_hands_active = false;  // live hands present and enabled
  float live_hands_idle_weight = 1;
  PoseWeapon weapon;
};

struct PoseTunables {
  float laser_pitch = -2, laser_yaw = 2, laser_roll = -38;
  float laser_forward = -1, laser_left = 1, laser_up = 1.5f;
  float laser_pivot_forward = 14, laser_pivot_left = -5, laser_pivot_up = -5;
  glm::vec3 live_hands_pivot{10, -6, -7};  // forward, left, up, inches
  glm::vec3 gun_position{0};               // forward, left, up, inches
};

struct ViewPose {
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0};
  glm::quat view{1, 0, 0, 0};  // the view rotation Qv (sway, bob and kick) the pose was built with
};

// The angles of steps 1 to 4 (degrees) and the sprint weight.
struct PoseAngles {
  float pitch = 0, yaw = 0, roll = 0;
  float sprint = 0;          // smooth(sprint blend), 0 without a pose
  float bob_vertical = 0;    // before the aim factor
  float bob_horizontal = 0;
  float hand_pitch = 0, hand_yaw = 0, hand_roll = 0;  // the live-hands rotation
};

inline const glm::quat kViewModelBase{0.7071068f, 0.0f, 0.7071068f, 0.0f};  // w, x, y, z

float smooth(float x);
// R_y(yaw) R_x(pitch) R_z(roll), radians.
glm::quat euler_yxz(float yaw, float pitch, float roll);

// Advances the motion state and gives the angles.
PoseAngles view_model_angles(const PoseInputs& in, WeaponMotion& m, float dt);
// The whole pose, the inspect rotation and translation given (identity and zero when none).
ViewPose compose_view_model_pose(const PoseInputs& in, const PoseAngles& angles, const PoseTunables& t,
                                 glm::quat inspect_rotation = glm::quat(1, 0, 0, 0),
                                 glm::vec3 inspect_translation = glm::vec3(0));
// One frame's pose: the angles (advancing the motion state), the sprint
// offsets folded into the feel offsets, then the whole pose with the
// inspect's rotation and translation.
ViewPose pose_view_model(const PoseInputs& in, WeaponMotion& m, float dt, const PoseTunables& t,
                         glm::quat inspect_rotation = glm::quat(1, 0, 0, 0),
                         glm::vec3 inspect_translation = glm::vec3(0));

// The gun-position preset (0 far, 1 standard, 2 close) from TARNWICK_GUNPOS, else
// the applied cg_gunposition setting.
int gun_position_preset(std::optional<std::string_view> env, int setting, float elapsed);
// (forward, left, up) inches of the preset at this time; reads TARNWICK_GUNPOS, the
// applied settings and the tunables.
glm::vec3 gun_position_offset(std::uint32_t gun_position, float elapsed);
glm::vec3 livehands_pivot();
// The tunables read now (the laser ones only when the hold is above 0).
PoseTunables pose_tunables(float laser_aim, float elapsed, std::uint32_t gun_position);

}  // namespace viewmodel
