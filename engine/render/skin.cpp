/*
 * Builds the joint matrices of one skin, with every size check ahead of the first append so that a
 * failure leaves the output untouched.
 */
#include "engine/render/skin.hpp"

#include <fmt/format.h>

#include "engine/render/frame.hpp"

namespace eng {

base::Result<void> append_joint_matrices(std::span<const glm::mat4> joint_world,
                                         std::span<const glm::mat4> inverse_bindposes, std::vector<glm::mat4>& out) {
  if (joint_world.empty()) return base::fail("skinned mesh has no joints");
  if (joint_world.size() > render::kMaxJoints)
    return base::fail(fmt::format("skinned mesh has {} joints, more than {}", joint_world.size(), render::kMaxJoints));
  if (inverse_bindposes.size() < joint_world.size())
    return base::fail(fmt::format("skinned mesh has {} joints but {} inverse bind matrices", joint_world.size(),
                                  inverse_bindposes.size()));
  // The inverse bind matrix applies first, taking a vertex into joint space before the joint
  // places it in the world; surplus inverse bind matrices are ignored.
  for (std::size_t i = 0; i < joint_world.size(); ++i) out.push_back(joint_world[i] * inverse_bindposes[i]);
  return {};
}

}  // namespace eng
