#pragma once
// The volumetric air as a set, for the features ordered around it.
#include <cstdint>

namespace atmos::volumetric {

// Air: the fog volumes synced and tuned to the frame's time of day and sun
// (Update, the Present phase). The model lighting follows it, and the
// climate after that, which moves the sun and the clock it reads.
enum class AirSet : std::uint8_t { Air };

}  // namespace atmos::volumetric
