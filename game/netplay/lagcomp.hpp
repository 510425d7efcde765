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
inline constexpr float kHistoryTicks = weapons::kPoseHistoryTicks;

// The poses and the view tick are the pawns' data (game/weapons/rewind.hpp):
// the host writes them, the fire system reads them.
using weapons::PoseHistory;
using weapons::PoseSample;
using Rewind = weapons::ShotRewind;
using weapons::history_at;
using weapons::record;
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

// The shot trace the fire system calls: rewound for a shooter with a
// Rewind component, a plain ray cast for everyone else.
std::optional<eng::physics::RayHit> lagcomp_trace_shot(const eng::World& world, eng::Entity shooter,
                                                       glm::vec3 origin, glm::vec3 direction, float max_distance,
                                                       const eng::physics::QueryFilter& filter);

}  // namespace netplay::lagcomp
