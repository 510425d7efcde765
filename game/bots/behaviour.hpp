#pragma once
// Behaviour choice and its plans, and the point searches they share.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/rng.hpp"

namespace bots {

struct Candidate {
  Behaviour behaviour = Behaviour::Hunt;
  float score = 0.0f;
};

// What a think found in the bot's memory.
struct ChoiceFacts {
  std::optional<eng::Entity> threat;  // the nearest live entry
  std::optional<eng::Entity> lead;    // the latest placed entry not live, under 15 s
  bool under_fire = false;
  int n_live = 0;
  // The objective task of this decision, asked once and handed to the plan.
  std::optional<ObjectiveTask> task;
};

// The candidates of one think, weighed by the (re-chosen) motive, before the
// threat filter, the jitter and the commitments.
std::vector<Candidate> behaviour_candidates(Bot& bot, const BotView& view, BotRng& rng, ChoiceFacts* facts);

Motive bot_choose_motive(const Bot& bot, float now, bool low_health, bool outnumbered, bool objective,
                         bool mate_fighting, BotRng& rng);
float motive_factor(Motive m, Behaviour b);
// The roaming plans as the choice runs them: Hunt's cascade of places to go,
// Post's tactical spot with its watch plan and hold time.
void bot_hunt_plan(Bot& bot, const BotView& view, BotRng& rng);
void bot_post_plan(Bot& bot, const BotView& view, BotRng& rng);

std::uint8_t persona_scope_style(const Persona& p, BotRng& rng);
// 0 either side, 1 the first team's start, 2 the second's.
int spawn_team_code(content::SpawnKind kind);

// The nearest graph node around the origin that no threat point sees.
std::optional<glm::vec3> bot_hidden_spot(const nav::NavGraph& graph, const eng::physics::CollisionWorld& physics,
                                         glm::vec3 origin, std::span<const glm::vec3> threats,
                                         std::span<const glm::vec3> mates, float radius);
std::optional<glm::vec3> bot_flank_spot(const nav::NavGraph& graph, const eng::physics::CollisionWorld& physics,
                                        glm::vec3 feet, glm::vec3 x, std::span<const glm::vec3> mates,
                                        const TeamContext& team, float lane, BotRng& rng);

}  // namespace bots
