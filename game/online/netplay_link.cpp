/*
 * Carries match traffic between the online session's state and match networking's resources, in
 * both directions. Inbound, online_receive takes a frame's events, sends the lobby's as messages
 * and passes the match's through to_session_event into the SessionInbox. Outbound,
 * netplay_to_online empties the OnlineSession outbox into online commands. start_netplay_session
 * must run first, while the status is InLobby, because both directions depend on the resources it
 * inserts.
 */
#include "game/online/netplay_link.hpp"

#include "engine/core/schedule.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/online/order_set.hpp"
#include "game/state/phase.hpp"

namespace online {

namespace {

// An optional is needed because 0 is a real peer id, the host's, and cannot also mean "not in a
// lobby".
std::optional<PeerId> own_peer(const OnlineState& state) {
  if (const auto* in = std::get_if<status::InLobby>(&state.status)) return in->peer;
  return std::nullopt;
}

}  // namespace

void start_netplay_session(eng::World& world, std::vector<mp::Member> members) {
  const auto* state = world.try_resource<OnlineState>();
  if (!state) return;
  const auto own = own_peer(*state);
  if (!own) return;
  world.insert_resource(match::NetStart{std::move(members), *own});
  world.insert_resource(netplay::OnlineSession{});
  world.init_resource<netplay::SessionInbox>();
}

// Consumes the event: a snapshot or lobby message is moved out, while input commands are converted
// one by one. An event that matches no branch gives nullopt, which online_receive skips.
std::optional<netplay::SessionEvent> to_session_event(OnlineEvent&& e) {
  if (auto* d = std::get_if<event::InputDelivery>(&e)) {
    netplay::event::Inputs in{static_cast<std::int16_t>(d->delivery.sender), {}};
    in.records.reserve(d->delivery.commands.size());
    for (const mp::InputCmd& c : d->delivery.commands) in.records.push_back(netplay::from_wire(c));
    return in;
  }
  if (auto* s = std::get_if<event::Snapshot>(&e)) return netplay::event::SnapshotIn{std::move(s->snapshot)};
  if (auto* left = std::get_if<event::PeerLeft>(&e))
    return netplay::event::PlayerLeft{static_cast<std::int16_t>(left->peer)};
  if (auto* m = std::get_if<event::Message>(&e))
    return netplay::event::Message{static_cast<std::int16_t>(m->from), std::move(m->message)};
  return std::nullopt;
}

void online_receive(eng::World& world) {
  const auto* seen = world.try_resource<OnlineState>();
  if (!seen) return;
  if (seen->link || !seen->after_start.empty()) {
    auto& state = world.resource_mut<OnlineState>();
    FrameEvents events = online_take_events(state, std::chrono::steady_clock::now());
    for (OnlineEvent& e : events.lobby) world.send(LobbyEvent{std::move(e)});
    // The match's events are for a match this lobby started (from its start
    // to its end); in the lobby they have no reader.
    auto* inbox = world.try_resource_mut<netplay::SessionInbox>();
    if (inbox && world.has_resource<match::NetStart>() && !events.match.empty()) {
      for (OnlineEvent& e : events.match)
        if (auto converted = to_session_event(std::move(e))) inbox->events.push_back(std::move(*converted));
      // Trimmed once, after the whole batch is in. With 4096 inputs and one leave waiting, 12
      // arrivals make 4109 events, so the 13 oldest inputs go.
      netplay::trim_inbox(*inbox);
    }
  }
  // Read only after the take, since an Ended event drops the link there; the checks below then
  // report the loss in the same frame.
  const auto& state = world.resource<OnlineState>();
  const auto* session = world.try_resource<netplay::OnlineSession>();
  if (!session) return;
  if (!state.link && session->connected) world.resource_mut<netplay::OnlineSession>().connected = false;
  // An ended session keeps what it last said of the relay's silence.
  const bool quiet = state.link && state.link->relay_quiet->load(std::memory_order_relaxed);
  if (state.link && session->relay_quiet != quiet) world.resource_mut<netplay::OnlineSession>().relay_quiet = quiet;
}

void netplay_to_online(eng::World& world) {
  auto* session = world.try_resource_mut<netplay::OnlineSession>();
  if (!session || session->outbox.empty()) return;
  // Empties the queue before sending, so no entry goes out twice.
  std::vector<netplay::Outgoing> out = std::exchange(session->outbox, {});
  auto& state = world.resource_mut<OnlineState>();
  const PeerId own = own_peer(state).value_or(0);
  for (netplay::Outgoing& o : out) {
    if (auto* l = std::get_if<netplay::outgoing::Lobby>(&o)) {
      // Every other member: every player from the host, the host from a player.
      PeerId to = 0;
      // For own 0, target 3 goes to peer 3. For own 2, the target is ignored and `to` stays 0, so
      // even kEveryone reaches just the host.
      if (own == 0) to = l->target == netplay::kEveryone ? mp::kEveryPlayer : static_cast<PeerId>(l->target);
      online_send_lobby_message(state, to, l->message);
    } else if (auto* in = std::get_if<netplay::outgoing::Inputs>(&o)) {
      std::vector<mp::InputCmd> commands;
      for (const netplay::InputRecord& r : in->records) commands.push_back(netplay::to_wire(r));
      online_send_inputs(state, std::move(commands));
    } else if (auto* s = std::get_if<netplay::outgoing::Snapshot>(&o)) {
      online_send_snapshot(state, static_cast<PeerId>(s->player), std::move(s->snapshot));
    }
  }
}

void OnlineNetplayPlugin::build(eng::App& app) {
  // Both resources are declared as written: the outbox is emptied and the sends take OnlineState
  // by mutable reference.
  app.add_systems(eng::Last, netplay_to_online)
      .in_set(state::Step::Relay)
      .writes<netplay::OnlineSession, online::OnlineState>()
      .in_set(online::OnlineOrder::NetplayToOnline);
}

}  // namespace online
