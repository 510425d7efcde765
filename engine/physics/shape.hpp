#pragma once
// Collider shapes. A Shape is an immutable, shared value: copies refer to the
// same geometry, which several colliders may use at once.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "engine/physics/types.hpp"

namespace eng::physics {

namespace detail {
struct ShapeData;
}

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Cylinder, ConvexHull, TriangleMesh, Compound };

class Shape {
 public:
  // A sphere of radius 0.5, so that records holding a shape can default.
  Shape();
  // Full shapes are centred on their pose; capsules and cylinders lie along
  // the local y axis.
  static Shape box(glm::vec3 half_extents);
  static Shape sphere(float radius);
  // A capsule of `radius` around a segment of `segment_length` (total
  // height segment_length + 2 * radius).
  static Shape capsule(float radius, float segment_length);
  static Shape cylinder(float radius, float half_height);
  // Fails when the points span no volume.
  static base::Result<Shape> convex_hull(std::span<const glm::vec3> points);
  // Fails when no triangle is left after dropping degenerate ones or ones
  // with an index past the vertex list.
  static base::Result<Shape> triangle_mesh(std::span<const glm::vec3> vertices,
                                           std::span<const std::array<std::uint32_t, 3>> triangles);
  // Children are placed by their pose relative to the compound.
  static base::Result<Shape> compound(std::span<const std::pair<Pose, Shape>> children);

  ShapeKind kind() const;
  // Convex shapes can be cast and overlap-tested as the moving shape.
  bool is_convex() const;

  // Geometry as built (half extents, radius, segment ...); 0 where unused.
  glm::vec3 half_extents() const;
  float radius() const;
  float half_height() const;

  const detail::ShapeData& data() const { return *data_; }
  const std::shared_ptr<const detail::ShapeData>& shared() const { return data_; }

  friend bool operator==(const Shape& a, const Shape& b) { return a.data_ == b.data_; }

 private:
  explicit Shape(std::shared_ptr<const detail::ShapeData> d) : data_(std::move(d)) {}
  std::shared_ptr<const detail::ShapeData> data_;
};

// The axis-aligned box (min, max corners) of the shape placed at a pose.
struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};
Aabb shape_aabb(const Shape& shape, const Pose& pose = {});

}  // namespace eng::physics
