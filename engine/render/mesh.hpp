#pragma once
// CPU-side triangle meshes. Every attribute but the positions is optional;
// an attribute that is present has one value per position.
#include <cstdint>
#include <variant>
#include <vector>

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/error.hpp"

namespace eng {

struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> tangents;  // xyz tangent, w handedness
  std::vector<glm::vec2> uv0;
  std::vector<glm::vec2> uv1;  // second set: lightmaps
  std::vector<glm::vec4> colors;  // linear RGBA
  std::vector<glm::u16vec4> joints;
  std::vector<glm::vec4> weights;
  // No indices draws the vertices in order.
  std::variant<std::monostate, std::vector<std::uint16_t>, std::vector<std::uint32_t>> indices;

  std::size_t vertex_count() const { return positions.size(); }
  std::size_t index_count() const;
  // Attribute lengths agree, indices are in range and make whole triangles;
  // joints and weights come together, each joint index below 256.
  base::Result<void> validate() const;

  // A w x h rectangle in the xy plane centred on the origin, facing +z.
  static Mesh quad(float width, float height);
  // An axis-aligned box centred on the origin.
  static Mesh cuboid(float x, float y, float z);
};

// On an entity that shows a mesh: the mesh's axis-aligned box in its own
// space. The engine computes none; whoever builds the mesh may add it.
struct Aabb {
  glm::vec3 center{0.0f};
  glm::vec3 half_extents{0.0f};
  glm::vec3 min() const { return center - half_extents; }
  glm::vec3 max() const { return center + half_extents; }
  static Aabb from_min_max(glm::vec3 lo, glm::vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  friend bool operator==(const Aabb&, const Aabb&) = default;
};

}  // namespace eng
