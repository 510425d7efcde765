#pragma once
// The process-wide current map record: the current map's key and the few
// per-map values that must start fresh whenever another map is chosen.
// Readable from any thread without the ECS world.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace state {

// Stores the key as the current map, resets the per-map values, classifies
// the showcase preset and returns a copy of the key.
std::string set_current_map(std::string_view key);

// A copy of the current map's key; empty before the first set_current_map
// and when the record's lock was poisoned.
std::string current_map_name();

// Incremented (wrapping) by every set_current_map; readers compare values.
std::uint32_t current_map_changes();

// 0 none, 1..6 one of the showcase maps.
std::uint32_t showcase_preset();

// Per-map values written by the lighting and climate code.
struct PerMapValues {
  std::atomic<bool> tod_lighting{false};
  std::atomic<bool> raining{false};
  std::atomic<std::uint8_t> generic_climate_preset{0};
  std::atomic<float> daylight_factor{1.0f};
  std::atomic<float> reflection_strength{1.0f};  // 0.05..1.5, from the daylight
};
PerMapValues& per_map_values();

// The showcase map keys with their preset numbers.
struct ShowcaseMap {
  const char* key;
  std::uint32_t preset;
};
inline constexpr ShowcaseMap kShowcaseMaps[] = {
    {"mp_saltmarsh", 1}, {"mp_kettlerow", 2}, {"mp_ironyard", 3}, {"mp_lowgate", 4}, {"mp_fenmoor", 5}, {"mp_cinderhill", 6},
};

}  // namespace state
