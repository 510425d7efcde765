#pragma once
// The game's online layer. One online session at a time runs on its own
// thread "online" (session_task.cpp) and talks to the game through two
// channels: commands in, events out. OnlineState holds the game's ends, the
// status the menus show, the lobby code when hosting and the optional
// connection simulation (TARNWICK_NETSIM). One system, online_receive
// (receive.cpp), drains the events once a frame as the network's step
// opens: the lobby's go out as LobbyEvent messages, the match's become the
// match networking's session events.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/channel.hpp"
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

// Rung after each command queued and when the game's ends close: the
// session thread sets what it does (wake its runtime) while it runs, and
// clears it before what that touches goes away.
class CommandBell {
 public:
  void ring() {
    std::lock_guard lock(m_);
    if (fn_) fn_();
  }
  void set(std::function<void()> fn) {
    std::lock_guard lock(m_);
    fn_ = std::move(fn);
  }

 private:
  std::mutex m_;
  std::function<void()> fn_;
};
using Bell = std::shared_ptr<CommandBell>;

// What the session thread is given.
struct StartRecord {
  RelayEndpoint relay;
  SessionStart start;
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  QuietFlag relay_quiet = std::make_shared<std::atomic<bool>>(false);
  Bell bell = std::make_shared<CommandBell>();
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

// The game's ends of a running session's channels. Dropping it closes both,
// so a running task ends normally and its last events are dropped.
struct Link {
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  QuietFlag relay_quiet = std::make_shared<std::atomic<bool>>(false);
  Bell bell = std::make_shared<CommandBell>();
  Link() = default;
  Link(eng::Channel<OnlineCommand> c, eng::Channel<OnlineEvent> e,
       QuietFlag quiet = std::make_shared<std::atomic<bool>>(false), Bell b = std::make_shared<CommandBell>())
      : commands(std::move(c)), events(std::move(e)), relay_quiet(std::move(quiet)), bell(std::move(b)) {}
  ~Link() {
    commands.close();
    events.close();
    bell->ring();
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
};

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
  std::map<PeerId, double> switched_at;  // host: each member's last change of team taken (lobby clock)
};

struct OnlineState {
  std::optional<RoomId> room;
  std::vector<std::pair<Instant, OnlineEvent>> pending;
  // What came after a host's Start in the frame it came: taken next frame,
  // once the lobby has started the match on it.
  std::vector<OnlineEvent> after_start;
  std::optional<RelayEndpoint> relay;
  OnlineStatus status = status::Idle{};
  NetSim netsim;
  std::optional<Instant> last_due;
  std::unique_ptr<Link> link;
  std::optional<mp::LobbyCode> code;
  std::mt19937 random{std::random_device{}()};
  JoinRecords joins;
};

// Message: an event of the session for the lobby (online_receive sends it
// the frame it comes, before the menus' step).
struct LobbyEvent {
  OnlineEvent event;
};

// One frame's take of the session's events, in the order they came: those
// for the lobby (joining, the host's election, members leaving, the lobby's
// own messages, the end) and those for a running match (input packets,
// snapshots, members leaving, the match's messages). A member leaving and a
// team switch are both's.
struct FrameEvents {
  std::vector<OnlineEvent> lobby;
  std::vector<OnlineEvent> match;
};
// Drains the session's events at `now`, the simulated link applied, and
// keeps the status, the room and the lobby code up to date. A host's Start
// ends the frame's take: what came after it waits for the next, when the
// lobby has started the match.
FrameEvents online_take_events(OnlineState& state, Instant now);
// Whether an event is the lobby's, the match's or both's.
bool lobby_takes(const OnlineEvent& e);
bool match_takes(const OnlineEvent& e);
void online_send_lobby_message(OnlineState& state, PeerId to, const mp::LobbyMessage& message);
// Starts a session on the thread "online" (status Connecting), or sets
// Failed when the thread cannot start.
void begin_online_match(OnlineState& state, RelayEndpoint relay, SessionStart start);
// Ends any session and returns to Idle.
void online_reset(OnlineState& state);
void online_publish_listing(OnlineState& state, std::optional<mp::Listing> listing);
void online_send_snapshot(OnlineState& state, PeerId target, mp::Snapshot snapshot);
void online_send_inputs(OnlineState& state, std::vector<mp::InputCmd> inputs);
void online_call_election(OnlineState& state);

// Body of the "online" thread: runs the session and sends the final Ended.
void run_online_thread(StartRecord record);

// The relay's reasons that the game puts into a player's words: a room
// closed as its host went, the relay shutting down, and a session it ended
// without saying why.
inline constexpr std::string_view kRoomGoneWithHost = "host left; room closed";
inline constexpr std::string_view kRelayShutDown = "relay shutdown";
inline constexpr std::string_view kRelayEndedSession = "session rejected or closed";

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
// whatever its role, and its reason is shown (the relay's word for a session
// it ended without a reason is said as that). An orderly close says the
// relay shut down when it did, else goes by the role held then (a host
// election can hand the lobby's opener's role to a player who joined): the
// host lost the relay; a player was told that the room went with its host
// (which left, or which the relay removed) or that the relay closed it.
std::string lost_connection_text(PeerId current_peer, const std::optional<RelayClose>& by_relay);

// What a player is told when opening or joining a lobby failed: the relay's
// no-such-lobby answer alone asks to check the code (`by_code`: the join
// was by a code); a refusal gives the relay's reason; no answer, a time-out
// and a lost connection say so; anything else is the error's own message.
std::string connect_failure_text(multiplayer::client::ConnectFailure why, const base::Error& error, bool by_code);
// The error a failed open or join ends its session with, which the log
// gives whole: the player's words (connect_failure_text), with the
// connection's own error beneath them only where the words do not carry it
// already (a refusal's reason, a missing lobby, an untrusted relay are said
// once; a silent relay's time-out keeps its detail).
base::Error connect_failure_error(multiplayer::client::ConnectFailure why, const base::Error& error, bool by_code);

struct OnlinePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace online
