#pragma once
// Choosing where a pawn enters or re-enters a match: the mode's own spawn
// points, free of other pawns, far from enemies, near teammates, unseen and
// not under fire; ties broken at random.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/map_entities.hpp"
#include "game/state/match_random.hpp"

namespace combat {

using content::SpawnKind;
using content::SpawnPoint;

struct SpawnEnemy {
  glm::vec3 position{0.0f};
  glm::vec3 view{0.0f, 0.0f, -1.0f};  // unit view direction
};
struct SpawnEnemySpawn {
  glm::vec3 position{0.0f};
  float age = 0.0f;       // seconds
  float distance = 0.0f;  // metres from this spawn to where that enemy is now
};
struct SpawnTeamSpawn {
  glm::vec3 position{0.0f};
  float age = 0.0f;
};
struct SpawnFlag {
  glm::vec3 position{0.0f};
  float weight = 0.0f;  // +1 held by the spawning team, -1 by the other
};

// An air strike in flight: its start point, unit run direction and start time.
struct StrikeRun {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float started = 0.0f;
  friend bool operator==(const StrikeRun&, const StrikeRun&) = default;
};
// The summed danger (0 to 1 per strike) at `point` of strikes between 2 and
// 10.5 s into their run.
float airstrike_threat_at(std::span<const StrikeRun> strikes, glm::vec3 point, float now);

// Positions are engine metres.
struct SpawnRequest {
  std::vector<glm::vec3> teammates;
  std::vector<SpawnEnemy> enemies;
  std::vector<glm::vec3> occupied;  // every living pawn
  std::vector<SpawnEnemySpawn> enemy_spawns;
  std::vector<SpawnTeamSpawn> team_spawns;
  std::vector<glm::vec3> grenades;
  std::optional<glm::vec3> last_point;
  std::vector<SpawnFlag> flags;
  std::function<float(glm::vec3)> danger;                // airstrike danger; none reads 0
  std::function<bool(glm::vec3, glm::vec3)> visible;     // clear line; none reads false
  Team team = Team::Allies;
  bool start = false;  // use the team's start points
  std::uint8_t mode = 0;  // the match's mode number (match_mode)
  std::uint8_t attacking_side = 0;  // search and destroy's (sd_attacking_side)
};

// The request of a first spawn (match set-up, online play, killcam):
// start points in the match's `mode` with search and destroy's
// `attacking_side`, only the occupied positions given.
SpawnRequest first_spawn_request(Team team, std::uint8_t mode, std::uint8_t attacking_side,
                                 std::vector<glm::vec3> occupied = {});

// A copy of the chosen point; none only when the list is empty.
std::optional<SpawnPoint> choose_spawn_point(std::span<const SpawnPoint> points, const SpawnRequest& request,
                                             std::mt19937& rng);
// The same with a generator seeded from the match's random source.
std::optional<SpawnPoint> choose_spawn_point(std::span<const SpawnPoint> points, const SpawnRequest& request,
                                             state::MatchRandom& random);

// The chosen point as a spawn_pawn place; a map without spawn points gives
// the map's origin facing yaw 0, with a warning.
SpawnPlace spawn_place(const std::optional<SpawnPoint>& point);

// "Tdm", "AlliesStart", ... as the kinds are named.
std::string_view spawn_kind_name(SpawnKind kind);
std::string_view team_name(Team team);

// The TARNWICK_SIM line of one respawn. Distances in inches
// (3.4028235e38 when nobody is there).
struct SpawnDiagnostic {
  std::string_view name;
  Team team = Team::Allies;
  SpawnPoint point;
  float nearest_enemy = 3.4028235e38f;
  float nearest_teammate = 3.4028235e38f;
  std::uint32_t seen_by = 0;
  std::uint32_t used = 0;  // recent spawns within an inch of the point
  bool grace = false;
};
std::string spawn_diagnostic_line(const SpawnDiagnostic& d);

}  // namespace combat
