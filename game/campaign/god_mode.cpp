/*
 * Brackets a frame's play: one system lifts the local players' health and reserve beforehand, the
 * other writes full health afterwards. Both overwrite hp instead of adding to it, so the damage of
 * the frame in between is discarded.
 */
#include "game/campaign/god_mode.hpp"

#include "game/combat/match_rules.hpp"
#include "game/player/local_player.hpp"

namespace campaign {

void god_frame_start(combat::Health& health, weapons::WeaponState* weapon) {
  health.hp = kGodHealth;
  if (!weapon || !weapon->stats) return;
  // Twice the clip in 64 bits, saturated, so a huge clip size cannot wrap.
  const std::uint64_t two_clips = 2ull * weapon->stats->clip_size;
  const std::uint32_t wanted = two_clips > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(two_clips);
  // Only ever raises: with a clip of 30, a reserve of 12 becomes 60 and 200 stays.
  if (weapon->reserve < wanted) weapon->reserve = wanted;
}

void god_frame_end(combat::Health& health, bool hardcore) { health.hp = combat::max_health_for(hardcore); }

void campaign_god_pre(eng::World& world) {
  // The weapon state is queried as a pointer, so a player without one still gets the health.
  for (auto [e, health, weapon] :
       world.query<eng::Mut<combat::Health>, eng::Mut<weapons::WeaponState>*>(eng::With<movement::LocalPlayer>{}))
    god_frame_start(health, weapon);
}

void campaign_god_post(eng::World& world) {
  const bool hardcore = combat::match_hardcore(world);
  for (auto [e, health] : world.query<eng::Mut<combat::Health>>(eng::With<movement::LocalPlayer>{}))
    god_frame_end(health, hardcore);
}

}  // namespace campaign
