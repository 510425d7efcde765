/*
 * Carries queued traffic between worlds in one process, passing each packet through the wire
 * encoding so that it meets the same limits as on a network. A pump empties the guests' outboxes
 * into the host's inbox first, then the host's outbox into the guests'. It only fills inboxes and
 * runs no world, so an answer to something delivered here travels on a later pump.
 */
#include "game/netplay/loopback.hpp"

#include <algorithm>

#include "game/netplay/session.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

// A world without an inbox loses the event silently; that is not counted in dropped.
void deliver(eng::World& to, SessionEvent e) {
  if (auto* inbox = to.try_resource_mut<SessionInbox>()) inbox->events.push_back(std::move(e));
}

std::optional<LobbyMessage> through_wire(const LobbyMessage& m) {
  auto bytes = mp::encode_lobby_message(m);
  if (!bytes) return std::nullopt;
  auto back = mp::decode_lobby_message(*bytes);
  if (!back) return std::nullopt;
  return *back;
}

}  // namespace

void LoopbackLink::pump() {
  if (!host) return;
  auto find_guest = [&](std::int16_t player) -> eng::World* {
    for (auto& g : guests)
      if (g.player == player) return g.world;
    return nullptr;
  };
  // Guests to host.
  for (auto& g : guests) {
    auto* s = g.world->try_resource_mut<OnlineSession>();
    if (!s) continue;
    // A moved-from vector has no guaranteed contents, so it is cleared before the session queues
    // more. This happens before the connection check, so what a disconnected guest queued is
    // discarded, not kept for later.
    std::vector<Outgoing> out = std::move(s->outbox);
    s->outbox.clear();
    if (!s->connected) continue;
    for (Outgoing& o : out) {
      if (auto* l = std::get_if<outgoing::Lobby>(&o)) {
        auto m = through_wire(l->message);
        if (!m) { ++dropped; continue; }
        deliver(*host, event::Message{g.player, std::move(*m)});
      } else if (auto* in = std::get_if<outgoing::Inputs>(&o)) {
        mp::gameplay::Inputs packet;
        for (const InputRecord& r : in->records) packet.commands.push_back(to_wire(r));
        auto bytes = mp::encode_gameplay(packet);
        // A failed encode is turned into a failed result here, so the one check below counts
        // either failure once.
        auto back = bytes ? mp::decode_gameplay(*bytes) : base::Result<mp::Gameplay>(base::fail("no bytes"));
        if (!back) { ++dropped; continue; }
        // The player number comes from the link's own guest entry, not from the packet.
        event::Inputs e{g.player, {}};
        for (const mp::InputCmd& c : std::get<mp::gameplay::Inputs>(*back).commands) e.records.push_back(from_wire(c));
        deliver(*host, std::move(e));
      }
    }
  }
  // Host to guests.
  auto* s = host->try_resource_mut<OnlineSession>();
  if (!s) return;
  std::vector<Outgoing> out = std::move(s->outbox);
  s->outbox.clear();
  for (Outgoing& o : out) {
    if (auto* l = std::get_if<outgoing::Lobby>(&o)) {
      auto m = through_wire(l->message);
      if (!m) { ++dropped; continue; }
      // The message is decoded once and copied to each matching guest, with 0 as the host's sender
      // number.
      for (auto& g : guests)
        if (l->target == kEveryone || l->target == g.player) deliver(*g.world, event::Message{0, *m});
    } else if (auto* snap = std::get_if<outgoing::Snapshot>(&o)) {
      eng::World* to = find_guest(snap->player);
      if (!to) continue;
      // The target is part of the encoded snapshot, so it has to be set before encoding.
      snap->snapshot.target = static_cast<mp::PeerId>(snap->player);
      auto bytes = mp::encode_gameplay(snap->snapshot);
      if (!bytes) { ++dropped; continue; }
      auto back = mp::decode_gameplay(*bytes);
      if (!back) { ++dropped; continue; }
      snapshot_bytes[snap->player] += bytes->size();
      deliver(*to, event::SnapshotIn{std::get<mp::Snapshot>(std::move(*back))});
    }
  }
}

void LoopbackLink::drop_host() {
  for (auto& g : guests)
    if (auto* s = g.world->try_resource_mut<OnlineSession>()) s->connected = false;
}

void LoopbackLink::drop_guest(std::int16_t player) {
  auto it = std::find_if(guests.begin(), guests.end(), [&](const LoopbackGuest& g) { return g.player == player; });
  if (it == guests.end()) return;
  // The session is marked first, because erasing the entry invalidates the iterator. An unknown
  // player number has already returned, so the host hears of no departure then.
  if (auto* s = it->world->try_resource_mut<OnlineSession>()) s->connected = false;
  guests.erase(it);
  if (host) deliver(*host, event::PlayerLeft{player});
}

}  // namespace netplay
