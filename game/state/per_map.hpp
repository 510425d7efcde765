#pragma once
// Resource: what the current map's match works out about its map as it runs.
// The map load inserts a fresh one before any of its hooks runs, so no value
// outlives its map; the systems that write or read it declare it. A system
// that writes it in an app without a map load makes it first.
namespace state {

struct PerMapValues {
  bool tod_lighting = false;         // lit by its time-of-day bakes (set during the load)
  bool raining = false;              // the climate's rain at or above one half
  float reflection_strength = 1.0f;  // 0.05..1.5, from the daylight
};

}  // namespace state
