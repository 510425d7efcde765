/*
 * Turns each local slot's devices into what its pawn does, in two passes over the world.
 * mouse_look adds mouse motion to the view angles; player_input builds a fresh movement and weapon
 * input every frame and overwrites the old ones. Two things outlast a frame: the toggled stances
 * in the StanceToggle resource and the lean memory in InputState. Auto-lean runs as a chain: a ray
 * probe measures the lean, a gate delays it, and the gated amount feeds back into the next probe's
 * reach.
 */
#include "game/player/input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/env.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/player/camera.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/player/player.hpp"
#include "game/player/scope_style.hpp"
#include "game/player/tunables.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/store.hpp"
#include "game/player/aim.hpp"
#include "game/weapons/spread.hpp"

namespace player {
namespace {

// Metres per inch: the lean tunables are in inches, the collision world in metres.
constexpr float kInch = 0.0254f;
using eng::KeyCode;

// Opposite keys cancel and the pad adds on top, so W with the stick at 0.7 gives 1.7, clamped to
// 1. NaN is tested first because min and max would pass it through.
float axis(bool plus, bool minus, float pad) {
  const float v = (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f) + pad;
  return std::isnan(v) ? 0.0f : std::min(std::max(v, -1.0f), 1.0f);
}

// Kept in the world between frames; entry 3 serves slot 3 and above, as in StanceToggle.
struct InputState {
  std::array<AutoLeanSlot, 4> lean{};
};

}  // namespace

// Only reach, deadband and hold have a high variant; shoulder, margin and amount are shared.
AutoLeanTuning AutoLeanTuning::read(bool high) {
  AutoLeanTuning t;
  t.reach = high ? tune::get(tunable::kAutoleanReachHigh) : tune::get(tunable::kAutoleanReach);
  t.shoulder = tune::get(tunable::kAutoleanShoulder);
  t.margin = tune::get(tunable::kAutoleanMargin);
  t.deadband = high ? tune::get(tunable::kAutoleanDeadbandHigh) : tune::get(tunable::kAutoleanDeadband);
  t.amount = tune::get(tunable::kAutoleanAmount);
  t.hold = high ? tune::get(tunable::kAutoleanHoldHigh) : tune::get(tunable::kAutoleanHold);
  return t;
}

// Casts level rays along the yaw, so looking up or down does not change the lean.
float auto_lean_probe(const eng::physics::CollisionWorld& world, glm::vec3 eye, float yaw, float last_amount,
                      const AutoLeanTuning& t) {
  namespace ph = eng::physics;
  // A lean under way looks 1.3 times as far (22 in becomes 28.6), so it does not flicker at the
  // limit of the reach.
  const float reach = t.reach * kInch * (last_amount != 0.0f ? 1.3f : 1.0f);
  const float shoulder = t.shoulder * kInch;
  const glm::vec3 forward(-std::sin(yaw), 0.0f, -std::cos(yaw));
  const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
  const ph::QueryFilter filter = ph::QueryFilter::layers(collision::kMaskWorldPlayerClip);
  auto hits = [&](glm::vec3 from) { return world.cast_ray(ph::Ray{from, forward, reach, true}, filter).has_value(); };
  const bool left = hits(eye - right * shoulder);
  const bool right_hit = hits(eye + right * shoulder);
  // Both blocked is a wall ahead, both clear is open space: neither has an edge to lean round.
  if (left == right_hit) return 0.0f;
  // Positive leans right, away from a wall on the left.
  const float side = left ? 1.0f : -1.0f;
  // From the clear shoulder towards the blocked one: the first ray that hits
  // finds the edge's distance from the eye towards the blocked side.
  for (int i = 0;; ++i) {
    // Steps one inch at a time; c is negative on the clear side of the eye. With the wall's edge
    // 6.5 in to the right, the first hit is at c = -6: need is 3 + 6 = 9 in, and the lean 9/16 =
    // 0.5625.
    const float c = -shoulder + static_cast<float>(i) * kInch;
    // Written as a negated comparison so that a NaN shoulder ends the loop.
    if (!(c <= shoulder)) break;
    if (!hits(eye + right * (-side * c))) continue;
    const float need = std::max(t.margin * kInch - c, 0.0f);
    if (need <= t.deadband * kInch) return 0.0f;
    const float lean = std::min(std::max(side * need / (16 * kInch), -1.0f), 1.0f);
    return lean * t.amount;
  }
  // Reached when no step hits, as when a shoulder of fractional inches lets the last step stop
  // short of the blocked probe.
  return 0.0f;
}

movement::MoveInput key_move_input(const splitscreen::PlayerInput& in, std::uint8_t& toggle, std::uint8_t pawn_stance,
                                   float speed_scale) {
  movement::MoveInput out;
  // C is handled before Control, so both pressed from standing go 0, 1, 2 and end prone.
  if (in.key_pressed(KeyCode::KeyC)) toggle = toggle == 1 ? 0 : 1;
  if (in.key_pressed(KeyCode::ControlLeft)) toggle = toggle == 2 ? 0 : 2;
  out.jump = in.key_held(KeyCode::Space);
  // A press of Space rises one stance, prone to crouched or crouched to standing, and is not a
  // jump in that frame.
  if (in.key_pressed(KeyCode::Space) && toggle != 0) {
    toggle = toggle == 2 ? 1 : 0;
    out.jump = false;
  }
  out.forward = axis(in.key_held(KeyCode::KeyW), in.key_held(KeyCode::KeyS), in.move.y);
  out.right = axis(in.key_held(KeyCode::KeyD), in.key_held(KeyCode::KeyA), in.move.x);
  out.sprint = in.key_held(KeyCode::ShiftLeft) || in.sprint_latch;
  // Tests the mover's stance, not the toggle, so a crouch pressed while the pawn still stands is
  // not undone in the same frame.
  if (out.sprint && out.forward > 0.5f && pawn_stance != 0) toggle = 0;
  out.speed_scale = speed_scale;
  out.lean = 0.0f;
  out.stance = toggle;
  return out;
}

weapons::WeaponInput key_weapon_input(const splitscreen::PlayerInput& in) {
  weapons::WeaponInput w;
  w.fire = in.mouse_held(eng::MouseButton::left());
  w.aim = in.mouse_held(eng::MouseButton::right());
  w.reload = in.key_pressed(KeyCode::KeyR);
  w.inspect = in.key_pressed(KeyCode::KeyI);
  return w;
}

// The hold counts from the first frame with a non-zero probe: with 0.35 s, a start at 10.0 still
// gives 0 at 10.2 and passes at 10.36. Once `last` is non-zero the probe is followed at once; a
// single zero frame makes the next lean wait again.
float auto_lean_gate(AutoLeanSlot& slot, float probe, bool allowed, float now, float hold) {
  float amount = allowed ? probe : 0.0f;
  if (amount != 0.0f) {
    if (!slot.holding) slot.hold_start = now;
    slot.holding = true;
  } else {
    slot.holding = false;
  }
  if (slot.last == 0.0f && !(slot.holding && now - slot.hold_start >= hold)) amount = 0.0f;
  slot.last = amount;
  return amount;
}

bool auto_lean_on(bool setting) {
  // Read once, on the first call; later changes to the variable have no effect. Present but
  // without readable text counts as on.
  static const std::optional<bool> forced = []() -> std::optional<bool> {
    if (auto v = base::env_text("TARNWICK_AUTOLEAN")) return *v != "0";
    if (base::env_present("TARNWICK_AUTOLEAN")) return true;
    return std::nullopt;
  }();
  return forced.value_or(setting);
}

void mouse_look(eng::World& world) {
  const bool body_camera = player::bodycam_style(world);
  const bool invert = settings::settings_of(world).invert_mouse;
  const bool laptop = player::laptop_screen::laptop_screen_on(world);
  for (auto [e, input, ws, view, local] :
       world.query<const splitscreen::PlayerInput, const weapons::WeaponState, eng::Mut<movement::ViewAngles>,
                   const movement::LocalPlayer*>(eng::With<splitscreen::LocalSlot>{}, eng::Without<movement::Dead>{})) {
    if (!input.active) continue;
    const glm::vec2 d = input.mouse_motion;
    if (d.x == 0.0f && d.y == 0.0f) continue;
    // Only the marked local pawn stops turning while the laptop screen is on; other slots keep
    // their look.
    if (local && laptop) continue;
    const float s = player::aim_look_scale(world, body_camera, ws).first;
    // Yaw grows to the left, so motion to the right is subtracted.
    view.yaw -= d.x * s;
    view.pitch -= (invert ? -d.y : d.y) * s;
    view.pitch = std::min(std::max(view.pitch, -kPitchLimit), kPitchLimit);
  }
}

void player_input(eng::World& world) {
  InputState& st = world.local<InputState>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* role = world.try_resource<netplay::NetRole>();
  const bool net = role && role->networked;
  const auto& applied = settings::settings_of(world);
  const bool lean_on = auto_lean_on(applied.auto_lean);
  const AutoLeanTuning tuning = AutoLeanTuning::read(applied.auto_lean_high);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (!world.has_resource<StanceToggle>()) world.init_resource<StanceToggle>();
  // Works on a copy, written back after the loop only if a stance changed.
  StanceToggle toggles = world.resource<StanceToggle>();

  for (auto [e, slot, input, tf, mover, view, ws, move, weapon] :
       world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput, const eng::Transform,
                   const movement::Mover, const movement::ViewAngles, const weapons::WeaponState,
                   eng::Mut<movement::MoveInput>, eng::Mut<weapons::WeaponInput>>()) {
    const std::size_t k = std::min<std::uint64_t>(slot.slot, 3);
    std::uint8_t& toggle = toggles.at(slot.slot);
    // Releases everything but the stance, so a crouched or prone pawn does not stand up while its
    // input is off.
    if (!input.active) {
      movement::MoveInput neutral;
      neutral.stance = move.stance;
      move = neutral;
      weapon = weapons::WeaponInput{};
      continue;
    }
    movement::MoveInput in = key_move_input(input, toggle, mover.stance, weapons::lasergun_speed_blend(ws));
    const bool aiming = input.mouse_held(eng::MouseButton::right());
    // Uses the pawn's actual sprint, not the key, and the stance as toggled this frame.
    const bool allowed = aiming && !mover.sprinting && !net && in.stance != 2 && lean_on;
    float probe = 0.0f;
    if (allowed)
      probe = auto_lean_probe(spatial.world(), tf.translation + glm::vec3(0, mover.eye_height, 0), view.yaw,
                              st.lean[k].last, tuning);
    // Called even when no lean is allowed, since that is what ends the hold and clears `last`.
    const float amount = auto_lean_gate(st.lean[k], probe, allowed, now, tuning.hold);
    if (in.lean == 0.0f) in.lean = amount;
    move = in;
    weapon = key_weapon_input(input);
  }
  if (!(world.resource<StanceToggle>() == toggles)) world.resource_mut<StanceToggle>() = toggles;
}

// Only ever sets fire, never clears it, so the player's own trigger still counts. Run before
// player_input, the press would be lost, as that replaces the whole weapon input.
void press_first_slot_fire(eng::World& world, const std::function<bool()>& press) {
  for (auto [e, slot, input, tf, mover, view, ws, move, weapon] :
       world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput, const eng::Transform,
                   const movement::Mover, const movement::ViewAngles, const weapons::WeaponState,
                   const movement::MoveInput, eng::Mut<weapons::WeaponInput>>()) {
    if (slot.slot != 0 || !input.active) continue;
    if (press()) weapon.fire = true;
  }
}

}  // namespace player
