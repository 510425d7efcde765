#include "game/netplay/guest_class.hpp"

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/records.hpp"

namespace netplay {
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
  if (cls.guns.empty()) return std::nullopt;
  cls.perks = class_perks_of(message.perks);
  if (message.special && keep_class_item(*message.special)) cls.special = message.special;
  if (message.inventory && keep_class_item(*message.inventory)) cls.inventory = message.inventory;
  return loadout::sanitize_received_class(std::move(cls));
}

}  // namespace netplay
