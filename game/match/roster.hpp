#pragma once
// Which bots a match gets, on which team, under which name and skill, and
// where they enter: the two team rosters, the route spread values, the
// per-side skill switch and the bots' spawn at the match set-up.
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/content/map_entities.hpp"
#include "game/match/records/team.hpp"
#include "game/state/match_config.hpp"

namespace match {

// A bots-only spectator match (the player watches; present while it lasts).
struct SpectatorMode {};

struct Rosters {
  std::vector<std::string> allies;
  std::vector<std::string> axis;
};
// The configuration's two lists; in a spectator match outside photo mode the
// player's team also gets a bot in the human's seat, named by the first
// default name of the app's lobby that neither list holds.
Rosters team_rosters(const state::MatchConfig& config, bool spectator, bool photo, bots::persona::BotLobby& lobby);

// Route spread values of a team of n bots: k * 1.6 / (n - 1) - 0.8, 0 for a
// single bot, shuffled when there are two or more.
std::vector<float> spread_values(std::size_t n, std::mt19937& rng);

// The TARNWICK_SIDE_SKILLS entry of a team (first Allies, second Axis); none
// when missing or not a number.
std::optional<float> side_skill(std::string_view text, Team team);

// The route spread value a bot keeps, from its spread value.
float route_spread(float s, bool has_persona, bool old_routes);

// The rosters' environment switches, read as the match plugin is built (a
// resource inserted before it is kept).
struct RosterSwitches {
  bool sim = false;  // a simulation run (dev::SimRun, set by the plugin): the player's stored rating is not used
  std::optional<std::string> side_skills;  // TARNWICK_SIDE_SKILLS: each side's bot skill
  static RosterSwitches from_env();
};

// Spawns every bot of both rosters at the set-up, each at a spawn point
// taken in turn (added to `taken`).
void spawn_bots(eng::World& world, eng::Commands& commands, const state::MatchConfig& config,
                std::span<const content::SpawnPoint> points, std::vector<glm::vec3>& taken);

}  // namespace match
