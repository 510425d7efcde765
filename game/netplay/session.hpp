#pragma once
// What match networking sees of the online session: the events received
// since the previous frame (taken whole every frame) and the outgoing
// lobby messages, input packets and snapshots (handed to the session's
// network task, never waited on). A loopback link (loopback.hpp) carries
// them between games in one process through the real wire encoders.
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/core/world.hpp"
#include "game/netplay/records.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

using multiplayer::protocol::LobbyMessage;

namespace event {
struct PlayerLeft {
  std::int16_t player = -1;
};
struct Message {
  std::int16_t player = -1;
  LobbyMessage message;
};
struct Inputs {
  std::int16_t player = -1;
  std::vector<InputRecord> records;  // newest first
};
struct SnapshotIn {
  multiplayer::protocol::Snapshot snapshot;
};
}  // namespace event
using SessionEvent = std::variant<event::PlayerLeft, event::Message, event::Inputs, event::SnapshotIn>;

inline constexpr std::size_t kMaxInboxEvents = 4096;
struct SessionInbox {
  std::vector<SessionEvent> events;
};

// Keeps the inbox to kMaxInboxEvents: the oldest inputs and snapshots go
// first (newer ones supersede them); players leaving and lobby messages,
// which are not sent again, go only when they alone are too many, oldest
// first.
void trim_inbox(SessionInbox& inbox);

// Target of a lobby message: one player number, or every other member.
inline constexpr int kEveryone = -1;

namespace outgoing {
struct Lobby {
  int target = kEveryone;
  LobbyMessage message;
};
struct Inputs {
  std::vector<InputRecord> records;  // newest first
};
struct Snapshot {
  std::int16_t player = -1;
  multiplayer::protocol::Snapshot snapshot;
};
}  // namespace outgoing
using Outgoing = std::variant<outgoing::Lobby, outgoing::Inputs, outgoing::Snapshot>;

// The running session: present while the game is online.
struct OnlineSession {
  bool connected = true;  // ends when the host is gone
  // The relay has sent nothing for a second: this game's own link is down
  // (its transport gives up in time, if the link stays down).
  bool relay_quiet = false;
  std::vector<Outgoing> outbox;
};

// Each does nothing when the game is not online.
void online_send_lobby_message(eng::World& world, int target, LobbyMessage message);
void session_send_snapshot(eng::World& world, std::int16_t player, multiplayer::protocol::Snapshot snapshot);
void session_send_inputs(eng::World& world, std::vector<InputRecord> records);

}  // namespace netplay
