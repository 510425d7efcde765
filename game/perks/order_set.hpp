#pragma once
// The sets perks publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace perks {

enum class PerksOrder : std::uint8_t {
  // downed_move_input: writes movement::MoveInput.
  DownedMoveInput,
};

}  // namespace perks
