#pragma once
// Search and destroy: rounds in which one team carries the bomb to a site
// and the other defends; a round ends by elimination, the 150-second clock,
// the bomb going off or its defuse; the dead wait for the next round; the
// sides switch every three rounds.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/objectives.hpp"

namespace modes::sd {

struct SiteModel {
  std::size_t site = 0;
};
struct BombModel {};

struct SdState {
  BombCore core;
  float round_ended_at = 0.0f;
  std::uint32_t round = 1;
  float round_start = 0.0f;
  float match_marker = 0.0f;
  std::uint8_t attacking = match::kAllies;
  std::array<bool, 2> last_alive_said{};  // per team, Allies first
};

inline constexpr float kRoundTime = 150.0f;

std::optional<match::BombSite> bomb_site_from_entity(const drelk::MapEntity& e, std::span<const drelk::MapEntity> entities,
                                              std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds);
std::vector<match::BombSite> sd_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                             std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds);

// A round's result by elimination or clock: winner, key, text.
struct RoundResult {
  std::uint8_t winner = match::kNone;
  std::string key;
  std::string text;
};
std::optional<RoundResult> elimination_result(bool attackers_out, bool defenders_out, bool planted,
                                              std::uint8_t attacking, bool clock_ran_out);

// Who attacks after round r. `kills` and `deaths` are the teams' sums
// (Allies first).
struct TeamTotals {
  std::uint32_t kills[2] = {0, 0};
  std::uint32_t deaths[2] = {0, 0};
};
std::uint8_t next_attacker(std::uint32_t r, std::uint8_t attacking, std::uint32_t score_limit,
                           std::uint32_t allies_score, std::uint32_t axis_score, const TeamTotals& totals);

// False when the team has no pawn at all; else whether none of them lives.
bool team_eliminated(const eng::World& world, std::uint8_t team);
std::uint32_t count_living_members(const eng::World& world, std::uint8_t team);
// Whether a local player of team `team`, alive, is the last of it with an
// enemy still standing (the round's "last alive" line for that team).
bool last_alive(const eng::World& world, std::uint8_t team);
// Every pawn (practice dummies and targets aside) dead with its respawn now.
void respawn_everybody(eng::World& world, float now);

void sd_start_round(eng::World& world, float now, std::uint32_t round, std::uint8_t attacking, bool respawn);

void sd_spawn_objects(eng::World& world);
void sd_hold_respawns(eng::World& world);
void sd_bomb(eng::World& world);
void sd_rounds(eng::World& world);
void sd_objective_models(eng::World& world);

struct SdPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes::sd
