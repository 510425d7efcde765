/*
 * Steers the local player without a human: one system turns a host's view toward a remote pawn,
 * the other aims and pulls the trigger through the weapon input. Both look up their pawns afresh
 * on every run and do nothing until these exist. They write view angles that look_yaw derives, so
 * they overwrite whatever yaw and pitch the player had.
 */
#include "game/netplay/netlook.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"
#include "game/weapons/state.hpp"

namespace netplay {

// Inverse of the forward vector (-sin yaw, 0, -cos yaw) used below: d = (1, 0, 0) gives -pi/2.
// Height is ignored and d need not be normalised.
float look_yaw(glm::vec3 d) { return std::atan2(-d.x, -d.z); }

bool netlook_fire_pulse(float distance, std::int64_t ms) {
  // Written as a negated less-than so that a NaN distance also holds fire.
  if (!(distance < 35.0f)) return false;
  // 0 to 149 ms fires, 150 to 299 releases, 300 fires again.
  return ms < 0 || (ms / 150) % 2 == 0;
}

void netlook_bring_or_kill(eng::World& world) {
  struct Placed {
    bool placed = false;
    float time = 0.0f;
  };
  // Kept between runs, so the placement happens once and its time is remembered.
  Placed& st = world.local<Placed>();
  std::optional<eng::Entity> friend_pawn;
  for (auto [e, rp, tf] : world.query<const RemotePlayer, const eng::Transform>()) {
    friend_pawn = e;
    break;
  }
  std::optional<eng::Entity> me;
  for (auto [e, lp, tf, view] : world.query<const player::LocalPlayer, const eng::Transform, const movement::ViewAngles>()) {
    me = e;
    break;
  }
  if (!friend_pawn || !me) return;
  const std::string value = base::env_text("TARNWICK_NETLOOK").value_or("");
  const float now = real_now(world);
  const glm::vec3 own = world.get<eng::Transform>(*me)->translation;
  if (!st.placed && (value == "bring" || value == "kill")) {
    st.placed = true;
    st.time = now;
    const float yaw = world.get<movement::ViewAngles>(*me)->yaw;
    const glm::vec3 forward(-std::sin(yaw), 0.0f, -std::cos(yaw));
    // With yaw 0 and the player at (0, 0, 5), the pawn lands at (0, 0, -3).
    world.get_mut<eng::Transform>(*friend_pawn)->translation = own + forward * 8.0f;
  } else if (st.placed && value == "kill" && now > st.time + 3.0f) {
    // An infinite time makes the test above false from now on, so the damage is sent only once.
    st.time = std::numeric_limits<float>::infinity();
    eng::log::info("netplay: debug: killing the friend");
    world.send(combat::Damage{*friend_pawn, "m16_mp", *me, 500.0f, combat::HitLocation::Torso});
  }
  // Read after the move above, so the view already faces the new place in this run.
  const glm::vec3 other = world.get<eng::Transform>(*friend_pawn)->translation;
  auto* view = world.get_mut<movement::ViewAngles>(*me);
  view->yaw = look_yaw(other - own);
  view->pitch = -0.08f;
}

void netlook_aim_and_fire(eng::World& world) {
  std::optional<eng::Entity> me;
  for (auto [e, lp, tf, pawn, view, input] : world.query<const player::LocalPlayer, const eng::Transform, const combat::Pawn,
                                                          const movement::ViewAngles, const weapons::WeaponInput>()) {
    me = e;
    break;
  }
  if (!me) return;
  const combat::Pawn own_pawn = *world.get<combat::Pawn>(*me);
  const glm::vec3 own = world.get<eng::Transform>(*me)->translation;
  const auto* mode = world.try_resource<tdm::MatchState>();
  // Without a match state, enemies are told apart by team.
  const bool ffa = mode && mode->mode == tdm::kFreeForAll;
  std::optional<glm::vec3> target;
  float best = std::numeric_limits<float>::infinity();
  for (auto [e, tf, pawn] : world.query<const eng::Transform, const combat::Pawn>()) {
    if (e == *me) continue;
    const bool enemy = ffa ? pawn.id != own_pawn.id : pawn.team != own_pawn.team;
    if (!enemy) continue;
    const float dist = glm::length(tf.translation - own);
    if (dist < best) {
      best = dist;
      target = tf.translation;
    }
  }
  auto* input = world.get_mut<weapons::WeaponInput>(*me);
  if (!target) {
    // Released explicitly, or a trigger held from an earlier pulse could stay down.
    input->fire = false;
    return;
  }
  // From 1.5 above the player's origin to 1.2 above the target's: on level ground 10 m apart, the
  // pitch is about -0.03.
  const glm::vec3 d = (*target + glm::vec3(0, 1.2f, 0)) - (own + glm::vec3(0, 1.5f, 0));
  auto* view = world.get_mut<movement::ViewAngles>(*me);
  view->yaw = look_yaw(d);
  // The 0.1 floor avoids dividing by zero when the target is straight above or below.
  view->pitch = std::atan(d.y / std::max(std::sqrt(d.x * d.x + d.z * d.z), 0.1f));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  input->fire = netlook_fire_pulse(glm::length(d), ms);
}

}  // namespace netplay
