#pragma once
// "mp_warren": a generated map larger than the yard, for longer bot matches
// and the bots' benchmark: 5 by 5 rooms joined by doorways, a corridor
// along the middle row, and waist-high crates for cover in every room, with
// spawn points for every team mode and three domination flags.
#include <array>
#include <cstdint>
#include <vector>

namespace sample_install {

inline constexpr const char* kWarrenKey = "mp_warren";

// An axis-aligned box in the outside game's inches, z up.
struct WarrenBox {
  std::array<float, 3> mins, maxs;
};
struct WarrenSpawn {
  const char* classname;
  std::array<float, 3> origin;
  float yaw = 0.0f;  // degrees
};
struct WarrenLayout {
  std::vector<WarrenBox> floor_and_walls;  // the floor, the outer walls and the room walls
  std::vector<WarrenBox> crates;
  std::vector<WarrenSpawn> spawns;
  std::vector<std::array<float, 3>> flags;  // A, B, C
};
WarrenLayout warren_layout();

std::vector<std::uint8_t> warren_zone_image();

}  // namespace sample_install
