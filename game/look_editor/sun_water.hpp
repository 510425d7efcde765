#pragma once
// The look's sun and water rows applied every frame: the sun light's
// brightness, warmth and direction from its captured state, and the map's
// water materials rewritten from their copies when a water value changes.
#include "engine/core/world.hpp"

namespace look_editor {

void sun_look(eng::World& world);
void water_look(eng::World& world);

}  // namespace look_editor
