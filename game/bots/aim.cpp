/*
 * Steers a bot's view one frame at a time towards a yaw and pitch target. aim_step first takes any
 * small change of the view since its own last output as recoil, then adds the recoil correction
 * that is due, the running movement's share, pursuit or settling, and tremor, and clamps the
 * pitch. What lasts between frames lives in AimState, so a state belongs to one view and now must
 * move forward. The caller hands back the view that aim_step wrote, plus whatever kicks were
 * applied since.
 */
#include "game/bots/aim.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/bots/lab.hpp"

namespace bots {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Box-Muller turns two uniform draws into one normal draw; the floor on u1 avoids log(0) and caps
// the size near 5.7.
float gauss(float u1, float u2) { return std::sqrt(-2.0f * std::log(std::max(u1, 1e-7f))) * std::cos(2.0f * kPi * u2); }

}  // namespace

float wrap_angle(float a) {
  // fmod keeps the sign of its input, hence the added turn below: -3.5 gives -0.358, then 5.925,
  // then 2.783.
  float m = std::fmod(a + kPi, 2.0f * kPi);
  if (m < 0.0f) m += 2.0f * kPi;
  return m - kPi;
}

void aim_step(AimState& s, const AimProfile& p, glm::vec2& view, const AimTarget& target, float now, float dt,
              BotRng& rng) {
  dt = std::max(dt, 0.0001f);
  glm::vec2 w = view;
  // 1. Anything that moved the view since our last output is a kick.
  if (s.last_output) {
    glm::vec2 d(wrap_angle(view.x - s.last_output->x), view.y - s.last_output->y);
    float len = glm::length(d);
    if (len > 1e-5f && len < 0.2f) s.kick_queue.push_back({now, d.x, d.y});
  }
  // 2. Kicks old enough are pulled back down.
  while (!s.kick_queue.empty() && now - s.kick_queue.front().time >= p.recoil_delay) {
    const KickSample k = s.kick_queue.front();
    s.kick_queue.pop_front();
    w -= p.recoil_comp * glm::vec2(k.yaw, k.pitch);
  }
  // 3. The running movement.
  if (s.submove_active) {
    float o = (now - s.submove_start) / s.submove_duration;
    float t = std::clamp(o, 0.0f, 1.0f);
    float e = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
    // Only the progress since the last frame is added, so recoil correction and pursuit can shift
    // the view meanwhile; halfway through, e is 0.5.
    w += (e - s.submove_done) * s.submove_delta;
    s.submove_done = e;
    if (o >= 1.0f) {
      s.submove_active = false;
      s.next_submove_at = now + p.correction_delay * (0.7f + 0.6f * rng.unit());
    }
  }
  glm::vec2 n(0.0f);
  if (target.mode == LookMode::Keep) {
    // 4. No target: the draws are taken so every call consumes alike.
    s.prev_target.reset();
    s.target_velocity = glm::vec2(0.0f);
    for (int i = 0; i < 4; ++i) rng.next_u32();
  } else {
    const glm::vec2 tgt(target.yaw, target.pitch);
    // 5. How the target moves.
    if (s.prev_target) {
      glm::vec2 v = glm::vec2(wrap_angle(tgt.x - s.prev_target->x), tgt.y - s.prev_target->y) / std::max(dt, 0.0001f);
      float vl = glm::length(v);
      if (vl > 6.0f) v *= 6.0f / vl;
      // Low-pass filter on the measured velocity; the cap at 1 keeps a long frame from
      // overshooting it.
      float k = std::min(dt / std::max(p.motion_lag, 0.001f), 1.0f);
      s.target_velocity += k * (v - s.target_velocity);
    }
    s.prev_target = tgt;
    // 6. The error.
    glm::vec2 d(wrap_angle(tgt.x - w.x), tgt.y - w.y);
    float e = glm::length(d);
    float tol = target.tolerance;
    bool new_move = true;
    float theta;
    if (target.mode == LookMode::Look) {
      theta = 0.03f;
      if (e < 1.0f && !s.submove_active) {
        if (e > 0.05f) w += (1.0f - std::exp(-7.0f * dt)) * d + 0.8f * dt * s.target_velocity;
        new_move = false;
      }
    } else {
      theta = std::max(0.2f * tol, 0.002f);
      if (e < 3.0f * tol + 0.03f) w += dt * p.pursuit_gain * s.target_velocity;
    }
    // 7. A new aimed movement.
    if (new_move && !s.submove_active && now >= s.next_submove_at && e > theta) {
      bool aim = target.mode == LookMode::Aim;
      float id = std::log2(e / std::max(tol, 0.002f) + 1.0f);
      float a = aim ? p.fitts_a : 2.0f * p.fitts_a;
      float b = aim ? p.fitts_b : 2.5f * p.fitts_b;
      float dur = std::clamp(a + b * id, 0.05f, 0.9f);
      float u1 = rng.unit(), u2 = rng.unit();
      float g = p.gain_bias + p.gain_sd * gauss(u1, u2);
      float u3 = rng.unit(), u4 = rng.unit();
      float m = gauss(u3, u4);
      glm::vec2 dir = d / e;
      bool old = bots_lab_has("oldflick");
      // Past 0.35 the sideways error stops growing with distance, unless oldflick is on.
      float size = old ? e : std::min(e, 0.35f);
      glm::vec2 side = m * size * p.dir_sd * glm::vec2(-dir.y, dir.x);
      if (!old && std::abs(dir.y) < std::abs(dir.x)) side.y *= 0.35f;
      // Aims ahead by half of what the target covers during the movement.
      glm::vec2 lead = aim ? 0.5f * dur * s.target_velocity : glm::vec2(0.0f);
      s.submove_delta = lead + g * e * dir + side;
      s.submove_start = now;
      s.submove_duration = dur;
      s.submove_done = 0.0f;
      s.submove_active = true;
      s.submove_count += 1;
    }
    // 8. Tremor.
    float u5 = rng.unit(), u6 = rng.unit(), u7 = rng.unit(), u8 = rng.unit();
    if (target.mode == LookMode::Aim) n = std::sqrt(dt) * p.tremor * glm::vec2(gauss(u5, u6), gauss(u7, u8));
  }
  // 9. The tremor offset relaxes at 4 per second.
  float k = std::min(4.0f * dt, 1.0f);
  // The offset already sits in the view, so removing a share of it draws the view back.
  glm::vec2 step = n - k * s.tremor_offset;
  s.tremor_offset += step;
  glm::vec2 out(w.x + step.x, std::clamp(w.y + step.y, -1.45f, 1.45f));
  view = out;
  s.last_output = out;
}

}  // namespace bots
