#pragma once
// What the match knows of the practice targets (TARNWICK_TARGETS, run by
// game/target_practice/): the pawns that are targets, which the match leaves
// out of its rules, and the switch's distances, which say whether it runs.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace match {

// Component: a practice target pawn.
struct Target {
  std::optional<std::pair<glm::vec3, float>> spot;  // standing point and facing
  float distance = 0.0f;                            // wanted distance from the player (m)
  bool buddy = false;
};

// The distances of a TARNWICK_TARGETS value: pieces between commas, trimmed,
// that read as numbers above 0.5; the first state::kMaxTeamPlayers of them.
std::vector<float> parse_distances(std::string_view text);

}  // namespace match
