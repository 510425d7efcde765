#pragma once
// The settings' appliers as sets, for the features ordered around them.
#include <cstdint>

namespace settings_engine {

// Frame: the frame's appliers of the settings (Update, the Input phase): the
// applied settings, the colour grading, the camera effects, the props'
// shadows and draw distance and the shadows (which find the cameras and
// lights by name), the window and the mute. The match's sounds come before
// them: the ambient emitters are spawned with their names. CameraEffects,
// in Frame: the camera effects, the props' shadows and draw distance and the
// shadows, one after another; the menus' set-up of the frame runs before
// them.
enum class ApplySet : std::uint8_t { Frame, CameraEffects };

// Applied: the settings' systems in Update that act on the frame's settings
// (the mixer, the pads' switch, the unfocused mute); the readers there run
// after them. Window: the system writing the primary window's mode, size and
// present settings; the window's readers in the frame's input run after it.
enum class SettingsSet : std::uint8_t { Applied, Window };

}  // namespace settings_engine
