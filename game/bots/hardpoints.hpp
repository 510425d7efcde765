#pragma once
// The bots' side of kill streaks that stands without the streaks
// themselves: where a bot would aim an airstrike, and how a radar sweep's
// report enters a bot's memory of its enemies.
#include <optional>
#include <unordered_map>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"

namespace bots {

class BotRng;

// The remembered enemy (known in the last 5 s, more than 20.32 m away) with
// the most others within 11.43 m of it, counting itself: at least two, or
// any with `fallback`; later ones win equal counts. The point and its count.
std::optional<std::pair<glm::vec3, std::uint32_t>> bot_airstrike_target(
    glm::vec3 bot, const std::unordered_map<eng::Entity, ThreatMemory>& threats, float now, bool fallback);

// A radar's report of a pawn at `pos`: a new memory, or an update of one not
// in sight now.
void bot_memory_mark_reported(std::unordered_map<eng::Entity, ThreatMemory>& threats, eng::Entity pawn, glm::vec3 pos,
                              float now);

// Whether a bot holds use at its crate: not while engaged, and only within
// 1.778 m (70 inches) of the crate's centre across the ground.
bool bot_at_crate(bool engaged, std::optional<glm::vec3> crate, glm::vec3 bot);

// One bot's streak decision for a frame: the request to write, given what
// it holds, whether it is engaged, its remembered call time and whether its
// button was held last frame. `next_call` and `use` are updated.
struct HardpointPlan {
  std::optional<glm::vec3> target;
  bool use = false;
  std::optional<std::uint8_t> kind;  // the kind asked for
  bool started = false;              // the button has just been pressed
};
HardpointPlan bot_hardpoint_plan(std::uint8_t held, bool engaged, float now, std::optional<float>& next_call,
                                 bool& use, BotRng& rng, glm::vec3 bot,
                                 const std::unordered_map<eng::Entity, ThreatMemory>& threats);

// Bots hold the kill streaks they earn: they open their crate when they
// stand at it, take UAV sweeps into their memory and call their best streak
// in when not fighting.
void bots_use_hardpoints(eng::World& world);

}  // namespace bots
