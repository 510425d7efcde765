#pragma once
// The player's field of view and the override that replaces the `cg_fov`
// setting while it is set.
#include "engine/core/world.hpp"

namespace player {

// Resource: a field of view (degrees) that replaces the `cg_fov` setting
// wherever a field of view is computed while it is a positive finite
// number; 0 when unset. The campaign's level scripts and the lean test set
// and clear it; the cameras and the aim read it. None: unset.
struct FovOverride {
  float degrees = 0.0f;
};
// The override now (0 without the resource).
float fov_override(const eng::World& world);
// Sets (0: clears) the override, inserting the resource when missing.
void set_fov_override(eng::World& world, float degrees);

// The player's field of view in degrees: the override clamped to 10..120
// when it is positive and finite, else the applied `cg_fov`.
float player_fov(const eng::World& world);

}  // namespace player
