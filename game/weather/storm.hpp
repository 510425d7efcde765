#pragma once
// The weather inputs the rain sound reads: the storm's rain amount and the
// rain occlusion map (cells of 0.5 m holding the height down to which rain
// falls). Filled by the weather code.
#include <cstdint>
#include <unordered_map>

namespace weather {

struct Storm {
  float rain = 0.0f;  // normally 0..1
};

namespace occlusion {
struct RainCell {
  std::int32_t x = 0, z = 0;
  float height = -1000000.0f;  // at or below -1000000: no data
};
struct RainMap {
  std::unordered_map<std::uint32_t, RainCell> cells;  // key (z mod 128) * 128 + (x mod 128)
};
}  // namespace occlusion

}  // namespace weather
