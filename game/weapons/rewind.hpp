#pragma once
// Lag compensation's part in the shot scene, as data of the pawns: online
// play keeps a pose history on every pawn and a view tick on every remote
// shooter (the network play writes both), and the fire system reads them.
// A remote shooter's shots then meet the hit boxes where their pawns stood
// at that tick; a shooter without a view tick is judged against the poses
// of this tick, a pawn without a history where it stands.
#include <cstdint>
#include <deque>
#include <vector>

#include <glm/vec3.hpp>

namespace weapons {

// A pawn's recorded pose at a tick: its feet, yaw, lean and stance (255 when
// the history holds no pose there).
struct PoseSample {
  float time = 0;  // tick
  glm::vec3 position{0.0f};
  float yaw = 0;
  float lean = 0;
  std::uint8_t stance = 0;  // 255: no pose
};

// Component: a pawn's recent poses.
struct PoseHistory {
  std::deque<PoseSample> samples;  // oldest first, times increasing
};

// Component: the tick to which the other pawns are rewound for this remote
// shooter's shots.
struct ShotRewind {
  float view_tick = 0;
};

inline constexpr float kPoseHistoryTicks = 60.0f;

// Adds a sample unless the clock has not advanced; keeps one second.
void record(PoseHistory& history, const PoseSample& sample);
// The pose at tick t: held at the ends; between samples interpolated, or
// the nearer sample across a jump of more than 3 m (a respawn).
PoseSample history_at(const PoseHistory& history, float t);

}  // namespace weapons

namespace combat {
struct PoseSample;
}

namespace weapons {

// The history as the shot rules' samples (oldest first).
std::vector<combat::PoseSample> shot_rule_samples(const PoseHistory& history);

}  // namespace weapons
