#include "game/weapons/rewind.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace weapons {
namespace {

// An angle wrapped into [-pi, pi).
float wrap_angle(float a) {
  constexpr float kPi = 3.1415927f;
  constexpr float kTwoPi = 6.2831855f;
  float w = std::fmod(a + kPi, kTwoPi);
  if (w < 0) w += kTwoPi;
  return w - kPi;
}

}  // namespace

void record(PoseHistory& h, const PoseSample& s) {
  if (!h.samples.empty() && !(s.time > h.samples.back().time)) return;
  h.samples.push_back(s);
  while (!h.samples.empty() && h.samples.front().time < s.time - kPoseHistoryTicks) h.samples.pop_front();
}

PoseSample history_at(const PoseHistory& h, float t) {
  if (h.samples.empty()) {
    PoseSample none;
    none.stance = 255;
    return none;
  }
  if (t <= h.samples.front().time) return h.samples.front();
  if (t > h.samples.back().time) return h.samples.back();
  for (std::size_t i = 0; i + 1 < h.samples.size(); ++i) {
    const PoseSample& a = h.samples[i];
    const PoseSample& b = h.samples[i + 1];
    if (t < a.time || t > b.time) continue;
    const float f = std::clamp((t - a.time) / std::max(b.time - a.time, 0.0001f), 0.0f, 1.0f);
    if (glm::length(b.position - a.position) > 3.0f) return f < 0.5f ? a : b;
    PoseSample out;
    out.time = t;
    out.position = a.position + (b.position - a.position) * f;
    out.lean = a.lean + (b.lean - a.lean) * f;
    out.yaw = wrap_angle(a.yaw + wrap_angle(b.yaw - a.yaw) * f);
    out.stance = f < 0.5f ? a.stance : b.stance;
    return out;
  }
  return h.samples.back();
}

}  // namespace weapons
