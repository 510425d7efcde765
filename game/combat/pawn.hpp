#pragma once
// Marks a pawn (a player's or a bot's body) and its team.
#include "game/tdm/team.hpp"

namespace combat {
struct Pawn {
  tdm::Team team = tdm::Team::Allies;
};
}  // namespace combat
