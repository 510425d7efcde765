/*
 * Builds a box as six separate quads, 24 vertices and 12 triangles in all, because faces that meet
 * at a corner need different normals there. The face lambda appends one quad at a time, and the
 * single rigid list is made last, from the final counts.
 */
#include "testing/drelk/zone/box_surface.hpp"

#include "testing/drelk/zone/packed_vertex.hpp"

namespace testing::drelk {
using Vec3f = ::drelk::Vec3f;

SurfaceSpec box_surface(Vec3f lo, Vec3f hi, std::uint16_t bone) {
  SurfaceSpec s;
  // In the six calls below u cross v points against n: the bottom has x cross y = +z with normal
  // -z. Swapping u and v would flip that face's winding.
  auto face = [&](Vec3f o, Vec3f u, Vec3f v, Vec3f n) {
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    auto at = [&](float a, float b) {
      return Vec3f{o[0] + u[0] * a + v[0] * b, o[1] + u[1] * a + v[1] * b, o[2] + u[2] * a + v[2] * b};
    };
    s.vertices.push_back(packed_vertex(at(0, 0), n, {1, 0, 0}, 0, 0));
    s.vertices.push_back(packed_vertex(at(1, 0), n, {1, 0, 0}, 1, 0));
    s.vertices.push_back(packed_vertex(at(1, 1), n, {1, 0, 0}, 1, 1));
    s.vertices.push_back(packed_vertex(at(0, 1), n, {1, 0, 0}, 0, 1));
    // The zone's triangles are turned around when read: write them clockwise about n.
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1)});
    s.triangles.push_back({base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
  };
  const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  face(lo, {dx, 0, 0}, {0, dy, 0}, {0, 0, -1});                    // bottom
  face({lo[0], lo[1], hi[2]}, {0, dy, 0}, {dx, 0, 0}, {0, 0, 1});  // top
  face(lo, {0, 0, dz}, {dx, 0, 0}, {0, -1, 0});                    // -y
  face({lo[0], hi[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, {0, 1, 0});  // +y
  face(lo, {0, dy, 0}, {0, 0, dz}, {-1, 0, 0});                    // -x
  face({hi[0], lo[1], lo[2]}, {0, 0, dz}, {0, dy, 0}, {1, 0, 0});  // +x
  // Bone 3 gives 192 here; bone indexes up to 1023 fit the 16 bits.
  s.rigid_lists = {{static_cast<std::uint16_t>(bone << 6), static_cast<std::uint16_t>(s.vertices.size()), 0,
                    static_cast<std::uint16_t>(s.triangles.size())}};
  return s;
}

}  // namespace testing::drelk
