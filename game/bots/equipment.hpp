#pragma once
// The bots' equipment stage: enemy claymores a bot notices become cones its
// routes keep out of.
#include "engine/core/world.hpp"

namespace bots {

void bot_equipment(eng::World& world);

}  // namespace bots
