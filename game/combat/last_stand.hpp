#pragma once
// Last stand as the damage system knows it: the rule by which a lethal hit
// downs a pawn instead of killing it, which the perks put in the world, and
// the mark of a downed pawn, which the damage system puts on and the perks
// run (bleeding out, giving up, lying prone).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/combat/hitbox.hpp"

namespace combat {

// Component on a pawn in last stand.
struct Downed {
  // When the give-up input began to be held; none while it is not held.
  std::optional<float> held_since;
  std::string weapon;  // the weapon label of the downing hit
  std::optional<eng::Entity> attacker;
  float bleed_out_at = 0.0f;
};

// Resource, optional: who goes down instead of dying. Without it nobody
// goes down.
struct LastStandRule {
  std::string perk;                     // the perk in the loadout that downs
  std::vector<std::string> never_down;  // the causes that kill all the same
};

// Whether a lethal hit downs instead of kills: the perk list holds the
// rule's perk, the hit is not to the head and its cause is none of the
// rule's. Without a loadout (no perk list), false.
bool last_stand_applies(const LastStandRule& rule, std::optional<std::span<const std::string>> perks,
                        std::string_view weapon, HitLocation location);

}  // namespace combat
