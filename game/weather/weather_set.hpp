#pragma once
// The weather's frame as a set, for the features ordered around it.
#include <cstdint>

namespace weather {

// Frame: the storm, the rain map, the rain draws, the screen drops, the rain
// beds and the thunder (Update, the Present phase). It follows the daylight
// and the reflections (both after the climate) and comes before the
// split-screen shadow economy and the fire's embers, which read the lights,
// meshes and transforms it writes.
enum class WeatherSet : std::uint8_t { Frame };

}  // namespace weather
