#pragma once
// The ragdoll module's systems, for its plugin and for tests that run them
// on a world of their own.
#include <optional>

#include "engine/core/world.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/ragdoll/solver.hpp"

namespace models {
struct AnimPlayer;
}

namespace ragdoll {

void record_recent_deaths(eng::World& world);
void begin_ragdolls(eng::World& world);
void detach_corpses(eng::World& world);
void simulate_ragdolls(eng::World& world);

// Rays against the world's collision as ragdolls see it (none without a
// collision world).
RayCast world_ray_cast(const eng::World& world);

// The length and "start_ragdoll" note of the clip the player plays, or none.
std::optional<ClipTiming> playing_clip_timing(const models::AnimPlayer* player);

}  // namespace ragdoll
