#pragma once
// The sets the settings' appliers (settings_engine/) run in, for the readers
// of the settings record to order themselves against.
#include <cstdint>

namespace settings {

// Window: the system writing the primary window's mode, size and present
// settings; the window's readers in the frame's input run after it.
enum class SettingsSet : std::uint8_t { Window };

}  // namespace settings
