#pragma once
// Streak vehicles (the attack helicopters and other streak aircraft) are the
// outside game's own models from the match's loaded zones, spawned by name as
// a root entity with one child per surface of the model's first level of
// detail.
#include <optional>
#include <string_view>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"

namespace eng {
class World;
}

namespace killstreaks {

// The first zone in load order holding an asset of that name decides: it
// must be a model with levels of detail, else none and nothing is spawned.
// The root is named `name` and placed at `transform`; surfaces whose mesh or
// material cannot be made are left out. None while the loaded content or the
// mesh, material and image stores are missing.
std::optional<eng::Entity> streak_model_from_zone(eng::World& world, std::string_view name,
                                                  const eng::Transform& transform);

}  // namespace killstreaks
