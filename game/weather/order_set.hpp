#pragma once
// The sets weather publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace weather::occlusion {

enum class OcclusionOrder : std::uint8_t {
  // update_rain_map: writes eng::Assets<eng::Image>, weather::occlusion::RainMap and reads
  // eng::GlobalTransform.
  UpdateRainMap,
};

}  // namespace weather::occlusion

namespace weather::rain {

enum class RainOrder : std::uint8_t {
  // spawn_rain_draws: writes eng::GlobalTransform, eng::Name.
  SpawnRainDraws,
  // update_rain_draws: writes eng::Assets<eng::Mesh>, eng::GlobalTransform, eng::Transform.
  UpdateRainDraws,
};

}  // namespace weather::rain

namespace weather::screen {

enum class ScreenOrder : std::uint8_t {
  // update_screen_drops: writes eng::Assets<eng::Image>, eng::Transform and reads eng::GlobalTransform.
  UpdateScreenDrops,
};

}  // namespace weather::screen

namespace weather::sound {

enum class SoundOrder : std::uint8_t {
  // update_rain_beds: writes eng::GlobalTransform, eng::Name.
  UpdateRainBeds,
};

}  // namespace weather::sound

namespace weather::thunder {

enum class ThunderOrder : std::uint8_t {
  // play_thunder: writes eng::GlobalTransform, eng::Name.
  PlayThunder,
};

}  // namespace weather::thunder
