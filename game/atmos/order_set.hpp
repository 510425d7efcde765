#pragma once
// The sets atmos publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace atmos::daylight {

enum class DaylightOrder : std::uint8_t {
  // update_daylight: writes atmos::climate::TimeOfDay, eng::DirectionalLight, eng::GlobalTransform, eng::Name.
  UpdateDaylight,
};

}  // namespace atmos::daylight

namespace atmos::sky {

enum class SkyOrder : std::uint8_t {
  // sky_fog_glow: shares no declared state with the systems ordered against it.
  SkyFogGlow,
};

}  // namespace atmos::sky
