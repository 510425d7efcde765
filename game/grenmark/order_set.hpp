#pragma once
// The sets grenmark publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace grenmark {

enum class GrenmarkOrder : std::uint8_t {
  // start_loader_system: shares no declared state with the systems ordered against it.
  StartLoaderSystem,
};

}  // namespace grenmark
