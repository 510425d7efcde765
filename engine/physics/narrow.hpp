#pragma once
// Internal: exact tests of one ray, cast or overlap against one placed shape.
#include <optional>

#include "engine/physics/shape_data.hpp"

namespace eng::physics::detail {

struct ShapeRayHit {
  float t = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // world, facing back along the ray
};

// `dir` is a unit vector; hits lie in [0, max_t].
std::optional<ShapeRayHit> ray_shape(const ShapeData& shape, const btTransform& tf, const glm::vec3& origin,
                                     const glm::vec3& dir, float max_t, bool solid);

struct ShapeCastHit {
  float t = 0.0f;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // outward normal of the target
  // A StopAtStart hit that an IgnoreStartContacts cast of a convex target
  // would not report (a touch at the start not moved into, or an overlap the
  // solver could not resolve).
  bool start_only = false;
};

// The convex `moving` shape placed at `from` is swept along the unit `dir`
// for at most `max_t`, against `target` at `tf`.
std::optional<ShapeCastHit> cast_shape(const ShapeData& moving, const btTransform& from, const btVector3& dir,
                                       float max_t, CastMode mode, const ShapeData& target, const btTransform& tf);

// True when the convex `moving` shape at `at` overlaps `target` at `tf`.
bool overlap_shape(const ShapeData& moving, const btTransform& at, const ShapeData& target, const btTransform& tf);

// True when `point` lies inside a convex part of `target` (meshes have no inside).
bool point_inside(const ShapeData& target, const btTransform& tf, const glm::vec3& point);

}  // namespace eng::physics::detail
