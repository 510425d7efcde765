#pragma once
// Ray-cast filter of the campaign's traces: rays pass through the hit boxes
// of one pawn (the one tracing) and stop at everything else.
#include <functional>
#include <optional>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace campaign {

// True lets the ray stop at `hit`; false makes it ignore that collider.
bool hit_not_on_excluded_pawn(const eng::World& hitboxes, std::optional<eng::Entity> excluded, eng::Entity hit);

// The filter with the world and the excluded pawn fixed.
std::function<bool(eng::Entity)> excluded_pawn_filter(const eng::World& hitboxes, std::optional<eng::Entity> excluded);

}  // namespace campaign
