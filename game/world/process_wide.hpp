#pragma once
// The world layer's process-wide values, each with the reason it is not ECS
// data.
//
// Not yet ECS data (written by one system, read by others): whether the
// current map came from the Sorrel install. The map load sets it and its own
// stages read it, and so do the props' materials and the model lighting's
// light-grid contrast, which the live and time-of-day lighting rebuild
// without the world at hand (with the Sorrel light-grid tweaks and glass
// centres of game/world/sorrel_records.hpp, kept the same way).
//
// How the load lit the map (from a rebake, with the sun drawn live) is the
// load's own value, handed to its stages (world::LoadLighting).
#include <atomic>

namespace world {
// Set at the start of every map load: whether the map came from the Sorrel install.
std::atomic<bool>& current_map_is_sorrel_flag();
inline bool current_map_is_sorrel() { return current_map_is_sorrel_flag().load(std::memory_order_relaxed); }
}  // namespace world
