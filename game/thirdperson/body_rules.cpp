/*
 * Turns a pawn's movement, stance and weapon into clip names, blend weights and cycle times,
 * without playing anything itself. Velocity is split into forward and right shares, a gait is
 * chosen from them against the one now shown, and the debounce decides when that choice enters the
 * state. The naming functions then read the state, so the debounce and the turn check have to run
 * before them in a frame; those two are the only functions here that write it.
 */
#include "game/thirdperson/body_rules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace thirdperson {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float fract(float x) { return x - std::floor(x); }

}  // namespace

bool directional(std::uint8_t gait) { return gait == kWalk || gait == kRun; }

MoveAxes move_axes(glm::vec3 velocity, float yaw) {
  MoveAxes m;
  m.speed = std::hypot(velocity.x, velocity.z);
  const glm::vec3 fwd_axis(-std::sin(yaw), 0, -std::cos(yaw));
  const glm::vec3 right_axis(std::cos(yaw), 0, -std::sin(yaw));
  // The shares are divided by the horizontal speed and lie within -1..1; a body at rest gets zeros
  // instead of a division by zero.
  m.forward = m.speed > 0 ? glm::dot(velocity, fwd_axis) / m.speed : 0.0f;
  m.right = m.speed > 0 ? glm::dot(velocity, right_axis) / m.speed : 0.0f;
  return m;
}

GaitChoice choose_gait(const MoveAxes& m, std::uint8_t shown_gait, std::uint8_t shown_dir, const BodyInputs& in) {
  const bool prone = in.stance == 2;
  const float f = m.forward, r = m.right;
  GaitChoice c;
  // Starting takes more speed than carrying on, so 0.3 m/s keeps a moving body moving and an idle
  // one idle.
  if (m.speed < (shown_gait == kIdle ? 0.381f : 0.254f)) return c;
  // A strafe already shown is held up to a larger forward share: at 0.5 a strafing body keeps
  // strafing and a forward one keeps going forward.
  const float limit = directional(shown_gait) && (shown_dir == kLeft || shown_dir == kRight) ? 0.6f : 0.4f;
  if (std::abs(f) <= limit && !prone) {
    c.dir = r > 0 ? kRight : kLeft;
  } else {
    c.dir = f < 0 ? kBack : kForward;
    // Going backwards the angle is measured from straight back, so it stays within a quarter turn:
    // forward right gives -pi/4, back right +pi/4.
    if (!prone) c.strafe = std::clamp(f < 0 ? std::atan2(r, -f) : std::atan2(-r, f), -kPi / 2, kPi / 2);
  }
  if (in.stance == 0 && in.sprinting)
    c.gait = kSprint;
  else if (!prone && (in.aiming || std::abs(in.lean) > 0.1f))
    c.gait = kWalk;
  else
    c.gait = kRun;
  return c;
}

void debounce_gait(BodyAnimState& st, const GaitChoice& c, float now) {
  const auto same_as = [&c](std::uint8_t gait, std::uint8_t dir) {
    // The direction counts only for gaits that have directional clips; a sprint is the same
    // whatever its direction.
    return gait == c.gait && (!directional(c.gait) || dir == c.dir);
  };
  const auto take = [&] {
    st.gait = c.gait;
    st.dir = c.dir;
    st.pending_gait = kNone;
  };
  // Leaving idle is immediate; other changes must hold for 0.1 s, or 0.05 s for a stop. A
  // different candidate restarts the wait.
  if (st.gait == kIdle || same_as(st.gait, st.dir)) {
    take();
  } else if (st.pending_gait == kNone || !same_as(st.pending_gait, st.pending_dir)) {
    st.pending_gait = c.gait;
    st.pending_dir = c.dir;
    st.pending_since = now;
  } else if (now - st.pending_since >= (c.gait != kIdle ? 0.1f : 0.05f)) {
    take();
  }
}

std::optional<DiagonalBlend> diagonal_blend(std::uint8_t gait, bool prone, const MoveAxes& m) {
  if (!directional(gait) || prone || m.speed < 0.001f) return std::nullopt;
  return DiagonalBlend{m.forward < 0 ? kBack : kForward, m.right >= 0 ? kRight : kLeft,
                       std::clamp(std::atan2(std::abs(m.right), std::abs(m.forward)) / (kPi / 2), 0.0f, 1.0f)};
}

bool turn_on_the_spot(BodyAnimState& st, float turn_rate, bool prone, float now) {
  if (std::abs(turn_rate) > 1.0471976f && st.gait == kIdle && !prone) {
    st.turn_until = now + 0.25f;
    st.turn_dir = turn_rate > 0 ? kLeft : kRight;
    st.turn_amount = std::abs(turn_rate);
  }
  const bool turning = st.turn_dir != kNone && st.gait == kIdle && now < st.turn_until;
  // Clearing the direction here ends the step, because ordinary_anim_name looks only at turn_dir
  // and not at the time.
  if (!turning) st.turn_dir = kNone;
  return turning;
}

std::string flinch_anim_name(BodyWeaponKind kind, std::uint8_t dir) {
  return std::string(kind == BodyWeaponKind::Pistol ? "pt_flinch_pistol_" : "pt_flinch_") +
         std::string(direction_name(dir));
}

float melee_phase(float now, float start, float end) {
  // The floor of 0.05 s keeps a swing of no length from dividing by zero.
  return std::clamp((now - start) / std::max(end - start, 0.05f), 0.0f, 1.0f);
}

float action_overlay_weight(float now, float start, float fade_in, float end) {
  const float in = std::min((now - start) / std::max(fade_in, 0.001f), 1.0f);
  // The fade-out begins at `end`, so the overlay keeps some weight until 0.15 s after it.
  const float out = std::clamp(1.0f - (now - end) / 0.15f, 0.0f, 1.0f);
  return std::min(in, out);
}

std::string ordinary_anim_name(const BodyInputs& in, const BodyAnimState& st, std::uint8_t dir, BodyWeaponKind kind) {
  const bool turning = st.turn_dir != kNone;
  const std::uint8_t g = turning ? kWalk : st.gait;
  const std::uint8_t d = turning ? st.turn_dir : dir;
  if (in.hub_level) return relaxed_anim_name(in.stance, g, d, kind, in.aiming, *in.hub_level);
  return body_base_anim_name(in.stance, g, d, kind, in.aiming);
}

BaseName base_anim_name(const BodyInputs& in, const BodyAnimState& st, std::uint8_t ordinary_dir, bool flinching,
                        BodyWeaponKind kind) {
  BaseName out;
  // The order is the priority: an idle last stand hides a flinch, and a flinch hides blind fire.
  if (in.downed && st.gait == kIdle) {
    out.name = "pb_laststand_idle";
  } else if (flinching) {
    out.name = stumble_anim_name(in.stance, st.gait, st.dir, kind, in.aiming);
  } else if (in.cover_high && in.fire_held && st.gait == kIdle && !in.aiming) {
    // The condition above asks only whether there is cover; the value inside says whether it is
    // standing cover.
    out.name = *in.cover_high ? "coverstand_blindfire_1" : "covercrouch_blindfire_1";
    out.blind_fire = true;
  } else {
    out.ordinary = true;
    out.name = ordinary_anim_name(in, st, ordinary_dir, kind);
  }
  return out;
}

bool running_takeoff(std::uint8_t gait, std::uint8_t dir) { return (gait == kRun && dir != kBack) || gait == kSprint; }

const char* landing_anim_name(std::uint8_t gait, BodyWeaponKind kind) {
  return gait >= kRun                    ? "pb_runjump_land"
         : kind == BodyWeaponKind::Pistol ? "pb_standjump_land_pistol"
                                          : "pb_standjump_land";
}

float base_crossfade(bool stance_changed, bool moving, bool was_moving) {
  if (stance_changed) return 0.4f;
  return moving ? 0.12f : was_moving ? 0.25f : 0.17f;
}

float carried_cycle_time(float old_time, float old_duration, float duration) {
  // Keeps the share of the cycle, so the feet stay in step: 1.5 s into a 2 s clip becomes 0.75 s
  // in a 1 s clip. old_duration must be above zero.
  return fract(old_time / old_duration) * duration;
}

float own_cycle_time(std::uint32_t entity_index, float now, float duration) {
  // Neighbouring indices are 0.36 of a cycle apart, so idle bodies do not move in unison; index 64
  // has the same offset as index 0.
  const float phase = float(entity_index % 64) * 0.36f + std::fmod(now, duration + 0.2f) / (duration + 0.2f);
  return fract(phase) * duration;
}

}  // namespace thirdperson
