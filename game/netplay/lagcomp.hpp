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

// The rewound shot trace itself is the fire system's (weapons::world_shot_scene):
// a shooter with a view tick meets the hit boxes posed from their owners'
// histories at that tick, with the recorded stance and lean.

}  // namespace netplay::lagcomp
