#pragma once
// The sets motes publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace motes {

enum class MotesOrder : std::uint8_t {
  // motes_update: writes eng::GlobalTransform.
  MotesUpdate,
};

}  // namespace motes
