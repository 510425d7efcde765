/*
 * Turns a pawn's LoadoutFacts into a view, and answers perk questions through that view.
 */
#include "game/combat/loadout_view.hpp"

#include <algorithm>

#include "engine/core/world.hpp"

namespace combat {

bool LoadoutView::has_perk(std::string_view perk) const {
  return std::any_of(perks.begin(), perks.end(), [&](const std::string& p) { return p == perk; });
}

std::optional<LoadoutView> loadout_of(const eng::World& world, eng::Entity pawn) {
  const LoadoutFacts* facts = world.get<LoadoutFacts>(pawn);
  if (!facts) return std::nullopt;
  LoadoutView v;
  // The span and the string view point into the component's own strings; nothing is copied.
  v.perks = facts->perks;
  if (facts->special_grenade) v.special_grenade = *facts->special_grenade;
  v.switch_variant = facts->switch_variant;
  return v;
}

bool pawn_has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk) {
  const auto view = loadout_of(world, pawn);
  // The view is tested first, so a pawn without a loadout has no perks.
  return view && view->has_perk(perk);
}

}  // namespace combat
