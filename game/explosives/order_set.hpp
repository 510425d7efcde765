#pragma once
// The sets explosives publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace explosives {

enum class ExplosivesOrder : std::uint8_t {
  // load_explosive_defs: writes weapons::ExplosiveDefs and reads content::Content.
  LoadExplosiveDefs,
};

}  // namespace explosives
