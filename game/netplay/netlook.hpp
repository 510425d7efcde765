#pragma once
// Developer test drives of a networked match (TARNWICK_NETLOOK): the host's
// player keeps facing the first guest's soldier and, with "bring" or "kill",
// puts it 8 m in front once ("kill" then shoots it 3 s later); with "fire" a
// guest's soldier aims at the nearest enemy and fires in 150 ms pulses.
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"

namespace netplay {

// The view that looks from `from` along `d` (yaw about +y, 0 facing -z).
float look_yaw(glm::vec3 d);
// The guest's fire pulse: held in even 150 ms windows of the system clock
// (and before 1970), only within 35 m.
bool netlook_fire_pulse(float distance, std::int64_t ms_since_1970);

void netlook_bring_or_kill(eng::World& world);
void netlook_aim_and_fire(eng::World& world);

}  // namespace netplay
