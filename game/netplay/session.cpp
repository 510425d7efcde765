#include "game/netplay/session.hpp"

#include "engine/core/log.hpp"

namespace netplay {

void online_send_lobby_message(eng::World& world, int target, LobbyMessage message) {
  auto* s = world.try_resource_mut<OnlineSession>();
  if (!s) return;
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

}  // namespace netplay
