#pragma once
// The number of local players (split-screen slots), process-wide: 1 to 4,
// 1 outside split screen. Kept by the split-screen systems, read by the
// renderer's settings, the cameras and the match set-up, some of them
// without a world.
#include <cstdint>

namespace splitscreen {
std::uint32_t local_player_count();
// Clamps to 1..4.
void set_local_player_count(std::uint32_t n);
}  // namespace splitscreen
