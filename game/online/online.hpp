#pragma once
// The game's online layer. One online session at a time runs on its own
// thread "online" (session_task.cpp) and talks to the game through two
// pipes: commands in, events out. OnlineState holds the game's ends, the
// status the menus show, the lobby code when hosting, an inbox of events
// for match networking and the optional connection simulation
// (TARNWICK_NETSIM). online_poll_events drains the events once per frame.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.hpp"
#include "game/online/pipe.hpp"
#include "multiplayer/client/session.hpp"
#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace online {

namespace mp = multiplayer::protocol;
using multiplayer::online::RelayEndpoint;
using mp::PeerId;
using mp::RoomId;
using Instant = std::chrono::steady_clock::time_point;

// How a session begins.
namespace start {
struct Host {};
struct JoinCode {
  mp::LobbyCode code;
};
struct JoinListed {
  RoomId room = 0;
};
}  // namespace start
using SessionStart = std::variant<start::Host, start::JoinCode, start::JoinListed>;

// Game to session task.
namespace command {
struct Message {
  mp::Bytes bytes;  // an encoded lobby message
  PeerId to = 0;
};
struct Listing {
  std::optional<mp::Listing> listing;
};
struct CallElection {};
struct Inputs {
  std::vector<mp::InputCmd> inputs;
};
struct Snapshot {
  mp::Snapshot snapshot;
  PeerId target = 0;
};
}  // namespace command
using OnlineCommand =
    std::variant<command::Message, command::Listing, command::CallElection, command::Inputs, command::Snapshot>;

// Session task to game.
namespace event {
struct Joined {
  RoomId room = 0;
  PeerId peer = 0;
  std::optional<mp::LobbyCode> code;  // a host's only
};
struct HostSwap {
  std::optional<PeerId> peer;
};
struct PeerJoined {};
struct PeerLeft {
  PeerId peer = 0;
};
struct Message {
  mp::LobbyMessage message;
  PeerId from = 0;
};
struct InputDelivery {
  mp::gameplay::InputDelivery delivery;
};
struct Snapshot {
  mp::Snapshot snapshot;
};
struct Ended {
  std::string message;
};
}  // namespace event
using OnlineEvent = std::variant<event::Joined, event::HostSwap, event::PeerJoined, event::PeerLeft, event::Message,
                                 event::InputDelivery, event::Snapshot, event::Ended>;

// Whether the relay has sent nothing for kRelayQuiet: the session task
// keeps it, the game reads it (a guest does not take a host for silent
// while its own link to the relay is down).
inline constexpr std::chrono::milliseconds kRelayQuiet{1000};
using QuietFlag = std::shared_ptr<std::atomic<bool>>;

// What the session thread is given.
struct StartRecord {
  RelayEndpoint relay;
  SessionStart start;
  Pipe<OnlineCommand> commands;
  Pipe<OnlineEvent> events;
  QuietFlag relay_quiet = std::make_shared<std::atomic<bool>>(false);
};

namespace status {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Connecting {
  friend bool operator==(const Connecting&, const Connecting&) = default;
};
struct InLobby {
  PeerId peer = 0;  // 0: this game hosts
  friend bool operator==(const InLobby&, const InLobby&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace status
using OnlineStatus = std::variant<status::Idle, status::Connecting, status::InLobby, status::Failed>;

struct NetSim {
  bool enabled = false;
  float latency = 0;  // s, 0..2
  float loss = 0;     // 0..1
  float jitter = 0;   // s, 0..1
  friend bool operator==(const NetSim&, const NetSim&) = default;
};
// TARNWICK_NETSIM's value: "latency ms, loss %, jitter ms"; none when unset.
NetSim parse_netsim(const std::optional<std::string>& value);

// The game's ends of a running session's pipes. Dropping it closes both,
// so a running task ends normally and its last events are dropped.
struct Link {
  Pipe<OnlineCommand> commands;
  Pipe<OnlineEvent> events;
  QuietFlag relay_quiet = std::make_shared<std::atomic<bool>>(false);
  Link() = default;
  Link(Pipe<OnlineCommand> c, Pipe<OnlineEvent> e, QuietFlag quiet = std::make_shared<std::atomic<bool>>(false))
      : commands(std::move(c)), events(std::move(e)), relay_quiet(std::move(quiet)) {}
  ~Link() {
    commands.close();
    events.close();
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
};

inline constexpr std::size_t kMaxInboxEvents = 4096;
// An inbox past kMaxInboxEvents that nobody empties: its input deliveries and
// snapshots are dropped, and everything when the rest still does not fit.
void trim_inbox(std::vector<OnlineEvent>& inbox);

// What the online lobby keeps of a session's joins (it alone writes them).
struct JoinRecords {
  struct Held {
    PeerId peer = 0;
    std::string build;
    mp::Profile profile;
    double at = 0;  // lobby clock, when it came
  };
  std::vector<Held> held;           // host: Joins that came while its host election was pending
  std::vector<Held> starting;       // host: Joins that came after its start, before its match took joiners
  std::optional<double> asked_at;   // guest: when it asked to be taken in (lobby clock), until a Lobby lists it
  bool match_starting = false;      // host: its start went out and the match is not yet under way
};

struct OnlineState {
  std::optional<RoomId> room;
  std::vector<std::pair<Instant, OnlineEvent>> pending;
  std::vector<OnlineEvent> inbox;
  std::optional<RelayEndpoint> relay;
  OnlineStatus status = status::Idle{};
  NetSim netsim;
  std::optional<Instant> last_due;
  std::unique_ptr<Link> link;
  std::optional<mp::LobbyCode> code;
  std::mt19937 random{std::random_device{}()};
  JoinRecords joins;
};

// The events of this frame for the caller; inbox events are kept for
// match networking.
std::vector<OnlineEvent> online_poll_events(OnlineState& state);
std::vector<OnlineEvent> online_poll_events_at(OnlineState& state, Instant now);
void online_send_lobby_message(OnlineState& state, PeerId to, const mp::LobbyMessage& message);
// Starts a session on the thread "online" (status Connecting), or sets
// Failed when the thread cannot start.
void begin_online_match(OnlineState& state, RelayEndpoint relay, SessionStart start);
// Ends any session and returns to Idle; the inbox is kept.
void online_reset(OnlineState& state);
void online_publish_listing(OnlineState& state, std::optional<mp::Listing> listing);
void online_send_snapshot(OnlineState& state, PeerId target, mp::Snapshot snapshot);
void online_send_inputs(OnlineState& state, std::vector<mp::InputCmd> inputs);
void online_call_election(OnlineState& state);

// Body of the "online" thread: runs the session and sends the final Ended.
void run_online_thread(StartRecord record);

// How the relay closed a session's connection: its close code (0 an orderly
// close, others a refusal) and its reason text.
struct RelayClose {
  std::uint64_t code = 0;
  std::string reason;
};

// What a session that lost its relay connection reports. `by_relay` is how
// the relay closed it, none when the relay did not: the connection timed out
// or failed on this side, and whatever the role it is the connection that
// was lost. A relay that closed it with a refusal removed this player,
// whatever its role, and its reason is shown. An orderly close goes by the
// role held then (a host election can hand the lobby's opener's role to a
// player who joined): the host lost the relay; a player lost the host.
std::string lost_connection_text(PeerId current_peer, const std::optional<RelayClose>& by_relay);

// What a player is told when opening or joining a lobby failed: the relay's
// no-such-lobby answer alone asks to check the code (`by_code`: the join
// was by a code); a refusal gives the relay's reason; no answer, a time-out
// and a lost connection say so; anything else is the error's own message.
std::string connect_failure_text(multiplayer::client::ConnectFailure why, const base::Error& error, bool by_code);

struct OnlinePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace online
