#pragma once
// The world layer's process-wide flags: set by the map load and read by the
// load's own stages and by the lighting, props and models that follow it;
// each is one value for the whole program by the game's own definition.
#include <atomic>

namespace world {
// Set at the start of every map load: whether the map came from the Sorrel install.
std::atomic<bool>& current_map_is_sorrel_flag();
inline bool current_map_is_sorrel() { return current_map_is_sorrel_flag().load(std::memory_order_relaxed); }
// Whether the map's lighting came from a rebake (rebaked, live or showcase)
// instead of its own lightmaps; set after the lighting stage of each load.
std::atomic<bool>& map_lighting_flag();
// Set while a bake leaves the whole sun to the world shader.
std::atomic<bool>& sun_drawn_live();
}  // namespace world
