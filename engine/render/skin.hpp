#pragma once
// Skinned meshes as entities: a mesh entity names its joints (entities) and
// an asset of inverse bind matrices, and the joints' GlobalTransforms drive
// the skin every frame. Meshes that name the same joints and inverse bind
// matrices share one set of joint matrices.
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "base/error.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"

namespace eng {

// One matrix per joint: the inverse of the joint's world transform in the bind pose.
struct SkinnedMeshInverseBindposes {
  std::vector<glm::mat4> matrices;
};

// A mesh's vertices name joints by index into `joints` (at most 256). The
// mesh entity's own transform does not place a skinned mesh; its joints do.
struct SkinnedMesh {
  Handle<SkinnedMeshInverseBindposes> inverse_bindposes;
  std::vector<Entity> joints;
};

// Appends each joint's matrix, its world transform times its inverse bind
// matrix. Fails (appending nothing) for no joints, more than 256, or fewer
// inverse bind matrices than joints.
base::Result<void> append_joint_matrices(std::span<const glm::mat4> joint_world,
                                         std::span<const glm::mat4> inverse_bindposes, std::vector<glm::mat4>& out);

}  // namespace eng
