/*
 * Turns one frame of pawn state into the gun's rotation and translation relative to the camera.
 * The angle step advances the caller's WeaponMotion (idle phase, idle factor, sprint blend) and
 * yields degrees; the compose step keeps no state and turns those angles, the offsets and the
 * tunables into quaternions and metres. pose_view_model runs them in that order, so it should run
 * once per frame for each WeaponMotion, or sway and sprint advance too fast. The tunables are
 * gathered separately beforehand, which keeps the environment and tuning store out of the pose
 * arithmetic.
 */
#include "game/viewmodel/pose.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/env.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/store.hpp"
#include "game/viewmodel/tunables.hpp"

namespace viewmodel {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr float kInch = 0.0254f;

float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
// min(a, cap) where a cap that is not a number leaves a unchanged.
float cap(float a, float c) { return std::isnan(c) ? a : std::min(a, c); }
}  // namespace

// Eases 0..1 with zero slope at both ends. The input is not clamped, so callers keep it in range:
// 1.5 would give 0, not 1.
float smooth(float x) { return x * x * (3.0f - 2.0f * x); }

glm::quat euler_yxz(float yaw, float pitch, float roll) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
         glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

PoseAngles view_model_angles(const PoseInputs& in, WeaponMotion& m, float dt) {
  PoseAngles out;
  const PoseWeapon& w = in.weapon;
  const float a = in.aim;
  // 1. Idle sway.
  const float target = in.stance == 1 ? w.idle_crouch_factor : in.stance == 2 ? w.idle_prone_factor : 1.0f;
  // Moves at most 0.5 per second and lands on the target without overshoot; going from 1 to a
  // crouch factor of 0.2 takes 1.6 seconds.
  m.idle_factor += clampf(target - m.idle_factor, -0.5f * dt, 0.5f * dt);
  const float v = w.hip_idle_speed + (w.ads_idle_speed - w.hip_idle_speed) * a;
  // The phase is accumulated rather than computed from total time, so a change of speed while
  // aiming bends the sway instead of making it jump.
  m.idle_phase += v * dt * 1000.0f;
  float k = 1.0f;
  // The live-hands weight applies fully at the hip and fades to no effect at full aim.
  if (in.live_hands_active && !w.scope_overlay) k = 1.0f + (1.0f - a) * (in.live_hands_idle_weight - 1.0f);
  const float amount = (w.hip_idle_amount + (w.ads_idle_amount - w.hip_idle_amount) * a) * m.idle_factor * 0.01f * k;
  out.pitch = amount * std::sin(0.001f * m.idle_phase);
  out.yaw = amount * std::sin(0.0007f * m.idle_phase);
  out.roll = amount * std::sin(0.0005f * m.idle_phase);
  // 2. Sprint pose.
  float e = 0.0f;
  if (m.pose_present) {
    const float goal = in.sprinting ? 1.0f : 0.0f;
    // The 0.05 second floor also keeps the division below valid for a zero time. With 0.4 seconds
    // and dt 0.1 the blend moves 0.25 per call.
    const float span = std::max(in.sprinting ? w.sprint_in_time : w.sprint_out_time, 0.05f);
    m.sprint_blend += clampf(goal - m.sprint_blend, -dt / span, dt / span);
    e = smooth(m.sprint_blend);
    out.pitch += e * m.sprint_rot_pitch;
    out.yaw += e * m.sprint_rot_yaw;
    out.roll += e * m.sprint_rot_roll;
  }
  out.sprint = e;
  // 3. Walking bob.
  const float u = glm::length(in.velocity) / kInch;
  // The added whole turns do not change the sines. A bob_cycle of 255/256 completes one turn.
  const float theta = (in.bob_cycle * 256.0f / 255.0f + 1.0f) * 2.0f * kPi + kPi / 4.0f + 2.0f * kPi;
  float va, ha;
  switch (in.stance) {
    case 2: va = 0.005f, ha = 0.02f; break;
    case 1: va = 0.0075f, ha = 0.0075f; break;
    default:
      if (in.sprinting)
        va = 0.014f, ha = 0.02f;
      else
        va = 0.007f, ha = 0.007f;
  }
  // Runs at twice the rate of the horizontal sine, giving two vertical swings per sideways cycle.
  const float wave = std::sin(2.0f * theta) + 0.2f * std::sin(4.0f * theta + kPi / 2.0f);
  float vertical = std::min(va * u * 0.16f, 10.0f) * 0.75f * wave;
  float horizontal = std::min(ha * u * 0.16f, 10.0f) * std::sin(theta);
  if (m.pose_present && e > 0.0f) {
    // The sprint pose drops the 0.16 scale and uses the weapon's own caps. At 250 inches per
    // second, 0.014 * 250 = 3.5 is capped by a limit of 2, then scaled to 1.5 times the wave; a
    // NaN limit keeps 3.5.
    const float v2 = cap(va * u, m.sprint_bob_v) * 0.75f * wave;
    const float h2 = cap(ha * u, m.sprint_bob_h) * std::sin(theta);
    vertical += e * (v2 - vertical);
    horizontal += e * (h2 - horizontal);
  }
  out.bob_vertical = vertical;
  out.bob_horizontal = horizontal;
  const float g = 1.0f - (1.0f - w.ads_bob_factor) * a;
  out.pitch -= g * vertical;
  out.yaw -= g * horizontal;
  // The outer min with 0 keeps the negative half of the wave, so the bob rolls the gun to one side
  // only.
  out.roll += g * std::min(std::min(1.5f * 0.16f * u * ha, 10.0f) * std::sin(theta - 0.4712389f), 0.0f);
  // 4. Kick, feel and live hands.
  if (in.live_hands_active) {
    // Kept apart from the view angles so that composing can turn them about the live-hands pivot
    // instead of the camera.
    out.hand_pitch = in.kick_pitch + in.feel[0];
    out.hand_yaw = in.kick_yaw + in.feel[1];
    out.hand_roll = in.feel[2];
  } else {
    out.pitch += in.kick_pitch + in.feel[0];
    out.yaw += in.kick_yaw + in.feel[1];
    out.roll += in.feel[2];
  }
  return out;
}

ViewPose compose_view_model_pose(const PoseInputs& in, const PoseAngles& ang, const PoseTunables& t,
                                 glm::quat qi, glm::vec3 ti) {
  const float a = in.aim;
  const float el = smooth(in.laser_aim);
  const float lp = el > 0 ? t.laser_pitch : 0, ly = el > 0 ? t.laser_yaw : 0, lr = el > 0 ? t.laser_roll : 0;
  const float lf = el > 0 ? t.laser_forward : 0, ll = el > 0 ? t.laser_left : 0, lu = el > 0 ? t.laser_up : 0;
  // The preset fades with both holds: half aimed without laser it weighs 0.25, and at full aim or
  // full laser hold it is gone.
  const float h = (1.0f - el) * (1.0f - a) * (1.0f - a);
  const glm::quat qv = euler_yxz((ang.yaw + ly * el) * kDeg, -(ang.pitch + lp * el) * kDeg, -ang.roll * kDeg);
  const glm::quat qlh = in.live_hands_active
                            ? euler_yxz(ang.hand_yaw * kDeg, -ang.hand_pitch * kDeg, -ang.hand_roll * kDeg)
                            : glm::quat(1, 0, 0, 0);
  // Maps (forward, left, up) inches to camera axes (right, up, back) in metres: (10, -6, -7)
  // becomes (6, -7, -10) inches. The pivot shrinks to the camera at full aim.
  const glm::vec3 ph = kInch * (1.0f - a) * (1.0f - a) *
                       glm::vec3(-t.live_hands_pivot.y, t.live_hands_pivot.z, -t.live_hands_pivot.x);
  const glm::quat qc = glm::angleAxis(lr * el * kDeg, glm::vec3(0, 0, -1));
  const glm::vec3 pl = el > 0 ? kInch * glm::vec3(-t.laser_pivot_left, t.laser_pivot_up, -t.laser_pivot_forward)
                              : glm::vec3(0);
  // The sprint offsets come with the motion state; the caller folds them in through `ang.sprint`.
  const float f = in.feel[3] + el * lf + h * t.gun_position.x;
  const float l = in.feel[4] + el * ll + h * t.gun_position.y;
  const float u = in.feel[5] + el * lu + h * t.gun_position.z;
  const glm::vec3 o = kInch * glm::vec3(-l, u, -f);
  ViewPose out;
  // Applied right to left: the base turn first points the model's +x along the camera's -z, then
  // come inspect, laser cant, live hands and view.
  out.rotation = qv * qlh * qc * qi * kViewModelBase;
  // p - q * p makes q turn about the point p instead of the origin. The offsets in o are added
  // outside qv, so they stay along the camera's axes however the gun sways.
  out.translation = qv * ((ph - qlh * ph) + qlh * ((pl - qc * pl) + qc * ti)) + o;
  out.view = qv;
  return out;
}

ViewPose pose_view_model(const PoseInputs& in, WeaponMotion& m, float dt, const PoseTunables& t, glm::quat qi,
                         glm::vec3 ti) {
  const PoseAngles ang = view_model_angles(in, m, dt);
  // Works on a copy because composing sees no WeaponMotion; the sprint offsets reach it through
  // the feel slots, weighted by the eased blend.
  PoseInputs with_sprint = in;
  with_sprint.feel[3] += ang.sprint * m.sprint_ofs_forward;
  with_sprint.feel[4] += ang.sprint * m.sprint_ofs_right;
  with_sprint.feel[5] += ang.sprint * m.sprint_ofs_up;
  return compose_view_model_pose(with_sprint, ang, t, qi, ti);
}

int gun_position_preset(std::optional<std::string_view> env, int setting, float elapsed) {
  if (env) {
    if (*env == "far") return 0;
    if (*env == "standard") return 1;
    if (*env == "close") return 2;
    if (*env == "cycle") {
      // Preset 0 holds until 6.5 seconds, then the preset steps every 1.5: 8.0 gives 2 and 9.5
      // gives 0 again. Negative steps are caught first, since fmod would keep their sign.
      const float n = std::floor((elapsed - 5.0f) / 1.5f);
      return n < 0 ? 0 : static_cast<int>(std::fmod(n, 3.0f));
    }
  }
  // Also reached when the environment text matches no known word; settings other than 1 and 2 mean
  // far.
  return setting == 1 ? 1 : setting == 2 ? 2 : 0;
}

glm::vec3 gun_position_offset(std::uint32_t gun_position, float elapsed) {
  auto env = base::env_text("TARNWICK_GUNPOS");
  // Limiting to 3 before the cast keeps large unsigned values from turning negative; 3 itself
  // selects far.
  const int preset = gun_position_preset(env ? std::optional<std::string_view>(*env) : std::nullopt,
                                         static_cast<int>(std::min<std::uint32_t>(
                                             gun_position, 3)),
                                         elapsed);
  if (preset == 0) return glm::vec3(0);
  const bool standard = preset == 1;
  const float back = tune::get(standard ? tunable::kGunposStandardBack : tunable::kGunposCloseBack);
  const float in = tune::get(standard ? tunable::kGunposStandardIn : tunable::kGunposCloseIn);
  const float up = tune::get(standard ? tunable::kGunposStandardUp : tunable::kGunposCloseUp);
  // The tunable measures backwards while the result is forward-positive, so 2 inches back is
  // returned as -2.
  return {-back, in, up};
}

glm::vec3 livehands_pivot() {
  return {tune::get(tunable::kLivehandsPivotFwd), tune::get(tunable::kLivehandsPivotLeft),
          tune::get(tunable::kLivehandsPivotUp)};
}

PoseTunables pose_tunables(float laser_aim, float elapsed, std::uint32_t gun_position) {
  PoseTunables t;
  // Uses the same test as the compose step, which ignores the laser fields at zero hold, so the
  // defaults left in them have no effect. Pass the same laser_aim to both.
  if (smooth(laser_aim) > 0) {
    t.laser_pitch = tune::get(tunable::kLasergunPitch);
    t.laser_yaw = tune::get(tunable::kLasergunYaw);
    t.laser_roll = tune::get(tunable::kLasergunRoll);
    t.laser_forward = tune::get(tunable::kLasergunForward);
    t.laser_left = tune::get(tunable::kLasergunLeft);
    t.laser_up = tune::get(tunable::kLasergunUp);
    t.laser_pivot_forward = tune::get(tunable::kLasergunPivotForward);
    t.laser_pivot_left = tune::get(tunable::kLasergunPivotLeft);
    t.laser_pivot_up = tune::get(tunable::kLasergunPivotUp);
  }
  t.live_hands_pivot = livehands_pivot();
  t.gun_position = gun_position_offset(gun_position, elapsed);
  return t;
}

}  // namespace viewmodel
