#pragma once
// Per-map habits learned from recorded demos: where people run (traffic
// points) and where they stop and watch (held spots with look directions).
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/demo/reader.hpp"

namespace bots {

// A unit direction (engine axes) and the share of looks it stands for.
struct LookDirection {
  glm::vec3 dir{0.0f};
  float weight = 0.0f;
};

struct HeldSpot {
  std::vector<LookDirection> looks;  // at most three
  std::size_t players = 0;
  glm::vec3 position{0.0f};  // metres, engine axes
  float seconds = 0.0f;
};

struct MapHabits {
  float seconds_of_play = 0.0f;
  std::set<std::string> players;
  std::vector<glm::vec3> traffic_points;
  std::vector<HeldSpot> held_spots;  // most seconds first
};

// A stop of one player while learning (positions in base-game units).
struct HoldCandidate {
  std::string player;
  glm::vec3 position{0.0f};
  float seconds = 0.0f;
  std::vector<std::array<float, 2>> looks;  // (yaw, pitch) degrees
};

// The habits of every map with demos, by lower-case map name; shared, read-only.
struct LearnedHabits {
  std::shared_ptr<const std::map<std::string, MapHabits>> maps =
      std::make_shared<const std::map<std::string, MapHabits>>();

  const MapHabits* find(std::string_view map) const;
};

// A base-game position (inches, z up) in engine metres.
glm::vec3 demo_to_engine(glm::vec3 p);

std::optional<std::string> demo_config_value(const drelk::demo::ParsedDemo& demo, std::string_view key);
std::vector<LookDirection> look_directions(const std::vector<std::array<float, 2>>& looks);
std::vector<HeldSpot> held_spots_merge(std::vector<HoldCandidate> candidates);
// The stops of one track (base-game units).
void track_habits(const std::string& name, const std::vector<std::array<float, 7>>& samples, MapHabits& habits,
                  std::vector<HoldCandidate>& candidates);
LearnedHabits map_habits_learn(const std::vector<drelk::demo::ParsedDemo>& demos);

}  // namespace bots
