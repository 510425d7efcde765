/*
 * Evaluates key tracks at a fractional frame position. A binary search finds the two keys around
 * the position and the blend fraction, and the samplers interpolate between their values. The
 * root-motion functions first scale normalised time to frames and then use the same search.
 */
#include "drelk/xanim/sample.hpp"

#include <algorithm>
#include <cmath>

namespace drelk {

// For keys 0, 10, 20 and t = 15 the result is keys 1 and 2 with fraction 0.5. Keys must be in
// ascending order. With at most one key the result is index 0 twice, which is how a constant track
// without frames finds its value.
KeySpan xanim_key_search(const std::uint16_t* keys, std::size_t n, float t) {
  if (n <= 1) return {};
  // Last key with k <= t; 0 when t is before the first key.
  std::size_t lo = 0, hi = n;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (float(keys[mid]) <= t) lo = mid;
    else hi = mid;
  }
  const std::size_t i = std::min(lo, n - 1);
  if (i + 1 >= n) return {i, i, 0.0f};
  const std::size_t j = i + 1;
  float c = 0;
  // Equal neighbours keep fraction 0, avoiding a division by zero, and a t before the first key is
  // clamped to it.
  if (keys[j] > keys[i]) c = std::clamp((t - float(keys[i])) / float(keys[j] - keys[i]), 0.0f, 1.0f);
  return {i, j, c};
}

namespace {

template <class T>
std::optional<std::pair<KeySpan, const KeyTrack<T>*>> locate(const std::optional<KeyTrack<T>>& track, float t) {
  if (!track) return std::nullopt;
  const KeySpan k = xanim_key_search(track->frames.data(), track->frames.size(), t);
  // Guards against tracks with fewer values than frames, or with none.
  if (k.i >= track->values.size() || k.j >= track->values.size()) return std::nullopt;
  return std::pair{k, &*track};
}

}  // namespace

std::optional<AnimQuat> xanim_sample_quat(const std::optional<KeyTrack<AnimQuat>>& track, float frame) {
  auto at = locate(track, frame);
  if (!at) return std::nullopt;
  const auto [k, tr] = *at;
  const AnimQuat& q0 = tr->values[k.i];
  AnimQuat q1 = tr->values[k.j];
  const float dot = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
  // q and -q are the same rotation, so flipping one makes the blend take the shorter way.
  if (dot < 0)
    for (float& c : q1) c = -c;
  AnimQuat q;
  for (int c = 0; c < 4; ++c) q[c] = q0[c] + k.fraction * (q1[c] - q0[c]);
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // Written as a negation so that a NaN length also gives the identity.
  if (!(len >= 1e-9f)) return AnimQuat{0, 0, 0, 1};
  for (float& c : q) c /= len;
  return q;
}

std::optional<AnimVec3> xanim_sample_trans(const std::optional<KeyTrack<AnimVec3>>& track, float frame) {
  auto at = locate(track, frame);
  if (!at) return std::nullopt;
  const auto [k, tr] = *at;
  const AnimVec3& a = tr->values[k.i];
  const AnimVec3& b = tr->values[k.j];
  return AnimVec3{a[0] + k.fraction * (b[0] - a[0]), a[1] + k.fraction * (b[1] - a[1]),
                  a[2] + k.fraction * (b[2] - a[2])};
}

float xanim_time_to_frame(const DecodedAnim& anim, float seconds) {
  float x = seconds * anim.framerate;
  // A clip of 0 frames gets period 1, as fmod by 0 would give NaN.
  const float period = anim.numframes == 0 ? 1.0f : float(anim.numframes);
  if (anim.looping) {
    x = std::fmod(x, period);
    // fmod keeps the sign: -7.5 with period 30 becomes 22.5.
    if (x < 0) x += period;
    return x;
  }
  return std::clamp(x, 0.0f, period);
}

AnimVec3 xanim_delta_trans_at(const DecodedAnim& anim, float u) {
  const float t = std::clamp(u, 0.0f, 1.0f) * float(anim.numframes);
  return xanim_sample_trans(anim.delta_trans, t).value_or(AnimVec3{0, 0, 0});
}

float xanim_delta_yaw_at(const DecodedAnim& anim, float u) {
  const auto& keys = anim.delta_yaw;
  if (keys.empty()) return 0;
  const float t = std::clamp(u, 0.0f, 1.0f) * float(anim.numframes);
  std::vector<std::uint16_t> frames(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) frames[i] = keys[i].frame;
  const KeySpan k = xanim_key_search(frames.data(), frames.size(), t);
  float d = keys[k.j].yaw - keys[k.i].yaw;
  // An infinite difference would never leave the loops below. They turn the step the short way
  // round: from 3.0 to -3.0 it is about 0.283, not -6.
  if (!std::isfinite(d)) d = 0;
  while (d > 3.1415927f) d -= 6.2831855f;
  while (d < -3.1415927f) d += 6.2831855f;
  return keys[k.i].yaw + k.fraction * d;
}

}  // namespace drelk
