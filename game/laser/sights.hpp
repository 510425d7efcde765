#pragma once
// Whether a pawn's gun carries a lit infrared laser, and whether that laser
// is in night-vision mode, decided from what the pawn carries and sees.
#include <optional>
#include <string_view>

#include "game/bots/night_vision_mark.hpp"

namespace laser {

struct LaserSight {};
struct LaserMode {};

// A local view's night vision: when it was last switched (clock seconds) and whether it is on.
struct NightVisionRecord {
  float switched_at = 0;
  bool on = false;
};

struct SightInputs {
  bool dead = false;
  // The gun in hand's weapon spec: the loadout's current slot (none when the
  // slot's alternate weapon is in hand), else a remote pawn's.
  std::optional<std::string_view> spec;
  bool scoped = false;
  bool bot_night_vision = false;
  std::optional<NightVisionRecord> night_vision;  // the local view's record
  float now = 0;
};
struct SightState {
  bool lit = false, mode = false;
  friend bool operator==(const SightState&, const SightState&) = default;
};
SightState laser_sight_state(const SightInputs& in);

}  // namespace laser
