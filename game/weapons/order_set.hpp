#pragma once
// The sets weapons publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace weapons {

enum class WeaponsOrder : std::uint8_t {
  // load_penetration_table: reads content::Content.
  LoadPenetrationTable,
};

}  // namespace weapons
