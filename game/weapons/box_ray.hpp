#pragma once
// A solid ray against one convex shape placed at a pose: the hit box test of
// bullet fire, done on the hit boxes' poses of the shot's own tick rather
// than on the collision world's copy, which is synced after the frame.
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/shape.hpp"

namespace weapons {

struct ShapeRayHit {
  float distance = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// Boxes, spheres and capsules (along local y); a ray starting inside hits at
// 0 with the reversed direction as its normal. Other shapes are never hit.
std::optional<ShapeRayHit> ray_shape_at(const eng::physics::Shape& shape, glm::vec3 position, glm::quat rotation,
                                        glm::vec3 origin, glm::vec3 direction, float max_distance);

}  // namespace weapons
