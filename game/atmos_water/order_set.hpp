#pragma once
// The sets atmos_water publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace atmos_water {

enum class AtmosWaterOrder : std::uint8_t {
  // bridge_map_water: reads model_lighting::LightGrid.
  BridgeMapWater,
  // feed_water_settings: reads eng::GlobalTransform.
  FeedWaterSettings,
};

}  // namespace atmos_water
