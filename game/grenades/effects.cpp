/*
 * Carries flash, stun and smoke from their start to their end: expire_grenade_effects removes them
 * by time and sets the shared sound duck, while stun_slowdown damps movement and turning. The
 * damping compares the current view with the one record_last_view stored, so recording must follow
 * the damping and precede the next change of view.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"

namespace grenades {

// Holds 0.9 until the last 3.5 s, then fades linearly; a shorter flash fades over its whole
// duration. A 5 s flash with 1.75 s left gives 0.45.
float deafening(float until, float duration, float now) {
  const float span = std::min(std::max(duration, 0.01f), 3.5f);
  return 0.9f * std::min(1.0f, std::max(0.0f, (until - now) / span));
}

// Full strength until 2 s remain, then a linear fall to zero.
float stun_strength(float until, float now) { return std::min(std::max((until - now) * 0.5f, 0.0f), 1.0f); }

// Shrinks the wanted turn and caps its rate: strength 1 passes 10% at up to 35 degrees per second,
// 0.5 passes 55% at up to 70. Strength divides, so it must be above zero.
float stun_turn(float previous, float wanted, float strength, float dt) {
  const float w = (35.0f / strength) * (std::numbers::pi_v<float> / 180.0f) * dt;
  return previous + std::min(std::max((wanted - previous) * (1.0f - 0.9f * strength), -w), w);
}

void expire_grenade_effects(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  float level = 0.0f;
  // Every local player deafens the shared mix: the first player and each
  // split-screen slot's.
  for (auto [e, f, local, slot] :
       world.query<const Flashed, const movement::LocalPlayer*, const splitscreen::LocalSlot*>()) {
    if (now >= f.until) world.commands().remove<Flashed>(e);
    else if (local || slot) level = deafening(f.until, f.duration, now);
  }
  // Written on each call, so the duck returns to 0 once no local player is flashed.
  world.resource_mut<audio::Sfx>().duck = level;
  for (auto [e, s] : world.query<const Stunned>())
    if (now >= s.until) world.commands().remove<Stunned>(e);
  for (auto [e, c] : world.query<const SmokeCloud>())
    if (now >= c.until) world.commands().despawn(e);
}

// Every stunned pawn is slowed, whoever drives it.
void stun_slowdown(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  const float dt = time.delta_secs();
  const auto& last = world.resource<LastView>().views;
  for (auto [e, stun, input, view] :
       world.query<const Stunned, eng::Mut<movement::MoveInput>, eng::Mut<movement::ViewAngles>>()) {
    const float d = stun_strength(stun.until, now);
    if (!(d > 0.0f)) continue;
    input.speed_scale *= 1.0f - 0.6f * d;
    // A pawn with no recorded view is slowed but turns freely.
    if (auto it = last.find(e); it != last.end()) {
      view.yaw = stun_turn(it->second.first, view.yaw, d, dt);
      view.pitch = stun_turn(it->second.second, view.pitch, d, dt);
    }
  }
}

void record_last_view(eng::World& world) {
  auto& last = world.resource_mut<LastView>().views;
  last.clear();
  for (auto [e, view] : world.query<const movement::ViewAngles>()) last[e] = {view.yaw, view.pitch};
}

}  // namespace grenades
