#pragma once
// The body camera's overlay as a set, for the features ordered around it.
#include <cstdint>

namespace bodycam {

// Overlay: the overlay's nodes spawned (OnEnter InGame) and laid out each
// frame (Update, the Present phase); the menus and the pads' hints drawn
// over it come after.
enum class BodycamSet : std::uint8_t { Overlay };

}  // namespace bodycam
