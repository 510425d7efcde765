#pragma once
// The over-the-shoulder camera of cover, its shoulder side, and where shots
// leave from while a pawn hides in cover.
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/cover/cover.hpp"
#include "game/cover/probes.hpp"

namespace cover {

// `to` pulled back towards `from` so that it stays 0.127 m short of the first
// hit of a solid ray on the cover layer.
glm::vec3 camera_collide(const Space& space, glm::vec3 from, glm::vec3 to);

// Where the third-person camera of `slot` goes, from its pivot (the eye) and
// rotation.
glm::vec3 cover_camera_offset(const Space& space, glm::vec3 pivot, glm::quat rotation, std::uint64_t slot,
                              const CoverView& view);

// The shoulder side wanted (+1 right, -1 left) after the automatic swap away
// from a cramped side; `swapped` is the slot's auto-swap mark, updated.
float shoulder_target(const Space& space, glm::vec3 eye, glm::vec3 right, float target, float cam_right_in,
                      bool& swapped);

struct FireOrigin {
  glm::vec3 origin{0.0f};
  bool held = false;
};
// A shot from cover without aiming: beside a high corner, over low cover, or
// held while hidden behind high cover away from a corner.
FireOrigin cover_shot_origin(glm::vec3 eye, const InCover& cover);

struct AimInputs {
  glm::vec3 eye{0.0f};
  glm::quat yaw_rotation{1, 0, 0, 0};  // the pawn's transform rotation (its yaw)
  glm::vec3 camera{0.0f};
  glm::quat camera_rotation{1, 0, 0, 0};
  bool aiming = false;
  const InCover* cover = nullptr;
};
struct AimResult {
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 origin{0.0f};
  bool held = false;
  bool from_cover = false;
};
// The third-person shot: from the gun point (or the eye when the gun is in a
// wall) at the camera's aim point, held when the line of fire is blocked; in
// cover without aiming, from beside a high corner or over low cover, held
// behind high cover away from a corner. `own_hitbox` is passed through by
// the aim ray.
AimResult third_person_aim(const Space& space, const AimInputs& in, const std::function<bool(eng::Entity)>& own_hitbox);

}  // namespace cover
