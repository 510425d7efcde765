#pragma once
// The bots' simulation reports (TARNWICK_SIM): shot fates by range and look
// source, team spacing with a status line per bot, the damage bots deal by
// weapon, the brain's cost lines and the kill tally by weapon.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"

namespace bots {

struct BrainCounters;

struct ShotTally {
  std::uint32_t shots = 0, player = 0, world = 0, out_of_view = 0, no_fight = 0;
  std::array<std::pair<std::uint32_t, std::uint32_t>, 4> bands{};  // shots, pawn hits
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> by_look;
};
// The three lines of a shot report.
std::vector<std::string> sim_shot_lines(const ShotTally& t);

void sim_shot_report(eng::World& world);
void sim_spacing_report(eng::World& world);
void bot_damage_statistics(eng::World& world);
// The two lines of the brain's cost since the last call (the counters are reset).
std::pair<std::string, std::string> brain_cost_lines(BrainCounters& counters);
std::pair<std::string, std::string> brain_cost_lines();
void kill_tally_report(eng::World& world);

}  // namespace bots
