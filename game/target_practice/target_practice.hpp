#pragma once
// A shooting range inside any match (TARNWICK_TARGETS): a row of enemy pawns
// standing still at the listed distances in the most open direction, and a
// friendly one beside the player; they die and come back like any pawn and
// are held in place. While it runs, the player's UAV is refilled after use.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/match/practice_targets.hpp"

namespace target_practice {

// Target and parse_distances: game/match/practice_targets.hpp.

// Where the k-th of n targets stands: feet + forward × d + right × offset.
glm::vec3 target_point(glm::vec3 feet, float yaw, float distance, float free, std::size_t k, std::size_t n);

// The UAV first, every other UAV entry gone, at most three entries.
void put_uav_first(std::vector<std::uint8_t>& kinds);

struct TargetPracticePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace target_practice
