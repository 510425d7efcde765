#pragma once
// The bots' knife: a recognised enemy right in front of a bot may get the
// knife instead of a bullet, almost surely when the gun is empty or busy.
#include <optional>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"

namespace bots {

// The horizontal distance to the nearest visible, recognised enemy ahead
// (within about 32 degrees, less than 1.143 m above or below the feet).
std::optional<float> nearest_enemy_ahead(const std::unordered_map<eng::Entity, ThreatMemory>& threats, glm::vec3 feet,
                                         glm::vec3 forward);

// The chance to knife an enemy that close.
float melee_chance(float distance, bool gun_idle_and_loaded, float skill);

void bots_melee_decision(eng::World& world);

}  // namespace bots
