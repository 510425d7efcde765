#pragma once
// The modern water's steps as sets, for a host's features ordered around them.
#include <cstdint>

namespace nimbra::modern_water {

// Copies: the copies of the host's water spawned, their materials kept up
// with the look and the shelter map (Update). The host places the set in its
// frame and orders its own features around it.
enum class WaterSet : std::uint8_t { Copies };

}  // namespace nimbra::modern_water
