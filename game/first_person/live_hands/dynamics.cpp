#include "game/first_person/live_hands/dynamics.hpp"
#include "game/first_person/live_hands/tunables.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

namespace first_person::live_hands {
namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

struct Steps {
  int n = 1;
  float h = 0.0f;
};

void integrate(Spring3& s, glm::vec3 k, glm::vec3 c, glm::vec3 target, Steps st) {
  for (int i = 0; i < st.n; ++i) {
    s.v += st.h * (-k * (s.x - target) - c * s.v);
    s.x += st.h * s.v;
  }
}
void integrate(Spring3& s, float k, float c, glm::vec3 target, Steps st) {
  integrate(s, glm::vec3(k), glm::vec3(c), target, st);
}
void integrate(Spring1& s, float k, float c, float target, Steps st) {
  for (int i = 0; i < st.n; ++i) {
    s.v += st.h * (-k * (s.x - target) - c * s.v);
    s.x += st.h * s.v;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

int fidget_choice(float u) {
  if (u < 0.3f) return 0;
  if (u < 0.5f) return 1;
  if (u < 0.68f) return 2;
  if (u < 0.85f) return 3;
  return 4;
}

}  // namespace

float wall_fraction(std::optional<float> sphere_distance, std::optional<glm::vec3> sphere_normal, bool ray_hit,
                    glm::vec3 forward, float length, float facing) {
  if (!sphere_distance || !sphere_normal || !ray_hit || !(length > 0.0f)) return 1.0f;
  if (!(-glm::dot(*sphere_normal, forward) > facing)) return 1.0f;
  return *sphere_distance / length;
}

float landing_fall(float vertical_speed) {
  return std::min(std::max(vertical_speed / -5.08f, 0.0f), 3.0f);
}

std::vector<int> reload_beats(const LiveHands& h, const HandFrame& f) {
  std::vector<int> out;
  if (!f.clip_id) return out;
  float p = -1.0f;
  if (h.clip_memory && h.clip_memory->first == *f.clip_id && f.clip_time >= h.clip_memory->second)
    p = h.clip_memory->second;
  for (const Note& n : f.notes) {
    const float at = n.fraction * f.clip_length;
    if (!(at > p && at <= f.clip_time)) continue;
    const std::string name = lower(n.name);
    if (has(name, "clipout") || has(name, "magout")) out.push_back(0);
    else if (has(name, "clipin") || has(name, "magin")) out.push_back(1);
    else if (has(name, "chamber") || has(name, "bolt") || has(name, "slide") || has(name, "pump") ||
             has(name, "rechamber"))
      out.push_back(2);
  }
  return out;
}

namespace {

// What every stage of a frame reads: the sub-steps, the aim blend and the
// weapon's hand tuning, worked out once.
struct Frame {
  const HandFrame& f;
  Steps st;
  float dt = 0.0f, now = 0.0f;
  float a = 0.0f;   // aim blend: down the sights or the laser, 0 to 1
  float af = 0.0f;  // impulses soften to a quarter fully aimed
  float hf = 0.0f;  // hip-only motion fades out with the square of the aim
  const weapons::WeaponStats& rec;
  HandTuning t;
  float sheft = 0.0f;
  bool hands_busy = false, switch_on = false;
  float nerves = 1.0f;  // low health and a recent hurt make the hands shakier
  float speed = 0.0f;   // horizontal, inches per second
  float shake = 0.0f, grip = 0.0f;
};

// New shots (at most three a frame) kick, punch and twist the gun, jolt the
// wrists and tighten the support hand's grip.
void shots_kick(LiveHands& L, const Frame& c) {
  const HandFrame& f = c.f;
  const HandTuning& t = c.t;
  std::uint32_t shots = 0;
  if (L.shot_memory && L.shot_memory->first == f.record && f.shots > L.shot_memory->second)
    shots = std::min<std::uint32_t>(f.shots - L.shot_memory->second, 3);
  L.shot_memory = std::make_pair(f.record, f.shots);
  const float yaw_sum = c.rec.ads_view_kick_yaw[0] + c.rec.ads_view_kick_yaw[1];
  const float bias = yaw_sum < 0.0f ? -0.3f : 0.3f;
  const float kick_vary = tune::get(tunable::kLivehandsKickVary), kick_all = tune::get(tunable::kLivehandsKick);
  const float punch_back = tune::get(tunable::kLivehandsPunchBack), yaw_corr = tune::get(tunable::kLivehandsYawCorr);
  const float twist = tune::get(tunable::kLivehandsTwist);
  for (std::uint32_t i = 0; i < shots; ++i) {
    const float u = draw(L.random);
    const float J = (1.0f + (u - 0.5f) * kick_vary) * (t.kick / c.sheft) * c.af * kick_all;
    L.gun_kick.v.x -= t.lift * t.omega * J;
    L.gun_punch.v.x -= t.back * punch_back * t.omega * J;
    L.gun_punch.v.z += 0.05f * t.omega * J;
    const float u2 = draw(L.random);
    L.yaw_drift = (2.0f * (u2 - 0.5f) + bias) * (1.0f - yaw_corr) + L.yaw_drift * yaw_corr;
    L.gun_kick.v.y += twist * t.lift * 0.35f * t.omega * L.yaw_drift * J;
    L.gun_kick.v.z += twist * t.lift * 0.25f * t.omega * L.yaw_drift * J;
    L.wrist_jitter[0].v += glm::vec3(20 * J, 0, 6 * J * L.yaw_drift);
    L.wrist_jitter[1].v += glm::vec3(14 * J, -5 * J * L.yaw_drift, 0);
    for (int k = 5; k < 10; ++k) L.fingers[k].v += 0.6f * c.grip;
    ++L.burst_shots;
    L.last_shot = c.now;
  }
}

// A burst ended a quarter second ago: a long one shakes the gun, a short one
// regrips.
void burst_end(LiveHands& L, const Frame& c, float since) {
  if (L.burst_shots == 0 || !(since > 0.25f)) return;
  if (L.burst_shots > 7) {
    L.gesture = 3;
    L.gesture_param = 6.0f * (draw(L.random) - 0.5f);
    L.gesture_end = c.now + 0.5f;
  } else if (L.burst_shots >= 3) {
    L.gesture = 4;
    L.gesture_end = c.now + 0.35f;
  }
  L.burst_shots = 0;
}

// Idle hands fidget: when the next fidget is due, or by chance as the weapon
// or a sprint lets go; never while the hands are busy. The kind differs from
// the last one, and a gripped gun does not slide its support hand.
void fidgets(LiveHands& L, const Frame& c, float since) {
  const HandFrame& f = c.f;
  const float now = c.now;
  if (c.speed > 20.0f || since < 0.15f || f.weapon_busy) L.last_active = now;
  const bool prompt = (L.weapon_was_busy && !f.weapon_busy) || (L.was_sprinting && !f.sprinting);
  if (c.hands_busy) L.gesture = -1;
  if (c.switch_on || (L.weapon_was_busy && !f.weapon_busy)) L.slide_target = 0.0f;
  const bool blocked = L.gesture != -1 || f.weapon_busy || c.hands_busy || since < 0.15f;
  float pu = 1.0f;
  if (prompt) pu = draw(L.random);
  if (!blocked && ((prompt && pu < tune::get(tunable::kLivehandsFidgetPromptP)) || now >= L.next_fidget)) {
    const bool g = c.rec.weapon_class == 4 || c.rec.name.find("grip") != std::string::npos;
    int choice = 0;
    for (int k = 0; k < 4; ++k) {
      choice = fidget_choice(draw(L.random));
      if (k == 3) {
        if (choice == 0 && g) choice = 3;
        break;
      }
      if (choice == static_cast<int>(L.last_fidget) || (choice == 0 && g)) continue;
      break;
    }
    L.last_fidget = static_cast<std::uint8_t>(choice);
    switch (choice) {
      case 0: {
        L.gesture = 0;
        static constexpr float kSpots[4] = {-0.8f, 0.0f, 0.6f, 1.2f};
        const int i = std::min(static_cast<int>(std::floor(4.0f * draw(L.random))), 3);
        // A negative slide limit leaves no range: the hand stays put.
        const float limit = std::max(c.rec.weapon_class == 3 ? 0.4f : tune::get(tunable::kLivehandsSlide), 0.0f);
        L.slide_target = std::min(std::max(kSpots[i], -limit), limit);
        break;
      }
      case 1: L.gesture = 1; break;
      case 2:
        L.gesture = 2;
        L.gesture_hand = draw(L.random) < 0.5f ? 0 : 1;
        L.gesture_param = (draw(L.random) - 0.5f) * 0.6f;
        break;
      case 3: L.gesture = 4; break;
      default:
        L.gesture = 3;
        L.gesture_param = c.shake * (draw(L.random) - 0.5f) * (c.rec.weapon_class == 1 && !c.rec.overlay ? 6.0f : 4.0f);
        break;
    }
    L.gesture_start = now;
    const float u1 = draw(L.random), u2 = draw(L.random), u3 = draw(L.random), u4 = draw(L.random);
    L.gesture_end = now + 0.25f + 0.08f + 0.15f * u1;
    const float mean = tune::get(tunable::kLivehandsFidgetMean);
    const float gap = (now - L.last_active > 3.0f ? mean : 1.5f * mean) /
                      std::max(tune::get(tunable::kLivehandsFidgetRate) * std::sqrt(c.nerves), 0.1f);
    L.next_fidget = now + gap * (u2 + u3 + u4) / 1.5f;
  } else if (blocked && L.gesture != -1 && now >= L.gesture_end) {
    L.wrist_jitter[1].v.x += 6.0f;
    L.gesture = -1;
  }
  L.weapon_was_busy = f.weapon_busy;
}

// The view settles as the sights lock in or let go, and once a weapon
// switch completes.
void aim_and_switch_settle(LiveHands& L, const Frame& c) {
  const float lock_in = tune::get(tunable::kLivehandsLockIn);
  const float q = L.last_aim_lock;
  L.last_aim_lock = c.a;
  if (c.a >= 0.97f && q < 0.97f) {
    const float v = lock_in * c.t.heft / std::max(4.0f * c.rec.ads_in_time, 0.4f);
    L.view_turn.v += glm::vec3(10 * v, 0, -4 * v);
  } else if (c.a <= 0.97f && q > 0.97f) {
    L.view_turn.v.x += 12.0f * c.t.heft * tune::get(tunable::kLivehandsAdsOut);
  }
  // The raise that was under way has ended: the switch finished, or a new
  // request turned the raise back into a drop.
  if (L.was_switching && !(c.switch_on && c.f.switch_flag)) {
    L.view_turn.v += glm::vec3(30 * lock_in, 0, 10 * lock_in);
    L.view_shift.v += glm::vec3(-6, 0, -3);
  }
  L.was_switching = c.switch_on && c.f.switch_flag;
}

// A landing dips the view and jolts wrists and fingers by how hard it was.
void landing(LiveHands& L, const HandFrame& f) {
  if (!L.was_grounded && f.on_ground) {
    const float fall = landing_fall(L.last_vertical_speed);
    const float land = tune::get(tunable::kLivehandsLand);
    L.view_shift.v.z -= 14.0f * fall * land;
    L.view_turn.v.x += 40.0f * fall * land;
    L.wrist_jitter[0].v.x -= 30.0f * fall;
    L.wrist_jitter[1].v.x -= 30.0f * fall;
    for (Spring1& s : L.fingers) s.v += 2.0f * fall;
  }
  L.was_grounded = f.on_ground;
  L.last_vertical_speed = f.velocity.y;
}

// Starting and ending a sprint swing the view; sprinting builds fatigue,
// which heavier breathing shows once the sprint ends. Returns the breath.
float sprint_and_breath(LiveHands& L, const Frame& c) {
  const HandFrame& f = c.f;
  if (L.was_sprinting && !f.sprinting)
    L.view_turn.v += glm::vec3(-25, 10, 0) * c.sheft * tune::get(tunable::kLivehandsSprintSettle);
  if (f.sprinting && !L.was_sprinting)
    L.view_turn.v += glm::vec3(20, -15, 25) * c.sheft * tune::get(tunable::kLivehandsSprintIn);
  L.was_sprinting = f.sprinting;
  if (f.sprinting) L.fatigue = std::min(L.fatigue + c.dt / tune::get(tunable::kLivehandsFatigueBuild), 1.0f);
  else L.fatigue = std::max(L.fatigue - c.dt / tune::get(tunable::kLivehandsFatigueCalm), 0.0f);
  L.heave_phase += (0.25f + 0.3f * L.fatigue) * 2.0f * kPi * c.dt;
  return f.sprinting ? 0.0f
                     : tune::get(tunable::kLivehandsHeave) * c.shake * L.fatigue * std::sin(L.heave_phase) *
                           (1.0f - 0.6f * c.a);
}

// The reload's clip-out, clip-in and chamber notes each nudge the gun once.
void reload_nudges(LiveHands& L, const Frame& c) {
  const HandFrame& f = c.f;
  if (!f.clip_id) return;
  const float r = tune::get(tunable::kLivehandsReloadBeats) * c.af;
  for (int beat : reload_beats(L, f)) {
    if (beat == 0) {
      L.gun_kick.v.x -= 10 * r;
      for (int k = 5; k < 10; ++k) L.fingers[k].v -= 2 * r;
    } else if (beat == 1) {
      L.gun_kick.v.x -= 25 * r;
      L.gun_punch.v.z += 6 * c.t.heft * r;
    } else {
      const float r2 = f.clip == 0 ? 1.5f * r : r;
      L.gun_punch.v.x -= 10 * r2;
      L.gun_kick.v.z += 15 * r2;
    }
  }
  L.clip_memory = std::make_pair(*f.clip_id, f.clip_time);
}

// Each damage message flinches the view towards its side.
void flinches(LiveHands& L, const Frame& c) {
  const float flinch = tune::get(tunable::kLivehandsFlinch);
  for (const auto& [amount, side] : c.f.hurts) {
    const float m = std::min(std::max(0.2f * amount, 5.0f), 10.0f) * flinch * (0.5f + 0.5f * c.a);
    L.view_turn.v += glm::vec3(-8 * m, -6 * m * side, 8 * m * side);
    L.wrist_jitter[0].v.x += 3 * m;
  }
}

// Close to a wall at the hip the gun pulls back: at once when it was already
// pulled, else after the wall delay; it holds for the hold time after.
void wall_pull(LiveHands& L, const Frame& c) {
  const HandFrame& f = c.f;
  const float now = c.now;
  if (c.a < 0.1f && !f.sprinting && std::abs(f.lean) < 0.05f) {
    const bool counts = L.wall.x > 0.5f ? f.wall < 0.95f : f.wall < 0.85f;
    if (counts) {
      if (L.wall_state == 0) L.wall_since = now;
      L.wall_state = 1;
      if (L.wall.x > 0.5f || now - L.wall_since >= tune::get(tunable::kLivehandsWallDelay))
        L.wall_hold_until = now + tune::get(tunable::kLivehandsWallHold);
    } else {
      L.wall_state = 0;
    }
  } else {
    L.wall_state = 0;
  }
  const float wall_target = L.wall_hold_until > now ? 1.0f : 0.0f;
  if (wall_target > L.wall.x) integrate(L.wall, 196.0f, 28.0f, wall_target, c.st);
  else integrate(L.wall, 81.0f, 18.0f, wall_target, c.st);
}

// The whole-view springs follow the wall pull, the air, a shake gesture and
// the breath; the gun's kick and punch springs return to rest; a burst
// climbs by the shots in it while it lasts.
void view_and_gun_springs(LiveHands& L, const Frame& c, float since, bool airborne, float breath) {
  const HandTuning& t = c.t;
  const float W = clamp01(L.wall.x) * c.hf;
  const float air = airborne ? c.hf : 0.0f;
  const float g = L.gesture == 3 ? L.gesture_param : 0.0f;
  const float breath2 = breath * c.hf;
  const glm::vec3 turn_target(-1.2f * breath2 - tune::get(tunable::kLivehandsWallUp) * W - 2.0f * air,
                              tune::get(tunable::kLivehandsWallIn) * W,
                              tune::get(tunable::kLivehandsWallRoll) * W + g * c.hf);
  const glm::vec3 shift_target(-tune::get(tunable::kLivehandsWallBack) * W, 0.0f,
                               0.4f * air + 0.25f * breath2 - tune::get(tunable::kLivehandsWallDown) * W);
  integrate(L.view_turn, 81.0f, 9.9f, turn_target, c.st);
  integrate(L.view_shift, 81.0f, 10.8f, shift_target, c.st);
  const float ok = t.omega * t.omega, oc = 2.0f * t.damping * t.omega;
  integrate(L.gun_kick, ok, oc, glm::vec3(0.0f), c.st);
  integrate(L.gun_punch, ok, oc, glm::vec3(0.0f), c.st);

  const float climb_omega = tune::get(tunable::kLivehandsClimbOmega);
  const float climb = since < 0.15f ? std::min(t.climb_step * static_cast<float>(L.burst_shots) *
                                                   tune::get(tunable::kLivehandsClimbPerShot),
                                               t.climb_max) *
                                          t.kick / t.heft * c.hf
                                    : 0.0f;
  integrate(L.climb, climb_omega * climb_omega, 2.0f * t.settle * climb_omega, glm::vec3(-climb, 0, 0), c.st);
  for (int i = 0; i < 3; ++i) {
    L.gun_kick.x[i] = std::min(std::max(L.gun_kick.x[i], -12.0f), 12.0f);
    L.gun_punch.x[i] = std::min(std::max(L.gun_punch.x[i], -2.5f), 2.5f);
  }
}

// The aim drifts at random and is corrected now and then, when it strays too
// far or the next correction is due. Returns the idle offset.
glm::vec3 idle_drift(LiveHands& L, const Frame& c) {
  const float sigma = tune::get(tunable::kLivehandsIdleSigma) * c.shake * std::sqrt(c.nerves) * (1.0f + L.fatigue) *
                      c.sheft * c.af * std::sqrt(c.dt);
  const float theta = tune::get(tunable::kLivehandsIdleTheta);
  for (int i = 0; i < 3; ++i) {
    const float z = draw_normal(L.random);
    L.idle_drift[i] += sigma * z * (i == 2 ? 0.6f : 1.0f) - theta * L.idle_drift[i] * c.dt;
  }
  if (!c.hands_busy &&
      (glm::length(L.idle_drift) > tune::get(tunable::kLivehandsIdleStray) * c.sheft || c.now >= L.next_fix)) {
    const float fr = 0.6f + 0.2f * draw(L.random);
    L.fix.x += fr * L.idle_drift;
    L.idle_drift *= 1.0f - fr;
    const float lo = tune::get(tunable::kLivehandsIdleFixMin), hi = tune::get(tunable::kLivehandsIdleFixMax);
    L.next_fix = c.now + (lo + draw(L.random) * (hi - lo)) * c.sheft;
  }
  const float fix_omega = tune::get(tunable::kLivehandsIdleFixOmega) / c.sheft;
  integrate(L.fix, fix_omega * fix_omega, 1.6f * fix_omega, glm::vec3(0.0f), c.st);
  return L.fix.x + L.idle_drift;
}

// A pulse and two tremor signals shake the wrists and the gun, more with
// nerves.
void tremor(LiveHands& L, const Frame& c) {
  const float noise = 1.2f * std::sqrt(c.dt);
  L.pulse += noise * draw_normal(L.random) - 4.0f * L.pulse * c.dt;
  for (float& v : L.tremor) v += noise * draw_normal(L.random) - 4.0f * v * c.dt;
  const float T = tune::get(tunable::kLivehandsTremor) * c.shake * c.nerves * c.af;
  integrate(L.wrist_jitter[0], 324.0f, 16.2f, 0.2f * T * glm::vec3(L.pulse, L.tremor[0], L.tremor[1]), c.st);
  integrate(L.wrist_jitter[1], 256.0f, 14.4f, 0.2f * T * glm::vec3(L.tremor[0], L.tremor[1], L.pulse), c.st);
  L.gun_kick.x += 8.0f * T * c.dt * glm::vec3(L.pulse, L.tremor[0], L.tremor[1]);
}

// Fingers: right index, middle, ring, pinky, thumb, then the left hand's.
// The trigger finger pulls while firing (a full pull for single shots, a held
// squeeze with a flutter for automatic fire) and lifts off for its gesture or
// a sprint; the left hand grips through a burst.
void fingers(LiveHands& L, const Frame& c, float since) {
  const HandFrame& f = c.f;
  const bool firing = f.fire_held && *f.fire_held && !c.hands_busy;
  for (int k = 0; k < 10; ++k) {
    const bool left = k >= 5;
    float target = left && since < 0.15f ? 0.12f * c.grip : 0.0f;
    if (L.gesture == 4) target -= 0.3f;
    if (L.gesture == 2 && k % 5 == 4 && static_cast<std::uint64_t>(left ? 1 : 0) == L.gesture_hand)
      target += L.gesture_param;
    if (k == 0) {
      if (firing) {
        const float pull = tune::get(tunable::kLivehandsTriggerPull);
        if (c.rec.fire_type != 0) target += pull;
        else
          target += tune::get(tunable::kLivehandsTriggerHold) + (since < 0.15f ? 0.05f * std::sin(40.0f * c.now) : 0.0f);
        if (!L.trigger_held) L.fingers[0].v += 30.0f * pull;
      }
      if (L.gesture == 1 || f.sprinting) target -= 0.4f;
    }
    integrate(L.fingers[k], 400.0f, 20.0f, target, c.st);
  }
  L.trigger_held = firing;
}

// The whole-view outputs: the springs and the idle offset (damped when
// aimed), with a dip and a cant while the sights come up or go down.
void outputs(LiveHands& L, const Frame& c, glm::vec3 idle) {
  const float dip = tune::get(tunable::kLivehandsAdsDip) * std::sin(kPi * c.a);
  const float cant =
      tune::get(tunable::kLivehandsAdsCant) * std::sin(kPi * c.a) * c.sheft * (L.last_aim_cant < c.a ? 1.0f : -1.0f);
  L.last_aim_cant = c.a;
  const float e = 1.0f - 0.8f * c.a;
  const float whole = tune::get(tunable::kLivehandsWhole);
  L.view_turn_out = whole * glm::vec3(L.view_turn.x.x + e * idle.x + dip, L.view_turn.x.y + e * idle.y,
                                      L.view_turn.x.z + e * idle.z + cant);
  L.view_shift_out = whole * L.view_shift.x;
}

}  // namespace

void live_hands_step(LiveHands& L, const HandFrame& f) {
  const float dt = std::min(f.frame_dt, 0.05f);
  if (!(dt > 0.0f)) return;
  static const weapons::WeaponStats kNone{};
  const weapons::WeaponStats& rec = f.record ? *f.record : kNone;
  Frame c{f, {}, dt, f.now, 0.0f, 0.0f, 0.0f, rec, hand_class_tuning(rec)};
  c.st.n = std::min(std::max(static_cast<int>(std::ceil(dt / 0.004f)), 1), 16);
  c.st.h = dt / static_cast<float>(c.st.n);
  c.a = clamp01(std::max(f.ads, f.laser));
  c.af = 1.0f - 0.75f * c.a;
  c.hf = (1.0f - c.a) * (1.0f - c.a);
  c.sheft = std::sqrt(c.t.heft);
  c.hands_busy = f.inspecting || f.offhand || f.melee || f.switching || f.sprinting;
  c.switch_on = f.has_loadout && f.switching;
  if (f.health) {
    const float max_hp = f.hardcore ? 30.0f : 100.0f;
    const float hurt = f.last_hurt ? clamp01(1.0f - (c.now - *f.last_hurt) / 6.0f) : 0.0f;
    c.nerves = 1.0f + tune::get(tunable::kLivehandsNerves) * ((1.0f - clamp01(*f.health / max_hp)) * 0.8f + hurt);
  }
  c.speed = std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z) / 0.0254f;
  c.shake = tune::get(tunable::kLivehandsShake);
  c.grip = tune::get(tunable::kLivehandsGrip);

  // The order of the stages is the order of the random draws: keep it.
  shots_kick(L, c);
  const float since = c.now - L.last_shot;
  burst_end(L, c, since);
  fidgets(L, c, since);
  aim_and_switch_settle(L, c);
  landing(L, f);
  const float breath = sprint_and_breath(L, c);
  reload_nudges(L, c);
  flinches(L, c);
  if (f.on_ground) L.last_grounded = c.now;
  const bool airborne = c.now - L.last_grounded > 0.12f;
  wall_pull(L, c);
  view_and_gun_springs(L, c, since, airborne, breath);
  const glm::vec3 idle = idle_drift(L, c);
  tremor(L, c);
  fingers(L, c, since);
  integrate(L.slide, 144.0f, 16.8f, L.slide_target, c.st);  // the support hand along the gun
  outputs(L, c, idle);
}

}  // namespace first_person::live_hands
