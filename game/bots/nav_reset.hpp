#pragma once
// Throwing the navigation data away after the map's layout was edited: the
// graph and the tactical map are built again for the changed map, and every
// bot forgets its route.
#include <atomic>

#include "engine/core/world.hpp"
#include "game/match_exit/process_wide.hpp"

namespace bots {

// layout_changed, raised by the map editor and taken here:
// game/match_exit/process_wide.hpp.

void nav_reset_after_edit(eng::World& world);

}  // namespace bots
