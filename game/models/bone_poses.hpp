#pragma once
// A model's stored rest pose (one model-space transform per bone, a parent
// table and per-bone offsets) as the engine's skeleton wants it: model-space
// matrices, then each bone's transform relative to its parent.
#include <cstddef>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/kinds.hpp"

namespace models {

struct ModelBone {
  bool has_parent = false;
  std::size_t parent = 0;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0};
  glm::vec3 scale{1};
  std::string name;  // empty when the model names none
  glm::vec3 anim_base{0};  // what animation translations are added to
};

// Appends the model-space matrix (engine frame, metres) of bones [first, end).
void bone_model_matrices(const drelk::XModelAsset& model, std::size_t first, std::size_t end,
                         std::vector<glm::mat4>& out);
// Appends one record per bone of [first, end); `matrices` holds every bone's.
void bone_pose_records(const drelk::XModelAsset& model, const std::vector<glm::mat4>& matrices,
                       std::size_t bone_count, std::size_t first, std::size_t end, std::vector<ModelBone>& out);

}  // namespace models
