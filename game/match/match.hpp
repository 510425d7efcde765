#pragma once
// One match from its set-up to its result: the set-up that spawns the local
// players, practice dummies and bots (the running match's record is in
// game/match/records/match_state.hpp), team kills scored in the team
// deathmatch modes, the end by score or clock with its winner, and ten
// seconds later the return to the lobby or a restart in place, held back
// while a killcam plays.
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/team.hpp"

namespace match {

// "Team Deathmatch", ... ; "Unknown" past the table.
std::string_view mode_display_name(std::uint8_t mode);
// "Allies" or "Axis".
std::string_view team_name(Team team);

// The score a team has by the team byte.
std::uint32_t& team_score(match::MatchState& state, Team team);

// Whether a score has reached the limit; a limit of 0 is no limit.
constexpr bool score_reached(std::uint32_t score, std::uint32_t limit) { return limit > 0 && score >= limit; }

// The end check of one update. `kills` is every pawn's (name, kill count) in
// query order (read in free-for-all only); `targets` is whether practice
// targets are configured, which keeps the match running; `ended_now` is a
// host's End Game, which ends it at once whatever the limits and targets.
struct EndDecision {
  bool over = false;
  std::uint8_t outcome = match::kRunning;
  std::optional<std::string> winner;
  std::uint32_t best = 0;  // free-for-all: the best kill count
};
EndDecision check_match_end(const match::MatchState& state, float now,
                            std::span<const std::pair<std::string, std::uint32_t>> kills, bool targets,
                            bool ended_now = false);

// Seconds from the later of a match's end and its final killcam's finish to
// the return to the lobby or the restart in place.
inline constexpr float kLeaveDelay = 10.0f;

// Whether the return to the lobby (or the restart) is due: kLeaveDelay after
// the later of the end and the killcam's finish, never while a killcam runs.
bool leave_due(const match::MatchState& state, float now, float killcam_finish, bool killcam_busy);

// Developer switches of the set-up.
// TARNWICK_TIMELIMIT: a decimal number of seconds.
std::optional<float> parse_time_limit(std::string_view text);
// TARNWICK_SPAWN: exactly four numbers x, y, z, yaw (outside-game inches,
// axes and degrees) as an engine place (metres, yaw in radians).
std::optional<std::array<float, 4>> parse_spawn_override(std::string_view text);
// Comma-separated numbers; entries that are not numbers are skipped.
std::vector<float> parse_number_list(std::string_view text);

// The team of local player slot i: the configuration's team for slot 0; a
// later slot takes its entry of the split-screen teams (0 Allies, 1 Axis),
// the configuration's team when the list is shorter or the entry is neither.
Team local_slot_team(std::size_t slot, Team config_team, std::span<const std::uint8_t> slot_teams);

// A practice dummy to spawn, relative to the player's spawn.
struct DummyPlan {
  std::string name;
  Team team = Team::Axis;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  glm::vec3 velocity{0.0f};
  std::uint8_t stance = 0;
  bool second_input = false;  // gets a weapon input with its second flag set
};
// The TARNWICK_DUMMY_AT row (distances) and the TARNWICK_DUMMY four, for a
// spawn at `at` with yaw `yaw` (radians).
std::vector<DummyPlan> dummies_at(glm::vec3 at, float yaw, std::span<const float> distances, float turn_degrees);
std::vector<DummyPlan> fixed_dummies(glm::vec3 at, float yaw);

// Systems.
void match_setup(eng::World& world);
void tdm_score_kills(eng::World& world);
void match_end(eng::World& world);
// Once the match is over nobody fires or throws: the frozen pawns' trigger
// and grenade inputs are let go each frame until the match runs again.
void hold_fire_after_match_end(eng::World& world);
// Leaves the match for the menus once MatchOver is raised.
void leave_on_match_over(eng::World& world);

struct MatchPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace match
