#pragma once
// The clouds' steps as sets, for the game's features ordered around them.
#include <cstdint>

namespace nimbra::clouds {

// Screen: the cloud layer's quad and material follow the frame's cameras
// (PostUpdate, after the transforms are propagated). Dispatch: the clouds'
// compute pass is queued (Extract). Noise: the noise images the worker made
// are taken into the images (Update); the host places it in its frame.
enum class CloudSet : std::uint8_t { Screen, Dispatch, Noise };

}  // namespace nimbra::clouds
