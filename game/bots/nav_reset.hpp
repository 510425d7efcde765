#pragma once
// Throwing the navigation data away after the map's layout was edited: the
// graph and the tactical map are built again for the changed map, and every
// bot forgets its route.
#include <atomic>

#include "engine/core/world.hpp"

namespace bots {

// Raised (stored true) by the map editor when the placed objects changed;
// taken (swapped to false) by nav_reset_after_edit.
std::atomic<bool>& layout_changed();

void nav_reset_after_edit(eng::World& world);

}  // namespace bots
