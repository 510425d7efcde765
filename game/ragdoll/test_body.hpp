#pragma once
// A small standing soldier for the ragdoll tests: the bones a body's
// skeleton has (the fifteen particle bones, the spine between them, a
// weapon tag and the balls of the feet), with world matrices, and the
// particle positions they give.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "game/ragdoll/model.hpp"
#include "game/ragdoll/solver.hpp"

namespace ragdoll::test {

struct RigRow {
  const char* name;
  int parent;
  glm::vec3 at;  // metres, standing at the origin facing -z, left along -x
};
// Heights from the feet; the body's left is -x.
inline const std::array<RigRow, 22> kStanding = {{
    {"j_mainroot", -1, {0.0f, 1.0f, 0.0f}},
    {"pelvis", 0, {0.0f, 1.0f, 0.0f}},
    {"j_spinelower", 1, {0.0f, 1.1f, 0.0f}},
    {"j_spineupper", 2, {0.0f, 1.3f, 0.0f}},
    {"j_spine4", 3, {0.0f, 1.5f, 0.0f}},
    {"j_neck", 4, {0.0f, 1.65f, 0.0f}},
    {"j_head", 5, {0.0f, 1.75f, 0.0f}},
    {"j_shoulder_ri", 4, {0.2f, 1.55f, 0.0f}},
    {"j_elbow_ri", 7, {0.23f, 1.25f, 0.02f}},
    {"j_wrist_ri", 8, {0.25f, 1.0f, -0.05f}},
    {"tag_weapon_right", 9, {0.26f, 0.95f, -0.08f}},
    {"j_shoulder_le", 4, {-0.2f, 1.55f, 0.0f}},
    {"j_elbow_le", 11, {-0.23f, 1.25f, 0.02f}},
    {"j_wrist_le", 12, {-0.25f, 1.0f, -0.05f}},
    {"j_hip_ri", 1, {0.1f, 0.95f, 0.0f}},
    {"j_knee_ri", 14, {0.1f, 0.5f, -0.03f}},
    {"j_ankle_ri", 15, {0.1f, 0.08f, 0.0f}},
    {"j_ball_ri", 16, {0.1f, 0.03f, -0.12f}},
    {"j_hip_le", 1, {-0.1f, 0.95f, 0.0f}},
    {"j_knee_le", 18, {-0.1f, 0.5f, -0.03f}},
    {"j_ankle_le", 19, {-0.1f, 0.08f, 0.0f}},
    {"j_ball_le", 20, {-0.1f, 0.03f, -0.12f}},
}};

// The bones standing `lift` metres up, unrotated.
inline std::vector<CapturedBone> standing_bones(glm::vec3 lift = glm::vec3(0.0f)) {
  std::vector<CapturedBone> out;
  for (const RigRow& r : kStanding) {
    CapturedBone b;
    b.name = r.name;
    if (r.parent >= 0) b.parent = static_cast<std::size_t>(r.parent);
    b.world = glm::translate(glm::mat4(1.0f), r.at + lift);
    out.push_back(b);
  }
  return out;
}

inline Points particle_positions(const std::vector<CapturedBone>& bones) {
  Points p{};
  for (std::size_t i = 0; i < kParticleCount; ++i)
    for (const CapturedBone& b : bones)
      if (b.name == kParticleTable[i].bone) p[i] = glm::vec3(b.world[3]);
  return p;
}

inline BuildInput standing_input(glm::vec3 lift = glm::vec3(0.0f)) {
  BuildInput in;
  in.bones = standing_bones(lift);
  in.positions = particle_positions(in.bones);
  in.start = in.positions;
  return in;
}

// Flat ground at height `floor`, seen from above only.
inline RayCast floor_at(float floor) {
  return [floor](glm::vec3 o, glm::vec3 d, float len) -> std::optional<WorldHit> {
    if (d.y >= 0.0f || o.y < floor) return std::nullopt;
    const float u = (o.y - floor) / -d.y;
    if (u > len) return std::nullopt;
    return WorldHit{u, glm::vec3(0.0f, 1.0f, 0.0f)};
  };
}

inline bool all_finite(const Points& p) {
  for (const glm::vec3& v : p)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

}  // namespace ragdoll::test
