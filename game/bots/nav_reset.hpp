#pragma once
// Throwing the navigation data away after the map's layout was edited: the
// graph and the tactical map are built again for the changed map, and every
// bot forgets its route.
#include "engine/core/world.hpp"

namespace bots {

// Resource: the map's layout changed since the navigation was built. Raised
// by the map editor (after an edit, or when placed objects it waited for
// stream in), taken by nav_reset_after_edit.
struct LayoutChanged {
  bool changed = false;
};

void nav_reset_after_edit(eng::World& world);

}  // namespace bots
