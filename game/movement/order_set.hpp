#pragma once
// The sets movement publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace movement {

enum class MovementOrder : std::uint8_t {
  // halt_frozen: writes eng::Transform, movement::Mover and reads movement::MoveInput, movement::ViewAngles.
  HaltFrozen,
};

}  // namespace movement
