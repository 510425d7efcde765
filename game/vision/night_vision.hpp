#pragma once
// The night-vision state of each local player's view: when it was last
// switched (app seconds) and whether it is on. The night look shows from
// 0.1 s after switching on until 0.1 s after switching off.
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"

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

// One frame of a slot's toggle: a dead player's goggles go off at once and
// silently (switch time far in the past); otherwise an N press from the
// keyboard at least 0.4 s after the last switch flips them. Gives the
// sound alias to play when they were switched.
std::optional<std::string_view> toggle_slot_night_vision(NightVision& nv, float now, bool dead, bool keyboard,
                                                         bool n_pressed);

// Each local player's N key switches that player's goggles.
void toggle_night_vision(eng::World& world);
// Every slot off, switched long ago: a match begins without the night look.
void reset_night_visions(eng::World& world);

struct VisionPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace vision
