#pragma once
// The weapon inspect: a fixed 3.4-second timeline of angles and offsets
// that turns the gun toward the player and rolls it over, pivoted about the
// right forearm and a point near the grip.
#include <optional>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/viewmodel/pose.hpp"

namespace viewmodel {

inline constexpr float kInspectLength = 3.4f;

// Advances the inspect time and pose while requested; fades the weight out otherwise.
void advance_inspect(WeaponMotion& m, float dt);

// Bone positions in the view-model frame.
struct InspectBones {
  std::optional<glm::vec3> elbow_ri, wrist_ri, wrist_le;
  std::optional<glm::vec3> tag_weapon, tag_weapon_x;  // origin and unit x axis
};
// The inspect's rotation Qi and translation ti (identity and zero at weight 0).
std::pair<glm::quat, glm::vec3> inspect_transform(const WeaponMotion& m, const InspectBones& b);

// The left arm's weight this frame: smooth(inspect weight) times the stored left-arm weight.
float inspect_left_arm_weight(const WeaponMotion& m);
// The shoulder turn of weight k (15 degrees about the vertical, then -45
// about the right axis, both of the view-model frame) carried into the space
// of the shoulder bone's parent, from the root's and that parent's global
// rotations; it goes in front of the bone's local rotation.
glm::quat inspect_shoulder_turn(float k, glm::quat root_global, glm::quat parent_global);

}  // namespace viewmodel
