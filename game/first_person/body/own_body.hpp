#pragma once
// The local player's own body: a second copy of the third-person body's
// skinned meshes on a skeleton of its own, posed each frame to stay out of
// the first-person camera's way: head and arms collapsed, legs following
// the third-person animation, the torso upright in its rest pose facing the
// view, set a little behind the eye and following the camera's sway. Drawn
// only by its own player's camera, casting no shadow.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"

namespace eng {
class World;
}

namespace first_person::body {

// One joint of the own skeleton per bone of the third-person skeleton.
struct OwnJoint {
  std::optional<std::size_t> parent;      // none when the bone's parent is not a bone
  std::optional<std::size_t> cut_anchor;  // head and arm bones: the joint they collapse onto
  eng::Transform rest;
  eng::Entity entity;
  eng::Entity source_bone;
  bool upper = false;  // "j_spinelower" or below it
};

// Marker of an own joint entity.
struct OwnBodyJoint {};

// On the local pawn once its own body is built.
struct OwnBody {
  std::optional<std::pair<std::size_t, glm::quat>> spine;  // "j_spinelower" and its rest rotation in model space
  std::optional<std::size_t> mainroot;
  std::optional<std::size_t> spine4;
  eng::Entity source_body;
  std::vector<eng::Entity> source_meshes;
  std::vector<OwnJoint> joints;
  std::vector<std::size_t> order;  // parents before children
  eng::Entity root;
};

// A bone as the planner sees it: its name, parent bone and rest transform.
struct BoneInfo {
  std::string name;
  std::optional<std::size_t> parent;
  eng::Transform rest;
};
// The own skeleton's joints (entities left unset), their order and the
// spine, hips and shoulder joints.
struct JointPlan {
  std::vector<OwnJoint> joints;
  std::vector<std::size_t> order;
  std::optional<std::pair<std::size_t, glm::quat>> spine;
  std::optional<std::size_t> mainroot, spine4;
};
JointPlan plan_own_joints(std::span<const BoneInfo> bones);

// What one frame's pose of an own body reads.
struct PoseFrame {
  glm::mat4 body_world{1.0f};         // the third-person body's world transform
  glm::quat body_local{1, 0, 0, 0};   // its own (local) rotation
  float yaw = 0.0f;
  float eye_height = 1.524f;
  std::uint8_t stance = 0;
  glm::vec3 pawn_position{0.0f};
  std::optional<glm::vec3> camera;  // the slot's world camera, as placed this frame
  float alpha = 1.0f;               // smoothing step, 1 - exp(-dt / 0.1)
};
// The joints' world transforms (none for a joint that has none this frame).
// `source_locals` holds the third-person bones' current local transforms
// (none: identity); `previous` is the smoothing memory, updated.
std::vector<std::optional<glm::mat4>> pose_own_body(const OwnBody& body, const PoseFrame& frame,
                                                    std::span<const std::optional<eng::Transform>> source_locals,
                                                    std::vector<std::optional<eng::Transform>>& previous);
// The same into `out`, with `world` as scratch: both keep their storage from
// frame to frame.
void pose_own_body_into(const OwnBody& body, const PoseFrame& frame,
                        std::span<const std::optional<eng::Transform>> source_locals,
                        std::vector<std::optional<eng::Transform>>& previous,
                        std::vector<std::optional<glm::mat4>>& world, std::vector<std::optional<glm::mat4>>& out);

// Builds, rebuilds, shows, hides and poses every local pawn's own body.
void update_own_body(eng::World& world);

}  // namespace first_person::body
