#pragma once
// Last stand: a pawn with the perk "specialty_pistoldeath" goes down instead
// of dying from most lethal hits, lies prone with a pistol and bleeds out
// after ten seconds (or gives up by holding use).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/combat/last_stand.hpp"
#include "game/movement/mover.hpp"

namespace perks {

inline constexpr float kBleedOutSeconds = 10.0f;
inline constexpr float kGiveUpHold = 0.7f;

// Component on a pawn in last stand (the damage system puts it on).
using Downed = combat::Downed;

// The perk's rule, which the perks' plugin puts in the world: the perk
// "specialty_pistoldeath", and the causes that never down.
combat::LastStandRule last_stand_rule();

// The give-up and bleed-out check of one frame; updates `held_since` and
// returns true when the pawn dies now.
bool last_stand_gives_up(Downed& downed, bool use_held, float now);

// The movement input of a downed pawn: no walking, prone, no jump or sprint
// (speed scale and lean stay as written).
void downed_move_input(movement::MoveInput& input);

}  // namespace perks
