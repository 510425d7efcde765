#pragma once
// The sets the settings' appliers (settings_engine/) run in, for the readers
// of the settings record to order themselves against.
#include <cstdint>

namespace settings {

// Applied: the settings' systems in Update that act on the frame's settings
// (the mixer, the pads' switch, the unfocused mute); the record's readers
// there run after them. Window: the system writing the primary window's
// mode, size and present settings; the window's readers in the frame's input
// run after it.
enum class SettingsSet : std::uint8_t { Applied, Window };

}  // namespace settings
