#include "game/weapons/combat_link.hpp"

#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"

namespace weapons::combat_link {

eng::Entity hitbox_pawn(const combat::Hitbox& box) { return box.owner; }
// Hit boxes carry no location yet: every hit counts as the upper torso.
std::uint8_t hitbox_location(const combat::Hitbox&) { return 2; }

bool enemies(const eng::World& world, eng::Entity a, eng::Entity b) {
  const auto* pa = world.get<combat::Pawn>(a);
  const auto* pb = world.get<combat::Pawn>(b);
  return pa && pb && pa->team != pb->team;
}

bool is_dead(const eng::World& world, eng::Entity pawn) { return world.has<combat::Dead>(pawn); }

// Pawns carry no loadout yet.
bool has_perk(const eng::World&, eng::Entity, std::string_view, bool) { return false; }

void register_messages(eng::App& app) {
  app.add_message<DamageHit>();
  app.add_message<LaunchShot>();
}
void send_damage(eng::World& world, const DamageHit& hit) { world.send(hit); }
void send_launch(eng::World& world, const LaunchShot& shot) { world.send(shot); }

}  // namespace weapons::combat_link
