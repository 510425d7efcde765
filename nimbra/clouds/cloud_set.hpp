#pragma once
// The clouds' steps as sets, for the game's features ordered around them.
#include <cstdint>

namespace nimbra::clouds {

// Screen: the cloud layer's quad and material follow the frame's cameras
// (PostUpdate, after the transforms are propagated). Dispatch: the clouds'
// compute pass is queued (Extract).
enum class CloudSet : std::uint8_t { Screen, Dispatch };

}  // namespace nimbra::clouds
