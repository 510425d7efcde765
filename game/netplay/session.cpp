/*
 * Queues outgoing lobby messages, inputs and snapshots in the outbox of the world's OnlineSession,
 * and bounds the list of received events. Without a session in the world, what the senders are
 * given is dropped.
 */
#include "game/netplay/session.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace netplay {

void online_send_lobby_message(eng::World& world, int target, LobbyMessage message) {
  auto* s = world.try_resource_mut<OnlineSession>();
  if (!s) return;
  // A trial encoding: the bytes are discarded and the message itself is queued, so one that can't
  // be encoded never reaches the outbox.
  auto bytes = multiplayer::protocol::encode_lobby_message(message);
  if (!bytes) {
    eng::log::warn("netplay: a lobby message didn't encode: {}", bytes.error().message());
    return;
  }
  s->outbox.push_back(outgoing::Lobby{target, std::move(message)});
}

void session_send_snapshot(eng::World& world, std::int16_t player, multiplayer::protocol::Snapshot snapshot) {
  if (auto* s = world.try_resource_mut<OnlineSession>()) s->outbox.push_back(outgoing::Snapshot{player, std::move(snapshot)});
}

void session_send_inputs(eng::World& world, std::vector<InputRecord> records) {
  if (auto* s = world.try_resource_mut<OnlineSession>()) s->outbox.push_back(outgoing::Inputs{std::move(records)});
}

void trim_inbox(SessionInbox& inbox) {
  auto& events = inbox.events;
  if (events.size() <= kMaxInboxEvents) return;
  std::size_t excess = events.size() - kMaxInboxEvents;
  // The count is captured by reference so that it runs down across events; at 0 everything left is
  // kept.
  std::erase_if(events, [&excess](const SessionEvent& e) {
    if (excess == 0 || !(std::holds_alternative<event::Inputs>(e) || std::holds_alternative<event::SnapshotIn>(e)))
      return false;
    --excess;
    return true;
  });
  if (events.size() > kMaxInboxEvents)
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kMaxInboxEvents));
}

}  // namespace netplay
