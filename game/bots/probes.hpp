#pragma once
// The questions a bot's step asks of the world: can I see that point, can I
// walk straight there, is the ground ahead free, which node can I reach,
// where does my route lead next, which stance covers me against a threat.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/rng.hpp"
#include "game/match/records/objectives.hpp"

namespace bots {

// Unit vector, or none for a zero, non-finite or denormal one.
std::optional<glm::vec3> try_normalize(glm::vec3 v);

// Solid ray a -> b on the map's collision (mask 2): true when nothing is hit
// or the direction cannot be normalised.
bool line_of_sight(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b);
bool straight_walk_clear(const eng::physics::CollisionWorld& physics, glm::vec3 a, glm::vec3 b);
bool step_clear(const eng::physics::CollisionWorld& physics, const nav::NavGraph* graph, glm::vec3 feet,
                glm::vec3 direction);
std::optional<std::uint32_t> nearest_reachable_node(const nav::NavGraph& graph,
                                                    const eng::physics::CollisionWorld& physics, glm::vec3 p);
std::optional<std::size_t> route_furthest_walkable(std::size_t low, std::size_t high, const nav::NavGraph& graph,
                                                   std::span<const std::uint32_t> route, glm::vec3 p,
                                                   const eng::physics::CollisionWorld& physics);
std::optional<glm::vec3> route_lookahead_point(std::span<const std::uint32_t> route, std::uint64_t cursor,
                                               glm::vec3 feet, glm::vec3 eye, const nav::NavGraph& graph);
// 0 stand, 1 crouch, 2 prone; x is the skill or, for holds, the patience.
std::uint8_t bot_fight_stance(const eng::physics::CollisionWorld& physics, glm::vec3 feet,
                              std::optional<glm::vec3> threat, float x, BotRng& rng);
// Whether a ledge to mantle onto lies ahead along the yaw.
bool bot_mantle_probe(const eng::physics::CollisionWorld& physics, glm::vec3 feet, float yaw);
std::optional<InterestPoint> strongest_interest_in_band(std::span<const InterestPoint> points, glm::vec3 p, float near,
                                                        float far);
// The entry placed most recently, if less than 10 s ago.
std::optional<eng::Entity> latest_placed_threat(const std::unordered_map<eng::Entity, ThreatMemory>& memory,
                                                float now);

// Domination flags worth moving to: the given flag only when an index is
// given, one the team does not hold (or contested, or being taken by a team
// other than its owner), the bot not inside it, under 20.32 m away
// horizontally. The first such flag in list order, or the nearest; the
// horizontal offset from the feet to the flag (y = 0).
std::optional<glm::vec3> open_flag_first(std::span<const match::Flag> flags, std::uint8_t team,
                                         std::optional<std::size_t> only, glm::vec3 feet);
// How much the domination flags draw a team to a point: 1 without flags;
// else 0.5 + 1.5 x e^(-(d / 17.78)^2), d the horizontal distance to the
// nearest flag in play for the team (not its own, contested, or being taken
// by another team), or to the nearest flag when the team holds them all.
float tactical_flag_weight(std::span<const match::Flag> flags, std::uint8_t team, glm::vec3 point);

std::optional<glm::vec3> open_flag_nearest(std::span<const match::Flag> flags, std::uint8_t team,
                                           std::optional<std::size_t> only, glm::vec3 feet);

}  // namespace bots
