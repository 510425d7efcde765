#pragma once
// The pads' bound keys as a set, for the features ordered around them.
#include <cstdint>

namespace gamepad {

// The frame's pad buttons pressed as the keys and mouse buttons they are
// bound to (PreUpdate): what presses keys of its own before it is ordered
// against this step.
enum class PadKeysSet : std::uint8_t { Inject };

}  // namespace gamepad
