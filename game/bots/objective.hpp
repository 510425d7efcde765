#pragma once
// The objective modes for bots: which single task a bot pursues (a flag to
// take or hold, the headquarters, the bomb and its sites), the goal point
// inside the objective's area, and the objective-use button.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace killstreaks::carepackage {
struct CrateGoals;
}
namespace match {
struct Objectives;
struct Flag;
}  // namespace modes

namespace bots {

struct TeamContext;
namespace nav {
struct NavGraph;
}

// The care-package crate the kill streaks assigned to this pawn (its
// centre), or none; none without their table.
std::optional<glm::vec3> crate_claim_for(const killstreaks::carepackage::CrateGoals* goals, eng::Entity pawn);

// The same task: Flag and Plant by index, Pickup, Defuse and Hq by kind,
// Guard within 10.16 m, Crate within 0.8128 m.
bool objective_same_task(const ObjectiveTask& a, const ObjectiveTask& b);
bool objective_is_blocked(std::span<const std::pair<ObjectiveTask, float>> blacklist, const ObjectiveTask& task);
std::optional<ObjectiveTask> objective_filter_blocked(std::optional<ObjectiveTask> candidate,
                                                      std::span<const std::pair<ObjectiveTask, float>> blacklist,
                                                      float now);
std::optional<std::pair<ObjectiveTask, float>> objective_flag_candidate(std::size_t index, const match::Flag& flag,
                                                                        const Bot& bot, eng::Entity pawn,
                                                                        glm::vec3 position, const TeamContext& team,
                                                                        std::optional<std::size_t> current);
std::optional<ObjectiveTask> objective_choose_task(const Bot& bot, eng::Entity pawn, glm::vec3 position,
                                                   const TeamContext& team, float now);
// A crate task needs no mode objectives: the bot walks to the crate and
// stands at it, giving up after 20 s (the crate is then skipped for 60 s).
void objective_pursue(Bot& bot, const ObjectiveTask& task, const TeamContext& team, const nav::NavGraph* graph,
                      glm::vec3 position, float now, BotRng& rng);
// Writes each bot pawn's objective-use flag when it should change.
void objective_use_system(eng::World& world);

}  // namespace bots
