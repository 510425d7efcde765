#pragma once
// The map load's answers as a set, for the features ordered around them.
#include <cstdint>

namespace world {

// Answer: the systems that answer the map load's requests as the load ends
// (OnEnter InGame, after load_world): the model light grid, the live
// lighting's start. What builds on the loaded map's light (the characters'
// dressing) comes after them, as when the load did their work itself.
enum class LoadAnswerSet : std::uint8_t { Answer };

}  // namespace world
