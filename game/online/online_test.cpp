// The online state: the connection simulation, event routing and the
// state's reactions, and whole sessions through a relay on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "game/online/online.hpp"
#include "multiplayer/client/session.hpp"
#include "testing/relay/test_relay.hpp"
#include "testing/scratch_dir.hpp"

namespace online {
namespace {

using namespace std::chrono_literals;

TEST(OnlineNetSim, Settings) {
  struct Case {
    std::optional<std::string> value;
    NetSim sim;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {false, 0, 0, 0}},
      {"", {true, 0, 0, 0}},
      {"120,5%,30", {true, 0.12f, 0.05f, 0.03f}},
      {" 120 , 5%% , 30 ", {true, 0.12f, 0.05f, 0.03f}},
      {"0,5 %", {true, 0, 0, 0}},  // blanks before the sign are not trimmed away
      {"5000", {true, 2.0f, 0, 0}},
      {"abc,150,-4", {true, 0, 1.0f, 0}},
      {"10,1,2,junk,more", {true, 0.01f, 0.01f, 0.002f}},
  };
  for (const auto& c : cases) {
    const NetSim got = parse_netsim(c.value);
    EXPECT_EQ(got.enabled, c.sim.enabled) << c.value.value_or("<unset>");
    EXPECT_FLOAT_EQ(got.latency, c.sim.latency) << c.value.value_or("<unset>");
    EXPECT_FLOAT_EQ(got.loss, c.sim.loss) << c.value.value_or("<unset>");
    EXPECT_FLOAT_EQ(got.jitter, c.sim.jitter) << c.value.value_or("<unset>");
  }
}

// A state whose link the test feeds by hand.
struct Fed {
  OnlineState state;
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  Fed() {
    state.link = std::make_unique<Link>(commands, events);
    state.status = status::Connecting{};
  }
};

FrameEvents take(OnlineState& state) { return online_take_events(state, std::chrono::steady_clock::now()); }

OnlineEvent message(mp::LobbyMessage m, PeerId from = 1) { return event::Message{std::move(m), from}; }

std::vector<std::size_t> kinds(const std::vector<OnlineEvent>& events) {
  std::vector<std::size_t> out;
  for (const auto& e : events) out.push_back(e.index());
  return out;
}

TEST(OnlineState, RoutesEventsAndFollowsTheSession) {
  Fed f;
  eng::log::Capture log;
  f.events.send(event::Joined{42, 0, mp::LobbyCode::from("ABCD2345")});
  f.events.send(event::PeerJoined{});
  f.events.send(message(mp::lobby::Join{"b", {}}));
  f.events.send(message(mp::lobby::SwitchTeam{}));
  f.events.send(message(mp::lobby::Kill{1, 2, "m1", 0}));
  f.events.send(event::InputDelivery{{1, {}}});
  f.events.send(event::PeerLeft{1});
  f.events.send(event::HostSwap{std::nullopt});
  const FrameEvents taken = take(f.state);
  // Joined, PeerJoined, Join, SwitchTeam, PeerLeft, HostSwap for the lobby.
  EXPECT_EQ(kinds(taken.lobby), (std::vector<std::size_t>{0, 2, 4, 4, 3, 1}));
  // SwitchTeam, Kill, InputDelivery and PeerLeft for match networking.
  EXPECT_EQ(kinds(taken.match), (std::vector<std::size_t>{4, 4, 5, 3}));
  EXPECT_EQ(f.state.status, OnlineStatus(status::InLobby{0}));
  EXPECT_EQ(f.state.room, 42u);
  EXPECT_EQ(f.state.code, mp::LobbyCode::from("ABCD2345"));
  EXPECT_TRUE(log.contains("online: hosting a lobby"));
  // The code is a secret of the lobby: it never reaches the log.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("ABCD"), std::string::npos) << line;
  }

  // Host swaps: the named player and the host trade ids, others keep theirs.
  struct Swap {
    PeerId own;
    std::optional<PeerId> named;
    PeerId after;
  };
  for (const Swap& s : std::vector<Swap>{{0, 3, 3}, {3, 3, 0}, {5, 3, 5}, {4, std::nullopt, 4}}) {
    f.state.status = status::InLobby{s.own};
    f.events.send(event::HostSwap{s.named});
    const auto r = take(f.state);
    EXPECT_EQ(r.lobby.size(), 1u);
    EXPECT_EQ(f.state.status, OnlineStatus(status::InLobby{s.after})) << s.own;
  }
  // A swap while not in a lobby changes nothing.
  f.state.status = status::Connecting{};
  f.events.send(event::HostSwap{3});
  EXPECT_EQ(take(f.state).lobby.size(), 1u);
  EXPECT_EQ(f.state.status, OnlineStatus(status::Connecting{}));

  // The end: link and code gone, the message shown.
  f.events.send(event::Ended{"Left the lobby."});
  const auto last = take(f.state);
  EXPECT_EQ(kinds(last.lobby), (std::vector<std::size_t>{7}));
  EXPECT_TRUE(last.match.empty());
  EXPECT_EQ(f.state.status, OnlineStatus(status::Failed{"Left the lobby."}));
  EXPECT_FALSE(f.state.link);
  EXPECT_FALSE(f.state.code);
  EXPECT_EQ(f.state.room, 42u);
  EXPECT_TRUE(f.commands.is_closed());
  // With no link polling takes nothing, and sends do nothing.
  f.state.pending.emplace_back(Instant{}, event::PeerJoined{});
  const auto none = take(f.state);
  EXPECT_TRUE(none.lobby.empty() && none.match.empty());
  EXPECT_EQ(f.state.pending.size(), 1u);
}

// The host's Start ends a frame's take: the lobby starts the match on it
// that frame, and the match's events that came after it in the same frame
// are the next frame's, when the match's session is there to take them.
TEST(OnlineState, AHostsStartEndsTheFramesTake) {
  Fed f;
  f.events.send(message(mp::lobby::Lobby{}, 0));
  f.events.send(message(mp::lobby::Start{}, 3));  // a player's is no start
  f.events.send(message(mp::lobby::Kill{1, 2, "m1", 0}, 0));
  f.events.send(message(mp::lobby::Start{}, 0));
  mp::PawnInfo pawn{7, 1, "Guest", 0, "m1", 0, 0};
  f.events.send(message(mp::lobby::Pawn{pawn}, 0));
  f.events.send(event::Snapshot{});
  const FrameEvents first = take(f.state);
  EXPECT_EQ(kinds(first.lobby), (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(kinds(first.match), (std::vector<std::size_t>{4}));
  const FrameEvents second = take(f.state);
  EXPECT_TRUE(second.lobby.empty());
  ASSERT_EQ(kinds(second.match), (std::vector<std::size_t>{4, 6}));
  EXPECT_EQ(std::get<event::Message>(second.match[0]).message, mp::LobbyMessage(mp::lobby::Pawn{pawn}));
  // A session that ends drops what waited.
  f.events.send(message(mp::lobby::Start{}, 0));
  f.events.send(event::Snapshot{});
  (void)take(f.state);
  online_reset(f.state);
  const FrameEvents after = take(f.state);
  EXPECT_TRUE(after.lobby.empty() && after.match.empty());
}

TEST(OnlineState, SimulatedConnectionHoldsEventsBack) {
  Fed f;
  f.state.netsim = NetSim{true, 0.1f, 0, 0};
  const Instant t0 = std::chrono::steady_clock::now();
  f.events.send(event::Joined{1, 2, std::nullopt});
  f.events.send(message(mp::lobby::Start{}, 0));
  EXPECT_TRUE(online_take_events(f.state, t0).lobby.empty());
  EXPECT_TRUE(online_take_events(f.state, t0 + 50ms).lobby.empty());
  const auto later = online_take_events(f.state, t0 + 100ms).lobby;
  EXPECT_EQ(kinds(later), (std::vector<std::size_t>{0, 4}));

  // Lobby messages keep their order; datagram events may be lost.
  f.state.netsim = NetSim{true, 0, 1.0f, 0};
  f.events.send(event::Snapshot{});
  f.events.send(event::InputDelivery{});
  f.events.send(message(mp::lobby::Lobby{}, 0));
  f.events.send(event::Ended{"x"});
  const auto lossy = online_take_events(f.state, t0 + 1s);
  EXPECT_EQ(kinds(lossy.lobby), (std::vector<std::size_t>{4, 7}));
  EXPECT_TRUE(lossy.match.empty());

  // An empty setting still passes events through the pending list at once.
  Fed g;
  g.state.netsim = parse_netsim(std::string());
  g.events.send(event::PeerJoined{});
  EXPECT_EQ(take(g.state).lobby.size(), 1u);
}

TEST(OnlineState, LobbyMessagesAreEncodedBeforeTheyGo) {
  Fed f;
  eng::log::Capture log;
  online_send_lobby_message(f.state, 0, mp::lobby::Start{});
  online_send_lobby_message(f.state, 0, mp::lobby::Game{});  // no bytes: refused by the encoder
  const auto sent = f.commands.drain();
  ASSERT_EQ(sent.size(), 1u);
  const auto* m = std::get_if<command::Message>(&sent[0]);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bytes, *mp::encode_lobby_message(mp::lobby::Start{}));
  bool warned = false;
  for (const auto& line : log.lines()) warned |= line.starts_with("online: not sending Game: ");
  EXPECT_TRUE(warned);
}

// ---- whole sessions through a relay on loopback ------------------------------

// What each game's takes gave, for the lobby and for the match.
struct Seen {
  std::vector<OnlineEvent> lobby, match;
};

template <class P>
bool poll_until(std::vector<OnlineState*> states, P done, std::vector<Seen>* seen = nullptr) {
  for (int i = 0; i < 500; ++i) {
    for (std::size_t k = 0; k < states.size(); ++k) {
      FrameEvents got = take(*states[k]);
      if (seen) {
        for (auto& e : got.lobby) (*seen)[k].lobby.push_back(std::move(e));
        for (auto& e : got.match) (*seen)[k].match.push_back(std::move(e));
      }
    }
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool has(const std::vector<OnlineEvent>& events, std::size_t kind) {
  for (const auto& e : events)
    if (e.index() == kind) return true;
  return false;
}

template <class T>
const T* find_event(const std::vector<OnlineEvent>& events) {
  for (const auto& e : events)
    if (const auto* t = std::get_if<T>(&e)) return t;
  return nullptr;
}

TEST(OnlineSession, HostAndGuestMeetThroughTheRelay) {
  testing_support::TestRelay relay;
  OnlineState host, guest;
  begin_online_match(host, relay.endpoint, start::Host{});
  EXPECT_EQ(host.status, OnlineStatus(status::Connecting{}));
  ASSERT_TRUE(poll_until({&host}, [&] { return host.status == OnlineStatus(status::InLobby{0}); }));
  ASSERT_TRUE(host.code);

  std::vector<Seen> seen(2);
  begin_online_match(guest, relay.endpoint, start::JoinCode{*host.code});
  ASSERT_TRUE(poll_until(
      {&host, &guest}, [&] { return guest.status == OnlineStatus(status::InLobby{1}) && has(seen[0].lobby, 2); }, &seen));
  EXPECT_EQ(guest.room, host.room);
  EXPECT_FALSE(guest.code);

  // A lobby message each way: the guest's Join reaches the host's lobby,
  // the host's Pawn the guest's match.
  online_send_lobby_message(guest, 0, mp::lobby::Join{"build", mp::Profile{"Guest", 1, 0, 1, 0}});
  mp::PawnInfo pawn{7, 1, "Guest", 0, "m1", 0, 0};
  online_send_lobby_message(host, mp::kEveryPlayer, mp::lobby::Pawn{pawn});
  ASSERT_TRUE(poll_until(
      {&host, &guest}, [&] { return find_event<event::Message>(seen[0].lobby) && !seen[1].match.empty(); }, &seen));
  const auto* join = find_event<event::Message>(seen[0].lobby);
  EXPECT_EQ(join->from, 1);
  EXPECT_TRUE(std::holds_alternative<mp::lobby::Join>(join->message));
  const auto* to_guest = std::get_if<event::Message>(&seen[1].match[0]);
  ASSERT_TRUE(to_guest);
  EXPECT_EQ(to_guest->message, mp::LobbyMessage(mp::lobby::Pawn{pawn}));
  seen[1].match.clear();

  // Inputs and snapshots both ways.
  mp::InputCmd cmd;
  cmd.sequence = 9;
  online_send_inputs(guest, {cmd});
  mp::Snapshot snap;
  snap.tick = 321;
  online_send_snapshot(host, 1, snap);
  auto has_delivery = [&] {
    for (const auto& e : seen[0].match)
      if (std::holds_alternative<event::InputDelivery>(e)) return true;
    return false;
  };
  auto has_snapshot = [&] {
    for (const auto& e : seen[1].match)
      if (std::holds_alternative<event::Snapshot>(e)) return true;
    return false;
  };
  ASSERT_TRUE(poll_until({&host, &guest}, [&] { return has_delivery() && has_snapshot(); }, &seen));
  for (const auto& e : seen[0].match)
    if (const auto* d = std::get_if<event::InputDelivery>(&e)) {
      EXPECT_EQ(d->delivery.sender, 1);
      ASSERT_EQ(d->delivery.commands.size(), 1u);
      EXPECT_EQ(d->delivery.commands[0].sequence, 9u);
    }
  for (const auto& e : seen[1].match)
    if (const auto* s = std::get_if<event::Snapshot>(&e)) {
      EXPECT_EQ(s->snapshot.tick, 321u);
    }

  // The host leaves while the guest is connected: the guest's session ends.
  online_reset(host);
  EXPECT_EQ(host.status, OnlineStatus(status::Idle{}));
  ASSERT_TRUE(poll_until({&guest}, [&] { return std::holds_alternative<status::Failed>(guest.status); }));
  EXPECT_EQ(guest.status, OnlineStatus(status::Failed{"The host is gone, and the lobby with it."}));
  EXPECT_FALSE(guest.link);
}

// A relay connection closed in order is reported by the role the session
// holds then: after an election the player who joined can be the host. One
// that timed out (the player's own link failing) is the connection lost,
// whatever the role: a guest is not told that the host closed the lobby.
TEST(OnlineSession, AClosedConnectionIsReportedByTheRoleHeldThenALostOneAsLost) {
  const RelayClose orderly{0, "host left; room closed"};
  const struct {
    PeerId peer;
    std::optional<RelayClose> close;
    const char* text;
  } cases[] = {
      {0, orderly, "Lost the connection to the relay."},  // the host, whoever opened the lobby
      {1, orderly, "The host is gone, and the lobby with it."},
      {5, orderly, "The host is gone, and the lobby with it."},  // the opener after handing the role over
      {0, std::nullopt, "Lost the connection to the relay."},
      {1, std::nullopt, "Lost the connection to the relay."},
  };
  for (const auto& c : cases) EXPECT_EQ(lost_connection_text(c.peer, c.close), c.text) << c.peer;
}

// A relay that refuses a member (too slow to read its control messages, a
// session it rejected) closes with a code of its own and a reason: the
// player is told in its own words what the relay did, not that the host
// closed the lobby. The relay's orderly closes are told as what they are:
// the room gone with its host (who left, or whom the relay removed), the
// relay shutting down.
TEST(OnlineSession, APlayerTheRelayRemovedIsToldSoWithTheRelaysReason) {
  const struct {
    PeerId peer;
    std::optional<RelayClose> close;
    const char* text;
  } cases[] = {
      {1, RelayClose{2, "control consumer too slow"},
       "The relay removed you from the lobby: this game fell behind the lobby's messages."},
      {0, RelayClose{2, "control consumer too slow"},
       "The relay removed you from the lobby: this game fell behind the lobby's messages."},
      {1, RelayClose{1, "session rejected or closed"}, "The relay ended this game's session."},
      {1, RelayClose{1, ""}, "The relay ended this game's session."},
      {1, RelayClose{1, "too many players are connected from your address"},
       "The relay removed you from the lobby (too many players are connected from your address)."},
      {1, RelayClose{0, "host left; room closed"}, "The host is gone, and the lobby with it."},
      {1, RelayClose{0, "relay shutdown"}, "The relay shut down."},
      {0, RelayClose{0, "relay shutdown"}, "The relay shut down."},
      {1, RelayClose{0, "session ended"}, "The relay closed the lobby."},
  };
  for (const auto& c : cases) EXPECT_EQ(lost_connection_text(c.peer, c.close), c.text) << c.close->reason;
}

// A failed open or join is logged with each word once: where the player's
// words carry the relay's answer, the connection's own error is not said
// again beneath them; where they do not (no answer), its detail stays.
TEST(OnlineSession, AFailedJoinSaysTheRelaysAnswerOnce) {
  using multiplayer::client::ConnectFailure;
  const base::Error refused("the relay refused the connection",
                            base::Error("too many players are connected from your address"));
  const base::Error silent("the handshake timed out", base::Error("no datagram in 10 s"));
  const struct {
    ConnectFailure why;
    const base::Error* error;
    const char* logged;
  } cases[] = {
      {ConnectFailure::Refused, &refused,
       "The relay refused the connection: too many players are connected from your address."},
      {ConnectFailure::NoSuchLobby, &refused, "Couldn't join that lobby. Check the code; the lobby may have closed."},
      {ConnectFailure::NoAnswer, &silent,
       "The relay didn't answer. Check its address and your connection.: the handshake timed out: no datagram in 10 s"},
      {ConnectFailure::Setup, &silent, "the handshake timed out: no datagram in 10 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(connect_failure_error(c.why, *c.error, true).to_string(), c.logged);
}

// With no relay set up, opening a lobby or joining one by its code does not
// dial the built-in entry (nothing answers there) but fails at once with
// what the player is to set.
TEST(OnlineSession, NoRelaySetUpIsSaidNotDialled) {
  const SessionStart starts[] = {start::Host{}, start::JoinCode{*mp::lobby_code_from_text("ABCD-EFGH")}};
  for (const SessionStart& start : starts) {
    OnlineState state;
    begin_online_match(state, multiplayer::online::builtin_relay_endpoint(), start);
    ASSERT_TRUE(poll_until({&state}, [&] { return std::holds_alternative<status::Failed>(state.status); }));
    EXPECT_EQ(state.status, OnlineStatus(status::Failed{std::string(multiplayer::online::kNoRelaySetUp)}));
  }
}

TEST(OnlineSession, GuestLeavingTellsTheHost) {
  testing_support::TestRelay relay;
  OnlineState host, guest;
  begin_online_match(host, relay.endpoint, start::Host{});
  ASSERT_TRUE(poll_until({&host}, [&] { return host.status == OnlineStatus(status::InLobby{0}); }));
  std::vector<Seen> seen(2);
  begin_online_match(guest, relay.endpoint, start::JoinCode{*host.code});
  ASSERT_TRUE(poll_until({&host, &guest}, [&] { return guest.status == OnlineStatus(status::InLobby{1}); }, &seen));
  // A player may not call elections: its own session ends with the refusal.
  online_call_election(guest);
  ASSERT_TRUE(poll_until({&host, &guest}, [&] { return std::holds_alternative<status::Failed>(guest.status); },
                         &seen));
  EXPECT_EQ(guest.status, OnlineStatus(status::Failed{"only the host calls an election"}));
  ASSERT_TRUE(poll_until({&host}, [&] { return find_event<event::PeerLeft>(seen[0].lobby) != nullptr; }, &seen));
  EXPECT_EQ(find_event<event::PeerLeft>(seen[0].lobby)->peer, 1);
  EXPECT_EQ(host.status, OnlineStatus(status::InLobby{0}));
  online_reset(host);
}

// Each refusal is worded by what the relay answered: only its no-such-lobby
// answer asks to check the code; a full lobby and a relay that is not the
// trusted one are refusals with their reason. A host whose relay answered
// and refused starts no relay of its own.
TEST(OnlineSession, RefusedJoinsGiveThePlayersWords) {
  testing_support::TestRelay relay;
  OnlineState host;
  begin_online_match(host, relay.endpoint, start::Host{});
  ASSERT_TRUE(poll_until({&host}, [&] { return host.status == OnlineStatus(status::InLobby{0}); }));
  ASSERT_TRUE(host.room && host.code);
  relay.fill_room(*host.code);

  struct Case {
    RelayEndpoint relay;
    SessionStart start;
    const char* words;
  };
  RelayEndpoint impostor = relay.endpoint;
  impostor.cert_file = relay.other_certificate();
  const char* untrusted = "The relay refused the connection: its certificate isn't the one this game trusts.";
  const std::vector<Case> cases = {
      {relay.endpoint, start::JoinListed{*host.room}, "Couldn't join that lobby: it may be full or gone."},
      {relay.endpoint, start::JoinCode{*host.code}, "The relay refused the connection: the lobby is full."},
      {relay.endpoint, start::JoinCode{mp::LobbyCode::from("ABCD2345")},
       "Couldn't join that lobby. Check the code; the lobby may have closed."},
      {impostor, start::JoinCode{*host.code}, untrusted},
      {impostor, start::Host{}, untrusted},
  };
  for (const auto& c : cases) {
    OnlineState guest;
    begin_online_match(guest, c.relay, c.start);
    ASSERT_TRUE(poll_until({&guest}, [&] { return std::holds_alternative<status::Failed>(guest.status); }));
    EXPECT_EQ(guest.status, OnlineStatus(status::Failed{c.words}));
  }
  EXPECT_FALSE(multiplayer::online::test_relay_started());
  online_reset(host);
}

// ---- another version of the game on the other side -----------------------------

// Runs `body` on a runtime of the test's own until it finishes (or 10 s pass).
template <class F>
void run_raw(asio::io_context& io, F body) {
  bool done = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await body();
        done = true;
        io.stop();
      },
      [](std::exception_ptr) {});
  io.restart();
  io.run_for(10s);
  EXPECT_TRUE(done);
}

const mp::Hello kRawHost = mp::hello::Host{"mp_lobby"};

TEST(OnlineSession, OtherLobbyFormatsAreRefused) {
  using multiplayer::client::Session;
  testing_support::TestRelay relay;
  eng::log::Capture log;

  // This game hosts; a player of another version writes in format 1.
  OnlineState host;
  begin_online_match(host, relay.endpoint, start::Host{});
  ASSERT_TRUE(poll_until({&host}, [&] { return host.status == OnlineStatus(status::InLobby{0}); }));
  asio::io_context io;
  std::optional<mp::RelayControl> reply;
  run_raw(io, [&]() -> asio::awaitable<void> {
    const mp::Hello join = mp::hello::JoinCode{*host.code};
    auto player = co_await Session::connect(io, relay.endpoint, join);
    EXPECT_TRUE(player);
    if (!player) co_return;
    mp::Bytes old(3);
    old[0] = 'L';
    old[1] = 1;
    old[2] = 9;
    auto sent = co_await (*player)->send_message(0, old);
    EXPECT_TRUE(sent);
    reply = co_await (*player)->recv_control();
  });
  ASSERT_TRUE(reply);
  mp::Bytes refusal(4);
  refusal[0] = 'L';
  refusal[1] = 1;
  refusal[2] = 5;
  refusal[3] = 1;
  EXPECT_EQ(*reply, mp::RelayControl(mp::control::Message{0, refusal}));
  EXPECT_TRUE(log.contains("online: player 1 is on another version of the game (lobby format 2 here, 1 there)"));
  online_reset(host);

  // This game joins a host of another version: it reads a refusal for its
  // version; bytes of this format that do not decode only give a warning.
  std::unique_ptr<Session> raw_host;
  run_raw(io, [&]() -> asio::awaitable<void> {
    auto opened = co_await Session::connect(io, relay.endpoint, kRawHost);
    EXPECT_TRUE(opened);
    if (opened) raw_host = std::move(*opened);
  });
  ASSERT_TRUE(raw_host && raw_host->code());
  OnlineState guest;
  begin_online_match(guest, relay.endpoint, start::JoinCode{*raw_host->code()});
  run_raw(io, [&]() -> asio::awaitable<void> {
    auto joined = co_await raw_host->recv_control();
    EXPECT_TRUE(joined && std::holds_alternative<mp::control::PeerJoined>(*joined));
    mp::Bytes broken(3);
    broken[0] = 'L';
    broken[1] = 2;
    broken[2] = 0xEE;
    auto a = co_await raw_host->send_message(mp::kEveryPlayer, broken);
    EXPECT_TRUE(a);
    mp::Bytes old(3);
    old[0] = 'L';
    old[1] = 3;
    old[2] = 9;
    auto b = co_await raw_host->send_message(mp::kEveryPlayer, old);
    EXPECT_TRUE(b);
    // Keep the runtime going while the frames go out.
    asio::steady_timer t(io, 300ms);
    co_await t.async_wait(asio::use_awaitable);
  });
  std::vector<Seen> seen(1);
  ASSERT_TRUE(poll_until({&guest}, [&] { return find_event<event::Message>(seen[0].lobby) != nullptr; }, &seen));
  const auto* refused = find_event<event::Message>(seen[0].lobby);
  EXPECT_EQ(refused->from, 0);
  EXPECT_EQ(refused->message, mp::LobbyMessage(mp::lobby::Refused{mp::Refusal::Version}));
  bool warned = false;
  for (const auto& line : log.lines()) warned |= line.starts_with("online: bad lobby message from 0: ");
  EXPECT_TRUE(warned);
  online_reset(guest);
  // Run the raw host's runtime once more so its close goes out.
  raw_host.reset();
  io.restart();
  io.poll();
}


// ---- hosting when nobody runs the relay ---------------------------------------

std::uint16_t free_udp_port() {
  asio::io_context io;
  asio::ip::udp::socket probe(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

// With no certificate anywhere the first connect fails at once, as it would
// against a relay that is not running.
TEST(OnlineSession, HostingStartsATestRelayOnlyForALocalRelay) {
  if (multiplayer::online::test_relay_started()) GTEST_SKIP() << "this process already started its test relay";
  testing::ScratchDir dir{"tw_online"};
  const auto cert = dir.path() / "relay.der";
  const char* old = std::getenv("TARNWICK_RELAY_CERT");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TARNWICK_RELAY_CERT", cert.c_str(), 1);
  ::unsetenv("TARNWICK_RELAY_BIND");
  eng::log::Capture log;

  struct Case {
    RelayEndpoint relay;
    SessionStart start;
    const char* words;
  };
  const std::vector<Case> refused = {
      {RelayEndpoint{"far", "192.0.2.1:7777", std::nullopt, std::nullopt}, start::Host{}, "Couldn't reach the relay"},
      // Nothing told of a lobby: the player is told what is missing, not to check the code.
      {RelayEndpoint{"local", fmt::format("127.0.0.1:{}", free_udp_port()), std::nullopt, std::nullopt},
       start::JoinCode{mp::LobbyCode::from("ABCD2345")}, "No relay certificate: nobody is hosting through this relay."},
      {RelayEndpoint{"local", fmt::format("127.0.0.1:{}", free_udp_port()), std::nullopt, std::nullopt},
       start::JoinListed{7}, "No relay certificate: nobody is hosting through this relay."},
  };
  for (const auto& c : refused) {
    OnlineState state;
    begin_online_match(state, c.relay, c.start);
    ASSERT_TRUE(poll_until({&state}, [&] { return std::holds_alternative<status::Failed>(state.status); }));
    EXPECT_EQ(state.status, OnlineStatus(status::Failed{c.words}));
  }
  // Joining never starts a test relay, even for a local relay.
  EXPECT_FALSE(std::filesystem::exists(cert));

  const std::string address = fmt::format("127.0.0.1:{}", free_udp_port());
  OnlineState host;
  begin_online_match(host, RelayEndpoint{"local", address, std::nullopt, std::nullopt}, start::Host{});
  const bool joined = poll_until({&host}, [&] { return !std::holds_alternative<status::Connecting>(host.status); });
  if (saved)
    ::setenv("TARNWICK_RELAY_CERT", saved->c_str(), 1);
  else
    ::unsetenv("TARNWICK_RELAY_CERT");
  ASSERT_TRUE(joined);
  EXPECT_EQ(host.status, OnlineStatus(status::InLobby{0}));
  EXPECT_TRUE(host.code);
  EXPECT_TRUE(log.contains(fmt::format(
      "online: no relay at {} (No relay certificate: nobody is hosting through this relay.); starting one", address)));
  EXPECT_TRUE(std::filesystem::exists(cert));
  online_reset(host);
}

}  // namespace
}  // namespace online
