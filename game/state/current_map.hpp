#pragma once
// The process-wide current map record: the current map's key, its showcase
// number and how often another map was chosen. Readable from any thread
// without the ECS world. What the match works out about its map is a
// resource (state::PerMapValues, game/state/per_map.hpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace state {

// Stores the key as the current map, counts the change, classifies the
// showcase preset and returns a copy of the key.
std::string set_current_map(std::string_view key);

// A copy of the current map's key; empty before the first set_current_map
// and when the record's lock was poisoned.
std::string current_map_name();

// Incremented (wrapping) by every set_current_map; readers compare values
// (the climate's generic row holds only for the change it was chosen in).
std::uint32_t current_map_changes();

// 0 none, 1..6 one of the showcase maps.
std::uint32_t showcase_preset();

// The showcase map keys with their preset numbers.
struct ShowcaseMap {
  const char* key;
  std::uint32_t preset;
};
inline constexpr ShowcaseMap kShowcaseMaps[] = {
    {"mp_saltmarsh", 1}, {"mp_kettlerow", 2}, {"mp_ironyard", 3}, {"mp_lowgate", 4}, {"mp_fenmoor", 5}, {"mp_cinderhill", 6},
};

}  // namespace state
