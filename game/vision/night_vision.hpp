#pragma once
// The night-vision state of each local player's view: when it was last
// switched (app seconds) and whether it is on. The night look shows from
// 0.1 s after switching on until 0.1 s after switching off.
#include <array>
#include <cmath>

namespace vision {

struct NightVision {
  float time = -1000.0f;
  bool on = false;
};

// Resource: one record per local slot 0..3.
struct NightVisions {
  std::array<NightVision, 4> slots;
};

// Whether the night look is active at `now` (a time difference that is not a number counts as recent).
inline bool night_look_active(const NightVision& nv, float now) {
  const float e = now - nv.time;
  const bool recent = !(e >= 0.1f);
  return recent != nv.on;
}

}  // namespace vision
