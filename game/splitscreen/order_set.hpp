#pragma once
// The sets splitscreen publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace splitscreen {

enum class SplitscreenOrder : std::uint8_t {
  // gather_player_input: writes splitscreen::PlayerInput.
  GatherPlayerInput,
  // shadow_economy: writes eng::NotShadowCaster and reads eng::Name.
  ShadowEconomy,
};

}  // namespace splitscreen
