#pragma once
// Internal: the Bullet side of a Shape. Included only by the library's .cpp files.
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/vec4.hpp>

#include "engine/physics/shape.hpp"

namespace eng::physics::detail {

struct ShapeData {
  ShapeKind kind = ShapeKind::Sphere;
  std::unique_ptr<btCollisionShape> shape;
  glm::vec3 half_extents{0.0f};
  float radius = 0.0f;
  float half_height = 0.0f;  // capsule: half the segment; cylinder: half its height
  // Convex hull faces as outward planes (normal, d) with normal . p = d on the face.
  std::vector<glm::vec4> planes;
  // Triangle mesh storage that Bullet's mesh interface points into.
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  // Compound children, kept alive here; same order as the Bullet compound.
  std::vector<std::pair<Pose, Shape>> children;
  bool has_mesh_child = false;
  // Radius of a sphere around the local origin that holds the whole shape.
  float bounding_radius = 0.0f;

  ~ShapeData();
  const btConvexShape* convex() const { return static_cast<const btConvexShape*>(shape.get()); }
};

inline btVector3 to_bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 to_glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion to_bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform to_bt(const Pose& p) { return btTransform(to_bt(p.rotation), to_bt(p.position)); }
inline Pose to_pose(const btTransform& t) { return Pose{to_glm(t.getOrigin()), to_glm(t.getRotation())}; }

}  // namespace eng::physics::detail
