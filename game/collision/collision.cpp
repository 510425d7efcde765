/*
 * Picks the brush face an engine-space hit normal points out of and names its surface.
 */
#include "game/collision/collision.hpp"

#include <cmath>

#include "game/terrain/surfaces.hpp"

namespace collision {

std::size_t surface_face_for_normal(glm::vec3 n) {
  // Back to the outside game's axes.
  const float g[3] = {std::fabs(n.x), std::fabs(n.z), std::fabs(n.y)};
  const float sign[3] = {n.x, -n.z, n.y};
  std::size_t axis = 0;
  // Ties go to the later axis, z over y over x.
  if (g[1] >= g[0]) axis = 1;
  if (g[2] >= g[axis]) axis = 2;
  // Engine (0, 0, -1) has axis 1 and positive sign, giving face 4.
  return sign[axis] >= 0.0f ? 3 + axis : axis;
}

std::string_view surface_name_for_hit(const Surfaces& surfaces, glm::vec3 engine_normal) {
  return terrain::surface_name(surfaces.faces[surface_face_for_normal(engine_normal)]).value_or("default");
}

}  // namespace collision
