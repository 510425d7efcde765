#pragma once
// The number of local players (split-screen slots) of the world's match.
#include <cstdint>

namespace eng {
class World;
}

namespace splitscreen {

// Resource: the number of local players, 1 to 4 (1 outside split screen and
// for a spectator). Made by the split-screen plugin; written as a match
// starts (from the local players' devices) and back to 1 as it ends. Read
// by the renderer's settings, the cameras, the HUD, the menus and the match
// set-up.
struct LocalPlayerCount {
  std::uint32_t count = 1;
};

// The world's count; 1 while the world has none.
std::uint32_t local_player_count(const eng::World& world);

}  // namespace splitscreen
