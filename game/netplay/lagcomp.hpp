#pragma once
// Lag compensation: the host keeps the last second of every pawn's pose and
// judges a remote player's shots against the other pawns' hit boxes posed
// where they stood at the tick that player was looking at (at most 15 ticks,
// 250 ms, back).
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/weapons/rewind.hpp"

namespace netplay::lagcomp {

inline constexpr float kMaxRewindTicks = 15.0f;
inline constexpr float kHistoryTicks = 60.0f;

struct PoseSample {
  float time = 0;  // tick
  glm::vec3 position{0.0f};
  float yaw = 0;
  float lean = 0;
  std::uint8_t stance = 0;  // 255: no pose
};

struct PoseHistory {
  std::deque<PoseSample> samples;  // oldest first, times increasing
};

// The tick to which other pawns are rewound for one remote player's shots.
struct Rewind {
  float view_tick = 0;
};

// Adds a sample unless the clock has not advanced; keeps one second.
void record(PoseHistory& history, const PoseSample& sample);
// The pose at tick t: held at the ends; between samples interpolated, or
// the nearer sample across a jump of more than 3 m (a respawn).
PoseSample history_at(const PoseHistory& history, float t);
// The view tick of a guest's input clamped into [now - 15, now]; `now`
// itself when compensation is switched off.
float rewind_tick(std::uint32_t view_tick, float now_ticks, bool compensation_on = true);

// One hit box of a recorded pawn: its shape and its pose relative to the pawn.
struct HitboxShape {
  eng::Entity entity;
  const eng::physics::Shape* shape = nullptr;
  glm::vec3 offset{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
struct RecordedPawn {
  eng::Entity pawn;
  const PoseHistory* history = nullptr;
  bool dead = false;
  std::span<const HitboxShape> hitboxes;
};
// A shot segment judged at tick t: the world (without the recorded pawns'
// present hit boxes) limits the ray, then each living recorded pawn's hit
// boxes posed from its history at t are cast, nearest hit wins.
std::optional<eng::physics::RayHit> trace_rewound(const eng::physics::CollisionWorld& world,
                                                  const eng::physics::Ray& ray,
                                                  const eng::physics::QueryFilter& filter,
                                                  std::span<const RecordedPawn> pawns, float t);

// The fire system's hook (weapons::ShotRewind) over the Rewind and
// PoseHistory components: the netplay plugin puts it in the world.
weapons::ShotRewind shot_rewind();

// The shot trace the fire system calls: rewound for a shooter with a
// Rewind component, a plain ray cast for everyone else.
std::optional<eng::physics::RayHit> lagcomp_trace_shot(const eng::World& world, eng::Entity shooter,
                                                       glm::vec3 origin, glm::vec3 direction, float max_distance,
                                                       const eng::physics::QueryFilter& filter);

}  // namespace netplay::lagcomp
