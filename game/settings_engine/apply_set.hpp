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

}  // namespace settings_engine
