/*
 * Turns a pawn's movement, look rate and shots into small offsets of the camera and the gun. Once
 * a frame update_feel fills a FeelFrame for each pawn and calls feel_step, which compares it with
 * the previous frame's values kept in Feel. Steady influences become the targets A and B, sudden
 * ones are added to spring velocities, and the springs then settle both. The camera's share is
 * copied to player::ViewFeel, so the systems must run before the camera is placed.
 */
#include "game/first_person/feel/feel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/first_person/feel/tunables.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"
#include "game/first_person/order_set.hpp"
#include "game/movement/mover.hpp"
#include "game/player/camera.hpp"
#include "game/player/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/weapons/state.hpp"
#include "game/player/player.hpp"

namespace first_person::feel {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInch = 0.0254f;

struct Steps {
  int n = 1;
  float h = 0.0f;
};
// Splits a frame evenly into steps of about 4 ms: 10 ms gives ceil(2.5) = 3 steps of 3.33 ms. Past
// 64 ms the cap of 16 makes the steps longer instead.
Steps steps_for(float dt) {
  Steps s;
  s.n = std::min(std::max(static_cast<int>(std::ceil(dt / 0.004f)), 1), 16);
  s.h = dt / static_cast<float>(s.n);
  return s;
}

// Brings an angle into -pi to pi, so a turn across the seam stays small: yaw going from 3.1 to
// -3.1 differs by -6.2, which becomes about 0.083.
float wrap_pi(float a) {
  float m = std::fmod(a + kPi, 2.0f * kPi);
  if (m < 0.0f) m += 2.0f * kPi;
  return m - kPi;
}

// Using floor keeps the result from 0 up to 1 for negative input too: -0.25 gives 0.75.
float frac(float x) { return x - std::floor(x); }
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A spring resting at zero. Unlike spring_step it takes the damping coefficient itself, not a
// ratio: k = 900 with c = 30 is half of critical damping. The velocity is updated before the
// position, which keeps the oscillation from gaining energy as plain Euler steps would.
void scalar_spring(float& x, float& v, float k, float c, Steps st) {
  for (int i = 0; i < st.n; ++i) {
    v += (-k * x - c * v) * st.h;
    x += v * st.h;
  }
}

}  // namespace

void spring_step(glm::vec3& position, glm::vec3& velocity, glm::vec3 target, float stiffness, float damping_ratio,
                 float dt) {
  const Steps st = steps_for(dt);
  // Critical damping is 2 * sqrt(stiffness), so a ratio below 1 overshoots a little before
  // settling. Stiffness 169 with ratio 0.62 gives c = 16.12.
  const float c = 2.0f * damping_ratio * std::sqrt(stiffness);
  for (int i = 0; i < st.n; ++i) {
    velocity += (-stiffness * (position - target) - c * velocity) * st.h;
    position += velocity * st.h;
  }
}

void feel_step(Feel& F, const FeelFrame& in) {
  const float dt = std::min(in.frame_dt, 0.05f);
  // Written as a negation so that a NaN frame time returns here as well as zero or a negative one;
  // dt is a divisor below.
  if (!(dt > 0.0f)) return;
  const Steps st = steps_for(dt);
  const movement::Mover& mv = in.mover;
  // A pawn without a weapon record is treated as holding one with default stats.
  static const weapons::WeaponStats kNone{};
  const weapons::WeaponStats& rec = in.record ? *in.record : kNone;
  const live_hands::HandTuning hand = live_hands::hand_class_tuning(rec);
  const float FW = in.weight;
  const float ads = clampf(in.ads, 0.0f, 1.0f);
  const float W = rec.weapon_class == 6 ? 1.5f : hand.heft;
  const float sW = std::sqrt(W);
  // Common scale of the movement effects: full at the hip, a tenth when fully aimed, times the
  // overall weight.
  const float g = (1.0f - 0.9f * ads) * FW;

  // Look rate.
  glm::vec2 t(0.0f);
  // The first frame has no earlier view to compare with and so gives no look rate, rather than a
  // jump from zero.
  if (F.last_view) {
    const float dpitch = wrap_pi(in.pitch - F.last_view->first), dyaw = wrap_pi(in.yaw - F.last_view->second);
    t = {0.012f * glm::degrees(dyaw) / dt, -0.012f * glm::degrees(dpitch) / dt};
  }
  F.last_view = std::make_pair(in.pitch, in.yaw);

  // Look sway.
  glm::vec2 v(0.0f);
  // A weapon with an overlay loses look sway as soon as aiming begins; others fade with the
  // square, so half aimed leaves a quarter.
  if (in.sway && (!rec.overlay || ads == 0.0f)) {
    const float k = W * (1.0f - ads) * (1.0f - ads);
    v = {clampf(k * t.x, -7.0f, 7.0f), clampf(k * t.y, -7.0f, 7.0f)};
  }
  glm::vec3 A(0.0f, -0.12f * v.x, 0.1f * v.y);
  glm::vec3 B(-v.y, -v.x, 0.35f * v.x);

  // View-space velocity.
  const float sy = std::sin(in.yaw), cy = std::cos(in.yaw);
  // Yaw 0 looks along -z, so a velocity of -1 m/s in z reads there as 39.37 inches per second
  // forward.
  const float forward = -(sy * mv.velocity.x + cy * mv.velocity.z) / kInch;
  const float right = (cy * mv.velocity.x - sy * mv.velocity.z) / kInch;
  const float left = -right;
  const float up = mv.velocity.y / kInch;
  // Horizontal speed as a fraction of 190 inches per second; about 4.83 m/s gives 1.
  const float s = std::sqrt(mv.velocity.x * mv.velocity.x + mv.velocity.z * mv.velocity.z) / kInch / 190.0f;
  const std::uint8_t stance = movement::stance_index(mv.stance);
  const float bob_phase = mv.bob_phase;

  if (!in.bob) {
    F.breath_time = 0.0f;
    F.bob_offset = glm::vec3(0.0f);
    F.bob_angles = glm::vec3(0.0f);
  } else {
    // Movement sway.
    if (F.last_local_velocity) {
      // The change in velocity is added as an impulse without dt, because it already is
      // acceleration times time. A straight start from 0 to 190 inches per second adds -9.5 in x
      // at W = g = 1, however many frames it takes.
      const glm::vec2 dv(forward - F.last_local_velocity->x, left - F.last_local_velocity->y);
      const float dl = glm::length(dv);
      F.gun_offset_velocity.x += -0.05f * W * g * dv.x;
      F.gun_offset_velocity.y += -0.05f * W * g * dv.y;
      F.gun_offset_velocity.z += -0.02f * W * g * dl;
      F.gun_angles_velocity.x += 0.08f * W * g * dl;
    }
    A.x += -0.004f * g * forward;
    A.y += 0.006f * g * right;
    const float r = clampf(right / 190.0f, -1.5f, 1.5f);
    B.y += -1.2f * g * r;
    B.z += 3.5f * g * r;

    // Bob.
    const float m = stance == 0 ? (mv.sprinting ? 1.7f : 1.0f) : (stance == 1 ? 0.7f : 1.2f);
    const float a = mv.on_ground ? std::min(s, 1.2f) * m : 0.0f;
    // Delays the gun's bob behind the walking phase, more so at speed and with a heavy gun. The
    // floor of 0.3 keeps some delay when nearly still.
    const float lag = std::max(s, 0.3f) * 1.2f * 4.0f * kPi * (tune::get(tunable::kFeelBobLag) + 0.02f * W);
    const float p = 2.0f * kPi * (bob_phase * 256.0f / 255.0f + 1.0f) - lag;
    // Runs twice through 0 to 1 for each cycle of the sideways sine, giving one vertical beat per
    // foot. The beat climbs in the first fifth and falls over the rest: u = 0.1 and u = 0.6 both
    // give 0.5.
    const float u = frac(p / kPi);
    const float rise = u < 0.2f ? u / 0.2f : 1.0f - (u - 0.2f) / 0.8f;
    const float S = std::sin(p);
    const float bob_up = tune::get(tunable::kFeelBobUp);
    // Bob goes straight to the outputs, not through the springs, so its timing is not smeared. In
    // the air a is 0 and it vanishes.
    F.bob_offset = glm::vec3(0.0f, 0.35f * S, -rise * (0.4f * W + 0.6f) * bob_up) * a * g;
    F.bob_angles = glm::vec3(0.9f * rise * sW, 0.6f * S, 1.3f * S) * a * g;
    if (stance == 2) B.y += 1.5f * S * std::min(s, 1.0f) * g;

    // Breathing and carry height.
    F.breath_time += dt;
    // One breath lasts about 4.2 seconds; its effect fades out as the speed reaches 190 inches per
    // second.
    const float b = std::sin(2.0f * kPi * 0.24f * F.breath_time);
    const float k = (1.0f - 0.75f * ads) * (1.0f - std::min(s, 1.0f)) * FW;
    B.x += 0.35f * b * k;
    A.z += 0.06f * b * k - 0.25f * std::min(s, 1.5f) * g;

    // Take-off and landing.
    if (F.was_on_ground && !mv.on_ground && mv.velocity.y > 0.5f) {
      F.gun_offset_velocity.z += -22.0f * W * g;
      F.gun_angles_velocity.x += -35.0f * g;
    }
    if (!F.was_on_ground && mv.on_ground) {
      // The fall speed is taken from the last airborne frame. A new Feel starts off the ground
      // with speed 0, so its first grounded frame counts as a landing of no impact.
      const float impact = clampf(-F.last_vertical_speed, 0.0f, 9.0f);
      if (!in.live_hands) {
        F.gun_offset_velocity.z += -6.0f * impact * W * g;
        F.gun_angles_velocity.x += 16.0f * impact * g;
      }
      F.land_dip_velocity += -28.0f * std::min(impact / 6.0f, 1.5f);
    }

    // Crouching and standing up.
    if (F.last_eye_height) {
      const float e = (mv.eye_height - *F.last_eye_height) / kInch / dt;
      F.gun_offset_velocity.z += -0.05f * e * W * g;
      F.gun_angles_velocity.x += -0.25f * e * g;
    }

    // A stair step; a jump of the accumulator past 18 in is a teleport.
    if (F.last_step_offset) {
      const float d = (mv.step_offset - *F.last_step_offset) / kInch;
      if (std::abs(d) >= 1.0f && std::abs(d) <= 18.0f)
        F.gun_offset_velocity.z += -6.0f * d * tune::get(tunable::kFeelStepGun) * W * g;
    }
  }
  // Stored even with bob switched off, so that switching it on compares with the frame before and
  // not with stale values.
  F.last_step_offset = mv.step_offset;
  F.last_local_velocity = glm::vec3(forward, left, up);
  F.last_eye_height = mv.eye_height;
  F.was_on_ground = mv.on_ground;
  F.last_vertical_speed = mv.velocity.y;

  // Shots.
  if (F.last_shot && F.last_shot->first == in.record && in.shots > F.last_shot->second && (in.sway || in.bob)) {
    // Shots count only while the record is the same as last frame, so changing weapons does not
    // kick. The view kick is applied once per frame whatever c is; only the gun push below scales
    // with it, up to 3.
    const std::uint32_t c = in.shots - F.last_shot->second;
    const float q = (1.0f - 0.5f * ads) * (hand.kick / std::sqrt(hand.heft)) * FW;
    F.roll_sign = F.roll_sign > 0.0f ? -1.0f : 1.0f;
    F.noise = frac(F.noise * 7.31f + 1.13f);
    F.kick_angles_velocity.x += 30.0f * tune::get(tunable::kFeelShotPitch) * q;
    F.kick_angles_velocity.z +=
        30.0f * q * (0.75f + 0.5f * F.noise) * tune::get(tunable::kFeelShotRoll) * F.roll_sign;
    if (rec.weapon_class == 3 || rec.overlay) F.fov_punch_velocity += -30.0f * tune::get(tunable::kFeelFovPunch) * q;
    if (!in.live_hands) {
      F.noise = frac(F.noise * 7.31f + 1.13f);
      const float k2 = (1.0f - 0.8f * ads) * static_cast<float>(std::min<std::uint32_t>(c, 3)) * FW / sW;
      F.gun_angles_velocity.x -= 30.0f * k2;
      F.gun_angles_velocity.y += 12.0f * k2 * (2.0f * F.noise - 1.0f);
      F.gun_offset_velocity.x -= 30.0f * k2;
    }
  }
  F.last_shot = std::make_pair(in.record, in.shots);

  // Springs.
  const float K = std::pow(13.0f * (1.0f + 1.5f * ads) / sW, 2.0f);
  spring_step(F.gun_offset, F.gun_offset_velocity, A, K, 0.62f, dt);
  spring_step(F.gun_angles, F.gun_angles_velocity, B, K, 0.62f, dt);
  spring_step(F.kick_angles, F.kick_angles_velocity, glm::vec3(0.0f), 900.0f, 0.5f, dt);
  scalar_spring(F.fov_punch, F.fov_punch_velocity, 900.0f, 30.0f, st);
  for (int i = 0; i < 3; ++i) {
    // Limits only the sprung part; the bob added to the outputs can go beyond it.
    F.gun_offset[i] = clampf(F.gun_offset[i], -3.0f, 3.0f);
    F.gun_angles[i] = clampf(F.gun_angles[i], -14.0f, 14.0f);
  }

  // Footsteps.
  float a2 = 0.0f;
  if (in.bob) {
    // The foot number changes each half cycle: phase 0.49 gives 0 and 0.51 gives 1. It is stored
    // in the air and when prone too, so a missed footfall causes no late dip.
    const std::int32_t f = static_cast<std::int32_t>(std::floor(2.0f * bob_phase));
    const float m2 = stance == 0 ? (mv.sprinting ? 1.5f : 1.0f) : (stance == 1 ? 0.7f : 1.2f);
    a2 = mv.on_ground ? m2 * std::min(s, 1.5f) : 0.0f;
    if (f != F.last_foot && mv.on_ground && std::min(s, 1.5f) > 0.15f && stance != 2) F.step_dip_velocity += -9.0f * a2;
    F.last_foot = f;
    scalar_spring(F.step_dip, F.step_dip_velocity, 260.0f, 22.57432f, st);
    scalar_spring(F.land_dip, F.land_dip_velocity, 110.0f, 11.536898f, st);
  } else {
    F.step_dip = F.step_dip_velocity = F.land_dip = F.land_dip_velocity = 0.0f;
  }

  // Outputs.
  const float z = 1.0f - 0.7f * ads;
  const float D = in.bob ? F.step_dip + F.land_dip : 0.0f;
  // The dip is in inches and the view height in metres: D = -1 at the hip lowers the view by
  // 0.02286 m.
  F.view_height = D * 0.9f * kInch * z;
  F.view_pitch = D * 0.006f * z - F.kick_angles.x * kPi / 180.0f;
  F.view_roll = F.kick_angles.z * kPi / 180.0f;
  if (in.bob)
    F.view_roll += std::min(a2, 1.2f) * 0.25f * std::sin(2.0f * kPi * (bob_phase * 256.0f / 255.0f + 1.0f)) * z * kPi /
                   180.0f;
  F.gun_angles_out = F.gun_angles + F.bob_angles;
  F.gun_offset_out = F.gun_offset + F.bob_offset;
  F.fov_punch_out = F.fov_punch;
}

void attach_feel(eng::World& world) {
  std::vector<eng::Entity> fresh;
  for (auto [e, slot] : world.query<const splitscreen::LocalSlot>(eng::Without<Feel>{})) fresh.push_back(e);
  // Both components are added together, since update_feel writes ViewFeel for pawns found by their
  // Feel.
  for (eng::Entity e : fresh) world.commands().insert(e, Feel{}, player::ViewFeel{});
}

void update_feel(eng::World& world) {
  FeelFrame base;
  base.frame_dt = world.resource<eng::Time>().delta_secs();
  // The same test as in feel_step, made early so that a frame without time leaves the previous
  // offsets standing.
  if (!(std::min(base.frame_dt, 0.05f) > 0.0f)) return;
  base.sway = fp_switch(world, Switch::Sway);
  base.bob = fp_switch(world, Switch::Bob);
  base.live_hands = live_hands::live_hands_enabled(world);
  base.weight = fp_weight();
  std::vector<std::pair<eng::Entity, player::ViewFeel>> views;
  for (auto [e, mover, angles, state, feel] :
       world.query<const movement::Mover, const movement::ViewAngles, const weapons::WeaponState, eng::Mut<Feel>>()) {
    // The switches and weight are read once and shared; only the pawn's own values are filled in
    // here.
    FeelFrame f = base;
    f.mover = mover;
    f.yaw = angles.yaw;
    f.pitch = angles.pitch;
    f.record = state.stats.get();
    f.ads = state.ads;
    f.shots = state.shots;
    feel_step(feel, f);
    views.push_back({e, {feel.view_height, feel.view_pitch, feel.view_roll, feel.fov_punch_out}});
  }
  // The camera's copy of the view offsets.
  for (const auto& [e, view] : views)
    if (const auto* now = world.get<player::ViewFeel>(e); now && !(*now == view)) *world.get_mut<player::ViewFeel>(e) = view;
}

void first_person_add_feel_systems(eng::App& app) {
  // Chained so that attaching comes first, and placed before the viewports, the camera and
  // transform propagation so that they see this frame's offsets. Outside the in-game state the
  // springs stand still.
  app.add_systems(eng::PostUpdate, {attach_feel, update_feel})
      .in_set(state::Step::Poses)
      .chain()
      .before(player::PlayerOrder::SplitViewports)
      .before(player::PlayerOrder::UpdatePlayerCamera)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, movement::Mover, movement::ViewAngles, splitscreen::LocalSlot,
             weapons::WeaponState, live_hands::LiveHandsOverride, SwitchDefaults>()
      .writes<Feel, player::ViewFeel>()
      .in_set(update_feel, first_person::feel::FeelOrder::UpdateFeel);
}

}  // namespace first_person::feel
