#pragma once
// The sets grenades publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace grenades {

enum class GrenadesOrder : std::uint8_t {
  // read_grenade_defs: reads content::Content.
  ReadGrenadeDefs,
  // stun_slowdown: writes movement::ViewAngles.
  StunSlowdown,
};

}  // namespace grenades
