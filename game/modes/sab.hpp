#pragma once
// Sabotage: one bomb for both teams and a target per team; whoever carries
// the bomb plants it at the enemy target, its owners defuse it and then hold
// the bomb. A destroyed target ends the round; a round clock that runs out
// with no bomb planted starts a 90-second overtime without respawns in which
// elimination also wins, and an overtime that runs out ends the match as a
// tie.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/objectives.hpp"

namespace modes::sab {

struct SiteModel {
  std::size_t site = 0;
};
struct BombModel {};

struct SabState {
  BombCore core;
  SabBomb bomb;
  float round_ended_at = 0.0f;
  float match_marker = 0.0f;
  float overtime_left = 90.0f;
  float configured_round_length = 60.0f;
};

inline constexpr float kOvertime = 90.0f;

// The round length of a configured time limit: at least 60 seconds.
float round_length_of(float time_limit);

// A target: the first entity named `targetname`, owned by `owner`, labelled `label`.
std::optional<match::BombSite> sab_site_from_entity(std::string_view targetname, std::uint8_t owner, std::uint32_t label,
                                             std::span<const drelk::MapEntity> entities,
                                             std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds);
std::vector<match::BombSite> sab_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                              std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds);

// The overtime decision by elimination. `planter_team` is the planter's team
// while a bomb stands planted and the planter exists.
struct OvertimeDecision {
  std::optional<std::uint8_t> winner;
  std::string key, text;
  bool tie = false;
  bool side_out = false;
};
OvertimeDecision overtime_elimination(bool allies_out, bool axis_out, std::optional<std::uint8_t> planter_team);

void sab_start_round(eng::World& world, float now);

void sab_spawn_objects(eng::World& world);
void sab_hold_respawns(eng::World& world);
void sab_bomb(eng::World& world);
void sab_rounds(eng::World& world);
void sab_objective_models(eng::World& world);

struct SabPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes::sab
