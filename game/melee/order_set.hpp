#pragma once
// The sets melee publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace melee {

enum class MeleeOrder : std::uint8_t {
  // melee_attack: writes movement::Mover, movement::ViewAngles, weapons::WeaponState.
  MeleeAttack,
  // melee_read_key: shares no declared state with the systems ordered against it.
  MeleeReadKey,
};

}  // namespace melee
