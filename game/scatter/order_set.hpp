#pragma once
// The sets scatter publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace scatter {

enum class ScatterOrder : std::uint8_t {
  // scatter_place: writes eng::GlobalTransform, eng::Name.
  ScatterPlace,
};

}  // namespace scatter
