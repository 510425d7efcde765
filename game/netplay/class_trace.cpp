/*
 * Logs what guests' soldiers carry, on the host and on the guest. The host side compares each
 * remote player's class with the one remembered from its previous run and words any news through
 * spawned_with_line; the guest side does the same with the weapon name its pawn table holds for
 * its own pawn. Both keep their memory in world-local values, so a change undone between two runs
 * goes unseen.
 */
#include "game/netplay/class_trace.hpp"

#include <map>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/log.hpp"
#include "game/loadout/class.hpp"
#include "game/movement/dead.hpp"
#include "game/netplay/netplay.hpp"
#include "game/weapons/state.hpp"

namespace netplay {

std::string spawned_with_line(const SpawnedWith& s) {
  return fmt::format("netplay: {}'s soldier {} {}{}{} holding {}{}", s.name, s.spawned ? "spawned with" : "took",
                     fmt::join(s.guns, ", "), s.item.empty() ? "" : " and ", s.item, s.in_hand,
                     s.provisional ? " (the provisional class)" : "");
}

void host_class_trace(eng::World& world) {
  // The class each guest's soldier was last told to play with; none while it is out of play.
  auto& told = world.local<std::map<eng::Entity, std::optional<loadout::PawnClass>>>();
  std::map<eng::Entity, std::optional<loadout::PawnClass>> now;
  std::vector<SpawnedWith> lines;
  for (auto [e, rp, dead, cls, weapon] :
       world.query<const RemotePlayer, const movement::Dead*, const loadout::PawnClass*, const weapons::WeaponState*>()) {
    // Makes an empty entry even for a dead soldier, so its return counts as a spawn and is logged
    // though the class is the same.
    auto& seen = now[e];
    if (dead || !cls) continue;
    seen = *cls;
    const auto before = told.find(e);
    const bool was_playing = before != told.end() && before->second;
    if (was_playing && *before->second == *cls) continue;
    SpawnedWith s;
    const NetIdentity* id = world.get<NetIdentity>(e);
    s.name = id ? id->name : std::string("a player");
    for (const loadout::ClassGun& g : cls->guns) s.guns.push_back(g.spec);
    s.item = cls->inventory.value_or("");
    s.in_hand = weapon && weapon->stats ? weapon->stats->name : std::string("none");
    s.provisional = world.has<ProvisionalClass>(e);
    s.spawned = !was_playing;
    lines.push_back(std::move(s));
  }
  // Replacing the whole map also forgets entities that the query no longer finds.
  told = std::move(now);
  for (const SpawnedWith& s : lines) eng::log::info("{}", spawned_with_line(s));
}

void guest_weapon_trace(eng::World& world) {
  auto& told = world.local<std::optional<std::string>>();
  const auto* guest = world.try_resource<GuestState>();
  if (!guest || !guest->own_pawn) return;
  const auto info = guest->pawn_table.find(*guest->own_pawn);
  // An empty `told` equals no name, so the first weapon is logged. A missing pawn or empty name
  // leaves `told` as it was, so the same weapon coming back is not logged again.
  if (info == guest->pawn_table.end() || info->second.weapon.empty() || told == info->second.weapon) return;
  told = info->second.weapon;
  eng::log::info("netplay: the host shows our soldier with {}", *told);
}

}  // namespace netplay
