#pragma once
// The sets matchmaking publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace matchmaking {

enum class MatchmakingOrder : std::uint8_t {
  // matchmaker_system: writes matchmaking::Matchmaker, online::OnlineState (its statement also the menus' records).
  MatchmakerSystem,
};

}  // namespace matchmaking
