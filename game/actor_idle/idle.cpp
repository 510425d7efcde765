/*
 * Steps actor figures through idle clips or along a beat between two points. idling_for builds the
 * state, and idle_tick then advances it each frame, returning a ClipChange when a clip should be
 * started. Clip 0 is the base idle or walk, and later clips are twitches or pauses. Leg 2 is never
 * left, while legs 0 and 1 alternate.
 */
#include "game/actor_idle/idle.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "drelk/xanim/sample.hpp"

namespace actor_idle {
namespace {

constexpr float kBeat = 5.588f;  // metres along the figure's facing

}  // namespace

bool actor_idle_anim_pick(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  const std::string lower = base::to_ascii_lower(name);
  for (std::string_view p : {"body", "head", "character", "viewhands", "viewmodel_hands"})
    if (lower.starts_with(p)) return true;
  return false;
}

float clip_length(const drelk::DecodedAnim& clip) {
  return clip.framerate > 0.0f ? static_cast<float>(clip.numframes) / clip.framerate : 0.0f;
}

float patrol_speed(const models::Clip& walk) {
  if (walk) {
    const drelk::AnimVec3 end = drelk::xanim_delta_trans_at(*walk, 1.0f);
    const float inches = std::hypot(end[0], end[1]) / std::max(clip_length(*walk), 0.001f);
    // 40 inches in 1 s gives 1.016 m/s; 8 inches in 2 s is too slow and takes the fallback.
    if (inches > 5.0f && walk->delta) return inches * 0.0254f;
  }
  return 1.27f;
}

IdleRandom idle_random(base::ChaCha12Rng& rng) {
  // Zero choices give 0 without consuming a draw.
  return {[&rng](std::size_t n) { return n == 0 ? std::size_t{0} : std::size_t(rng.uniform_index(0, n)); },
          [&rng](float lo, float hi) { return lo + (hi - lo) * rng.uniform_float(); }};
}

Idling idling_for(std::vector<models::Clip> clips, std::uint8_t kind, glm::vec3 home, glm::quat rotation, float now) {
  Idling s;
  s.kind = kind;
  s.home = home;
  const float first = !clips.empty() && clips[0] ? clip_length(*clips[0]) : 0.0f;
  // A 3 s first clip at now 100 gives 106.
  s.next_at = clips.empty() ? now + 10.0f : now + 2.0f * std::max(first, 1.0f);
  if (kind == 2) {
    s.leg = 1;
    const glm::vec3 along = rotation * glm::vec3(kBeat, 0, 0);
    s.far_end = home + glm::vec3(along.x, 0, along.z);
    s.speed = patrol_speed(clips.empty() ? nullptr : clips[0]);
  }
  // Moved last, since the lines above still read clips.
  s.clips = std::move(clips);
  return s;
}

float first_clip_time(std::size_t index, const std::vector<models::Clip>& clips) {
  const float length = !clips.empty() && clips[0] ? clip_length(*clips[0]) : 0.0f;
  // Index 3 with a 3 s clip starts at 4.11 mod 3 = 1.11 s; the 0.1 floor avoids a zero divisor.
  return std::fmod(static_cast<float>(index) * 1.37f, std::max(length, 0.1f));
}

std::optional<ClipChange> idle_tick(Idling& s, eng::Transform& tf, bool animator_has_clip, float dt, float now,
                                    const IdleRandom& rng) {
  const std::size_t n = s.clips.size();
  if (n == 0) return std::nullopt;
  // Caps a long frame's step: 0.127 m at 1.27 m/s, inside the arrival radius below.
  dt = std::min(dt, 0.1f);
  auto length = [&](std::size_t i) { return s.clips[i] ? clip_length(*s.clips[i]) : 0.0f; };
  if (s.leg == 2) {
    if (n == 1 || now < s.next_at) return std::nullopt;
    std::size_t next = 0;
    // The offset runs from 1 to n - 1, so the current clip is never repeated.
    if (s.kind == 1) next = (s.current + 1 + rng.pick(n - 1)) % n;
    else if (s.current == 0 && rng.uniform(0.0f, 1.0f) < 0.45f) next = 1 + rng.pick(n - 1);
    float hold = std::max(length(next), 1.0f);
    if (next == 0 && s.kind != 1) hold *= rng.uniform(1.5f, 3.0f);
    s.next_at = now + hold;
    s.current = next;
    return ClipChange{next, 0.35f};
  }
  // A nonzero clip on a beat is a pause; walking ignores next_at.
  if (s.current != 0 && now < s.next_at) return std::nullopt;
  const glm::vec3 target = s.leg == 0 ? s.home : s.far_end;
  const float dx = target.x - tf.translation.x, dz = target.z - tf.translation.z;
  const float d = std::hypot(dx, dz);
  if (d < 0.254f) {
    // Flipped before the pause, so the figure heads for the other end afterwards.
    s.leg = s.leg == 0 ? 1 : 0;
    if (n == 1) return std::nullopt;
    const std::size_t pause = 1 + rng.pick(n - 1);
    s.next_at = now + std::clamp(length(pause), 3.0f, 10.0f);
    s.current = pause;
    return ClipChange{pause, 0.5f};
  }
  // Local +X is forward, and a positive turn about Y swings it towards -Z, hence the negated dz.
  const glm::quat heading = glm::angleAxis(std::atan2(-dz, dx), glm::vec3(0, 1, 0));
  const float turn = 1.0f - std::exp(-4.0f * dt);
  glm::quat from = tf.rotation;
  if (glm::dot(from, heading) < 0) from = -from;  // the shortest arc
  tf.rotation = glm::normalize(glm::slerp(from, heading, turn));
  const float left = 2.0f * std::acos(std::clamp(std::abs(glm::dot(tf.rotation, heading)), 0.0f, 1.0f));
  // Turns on the spot until within 0.5 rad of the heading.
  if (left >= 0.5f) return std::nullopt;
  tf.translation += glm::vec3(dx / d, 0, dz / d) * s.speed * dt;
  // Clip 0 is sent again if the animator has none.
  if (s.current == 0 && animator_has_clip) return std::nullopt;
  s.current = 0;
  return ClipChange{0, 0.5f};
}

}  // namespace actor_idle
