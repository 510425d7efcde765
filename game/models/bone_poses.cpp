/*
 * Turns a model's stored base matrices into engine-frame matrices, then those into parent-relative
 * records. The second step looks parents up by absolute bone number, so the matrices it is given
 * must start at bone 0 even when only a later range is recorded.
 */
#include "game/models/bone_poses.hpp"

#include <cmath>

#include "game/models/units.hpp"

namespace models {

void bone_model_matrices(const drelk::XModelAsset& model, std::size_t first, std::size_t end,
                         std::vector<glm::mat4>& out) {
  for (std::size_t i = first; i < end; ++i) {
    glm::quat q(1, 0, 0, 0);
    glm::vec3 t(0);
    if (i < model.base_mats.size()) {
      const auto& b = model.base_mats[i];
      // Outside (x, y, z, w) turned to (x, z, -y, w).
      float x = b.quat[0], y = b.quat[2], z = -b.quat[1], w = b.quat[3];
      const float len = std::sqrt(x * x + y * y + z * z + w * w);
      x /= len, y /= len, z /= len, w /= len;
      // A zero quaternion divides into NaN here; the identity set above then stands, while the
      // translation is still taken.
      if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w)) q = glm::quat(w, x, y, z);
      t = game_pos_to_engine(b.trans);
    }
    glm::mat4 m = glm::mat4_cast(q);
    m[3] = glm::vec4(t, 1.0f);
    out.push_back(m);
  }
}

void bone_pose_records(const drelk::XModelAsset& model, const std::vector<glm::mat4>& matrices,
                       std::size_t bone_count, std::size_t first, std::size_t end, std::vector<ModelBone>& out) {
  const std::size_t roots = model.num_root_bones;
  for (std::size_t i = first; i < end; ++i) {
    ModelBone b;
    const glm::mat4 own = i < matrices.size() ? matrices[i] : glm::mat4(1.0f);
    glm::mat4 local = own;
    std::size_t p = 0;
    if (i >= roots) {
      const std::size_t k = i - roots;
      // The parent table starts after the roots and holds distances back: with one root, bone 3
      // reads parents[2], and a 2 there gives parent 1. A distance larger than i wraps to a huge
      // index, which fails the bound below and leaves the bone without a parent.
      p = i - (k < model.parents.size() ? model.parents[k] : 0);
      b.parent = p;
      if (p < bone_count && p < matrices.size()) {
        local = glm::inverse(matrices[p]) * own;
        b.has_parent = true;
      }
    }
    const glm::vec3 cx(local[0]), cy(local[1]), cz(local[2]);
    const float det = glm::determinant(glm::mat3(local));
    // A mirrored matrix is no pure rotation, so the flip goes into the x scale; dividing by it
    // leaves proper axes for the quaternion.
    const float sign = std::isnan(det) ? NAN : (det < 0.0f ? -1.0f : 1.0f);
    b.scale = {glm::length(cx) * sign, glm::length(cy), glm::length(cz)};
    b.rotation = columns_to_quat(cx / b.scale.x, cy / b.scale.y, cz / b.scale.z);
    b.translation = glm::vec3(local[3]);
    if (i >= roots && i - roots < model.trans.size()) {
      b.anim_base = game_pos_to_engine(model.trans[i - roots]);
    } else {
      b.anim_base = b.translation;
    }
    if (i < model.bone_names.size()) b.name = model.bone_names[i];
    out.push_back(std::move(b));
  }
}

}  // namespace models
