/*
 * Counts a mesh's indices, checks that its arrays fit together, and builds two basic shapes.
 * Attributes are parallel arrays matched by position number, and `validate` enforces that along
 * with index bounds and whole triangles. The builders fill the arrays in step and store 16-bit
 * indices.
 */
#include "engine/render/mesh.hpp"

#include <fmt/format.h>

namespace eng {

std::size_t Mesh::index_count() const {
  // When neither index list is held, the positions themselves are the triangle corners, so their
  // number is the count.
  if (auto* i16 = std::get_if<std::vector<std::uint16_t>>(&indices)) return i16->size();
  if (auto* i32 = std::get_if<std::vector<std::uint32_t>>(&indices)) return i32->size();
  return positions.size();
}

base::Result<void> Mesh::validate() const {
  const std::size_t n = positions.size();
  if (n == 0) return base::fail("mesh has no positions");
  auto check = [n](std::size_t size, const char* name) -> base::Result<void> {
    // An empty attribute counts as absent and passes; otherwise it needs exactly one value per
    // position.
    if (size != 0 && size != n) return base::fail(fmt::format("mesh attribute {} has {} values for {} positions", name, size, n));
    return {};
  };
  TW_TRY_VOID(check(normals.size(), "normals"));
  TW_TRY_VOID(check(tangents.size(), "tangents"));
  TW_TRY_VOID(check(uv0.size(), "uv0"));
  TW_TRY_VOID(check(uv1.size(), "uv1"));
  TW_TRY_VOID(check(colors.size(), "colors"));
  TW_TRY_VOID(check(joints.size(), "joints"));
  TW_TRY_VOID(check(weights.size(), "weights"));
  // With the sizes already checked, joints and weights are now either both absent or both one per
  // position.
  if (joints.empty() != weights.empty()) return base::fail("mesh has joints without weights or weights without joints");
  // All four joint slots are checked whatever their weights, so an unused slot must also hold a
  // number up to 255.
  for (const glm::u16vec4& j : joints)
    for (int c = 0; c < 4; ++c)
      if (j[c] >= 256) return base::fail(fmt::format("mesh joint index {} past the 256 a skin holds", j[c]));
  auto check_indices = [n](const auto& list) -> base::Result<void> {
    for (auto i : list)
      if (static_cast<std::size_t>(i) >= n) return base::fail(fmt::format("mesh index {} out of range", i));
    return {};
  };
  if (auto* i16 = std::get_if<std::vector<std::uint16_t>>(&indices)) TW_TRY_VOID(check_indices(*i16));
  if (auto* i32 = std::get_if<std::vector<std::uint32_t>>(&indices)) TW_TRY_VOID(check_indices(*i32));
  // This covers meshes without indices too: four bare positions fail, six make two triangles.
  if (index_count() == 0 || index_count() % 3 != 0) return base::fail("mesh does not hold whole triangles");
  return {};
}

Mesh Mesh::quad(float width, float height) {
  const float x = width / 2, y = height / 2;
  Mesh m;
  // Corners run counter-clockwise seen from +z, starting at the bottom left. Texture v runs
  // downwards, so that corner gets (0, 1) and the top left (0, 0).
  m.positions = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
  m.normals.assign(4, {0, 0, 1});
  m.tangents.assign(4, {1, 0, 0, 1});
  m.uv0 = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  m.uv1 = m.uv0;
  m.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
  return m;
}

// Faces do not share vertices, because each needs its own normal, tangent and texture coordinates:
// 6 * 4 = 24 vertices and 36 indices.
Mesh Mesh::cuboid(float sx, float sy, float sz) {
  const glm::vec3 h{sx / 2, sy / 2, sz / 2};
  Mesh m;
  std::vector<std::uint16_t> idx;
  // Each face: normal, the in-face u axis and v axis (right-handed: u x v = n).
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& f : faces) {
    const glm::vec3 n = f[0], u = f[1], v = f[2];
    const auto base = static_cast<std::uint16_t>(m.positions.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners) {
      // The sum is a corner of a cube with coordinates of plus or minus 1, scaled per axis by the
      // half size. For a 2 x 4 x 6 box, the first corner of the +x face is (1, -1, 1), which
      // becomes (1, -2, 3).
      m.positions.push_back((n + u * c.x + v * c.y) * h);
      m.normals.push_back(n);
      m.tangents.push_back({u, 1});
      m.uv0.push_back({(c.x + 1) / 2, (1 - c.y) / 2});
    }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<std::uint16_t>(base + i));
  }
  m.uv1 = m.uv0;
  m.indices = std::move(idx);
  return m;
}

}  // namespace eng
