#pragma once
// The sets terrain publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace terrain {

enum class TerrainOrder : std::uint8_t {
  // build_terrain_index: reads content::Content.
  BuildTerrainIndex,
};

}  // namespace terrain
