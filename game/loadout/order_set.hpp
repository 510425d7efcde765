#pragma once
// The sets loadout publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace loadout {

enum class LoadoutOrder : std::uint8_t {
  // last_stand_sidearm: shares no declared state with the systems ordered against it.
  LastStandSidearm,
};

}  // namespace loadout
