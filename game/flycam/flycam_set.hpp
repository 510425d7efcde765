#pragma once
// The free camera's steps as sets, for the features ordered around them.
#include <cstdint>

namespace flycam {

// InputContext: while flying, the free camera's input context (Update, the
// Input phase), which the hub's own context follows. Toggle: its key and
// the hiding of the screen's nodes while flying (the same phase); the
// menus' set-up of the frame runs before them.
enum class FlycamSet : std::uint8_t { InputContext, Toggle };

}  // namespace flycam
