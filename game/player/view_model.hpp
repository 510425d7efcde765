#pragma once
// The pawn layer's part of the first-person view model (drawn by
// game/viewmodel): its render layer per slot (its root carries
// gunmodel::HeldRoot).
#include <cstdint>

namespace player {

// The render layer a slot's gun and hands draw on, and its view-model
// camera sees: 1 for slot 0, 27 plus the slot for the others.
inline unsigned view_model_layer(std::uint64_t slot) { return slot == 0 ? 1u : static_cast<unsigned>(27 + slot); }

}  // namespace player
