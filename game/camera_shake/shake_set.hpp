#pragma once
// The camera shake's steps, for the features ordered around them.
#include <cstdint>

namespace camera_shake {

// Undo: first thing in the frame (First), the last frame's shake is taken off
// the cameras. Apply: late in the frame (PostUpdate), after what places the
// cameras, this frame's shake is put on.
enum class ShakeSet : std::uint8_t { Undo, Apply };

}  // namespace camera_shake
