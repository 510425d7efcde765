#pragma once
// Which faction dresses each team, from the body models the map zone holds.
#include <cstdint>
#include <string_view>

#include "game/content/content.hpp"

namespace content {

struct TeamFactions {
  std::string_view allies_name = "american", allies_prefix = "US", allies_key = "usa";
  std::string_view axis_name = "arab", axis_prefix = "AB", axis_key = "opfor";
  friend bool operator==(const TeamFactions&, const TeamFactions&) = default;
};

// From the model names of the map zone (the record's first zone): British
// allies when a "body_mp_" name holds "dez", Russian axis when one holds
// "russian" or "spetsnaz"; American and Arab otherwise.
TeamFactions team_factions(const Content& content);
TeamFactions team_factions_of_zone(const drelk::Zone& map_zone);

// The model a domination flag shows for its owner (0 allies, 1 axis, 2
// neutral), dressed by the factions when they are known.
std::string_view dom_flag_model(std::uint8_t owner, const TeamFactions* factions);

}  // namespace content
