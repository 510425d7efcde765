/*
 * Runs the game-thread side of an online session: it starts the network thread, queues commands to
 * it, and once a frame sorts what came back into lobby and match events. begin_online_match
 * creates the two channels and the Link. The send functions push through queue_command, and
 * online_take_events drains the other channel, updating status, room and code as it goes.
 * OnlineState holds everything shared between these calls, and without a link sends are dropped
 * and no events come out. An optional simulated connection, read from the environment when the
 * plugin is built, delays or drops events on receipt.
 */
#include "game/online/online.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "game/match/records/role.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/netplay/session.hpp"
#include "game/online/netplay_link.hpp"
#include "game/state/phase.hpp"

namespace online {

namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A field of TARNWICK_NETSIM: trimmed, trailing '%' removed, a decimal number or 0.
float netsim_field(std::string_view field) {
  field = trim(field);
  while (!field.empty() && field.back() == '%') field.remove_suffix(1);
  // Unparsable, infinite and NaN fields all become 0. NaN has to be stopped here because
  // std::clamp in parse_netsim would let it through.
  const auto v = base::parse_f32(field);
  if (!v || !std::isfinite(*v)) return 0;
  return *v;
}

// The names are indexed by the variant's alternative number, so this table must keep the order and
// length of mp::LobbyMessage. A new alternative without a name here would read past the end.
const char* lobby_kind(const mp::LobbyMessage& m) {
  static constexpr const char* kNames[] = {"Join",    "SwitchTeam", "Lobby", "Start",  "Refused",
                                           "Pawn",    "PawnGone",   "Class", "MatchOver", "Kill",
                                           "Scores",  "Throw",      "Launch", "Game",  "Layout"};
  return kNames[m.index()];
}

// These two kinds are the ones the simulated connection may drop or reorder; every other event is
// delayed but kept in order.
bool is_datagram_event(const OnlineEvent& e) {
  return std::holds_alternative<event::InputDelivery>(e) || std::holds_alternative<event::Snapshot>(e);
}

// A lobby message the lobby reads (a team switch the match reads too).
bool lobby_message(const mp::LobbyMessage& m) {
  return std::holds_alternative<mp::lobby::Join>(m) || std::holds_alternative<mp::lobby::SwitchTeam>(m) ||
         std::holds_alternative<mp::lobby::Lobby>(m) || std::holds_alternative<mp::lobby::Start>(m) ||
         std::holds_alternative<mp::lobby::Refused>(m) || std::holds_alternative<mp::lobby::Layout>(m);
}

// The host's word to start the match (a guest's own takes no part in it).
bool host_start(const OnlineEvent& e) {
  const auto* m = std::get_if<event::Message>(&e);
  return m && m->from == 0 && std::holds_alternative<mp::lobby::Start>(m->message);
}

// The bell rings only after the command is queued, so the thread it wakes finds something to take.
// With no link, or a closed channel, the command is dropped silently.
void queue_command(OnlineState& state, OnlineCommand command) {
  if (state.link && state.link->commands.send(std::move(command))) state.link->bell->ring();
}

}  // namespace

bool lobby_takes(const OnlineEvent& e) {
  if (is_datagram_event(e)) return false;
  if (const auto* m = std::get_if<event::Message>(&e)) return lobby_message(m->message);
  return true;
}

// Overlaps lobby_takes on purpose: PeerLeft and SwitchTeam satisfy both and are delivered to both
// lists. Other lobby messages and connection events go to the lobby alone.
bool match_takes(const OnlineEvent& e) {
  if (is_datagram_event(e) || std::holds_alternative<event::PeerLeft>(e)) return true;
  if (const auto* m = std::get_if<event::Message>(&e))
    return !lobby_message(m->message) || std::holds_alternative<mp::lobby::SwitchTeam>(m->message);
  return false;
}

NetSim parse_netsim(const std::optional<std::string>& value) {
  NetSim sim;
  if (!value) return sim;
  sim.enabled = true;
  std::string_view rest = *value;
  float fields[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    fields[i] = netsim_field(rest.substr(0, comma));
    // Without this break, comma + 1 would wrap to 0 and remove nothing, so "50" would be read as
    // all three fields.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  sim.latency = std::clamp(fields[0], 0.0f, 2000.0f) / 1000.0f;
  sim.loss = std::clamp(fields[1], 0.0f, 100.0f) / 100.0f;
  sim.jitter = std::clamp(fields[2], 0.0f, 1000.0f) / 1000.0f;
  return sim;
}

FrameEvents online_take_events(OnlineState& state, Instant now) {
  // Events held back behind last frame's Start go first, ahead of anything newly drained, which
  // keeps arrival order.
  std::vector<OnlineEvent> frame = std::exchange(state.after_start, {});
  if (!state.link) return {};
  std::vector<OnlineEvent> taken = state.link->events.drain();
  if (!state.netsim.enabled) {
    frame.insert(frame.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  } else {
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    using Seconds = std::chrono::duration<float>;
    auto after = [&](float seconds) {
      return now + std::chrono::duration_cast<Instant::duration>(Seconds(seconds));
    };
    for (OnlineEvent& e : taken) {
      Instant due;
      if (is_datagram_event(e)) {
        const float r1 = uniform(state.random);
        // A loss of 0 drops nothing, since r1 is never negative. At 0.05, a draw of 0.03 drops the
        // event and 0.05 keeps it.
        if (state.netsim.loss > r1) continue;
        const float r2 = uniform(state.random);
        // Maps r2 from 0..1 to -1..1 and scales it by the jitter: 0.1 s latency with 0.03 s jitter
        // gives 0.07 to 0.13 s. Each datagram draws its own delay, so a later one can overtake an
        // earlier one. Jitter larger than latency could go negative, hence the floor at 0.
        const float delay = state.netsim.latency + (2.0f * r2 - 1.0f) * state.netsim.jitter;
        due = after(std::max(delay, 0.0f));
      } else {
        due = after(state.netsim.latency);
        // Never due before the previous ordered event, so these cannot overtake each other.
        if (state.last_due && *state.last_due > due) due = *state.last_due;
        state.last_due = due;
      }
      state.pending.emplace_back(due, std::move(e));
    }
    std::vector<std::pair<Instant, OnlineEvent>> ready, held;
    for (auto& p : state.pending) (p.first <= now ? ready : held).push_back(std::move(p));
    state.pending = std::move(held);
    // The sort must be stable: events with equal due times keep the order they arrived in.
    std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& p : ready) frame.push_back(std::move(p.second));
  }

  // A host's Start is the last of the frame: the lobby starts the match on
  // it this frame, and what came after it is the started match's.
  if (const auto start = std::find_if(frame.begin(), frame.end(), host_start); start != frame.end()) {
    // The tail is moved out before the erase below destroys it. If it holds another host Start,
    // the next call finds that one and splits again.
    state.after_start.assign(std::make_move_iterator(start + 1), std::make_move_iterator(frame.end()));
    frame.erase(start + 1, frame.end());
  }

  FrameEvents out;
  for (OnlineEvent& e : frame) {
    const bool lobby = lobby_takes(e), match = match_takes(e);
    // Copy for the lobby first, because the next line moves the event away.
    if (lobby && match) out.lobby.push_back(e);
    if (match) out.match.push_back(std::move(e));
    else if (lobby) out.lobby.push_back(std::move(e));
  }

  for (const OnlineEvent& e : out.lobby) {
    if (const auto* j = std::get_if<event::Joined>(&e)) {
      state.room = j->room;
      // The lobby code is a secret of its lobby: it is shown on the lobby
      // screen and never written to the log.
      if (j->code)
        eng::log::info("online: hosting a lobby");
      else
        eng::log::info("online: joined a lobby as player {}", j->peer);
      state.status = status::InLobby{j->peer};
      state.code = j->code;
    } else if (const auto* s = std::get_if<event::HostSwap>(&e)) {
      auto* in = std::get_if<status::InLobby>(&state.status);
      if (!s->peer || in == nullptr) continue;
      // The host is always player 0, so a swap exchanges ids. If peer is 3, player 0 becomes 3,
      // player 3 becomes 0, and player 2 stays 2.
      PeerId own = in->peer;
      if (own == 0)
        own = *s->peer;
      else if (own == *s->peer)
        own = 0;
      eng::log::info("online: the relay chose a new host; this game is now player {}", own);
      state.status = status::InLobby{own};
    } else if (const auto* end = std::get_if<event::Ended>(&e)) {
      // The session is over, so events held behind a Start must not surface in a later frame.
      // Dropping the link makes later sends do nothing.
      state.after_start.clear();
      state.link.reset();
      state.code.reset();
      state.status = status::Failed{end->message};
    }
  }
  return out;
}

void online_send_lobby_message(OnlineState& state, PeerId to, const mp::LobbyMessage& message) {
  if (!state.link) return;
  auto bytes = mp::encode_lobby_message(message);
  // A message that fails to encode is logged and dropped here, so the network thread only ever
  // gets encoded bytes.
  if (!bytes) {
    eng::log::warn("online: not sending {}: {}", lobby_kind(message), bytes.error().to_string());
    return;
  }
  queue_command(state, command::Message{std::move(*bytes), to});
}

// Returns to Idle and forgets the session, but leaves netsim and the random generator alone, so
// the simulated connection carries over to the next session.
void online_reset(OnlineState& state) {
  state.link.reset();
  state.relay.reset();
  state.room.reset();
  state.code.reset();
  state.pending.clear();
  state.after_start.clear();
  state.last_due.reset();
  state.joins = {};
  state.status = status::Idle{};
}

void begin_online_match(OnlineState& state, RelayEndpoint relay, SessionStart start) {
  online_reset(state);
  // Set after the reset, which clears it, and before relay is moved into the record below.
  state.relay = relay;
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  StartRecord record{std::move(relay), std::move(start), commands, events};
  // Take these copies before the record moves into the thread; the Link needs them to share the
  // flag and bell with it.
  const QuietFlag quiet = record.relay_quiet;
  const Bell bell = record.bell;
  try {
    // The thread is detached, so nothing here joins it. It owns its record, and the channels, flag
    // and bell are its ties to the game thread.
    std::thread([record = std::move(record)]() mutable {
      pthread_setname_np(pthread_self(), "online");
      run_online_thread(std::move(record));
    }).detach();
  } catch (const std::system_error& e) {
    // No thread was started, so the link stays empty and the failure shows only through status.
    commands.close();
    events.close();
    state.status = status::Failed{"Couldn't start networking: " + std::string(e.what())};
    return;
  }
  state.link = std::make_unique<Link>(std::move(commands), std::move(events), quiet, bell);
  // Stays Connecting until online_take_events meets a Joined or Ended event.
  state.status = status::Connecting{};
  state.code.reset();
}

void online_publish_listing(OnlineState& state, std::optional<mp::Listing> listing) {
  queue_command(state, command::Listing{std::move(listing)});
}

void online_send_snapshot(OnlineState& state, PeerId target, mp::Snapshot snapshot) {
  queue_command(state, command::Snapshot{std::move(snapshot), target});
}

void online_send_inputs(OnlineState& state, std::vector<mp::InputCmd> inputs) {
  queue_command(state, command::Inputs{std::move(inputs)});
}

void online_call_election(OnlineState& state) { queue_command(state, command::CallElection{}); }

void OnlinePlugin::build(eng::App& app) {
  OnlineState state;
  // Read once, at build; changing the variable later has no effect on a running game.
  state.netsim = parse_netsim(base::env_text("TARNWICK_NETSIM"));
  if (state.netsim.enabled)
    eng::log::info("online: simulating a connection: {} ms late, {}% lost, {} ms jitter",
                   std::lround(state.netsim.latency * 1000.0f), std::lround(state.netsim.loss * 100.0f),
                   std::lround(state.netsim.jitter * 1000.0f));
  app.insert_resource(std::move(state));
  app.add_message<LobbyEvent>();
  // The session's one receive: as the network's step opens, before match
  // networking reads its inbox and the menus their lobby.
  app.add_systems(eng::Update, online_receive)
      .in_set(netplay::NetStep::Receive)
      .in_set(netplay::NetStep::Drain)
      .reads<match::NetStart>()
      .writes<online::OnlineState, netplay::SessionInbox, netplay::OnlineSession>()
      .sends<online::LobbyEvent>();
}

}  // namespace online
