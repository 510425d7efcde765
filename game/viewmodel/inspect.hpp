#pragma once
// The weapon inspect: a fixed 3.4-second timeline of angles and offsets
// that turns the gun toward the player and rolls it over, pivoted about the
// right forearm and a point near the grip.
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// Where the inspect turns about: the right forearm's axis, the grip point,
// the elbow and the pivot between them, with the fallbacks for missing bones.
struct InspectPivot {
  glm::vec3 forearm{0.0f, 0.0f, -1.0f};
  glm::vec3 grip{0.0f}, elbow{0.0f}, pivot{0.0f};
};
InspectPivot inspect_pivot(const InspectBones& b);

// The inspect's rotation Qi and translation ti (identity and zero at weight 0).
std::pair<glm::quat, glm::vec3> inspect_transform(const WeaponMotion& m, const InspectBones& b);

// The developer line of TARNWICK_INSPECT_DEBUG, logged in the frames that
// begin within the first 0.06 s of an inspect.
bool inspect_debug_due(const WeaponMotion& m, float dt);
// A named bone's position in the view-model frame (none when missing).
using DebugBone = std::pair<std::string_view, std::optional<glm::vec3>>;
// Angle in degrees between the forearm axis and the barrel (tag_weapon to
// tag_flash; the forearm axis itself when either is missing).
float forearm_barrel_degrees(glm::vec3 forearm, std::optional<glm::vec3> tag_weapon, std::optional<glm::vec3> tag_flash);
// "inspect {bones}: forearm-barrel {angle} deg; pivot {p} elbow {e} forearm {axis}",
// positions in whole inches.
std::string inspect_debug_line(std::span<const DebugBone> bones, float angle_degrees, const InspectPivot& p);
// A bone list as "name (x, y, z)" in whole inches ("name none" when missing), joined by `separator`.
std::string debug_bone_list(std::span<const DebugBone> bones, std::string_view separator);

// The left arm's weight this frame: smooth(inspect weight) times the stored left-arm weight.
float inspect_left_arm_weight(const WeaponMotion& m);
// The shoulder turn of weight k (15 degrees about the vertical, then -45
// about the right axis, both of the view-model frame) carried into the space
// of the shoulder bone's parent, from the root's and that parent's global
// rotations; it goes in front of the bone's local rotation.
glm::quat inspect_shoulder_turn(float k, glm::quat root_global, glm::quat parent_global);

}  // namespace viewmodel
