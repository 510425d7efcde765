#pragma once
// While the local player holds the airstrike laptop up, both arms of the
// first-person rig bend (two-bone inverse kinematics per arm) so that the
// wrists reach two grip points on the laptop, and the hands turn so that the
// fingers and thumbs point the tuned ways; the correction eases in and out.
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"

namespace killstreaks::hands {

// One arm solved in a common frame: the shoulder S, elbow E and wrist W
// now, the aim point P. The shoulder's and the elbow's corrections (world
// rotations multiplied in front of theirs); none when the arm is skipped.
struct ArmTurn {
  glm::quat shoulder{1, 0, 0, 0};
  glm::quat elbow{1, 0, 0, 0};  // applied after the shoulder's: q_e * q_s
  glm::vec3 elbow_at{0};        // where the elbow goes
};
std::optional<ArmTurn> solve_arm(glm::vec3 s, glm::vec3 e, glm::vec3 w, glm::vec3 p);

// The rotation that turns the frame (f, t) into (F, T) (each a direction
// and a second direction across it); none when degenerate.
std::optional<glm::quat> frame_turn(glm::vec3 f, glm::vec3 t, glm::vec3 F, glm::vec3 T);

void pose_laptop_hold(eng::World& world);

}  // namespace killstreaks::hands
