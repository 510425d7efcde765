#pragma once
// Objective play reported to the progression (ui/progression), which turns
// each kind into XP; the modes, kill streaks and the networked match send it.
#include <cstdint>

#include "engine/core/entity.hpp"

namespace state {

enum AwardKind : std::uint8_t {
  kAwardCapture = 0,        // an objective captured (each credited member)
  kAwardObjectiveKill = 1,  // a kill at an objective; also the HQ holders' tick
  kAwardDefenceKill = 2,    // the other case of a kill at an objective
  kAwardBombPlanted = 3,
  kAwardBombDefused = 4,
  kAwardStreakCalled = 5,
};

struct Award {
  eng::Entity player;
  std::uint8_t kind = kAwardCapture;
  friend bool operator==(const Award&, const Award&) = default;
};

}  // namespace state
