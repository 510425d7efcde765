/*
 * Builds the test that decides which colliders a campaign ray stops at. Uncertain cases, such as a
 * dead entity, no hit box or no excluded pawn, let the ray stop.
 */
#include "game/campaign/trace_filter.hpp"

#include "game/combat/hitbox.hpp"

namespace campaign {

bool hit_not_on_excluded_pawn(const eng::World& world, std::optional<eng::Entity> excluded, eng::Entity hit) {
  // The alive check comes before the component lookup, so a collider whose entity is already
  // despawned stops the ray whatever pawn it belonged to.
  if (!world.is_alive(hit)) return true;
  const combat::Hitbox* box = world.get<combat::Hitbox>(hit);
  if (box == nullptr || !excluded) return true;
  return box->pawn != *excluded;
}

// The filter keeps a reference to the world but its own copy of the excluded pawn, so the world
// must outlive the filter.
std::function<bool(eng::Entity)> excluded_pawn_filter(const eng::World& world, std::optional<eng::Entity> excluded) {
  return [&world, excluded](eng::Entity hit) { return hit_not_on_excluded_pawn(world, excluded, hit); };
}

}  // namespace campaign
