#pragma once
// Scope sway and holding the breath: while a scoped weapon is aimed the view
// drifts along two slow sine waves; holding the breath steadies it for a
// while, and running out of breath makes it worse for a second.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/movement/mover.hpp"
#include "game/weapons/stats.hpp"

namespace perks {

// One pawn's breath; a new pawn starts with everything 0.
struct Breath {
  float held = 0.0f;        // seconds of the current hold
  float rest_until = 0.0f;  // no new hold before this clock time
  float sway_scale = 0.0f;
  float phase = 0.0f;
  std::array<float, 2> offset{};  // yaw, pitch (radians) added on the last run
  bool holding = false;
};

struct BreathFrame {
  float now = 0.0f, dt = 0.0f;
  const weapons::WeaponStats* weapon = nullptr;  // the weapon state's base record
  float ads = 0.0f;
  bool dead = false;
  bool hold_down = false;   // left Shift, or the pad's left stick pressed in
  bool long_breath = false; // "specialty_holdbreath"
  std::uint8_t stance = 0;
};

// One run: moves the view by the change of the sway and returns the sounds
// to queue ("breathing_hold", "breathing_better", "breathing_gasp").
std::vector<std::string_view> breath_step(Breath& b, const BreathFrame& f, movement::ViewAngles& view);

}  // namespace perks
