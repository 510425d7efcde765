/*
 * Turns a guest's class message into the class its pawn gets on the host. Guns pass through a
 * resolver, perks and items through filters, and the result through the loadout's sanitising. The
 * host's entry point builds that class, then has the class rules judge the message's own perks and
 * items with the named guns and again with the resolved ones; a refusal by either gives the
 * default class.
 */
#include "game/netplay/guest_class.hpp"

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/records.hpp"
#include "game/netplay/class_rules.hpp"

namespace netplay {
// The resolver holds the bare pointer, so the content must outlive it.
SpecResolver content_spec_resolver(const content::Content* content) {
  return [content](std::string_view spec) { return resolve_weapon_spec(content, spec); };
}

std::vector<loadout::ClassGun> accept_guest_class_guns(const SpecResolver& resolve,
                                                       std::span<const multiplayer::protocol::Gun> guns) {
  std::vector<loadout::ClassGun> out;
  for (const multiplayer::protocol::Gun& g : guns) {
    std::string resolved = resolve(g.weapon);
    const bool same = resolved == g.weapon;
    if (!same) eng::log::warn("netplay: a friend's {} can't run here: {} instead", g.weapon, resolved);
    loadout::ClassGun gun;
    // The label is made first, since the next line moves the string away.
    gun.label = base::to_ascii_upper(resolved);
    gun.spec = std::move(resolved);
    gun.camo = same ? g.extra : 0;
    out.push_back(std::move(gun));
  }
  return out;
}

std::optional<loadout::PawnClass> guest_class(const multiplayer::protocol::Class& message, const SpecResolver& resolve) {
  loadout::PawnClass cls;
  cls.name = "Online";
  cls.guns = accept_guest_class_guns(resolve, message.guns);
  // Each gun sent yields one here, so the list is empty only when the message named none.
  if (cls.guns.empty()) return std::nullopt;
  cls.perks = class_perks_of(message.perks);
  if (message.special && keep_class_item(*message.special)) cls.special = message.special;
  if (message.inventory && keep_class_item(*message.inventory)) cls.inventory = message.inventory;
  return loadout::sanitize_received_class(std::move(cls));
}

loadout::PawnClass default_guest_class() {
  loadout::PawnClass cls;
  cls.name = "Online";
  cls.guns = {loadout::ClassGun{"m4", "M4", std::nullopt, 0}, loadout::ClassGun{"beretta", "BERETTA", std::nullopt, 0}};
  return cls;
}

std::optional<HostedClass> host_guest_class(const multiplayer::protocol::Class& message, const SpecResolver& resolve,
                                            const drelk::zone::generic::StringTable* items, std::uint8_t games) {
  // The guns as the guest named them, for the games it has; then the class
  // as this machine builds it (a gun of a game missing here is its
  // base-game stand-in, of the same kind) for the slots.
  loadout::PawnClass named;
  for (const multiplayer::protocol::Gun& g : message.guns) named.guns.push_back(loadout::ClassGun{g.weapon, "", std::nullopt, 0});
  std::optional<loadout::PawnClass> cls = guest_class(message, resolve);
  if (!cls) return std::nullopt;
  // The message's own perks and items: those the class would quietly drop count too.
  named.perks = message.perks;
  named.special = message.special;
  named.inventory = message.inventory;
  std::optional<std::string> refused = netplay::class_refusal(nullptr, named, games | game_bit::kBase);
  if (!refused) {
    // The copy takes the message's perks and items for this check alone; an accepted guest still
    // gets the filtered, sanitised class. When the first check refuses, this one is skipped and
    // the first reason stands.
    loadout::PawnClass built = *cls;
    built.perks = message.perks;
    built.special = message.special;
    built.inventory = message.inventory;
    refused = netplay::class_refusal(items, built, games | game_bit::kBase);
  }
  if (refused) return HostedClass{default_guest_class(), std::move(refused)};
  return HostedClass{std::move(*cls), std::nullopt};
}

}  // namespace netplay
