#pragma once
// Players joining a running networked match: the matchmaker (matchmaking/)
// sends them, the networked match (netplay/) takes them while it accepts them.
#include <cstdint>
#include <optional>
#include <string>

namespace netplay {

// A player has joined a match that is already running.
struct JoinInProgress {
  std::string name;
  std::uint32_t value = 0;  // carried with the player into the roster
  std::int16_t player = -1;
  std::uint8_t team = 0;  // 0 Allies, otherwise Axis
  std::optional<std::string> replaces;  // the bot this player takes over from
  std::uint8_t games = 0x0F;            // the games the player has installed (its lobby profile)
};
// Present while the running networked match takes players who join late.
struct AcceptsJoinInProgress {};

}  // namespace netplay
