#pragma once
// The tactical map of a map: traffic on the routes between spawn areas, lane
// points worth watching, holding spots with what they overlook, and the
// per-team heat with the queries the bot brain asks while a match runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/bots/learned.hpp"
#include "game/bots/nav.hpp"

namespace bots::tactical {

struct LanePoint {
  std::uint32_t node = 0;
  glm::vec3 position{0.0f};
  float traffic = 0.0f;
};

struct Lane {
  std::vector<std::uint16_t> seen;
  glm::vec3 end{0.0f};
  float weight = 0.0f;
};

struct HoldingSpot {
  std::vector<std::uint16_t> watched;
  std::vector<Lane> lanes;  // empty for a generic spot
  glm::vec3 position{0.0f};
  float value = 0.0f;
  glm::vec3 facing{0.0f};
  float weight = 0.0f;
};

struct SpawnArea {
  std::vector<std::size_t> members;
  glm::vec3 centre{0.0f};
};

struct TacticalMap {
  std::vector<float> traffic;
  std::vector<LanePoint> lane_points;
  std::vector<HoldingSpot> spots;
  std::vector<SpawnArea> spawn_areas;
  bool from_real_matches = false;
};

// A solid ray against the world: the distance to the first hit, or nothing.
using RayCaster = std::function<std::optional<float>(glm::vec3 origin, glm::vec3 dir, float max)>;
// Solid rays on the world layer of a collision world.
RayCaster world_ray_caster(const eng::physics::CollisionWorld& world);

std::vector<SpawnArea> tactical_spawn_areas(std::span<const glm::vec3> spawns);
std::vector<float> tactical_traffic(const nav::NavGraph& graph, std::span<const glm::vec3> spawns);
std::vector<LanePoint> tactical_lane_points(const nav::NavGraph& graph, const std::vector<float>& traffic);
TacticalMap tactical_map_build(const nav::NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                               const MapHabits* habits, bool old_look = false);

// ---- team heat and spot choice -----------------------------------------

struct TeamIntel {
  std::array<std::vector<float>, 2> heat;
  float last_decay = 0.0f;
  // The graph the heat is indexed by; heat of another graph is dropped.
  std::uint64_t graph_generation = 0;
};

struct Trip {
  bool given = false;
  glm::vec3 a{0.0f}, b{0.0f};
};

struct FrontBand {
  bool exists = false;
  glm::vec3 origin{0.0f};
  glm::vec3 axis{0.0f};
  float centre = 0.0f;
  float half_width = 0.0f;
};

struct ObjectiveEntry {
  glm::vec3 position{0.0f};
  std::uint8_t owner = 2;
  bool contested = false;
  std::uint8_t capturing = 2;
};

void tactical_add_heat(TeamIntel& intel, const nav::NavGraph& graph, std::uint8_t team, glm::vec3 point, float amount);
// Both heat lists times exp(-min(elapsed, 5) / 85) when more than 1 s has
// passed since the last decay.
void tactical_decay_heat(TeamIntel& intel, float now);
float tactical_spot_score(const TacticalMap& map, std::size_t lane_point, const Trip& trip, const TeamIntel& intel,
                          std::uint8_t team);
std::vector<glm::vec3> tactical_spot_watch_points(const TacticalMap& map, std::size_t spot, const Trip& trip,
                                                  const TeamIntel& intel, std::uint8_t team);
FrontBand tactical_front_band(const TacticalMap& map, glm::vec3 from, glm::vec3 objective);
float objective_proximity_factor(std::span<const ObjectiveEntry> entries, std::uint8_t team, glm::vec3 point);
// `draw(n)` gives a uniform index below n.
std::optional<std::size_t> tactical_pick_spot(const TacticalMap& map, glm::vec3 bot, const Trip& trip,
                                              const TeamIntel& intel, std::uint8_t team,
                                              std::span<const std::size_t> claimed, bool halve_behind,
                                              const FrontBand& band, std::span<const ObjectiveEntry> objectives,
                                              float lane_offset, const std::function<std::size_t(std::size_t)>& draw);

// ---- developer dumps ----------------------------------------------------

std::string tactical_dump_text(const TacticalMap& map, const nav::NavGraph& graph);
void tactical_dump_csv(const TacticalMap& map, const nav::NavGraph& graph, const std::string& path);
// The hold-fit rows of one map (no header).
std::string tactical_holdfit_rows(const nav::NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                                  const MapHabits* habits, const std::string& map_name);
// Appends the rows (the header first when the file is new); false when the
// file could not be opened.
bool tactical_holdfit_csv(const nav::NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                          const MapHabits* habits, const std::string& map_name, const std::string& path);

// The system: builds the tactical map on a background task once the graph
// exists and the demos are read, handles the dumps and inserts the result.
void tactical_build_system(eng::World& world);
// The resource a build under way is held in (named so systems can declare it).
struct TacticalPending;
void tactical_clear(eng::World& world);

}  // namespace bots::tactical
