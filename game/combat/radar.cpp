/*
 * Collects enemy contacts in one pass over the pawns that have a transform, dropping the viewer's
 * side first and jammer holders after.
 */
#include "game/combat/radar.hpp"

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"

namespace combat {

std::vector<RadarContact> radar_contacts(const eng::World& world, const Pawn* viewer, Team fallback_team, float stamp) {
  const std::uint8_t mode = match_mode(world);
  std::vector<RadarContact> out;
  for (auto [e, pawn, tf] : world.query<const Pawn, const eng::Transform>()) {
    // Without a viewer the match mode plays no part; only the teams are compared.
    if (viewer ? same_side(pawn, *viewer, mode) : pawn.team == fallback_team) continue;
    if (pawn_has_perk(world, e, "specialty_gpsjammer")) continue;
    out.push_back({tf.translation, stamp});
  }
  return out;
}

}  // namespace combat
