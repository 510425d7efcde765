#pragma once
// The sets thirdperson publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace thirdperson {

enum class ThirdpersonOrder : std::uint8_t {
  // turn_bodies: writes eng::Transform and reads eng::ChildOf.
  TurnBodies,
};

}  // namespace thirdperson
