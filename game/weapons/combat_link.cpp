/*
 * Translates between bullet fire's own plain types and the combat module's components and
 * messages. Queries read the world and answer false when a component they need is absent; the send
 * functions repack a hit or a launcher shot as a message.
 */
#include "game/weapons/combat_link.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/weapons/launch.hpp"
#include "game/weapons/weapons.hpp"

namespace weapons::combat_link {

eng::Entity hitbox_pawn(const combat::Hitbox& box) { return box.pawn; }
std::uint8_t hitbox_location(const combat::Hitbox& box) { return static_cast<std::uint8_t>(box.location); }

bool enemies(const eng::World& world, eng::Entity a, eng::Entity b) {
  const auto* pa = world.get<combat::Pawn>(a);
  const auto* pb = world.get<combat::Pawn>(b);
  // An entity without a Pawn is nobody's enemy, and the null checks must come before same_side
  // dereferences both.
  return pa && pb && !combat::same_side(*pa, *pb, combat::match_mode(world));
}

bool is_dead(const eng::World& world, eng::Entity pawn) { return world.has<movement::Dead>(pawn); }

bool has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk, bool ignore_case) {
  const auto view = combat::loadout_of(world, pawn);
  // The two ways of matching differ only in case: "Perk_A" matches "perk_a" here but not in the
  // exact comparison below. A pawn without a loadout has no perks either way.
  if (ignore_case) return weapon_has_perk(view ? std::optional(view->perks) : std::nullopt, perk);
  if (!view) return false;
  return std::any_of(view->perks.begin(), view->perks.end(), [&](const std::string& p) { return p == perk; });
}

}  // namespace weapons::combat_link

namespace weapons {

bool weapon_has_perk(std::optional<std::span<const std::string>> perks, std::string_view perk) {
  if (!perks) return false;
  return std::any_of(perks->begin(), perks->end(), [&](const std::string& p) { return base::iequals(p, perk); });
}

}  // namespace weapons

namespace weapons::combat_link {

void register_messages(eng::App& app) {
  app.add_message<combat::Damage>();
  app.add_message<weapons::Launch>();
}

// The location is cast back to the enum that hitbox_location turned into a number, so both casts
// must keep the same numbering.
void send_damage(eng::World& world, const DamageHit& hit) {
  world.send(combat::Damage{hit.victim, hit.label, hit.attacker, hit.amount,
                            static_cast<combat::HitLocation>(hit.location)});
}

void send_launch(eng::World& world, const LaunchShot& shot) {
  world.send(weapons::Launch{shot.weapon, shot.shooter, shot.origin, shot.direction, shot.yaw});
}

}  // namespace weapons::combat_link
