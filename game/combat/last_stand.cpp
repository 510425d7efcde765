/*
 * Decides from its arguments alone whether a lethal hit downs a pawn, leaving at the first
 * condition that fails.
 */
#include "game/combat/last_stand.hpp"

#include <algorithm>

namespace combat {

bool last_stand_applies(const LastStandRule& rule, std::optional<std::span<const std::string>> perks,
                        std::string_view weapon, HitLocation location) {
  if (!perks) return false;
  if (std::find(perks->begin(), perks->end(), rule.perk) == perks->end()) return false;
  if (location == HitLocation::Head) return false;
  // With an empty list no cause is excepted.
  return std::find(rule.never_down.begin(), rule.never_down.end(), weapon) == rule.never_down.end();
}

}  // namespace combat
