#pragma once
// Colliders whose body must be rebuilt on the next update: a rigid body or
// layers component went away while the collider stayed. Filled by the
// physics plugin's observers, so a system whose commands remove either
// component writes it.
#include <vector>

#include "engine/core/entity.hpp"

namespace eng::physics {

struct PendingRebuild {
  std::vector<Entity> entities;
};

}  // namespace eng::physics
