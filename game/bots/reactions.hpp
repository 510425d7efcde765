#pragma once
// Kill and death reactions: streak and death counters, grudges, interest
// points where a killer stood, and the personality they shape.
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace bots {

// The personality from the base one and the current counters.
Personality bot_personality_now(const Bot& bot);

// One kill: the victim's and the killer's brains (either may be null).
void bot_kill_event(Bot* victim, Bot* killer, bool killer_is_victim, std::optional<eng::Entity> killer_entity,
                    std::optional<glm::vec3> killer_pos, eng::Entity victim_entity, float now, BotRng& rng);

void bots_kill_reactions(eng::World& world);

}  // namespace bots
