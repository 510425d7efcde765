#pragma once
// The network play's records that the layers below it read: the local
// game's part in a networked match (written by the network play's own system
// each frame before the players' input is read, on entering a match and on
// leaving it; none, or all false, outside a networked match), the mark of a
// host pawn driven by a guest, and the network play's steps of the frame.
#include <cstdint>

#include "engine/core/world.hpp"

namespace netplay {

struct NetRole {
  bool networked = false;  // a relay lobby started this match
  bool guest = false;      // in the match as a guest of another player's host
  friend bool operator==(const NetRole&, const NetRole&) = default;
};

// In a match as a guest of another player's host (NetRole::guest).
inline bool net_guest(const eng::World& world) {
  const auto* role = world.try_resource<NetRole>();
  return role && role->guest;
}

// On a host pawn driven by a guest's inputs (the network play puts it there).
struct RemotePlayer {
  std::int16_t id = -1;  // the guest's player number
};

// The network play's input steps of the update schedule, for the systems
// that order themselves around them: on the host, the guests' inputs put on
// their pawns; on a guest, the local inputs sent to the host.
enum class NetInputSet : std::uint8_t { ApplyRemote, SendGuest };

// The network play's steps of the update schedule's frame. Receive opens
// the input phase: what the network brought is taken in (the host's and the
// guests' messages, the guests' inputs put on their pawns, the world's state
// and streaks a guest mirrors) before any of the frame's own input is read.
// Drain opens Receive: the online session's arrivals are taken from its
// thread, once, into what the rest of Receive and the lobby read. Send
// closes the react phase: what the frame made goes out (the host's
// snapshots and relays, a guest's chat and class) once the match has
// advanced and all that follows from it has.
enum class NetStep : std::uint8_t { Drain, Receive, Send };

}  // namespace netplay
