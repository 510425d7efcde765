#pragma once
// The vocabulary layer's process-wide flags: only what other threads read.
// The tuning store is read from any thread (the loaders' included), so the
// flags that steer its reads cannot live in the world. The campaign's hold
// on the loading screen is a resource (state::CampaignLoadingScreen).
//
// The current map record (game/state/current_map.hpp: the map's key, its
// change count and showcase number) is read from any thread, the tuning
// store's per-map keys among them. What the match works out about its map
// (lit by its time-of-day bakes, raining, the daylight's reflection
// strength) is a resource (state::PerMapValues) the map load starts afresh;
// the generic climate row chosen for the map is a resource of the climate
// (atmos::climate::GenericClimateRow), which holds only for the map change
// it was chosen in.
//
// Still process-wide in the tuning side: the active showcase preset the
// climate hands on when it changes (tune::set_showcase_preset), read by the
// per-map looks and exposure and by the map load's world build through
// tune::climate_showcase_preset, with no world at hand.
#include <atomic>

namespace tune {
// Raised by the look editor while it shows the base game's stock look:
// tune_get, on any thread, skips the look layer.
std::atomic<bool>& stock_look_shown();
// Raised at start-up, before any schedule runs, when a test switch is set:
// all game sound stays silent and the tuning store's writes, from any
// thread, add no lines. Not changed after start-up.
std::atomic<bool>& quiet_test_run();
}  // namespace tune
