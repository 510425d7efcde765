#pragma once
// The sets sorrel publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace sorrel {

enum class SorrelOrder : std::uint8_t {
  // start_system: shares no declared state with the systems ordered against it.
  StartSystem,
};

}  // namespace sorrel
