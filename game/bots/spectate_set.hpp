#pragma once
// The spectator's sets, for the features ordered around it.
#include <cstdint>

namespace bots::spectate {

// Place: the placement of the spectator's camera after this frame's
// movement; what films through it follows. Overlay: the overlay's two boxes
// spawned at the match's start (OnEnter InGame), after the chat panel and
// before the rest of the match's start. Frame: the camera steered and the
// overlay's texts and boxes set each frame (Update, the Present phase),
// after the scope, the lights, the motes and the weather of the frame's
// presentation and before the embers, the body camera's overlay, the look
// editor, the showcase's shadows, the ocean and the menus.
enum class SpectateSet : std::uint8_t { Place, Overlay, Frame };

}  // namespace bots::spectate
