#pragma once
#include <cstdint>

namespace state {

// The app states: the menus, a loading screen, a match.
enum class GameState : std::uint8_t { Frontend = 0, Loading = 1, InGame = 2 };

// Entering InGame: everything that builds the map's content runs before
// anything that spawns the match's entities.
enum class MatchStartSet : std::uint8_t { Content, Spawn };

}  // namespace state

// The shared name the rest of the game uses.
using state::GameState;
using state::MatchStartSet;
