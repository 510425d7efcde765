#pragma once
// The relay's tables and the decisions it makes on them: joining, leaving,
// host election, lobby message routing, listings and browsing, and the
// per-session rate limits with gameplay routing. Everything here works on a
// member's `Link` (its connection), so it runs without a network in tests.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/security/token_bucket.hpp"

namespace multiplayer::relay {

using protocol::Bytes;
using protocol::PeerId;
using protocol::RoomId;
using security::Instant;
using Duration = std::chrono::steady_clock::duration;

// The host of a room is always peer 0; players count up from 1, and a room
// whose next id would be kPeerIdsSpent admits nobody more.
inline constexpr PeerId kHostPeer = 0;
inline constexpr PeerId kFirstPlayerPeer = 1;
inline constexpr PeerId kPeerIdsSpent = 65535;

inline constexpr std::size_t kMaxRooms = 128;
inline constexpr std::size_t kMaxMembers = 18;
inline constexpr std::size_t kControlQueueSize = 32;
// The relay's default connection cap; a relay run for more load raises it
// with TARNWICK_RELAY_MAX_CONNECTIONS (README.md beside this file).
inline constexpr std::size_t kMaxConnections = 1024;
// The default accept rate and burst; TARNWICK_RELAY_ACCEPT_RATE and
// TARNWICK_RELAY_ACCEPT_BURST raise them for a relay run for more load. One
// address still gets no more than its eight connections.
inline constexpr double kAcceptsPerSecond = 20;
inline constexpr double kAcceptBurst = 40;
// Established connections (handshake done) from one address.
inline constexpr std::uint32_t kMaxConnectionsPerAddress = 8;
// Each address's own budget of connection attempts, paid before the
// relay-wide one: one address's attempts (finished or not) take at most
// this share of what every address shares. The burst lets a household fill
// all it may hold at once (8 connections, 16 handshakes) and try again.
inline constexpr double kAddressAcceptsPerSecond = 4;
inline constexpr double kAddressAcceptBurst = 32;
// The table of address budgets is pruned of full ones past this size.
inline constexpr std::size_t kAddressBudgetsPruneAt = 4096;
// Connections of one address still in their handshake have a bound of their
// own: beyond it the address's oldest handshake gives way to the newest, so
// that half-open attempts from an address (anyone behind the same household
// or carrier address can send them) push each other out rather than its
// players. How many an address may start is its budget's (above).
inline constexpr std::uint32_t kMaxHandshakesPerAddress = 16;
// How long the relay waits for a handshake, and then for the first stream
// and for the hello: a client on a poor link (half a second each way, a
// third of its packets lost) needs many round trips for each.
inline constexpr auto kHandshakeLimit = std::chrono::seconds(20);
inline constexpr std::uint32_t kMaxFailedJoins = 10;
inline constexpr auto kFailedJoinWindow = std::chrono::seconds(60);
inline constexpr std::size_t kFailedJoinsPruneAt = 4096;
inline constexpr auto kElectionMargin = std::chrono::milliseconds(10);

// A browser may ask for lobbies twice a second, ten at once, and stays
// connected for at most ten minutes.
inline constexpr double kBrowseRequestsPerSecond = 2;
inline constexpr double kBrowseRequestBurst = 10;
inline constexpr auto kBrowseLifetime = std::chrono::seconds(600);

// A host sends one snapshot to each of up to 17 players at 40 Hz: 680
// datagrams a second, of at most 1,100 bytes each (748,000 bytes a second).
// The host's datagram allowance covers that with a little room for timer
// drift; bursts are twice the rate.
inline constexpr double kHostDatagramsPerSecond = 720;
inline constexpr double kHostDatagramBytesPerSecond = 768000;

// Application close codes.
inline constexpr std::uint64_t kCloseOrderly = 0;
inline constexpr std::uint64_t kCloseRefused = 1;
inline constexpr std::uint64_t kCloseTooSlow = 2;
// A join whose lobby does not exist: no such code, room or listing.
inline constexpr std::uint64_t kCloseNoSuchLobby = 3;

// What the relay tells a connection it turns down (the close's reason; the
// game shows it to the player).
inline constexpr std::string_view kTooManyFromAddress = "too many players are connected from your address";
inline constexpr std::string_view kTooManyHandshakes = "too many connections are starting from your address";
inline constexpr std::string_view kRelayBusy = "the relay is busy; try again in a moment";
inline constexpr std::string_view kNoSuchLobby = "no such lobby";
inline constexpr std::string_view kLobbyFull = "the lobby is full";
inline constexpr std::string_view kLobbyClosed = "the lobby isn't taking players";
inline constexpr std::string_view kTooManyFailedJoins = "too many failed joins from your address; wait a minute";
// What the players of a room are told when it closes with its host (code
// 0): the host left (or its link went), or the relay removed the host for
// breaking its rules or not taking its messages.
inline constexpr std::string_view kHostLeft = "host left; room closed";
inline constexpr std::string_view kHostRemoved = "host removed by the relay; room closed";
// What a member the relay removes is told: code 1 for a broken rule, code
// 2 when it did not take its control messages.
inline constexpr std::string_view kSessionRefused = "session rejected or closed";
inline constexpr std::string_view kTooSlow = "control consumer too slow";

// A member's connection as the relay's tables see it.
class Link {
 public:
  virtual ~Link() = default;
  virtual void close(std::uint64_t code, std::string_view reason) = 0;
  virtual bool closed() const = 0;
  virtual std::chrono::nanoseconds rtt() const = 0;
  virtual std::uint64_t lost_packets() const = 0;
  virtual std::uint64_t sent_packets() const = 0;
  // Unreliable; a datagram that cannot go is dropped.
  virtual void send_datagram(std::span<const std::uint8_t> bytes) = 0;
};

// A member's bounded control queue. Messages are only ever offered: a full
// or closed queue refuses at once, and the caller closes the member.
class ControlQueue {
 public:
  explicit ControlQueue(std::size_t capacity = kControlQueueSize, std::function<void()> wake = {})
      : capacity_(capacity), wake_(std::move(wake)) {}
  bool offer(protocol::RelayControl message);
  std::optional<protocol::RelayControl> try_pop();
  void close();
  bool closed() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<protocol::RelayControl> items_;
  std::size_t capacity_;
  bool closed_ = false;
  std::function<void()> wake_;
};

// The member's current peer id, shared by its session and its room record.
using PeerCell = std::atomic<PeerId>;

struct Member {
  std::shared_ptr<Link> link;
  std::shared_ptr<ControlQueue> queue;
  std::shared_ptr<PeerCell> cell;
};

// The links of a room's members as its datagram path sees them: a copy
// published whole after every change of the members (a join, a leave, a host
// swap; empty once the room is dissolved), read without the state lock.
struct Roster {
  std::vector<std::pair<PeerId, std::shared_ptr<Link>>> members;
  std::uint64_t version = 0;
  Link* find(PeerId peer) const {
    for (const auto& [id, link] : members)
      if (id == peer) return link.get();
    return nullptr;
  }
};
struct RosterCell {
  std::atomic<std::shared_ptr<const Roster>> current{std::make_shared<const Roster>()};
  // The version of `current`, set after it: a session compares it with the
  // roster it holds and loads `current` only when they differ.
  std::atomic<std::uint64_t> version{0};
};

struct Room {
  RoomId id = 0;
  std::string map;
  std::optional<protocol::Listing> listing;
  Instant published_at{};
  std::map<PeerId, Member> members;
  PeerId next_peer = kFirstPlayerPeer;
  protocol::Secret secret{};
  protocol::LobbyCode code;
  std::shared_ptr<RosterCell> roster = std::make_shared<RosterCell>();
  // The relay thread the room lives on: its members' connections are all
  // served there.
  std::size_t thread = 0;
};

// A remote address for per-address limits: an IPv4 address, or the /64
// prefix of an IPv6 address (one subscriber usually holds a whole /64).
struct AddressKey {
  std::array<std::uint8_t, 16> bytes{};
  bool v6 = false;
  static AddressKey ipv4(std::array<std::uint8_t, 4> a);
  static AddressKey ipv6(std::array<std::uint8_t, 16> a);
  friend bool operator==(const AddressKey&, const AddressKey&) = default;
};

struct FailedJoins {
  std::uint32_t count = 0;
  Instant since{};
};

// An address's own budget of connection attempts, and when it was last
// paid from (a budget untouched for burst / rate seconds is full again).
struct AddressBudget {
  security::TokenBucket attempts;
  Instant last{};
};

// Hashing with a key drawn per table, so peers cannot aim for collisions.
struct SaltedHash {
  std::uint64_t salt = 0;
  std::size_t operator()(std::uint64_t v) const;
  std::size_t operator()(const protocol::LobbyCode& c) const;
  std::size_t operator()(const AddressKey& a) const;
};

struct RelayState {
  RelayState();
  std::unordered_map<RoomId, Room, SaltedHash> rooms;
  std::unordered_map<protocol::LobbyCode, RoomId, SaltedHash> codes;
  std::unordered_map<AddressKey, std::uint32_t, SaltedHash> open_connections;
  std::unordered_map<AddressKey, FailedJoins, SaltedHash> failed_joins;
  std::unordered_map<AddressKey, AddressBudget, SaltedHash> address_budgets;
  // The handshakes of each address, oldest first, by ticket.
  std::unordered_map<AddressKey, std::deque<std::uint64_t>, SaltedHash> handshakes;
  std::uint64_t next_handshake = 1;
};

struct SharedState {
  std::mutex mutex;
  RelayState state;
};

// The open-connection cap and the accept rate of one relay.
struct RelayLimits {
  std::size_t max_connections = kMaxConnections;
  double accepts_per_second = kAcceptsPerSecond;
  double accept_burst = kAcceptBurst;
  friend bool operator==(const RelayLimits&, const RelayLimits&) = default;
};
// The defaults, with TARNWICK_RELAY_MAX_CONNECTIONS (a whole number, at
// least 1), TARNWICK_RELAY_ACCEPT_RATE (accepts a second) and
// TARNWICK_RELAY_ACCEPT_BURST (both positive numbers) over them; a value
// that does not read keeps the default. `env` looks a variable up.
RelayLimits relay_limits_from(const std::function<std::optional<std::string>(const char*)>& env);
RelayLimits relay_limits_from_env();

struct RelayHandle {
  std::shared_ptr<SharedState> shared;
  Duration listing_lifetime = std::chrono::seconds(15);
  Duration host_rtt_bias = Duration::zero();
  std::function<Instant()> clock;  // the steady clock unless a test sets one
  // The relay's thread count: a new room on thread t gets an id and a code
  // whose steering tags leave t when divided by it, so that its guests'
  // connections are accepted on t (protocol::steering_tag).
  std::size_t threads = 1;
  RelayLimits limits;
  Instant now() const { return clock ? clock() : std::chrono::steady_clock::now(); }
};

// A handle with the limits of the environment (relay_limits_from_env).
RelayHandle new_handle();
protocol::Secret new_room_secret();

// Admission of a member by its hello; a room a Host hello opens lives on
// `thread`.
base::Result<protocol::control::Welcome> join_room(const RelayHandle& handle, const protocol::Hello& hello,
                                                   const Member& member, const AddressKey& address,
                                                   std::size_t thread = 0);
// The thread of the room a join hello names, if there is such a room.
std::optional<std::size_t> room_thread(const RelayHandle& handle, const protocol::Hello& hello);
// The thread a new room goes to, of `threads`: `here`, which already serves
// the host's connection (moved, the host's packets, half of a room's, would
// all be passed on to another thread for the whole match), unless it has
// clearly more rooms than the least loaded one: more than two plus half of
// that one's count beyond it. Then the first of those with the fewest.
// `arriving` counts, for each thread, the rooms whose hosts are on their way
// there.
std::size_t thread_for_new_room(const RelayHandle& handle, std::size_t threads, std::size_t here,
                                std::span<const std::size_t> arriving = {});
base::Result<void> announce_join(const RelayHandle& handle, RoomId room, PeerId peer);
// A member's session ended. When it was the host's, the room closes and its
// players are told whether the host left (kHostLeft) or the relay removed
// it (`removed`: kHostRemoved).
void leave_room(const RelayHandle& handle, RoomId room, const PeerCell& cell, bool removed = false);
bool is_member(const RelayHandle& handle, RoomId room, PeerId peer);

struct Candidate {
  std::chrono::nanoseconds rtt{};
  std::uint64_t loss = 0;  // per mille
  PeerId peer = 0;
};
// The player who should become host, or none when the host stays.
std::optional<PeerId> pick_host(std::span<const Candidate> candidates, std::chrono::nanoseconds margin);
void hold_election(const RelayHandle& handle, RoomId room);

// Per-address counts of established connections.
bool take_address_slot(const RelayHandle& handle, const AddressKey& address);
void release_address_slot(const RelayHandle& handle, const AddressKey& address);

// A handshake of `address` begins: its ticket, and the ticket of the
// address's oldest handshake when that one has to give way (the caller
// closes it). end_handshake forgets a ticket (no effect once displaced).
struct HandshakeTicket {
  std::uint64_t ticket = 0;
  std::optional<std::uint64_t> displaced;
};
HandshakeTicket begin_handshake(const RelayHandle& handle, const AddressKey& address);
void end_handshake(const RelayHandle& handle, const AddressKey& address, std::uint64_t ticket);

// The accept loop's answer to a connection attempt whose address the retry
// has validated. `open` is the number of connections the relay holds now.
// The address's own limits come first and cost the relay-wide budget
// nothing: an address with all its established connections open is refused
// (AddressFull), and so is one whose own budget of attempts is spent
// (AddressBusy). Only then are the relay's cap and its shared budget asked;
// an attempt they refuse costs the address's budget nothing either. An
// admitted attempt takes no address slot: the handshake has a bound of its
// own (begin_handshake), and the slot is taken when it is done.
enum class Admission { Admitted, AddressFull, AddressBusy, RelayFull, RateLimited };
// The reason the relay gives with a refusal.
std::string_view refusal_reason(Admission admission);
// The accept loop's token bucket, at the handle's rate and burst.
security::TokenBucket new_accept_bucket(const RelayHandle& handle, Instant now);
Admission admit_connection(const RelayHandle& handle, security::TokenBucket& accepts, std::size_t open,
                           const AddressKey& address, Instant now);

base::Result<void> route_message(const RelayHandle& handle, RoomId room, PeerId sender,
                                 const protocol::control::Message& message);

// Listings and browsing.
void set_listing(const RelayHandle& handle, RoomId room, std::optional<protocol::Listing> listing);
std::optional<protocol::LobbyEntry> listing_entry(const Room& room, Instant now, Duration lifetime,
                                                  std::chrono::nanoseconds extra_round_trip);
bool joinable(const protocol::LobbyEntry& entry);
std::vector<protocol::LobbyEntry> collect_listings(const RelayHandle& handle, const protocol::LobbyQuery& query,
                                                   std::chrono::nanoseconds extra_round_trip);
struct BrowseAnswer {
  std::uint16_t total = 0;
  std::vector<protocol::LobbyEntry> entries;
};
// Orders and cuts what collect_listings found, for ListLobbies or FindLobbies.
BrowseAnswer answer_browse(const RelayHandle& handle, const protocol::RelayControl& request,
                           std::chrono::nanoseconds extra_round_trip);
std::vector<protocol::control::Lobbies> lobby_pages(const BrowseAnswer& answer);

// The newest snapshot tick forwarded to a player, and how many snapshots
// for it were dropped since as no newer. A host's snapshot whose tick ran
// far ahead would make every later one look old: after
// kForwardAfterDropped dropped in a row the next one is forwarded and the
// table follows it.
inline constexpr std::uint32_t kForwardAfterDropped = 8;
struct LastTick {
  std::uint32_t tick = 0;
  std::uint32_t dropped = 0;
};

// Per-session rate limits and the gameplay and control paths of a member.
struct SessionLimits {
  std::unordered_map<PeerId, LastTick> last_tick;
  security::TokenBucket datagrams;
  security::TokenBucket datagram_bytes;
  security::TokenBucket control_messages;
  security::TokenBucket control_bytes;
  bool host = false;
  // The room's roster, found on the first datagram, the roster last read
  // from it, and the roster version the last-tick table was last pruned
  // against.
  std::shared_ptr<RosterCell> roster;
  std::shared_ptr<const Roster> seen;
  std::uint64_t pruned_at = 0;
};
SessionLimits new_session_limits(bool host, Instant now);
security::TokenBucket new_election_bucket(Instant now);
security::TokenBucket new_browse_bucket(Instant now);

base::Result<void> handle_datagram(const RelayHandle& handle, RoomId room, SessionLimits& limits, PeerId self,
                                   std::span<const std::uint8_t> datagram, Instant now);
base::Result<void> handle_control_frame(const RelayHandle& handle, RoomId room, SessionLimits& limits,
                                        security::TokenBucket& elections, PeerId self,
                                        std::span<const std::uint8_t> frame, Instant now);

// Closes every member of every room (the endpoint stopped), or of the rooms
// of one thread.
void close_all_members(const RelayHandle& handle, std::string_view reason,
                       std::optional<std::size_t> thread = std::nullopt);

}  // namespace multiplayer::relay
