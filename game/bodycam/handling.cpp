/*
 * Simulates the weight of the gun and the body camera on the local player's pawn. Once a frame
 * simulate_handling gathers the pawn's state, mouse motion, shots and landings into a
 * HandlingFrame, and advance_handling turns that into spring motion, gun and camera poses and the
 * free aim. Events push on the spring rates, the springs are then integrated, and the poses are
 * built from the result, so that order matters. The springs, clock and wall tuck live in the
 * pawn's Handling component between frames. Leaving the style removes it together with the free
 * aim, and death resets it.
 */
#include "game/bodycam/handling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/combat/combat.hpp"
#include "game/movement/step.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/player/aim.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/shot.hpp"
#include "game/state/match_random.hpp"

namespace bodycam {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kRunSpeed = 4.826f;  // 190 in/s

// Scales recoil, footsteps and idle sway by stance; the stance index must lie within 0 to 2.
float stance_factor(std::uint8_t stance) {
  constexpr float f[3] = {1.0f, 0.75f, 0.45f};
  return f[movement::stance_index(stance)];
}

// floor(2 x phase) as a saturating 32-bit step count, 0 for a non-number.
std::int32_t step_index(float bob_phase) {
  // The limits are tested before the cast because converting a value outside the integer's range
  // is undefined. The non-number test must come first, since such a value fails both comparisons.
  const double s = std::floor(2.0 * static_cast<double>(bob_phase));
  if (std::isnan(s)) return 0;
  if (s >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (s <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

// A damped spring pulling towards zero. The rate is updated first and the position then uses the
// new rate, which keeps the oscillation stable at these step sizes; swapping the lines would feed
// energy in.
void spring(glm::vec3& pos, glm::vec3& rate, float k, float c, float h) {
  rate += (-k * pos - c * rate) * h;
  pos += rate * h;
}

}  // namespace

glm::vec3 lean_eye_offset(const movement::Mover& mover, float yaw) { return weapons::lean_eye_offset(yaw, mover.lean); }

// Only the lag angles survive; lag_valid returns to its default with everything else.
void reset_handling(Handling& h) {
  const glm::vec2 lag = h.lag_angles;
  h = Handling{};
  h.lag_angles = lag;
}

std::optional<weapons::FreeAim> advance_handling(Handling& h, const HandlingFrame& f) {
  const movement::Mover& mv = f.mover;
  // The cap keeps a long hitch from throwing the gun about. The negated comparison also turns away
  // a frame time that is not a number, before it can enter the stored state.
  const float dt = std::min(f.dt, 0.05f);
  if (!(dt > 0.0f)) return std::nullopt;
  h.clock += dt;
  const float a = f.aim;
  const float k_st = stance_factor(mv.stance);

  // Mouse trail.
  const float w = 1.5f - 0.7f * a;
  h.gun_sway_rate.x -= w * f.look.x;
  h.gun_sway_rate.y -= w * f.look.y;
  h.gun_sway_rate.z += 2.5f * f.look.x;

  // Own shots.
  const float k = (0.6f * k_st + 0.4f) * (1.0f - 0.4f * a);
  for (const ShotDraw& d : f.shots) {
    // Yaw and roll go to a random side, but with u from 0 to 1 the pitch kick keeps its sign: 26.6
    // to 38 degrees per second for k = 1.
    h.gun_sway_rate += glm::vec3(k * 22.0f * kDeg * d.r1, k * 38.0f * kDeg * (0.7f + 0.3f * d.u), k * 45.0f * kDeg * d.r2);
    h.gun_kick_rate.z += 0.9f * k;
    h.camera_shake_rate += glm::vec3(k * 8.0f * kDeg * d.r3, k * 20.0f * kDeg, k * 25.0f * kDeg * d.r4);
    h.camera_jolt_rate.z += 0.15f * k;
  }

  // Footsteps.
  const float speed = std::hypot(mv.velocity.x, mv.velocity.z);
  const float f_sp = speed / (kRunSpeed * f.speed_scale);
  const std::int32_t step = step_index(mv.bob_phase);
  // A step falls whenever the bob phase passes a multiple of one half: 0.49 gives step 0 and 0.51
  // gives step 1. Below a tenth of run speed, or in the air, it gives no kick.
  if (step != h.last_step && std::min(f_sp, 1.6f) > 0.1f && mv.on_ground) {
    const float g = (step % 2 == 0) ? 1.0f : -1.0f;
    float b = (1.0f - 0.5f * a) * std::min(f_sp, 1.6f) * k_st;
    if (mv.sprinting) b *= 1.6f;
    h.camera_shake_rate += glm::vec3(g * 2.5f * kDeg * b, -7.0f * kDeg * b, g * 5.0f * kDeg * b);
    h.camera_jolt_rate.y -= 0.08f * b;
    const float b1 = std::min(b, 1.0f);
    h.gun_sway_rate += glm::vec3(g * 1.5f * kDeg * b1, -2.0f * kDeg * b1, g * 1.5f * kDeg * b1);
  }
  // Stored even when no kick was given, so a step passed while standing or in the air is not made
  // up for later.
  h.last_step = step;

  // Landing.
  if (f.landed > 0.0f) {
    // Falls below 18 count as 18 and those above 120 as 120, so every landing is felt and none is
    // extreme.
    const float l = std::clamp(f.landed / 60.0f, 0.3f, 2.0f);
    h.camera_shake_rate.y -= 40.0f * kDeg * l;
    h.camera_jolt_rate.y -= 0.6f * l;
    h.gun_sway_rate.y -= 30.0f * kDeg * l;
  }

  // Springs in substeps of at most 1/240 s.
  const int n = std::max(static_cast<int>(std::ceil(240.0f * dt)), 1);
  const float sub = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    spring(h.gun_sway, h.gun_sway_rate, 120.0f + 100.0f * a, 15.0f + 9.0f * a, sub);
    spring(h.gun_kick, h.gun_kick_rate, 350.0f, 26.0f, sub);
    spring(h.camera_shake, h.camera_shake_rate, 160.0f, 22.0f, sub);
    spring(h.camera_jolt, h.camera_jolt_rate, 200.0f, 26.0f, sub);
  }
  // The sway limits shrink with speed, from 8, 6 and 12 degrees at rest to 60 percent of that at a
  // full run.
  const float q = 1.0f - 0.4f * std::min(f_sp, 1.0f);
  const glm::vec3 limit = glm::vec3(8.0f, 6.0f, 12.0f) * (kDeg * q);
  h.gun_sway = glm::clamp(h.gun_sway, -limit, limit);

  // Oscillators and factors.
  const float t = h.clock, p = mv.bob_phase;
  const glm::vec3 right(std::cos(f.yaw), 0.0f, -std::sin(f.yaw));
  const float strafe = std::clamp(glm::dot(mv.velocity, right) / (kRunSpeed * f.speed_scale), -1.0f, 1.0f);
  float m = (1.0f - 0.65f * a) * std::min(f_sp, 1.0f);
  if (mv.sprinting) m *= 1.2f;
  const float idle_a = (0.3f * std::sin(0.9f * t) + 0.2f * std::sin(0.53f * t + 1.0f)) * kDeg;
  const float idle_b = (0.3f * std::sin(1.4f * t) + 0.15f * std::sin(0.71f * t)) * kDeg;
  const float strafe_roll = -3.0f * kDeg * strafe * (1.0f - 0.65f * a);
  const float lean_roll = -12.0f * kDeg * mv.lean;
  // The sprint pose fades out with aiming and is dropped in the air.
  const float sprint = (mv.sprinting && mv.on_ground) ? (1.0f - a) * std::min(f_sp, 1.0f) : 0.0f;

  // Gun angles.
  const float yaw_g = h.gun_sway.x + 1.2f * kDeg * std::sin(2.0f * kPi * p) * m + (1.0f - 0.5f * a) * k_st * idle_a;
  const float pitch_g = h.gun_sway.y + 0.7f * kDeg * std::sin(4.0f * kPi * p) * m + (1.0f - 0.5f * a) * k_st * idle_b;
  const float roll_g = h.gun_sway.z + strafe_roll;

  // Wall probe along the swung gun.
  const glm::quat q_view = player::camera_rotation(f.yaw, f.pitch, 0.0f);
  const glm::vec3 eye = f.position + glm::vec3(0.0f, mv.eye_height, 0.0f) + lean_eye_offset(mv, f.yaw);
  // The probe follows the gun before tuck and sprint pose are added. If it followed the tucked
  // gun, the raised muzzle could miss the wall, lower again and flutter.
  const glm::vec3 raw = (q_view * player::camera_rotation(yaw_g, pitch_g, roll_g)) * glm::vec3(0.0f, 0.0f, -1.0f);
  float wall = 0.0f;
  const float len = glm::length(raw);
  if (len > 0.0f && std::isfinite(len) && f.probe) {
    // The tuck starts at 0.8128 from the eye and is full at 0.254.
    if (const auto hit = f.probe(eye, raw / len, 0.8128f)) wall = std::clamp((0.8128f - *hit) / 0.5588f, 0.0f, 1.0f);
  }
  // The exponential form makes the easing independent of the frame rate.
  h.wall_tuck += (1.0f - std::exp(-12.0f * dt)) * (wall - h.wall_tuck);
  const float tuck = h.wall_tuck;

  h.gun_rotation = player::camera_rotation(yaw_g + (10.0f * tuck - 4.0f * sprint) * kDeg,
                                           pitch_g + (35.0f * tuck + 6.0f * sprint) * kDeg,
                                           roll_g + (25.0f * tuck + 6.0f * sprint) * kDeg + lean_roll);
  // The view looks along -z, so positive z draws the gun back. The 1 - cos term runs from 0 to 2,
  // so the bob only dips the gun, twice per cycle.
  h.gun_offset = glm::vec3(h.gun_kick.x + 0.01016f * m * std::sin(2.0f * kPi * p) + 0.0254f * sprint,
                           h.gun_kick.y - 0.00635f * m * (1.0f - std::cos(4.0f * kPi * p)) - 0.0508f * tuck + 0.0762f * sprint,
                           h.gun_kick.z + 0.1778f * tuck - 0.0254f * sprint);

  // Camera.
  const float c = 1.0f - 0.85f * a, sf = std::min(f_sp, 1.2f);
  // Slow sines of differing frequencies make the drift look unrepeated; c leaves 15 percent of it
  // at full aim.
  const float d0 = 0.45f * std::sin(0.31f * t) + 0.3f * std::sin(0.17f * t + 1.3f);
  const float d1 = 0.15f * std::sin(0.23f * t) + 0.25f * std::sin(0.47f * t + 2.0f);
  const float d2 = 0.2f * std::sin(0.29f * t);
  const float d3 = 0.5f * std::sin(2.0f * kPi * p);
  const float e0 = 0.6f * std::sin(4.0f * kPi * p);
  const float e1 = 0.7f * std::sin(2.0f * kPi * p) - strafe;
  h.camera_rotation = player::camera_rotation(h.camera_shake.x + c * (d0 + sf * d3 - 3.0f * strafe) * kDeg,
                                              h.camera_shake.y + c * (d1 + sf * e0) * kDeg,
                                              h.camera_shake.z + c * (d2 + sf * e1) * kDeg + lean_roll);
  const player::ViewBob bob = player::view_bob(mv);
  const float bob_k = 1.3f * (1.0f - 0.6f * a);
  h.camera_offset = glm::vec3(h.camera_jolt.x + bob_k * bob.side, h.camera_jolt.y + bob_k * bob.up, h.camera_jolt.z);

  weapons::FreeAim out;
  // The aim includes the sway, tuck and sprint pose, so it points where the gun does and not at
  // the middle of the view.
  out.aim_rotation = q_view * h.gun_rotation;
  out.origin = eye + q_view * h.gun_offset;
  out.spread = 0.5f - 0.4f * a;
  out.kick_scale = 1.5f;
  // Uses the eased tuck, so fire is held and released slightly after the wall distance changes. At
  // rest, the threshold corresponds to a wall about 0.505 from the eye.
  out.hold_fire = h.wall_tuck > 0.55f;
  return out;
}

void simulate_handling(eng::World& world) {
  const player::Gunplay style = world.try_resource<player::Gunplay>() ? world.resource<player::Gunplay>() : player::Gunplay::Harnak;
  const auto& time = world.resource<eng::Time>();
  std::optional<eng::Entity> pawn;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) {
    pawn = e;
    break;
  }
  // Read this frame's messages even when nothing uses them, so old ones never count.
  std::vector<weapons::ShotFired> shots;
  for (const auto& s : world.read<weapons::ShotFired>()) shots.push_back(s);
  float landed = 0.0f;
  std::vector<movement::Landed> lands;
  for (const auto& l : world.read<movement::Landed>()) lands.push_back(l);
  if (!pawn) return;
  for (const auto& l : lands)
    if (l.pawn == *pawn) landed = std::max(landed, l.fall);

  if (style == player::Gunplay::Harnak) {
    // Both components go together, so the classic style is left with no stale free aim.
    if (world.has<Handling>(*pawn)) {
      world.commands().remove<Handling>(*pawn);
      world.commands().remove<weapons::FreeAim>(*pawn);
    }
    return;
  }
  Handling* h = world.has<Handling>(*pawn) ? world.get_mut<Handling>(*pawn) : nullptr;
  if (!h) {
    // The insertion is queued as a command, so handling starts on a later frame.
    world.commands().insert(*pawn, Handling{});
    return;
  }
  if (world.has<movement::Dead>(*pawn)) {
    reset_handling(*h);
    return;
  }
  const auto* tf = world.get<eng::Transform>(*pawn);
  const auto* mover = world.get<movement::Mover>(*pawn);
  const auto* view = world.get<movement::ViewAngles>(*pawn);
  if (!tf || !mover || !view) return;
  const auto* ws = world.get<weapons::WeaponState>(*pawn);

  HandlingFrame f;
  f.dt = time.delta_secs();
  f.position = tf->translation;
  f.mover = *mover;
  f.yaw = view->yaw;
  f.pitch = view->pitch;
  f.aim = ws ? ws->ads : 0.0f;
  if (const auto* tuning = world.try_resource<movement::MoveTuning>()) f.speed_scale = tuning->speed;
  bool grabbed = false;
  if (const std::optional<eng::CursorOptions> cursor = eng::requested_cursor(world))
    grabbed = cursor->grab_mode != eng::CursorGrabMode::None;
  if (grabbed && ws) {
    if (const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>()) {
      const float s = player::aim_look_scale(world, true, *ws).first;
      // Moving the mouse right lowers the yaw, hence the sign.
      f.look = -s * motion->delta;
    }
  }
  // The draws move the free aim, which the shots follow: they come from the match.
  state::MatchRandom& rng = state::match_random(world);
  std::uniform_real_distribution<float> sym(-1.0f, 1.0f);
  std::vector<ShotDraw> draws;
  for (const auto& s : shots) {
    if (s.shooter != *pawn) continue;
    // Five draws per own shot, in this order. Adding, dropping or reordering one shifts every
    // later value taken from the match's generator.
    ShotDraw d;
    d.r1 = sym(rng);
    // Of a 32-bit draw, 24 bits remain, which a float holds exactly, so u stays below 1.
    d.u = static_cast<float>(rng() >> 8) / 16777216.0f;
    d.r2 = sym(rng);
    d.r3 = sym(rng);
    d.r4 = sym(rng);
    draws.push_back(d);
  }
  f.shots = draws;
  f.landed = landed;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const eng::physics::QueryFilter filter = movement::MoveContext{}.filter;
  // The lambda refers to locals of this function and must not be kept after it returns.
  f.probe = [&](glm::vec3 from, glm::vec3 dir, float max) -> std::optional<float> {
    if (const auto hit = spatial.cast_ray({from, dir, max}, filter)) return hit->distance;
    return std::nullopt;
  };
  const auto aim = advance_handling(*h, f);
  if (!aim) return;
  if (auto* have = world.has<weapons::FreeAim>(*pawn) ? world.get_mut<weapons::FreeAim>(*pawn) : nullptr) *have = *aim;
  else world.commands().insert(*pawn, *aim);
}

}  // namespace bodycam
