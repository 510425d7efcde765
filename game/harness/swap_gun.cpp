/*
 * One pass over the entities with both a loadout and a weapon state gathers the player's guns and
 * the victim's records. The swap waits until the pass is over, because the victim may come up
 * before the player and the set would still be incomplete.
 */
#include "game/harness/swap_gun.hpp"

#include <set>

#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/weapons/state.hpp"

namespace harness {

void hand_victim_a_gun_the_player_lacks(eng::World& world, eng::Entity player, eng::Entity victim, float now) {
  std::set<const weapons::WeaponStats*> carried;
  loadout::Loadout* kit = nullptr;
  weapons::WeaponState* live = nullptr;
  for (auto [e, k, w] : world.query<eng::Mut<loadout::Loadout>, eng::Mut<weapons::WeaponState>>())
    if (e == player) {
      // Guns count as the same when they share one stats object.
      for (const loadout::HeldWeapon& h : loadout::loadout_held_weapons(k, w)) carried.insert(h.stats.get());
    } else if (e == victim) {
      kit = &k;
      live = &w;
    }
  if (kit && live)
    for (std::size_t i = 0; i < kit->weapons.size() && i < kit->stats.size(); ++i)
      if (const weapons::WeaponRef s = kit->stats[i]; s && !carried.contains(s.get())) {
        loadout::loadout_swap_in_weapon(*kit, *live, kit->weapons[i], s, s->clip_size, s->max_ammo, now);
        break;
      }
  loadout::keep_loadout_facts(world);
}

}  // namespace harness
