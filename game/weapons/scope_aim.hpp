#pragma once
// Whether the three-dimensional scope is aimed: written by the scope, read by
// the fire code, which shoots along the scope's axis then.
#include <glm/vec3.hpp>

namespace weapons {

// Resource: whether the scope is aimed (the fire code shoots along dir then).
struct ScopeAim {
  bool aimed = false;
  glm::vec3 dir{0, 0, -1};
};

}  // namespace weapons
