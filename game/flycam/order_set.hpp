#pragma once
// The sets flycam publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace flycam {

enum class FlycamOrder : std::uint8_t {
  // flycam_fly: writes eng::Transform.
  FlycamFly,
};

}  // namespace flycam
