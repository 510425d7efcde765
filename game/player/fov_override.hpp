#pragma once
// A field of view (degrees) that replaces the `cg_fov` setting wherever a
// field of view is computed while it is a positive finite number; 0 when
// unset. The campaign and the lean test set and clear it.
#include <atomic>

namespace player {

std::atomic<float>& fov_override();

// The player's field of view in degrees: the override clamped to 10..120
// when it is positive and finite, else the applied `cg_fov`.
float player_fov();

}  // namespace player
