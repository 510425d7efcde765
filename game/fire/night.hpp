#pragma once
// The night look's decisions, apart from the system that applies them.
#include <optional>
#include <string_view>

#include "game/world/world_params.hpp"

namespace fire {

// The night switch of a map: "look.night.<map>" when set (0 or more), else "look.night"; night at 0.5 or more.
bool night_wanted(std::optional<std::string_view> map_name);

// What the look sets: the day values unless `night`.
struct NightLevels {
  float ambient = 1.0f;              // the night ambient factor
  float lightmap_exposure = 3000.0f;  // world surfaces with a lightmap
  float sky = 1.0f;                   // times the day sky brightness
  float ev = 0.0f;                    // the pinned exposure (night only)
  float fringe = 0.0f;                // colour fringe share (night only)
};
NightLevels night_levels(bool night);

// Switches a world surface's primary light and sets its lightmap exposure;
// true when the surface has either.
bool apply_night_to_world_params(world::WorldParams& p, bool night, float lightmap_exposure);

}  // namespace fire
