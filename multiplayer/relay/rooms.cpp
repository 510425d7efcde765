/*
 * Runs the relay's rooms: it decides which connections and joins get in, seats members, and passes
 * control messages and gameplay datagrams between a room's host and its players. join_room seats a
 * member and leave_room takes it out; when the host goes, the room goes too. The tables sit in one
 * shared state behind one mutex, which functions taking a bare Room expect to be held. Datagrams
 * mostly skip that mutex: a change of members publishes a new roster, which sessions find through
 * a version counter. Control messages go through bounded queues, and a member whose queue is full
 * loses its link.
 */
#include "multiplayer/relay/rooms.hpp"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"

namespace multiplayer::relay {

namespace {

using namespace std::chrono_literals;
using protocol::control::Message;

// Each thread has its own engine, so drawing needs no lock.
std::mt19937_64& rng() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }()};
  return engine;
}

// Each step can be undone, so two different inputs never give the same result, and the low bits
// that pick a bucket come to depend on the whole input.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// Stores the next roster under the next version; the version is set after
// the roster, so a session that sees it loads the new roster.
void store_roster(Room& room, std::shared_ptr<Roster> next) {
  // Reading the version and storing the next one are separate steps. That works because the
  // callers hold the relay mutex, so there is one writer at a time.
  const std::uint64_t version = room.roster->current.load()->version + 1;
  next->version = version;
  room.roster->current.store(std::move(next));
  // The release pairs with the acquire load in roster_of.
  room.roster->version.store(version, std::memory_order_release);
}

// Publishes the room's members for its datagram path.
void publish_roster(Room& room) {
  // Builds a new roster instead of editing the current one, which sessions may be reading without
  // a lock.
  auto next = std::make_shared<Roster>();
  next->members.reserve(room.members.size());
  for (const auto& [id, m] : room.members) next->members.emplace_back(id, m.link);
  store_roster(room, std::move(next));
}

// Sessions can hold the room's roster after the room is erased. An empty one makes their lookups
// find nobody, so their datagrams are dropped.
void dissolve_roster(Room& room) { store_roster(room, std::make_shared<Roster>()); }

// A member that can't take a message is cut off rather than left with a gap in its control
// messages. It stays in the room's table until leave_room runs for it.
void offer_or_close(const Member& m, protocol::RelayControl message) {
  if (!m.queue->offer(std::move(message))) m.link->close(kCloseTooSlow, kTooSlow);
}

// Looks at every byte even after a difference, so the time taken doesn't tell how much of a
// guessed secret was right.
bool same_secret(const protocol::Secret& a, const protocol::Secret& b) {
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

// Never negative: callers such as admit_connection get their time before taking the lock, so
// another thread may already have stored a later one.
Duration since(Instant now, Instant then) { return now > then ? now - then : Duration::zero(); }

// "join rejected", with what the player is told as its cause.
std::unexpected<base::Error> rejected(std::string_view why) {
  return base::fail(base::Error("join rejected", base::Error(std::string(why))));
}

// The admission step shared by every kind of join.
base::Result<protocol::control::Welcome> admit(Room* room, const protocol::Secret& secret, const Member& member) {
  // Joins by code and from the list pass the room's own secret, so the comparison below matters
  // for invites, which bring theirs.
  if (room == nullptr) return rejected(kNoSuchLobby);
  // A wrong secret and a room without a host give the same bare error, with no cause for the
  // player.
  if (!same_secret(room->secret, secret) || room->members.empty() || !room->members.contains(kHostPeer))
    return base::fail("join rejected");
  // next_peer only goes up, so an id freed by someone leaving isn't handed out again. Once the ids
  // are spent the room takes no more players, even with seats free.
  if (room->members.size() > kMaxMembers - 1 || room->next_peer == kPeerIdsSpent) return rejected(kLobbyFull);
  const PeerId id = room->next_peer++;
  room->members[id] = member;
  // The cell tells the member's session which id it has now; hold_election rewrites it later, and
  // leave_room reads it.
  member.cell->store(id);
  publish_roster(*room);
  // The two empty fields are the room secret and the lobby code, which are given to the host
  // alone.
  return protocol::control::Welcome{room->id, id, room->map, std::nullopt, std::nullopt};
}

// The caller holds the shared mutex. Any error returned from here, even for a full relay, is
// counted by join_room as a failed join for the address.
base::Result<protocol::control::Welcome> join_locked(const RelayHandle& handle, RelayState& s,
                                                     const protocol::Hello& hello, const Member& member,
                                                     Instant now, std::size_t thread) {
  auto find_room = [&](RoomId id) -> Room* {
    auto it = s.rooms.find(id);
    return it == s.rooms.end() ? nullptr : &it->second;
  };
  return std::visit(
      protocol::Overload{
          [&](const protocol::hello::Host& h) -> base::Result<protocol::control::Welcome> {
            if (s.rooms.size() >= kMaxRooms) return base::fail("relay full");
            // Ids and codes are drawn until their steering tags lead to the
            // room's thread (about `threads` draws each).
            const std::size_t threads = handle.threads;
            // With 4 threads and thread 1, a tag of 9 fits because 9 % 4 is 1. The test for one
            // thread or none also keeps the remainder from dividing by zero.
            auto steers_here = [&](std::uint32_t tag) { return threads <= 1 || tag % threads == thread % threads; };
            // Zero marks "nothing drawn yet", so no room ever has id 0.
            RoomId id = 0;
            while (id == 0 || s.rooms.contains(id) || !steers_here(protocol::steering_tag(id))) id = rng()();
            Room room;
            room.id = id;
            room.map = h.map;
            room.thread = thread;
            room.secret = new_room_secret();
            // A code leads to exactly one room, so one already in use is drawn again; otherwise
            // the entry made below would take over another room's code.
            do {
              room.code = protocol::new_lobby_code();
            } while (s.codes.contains(room.code) || !steers_here(protocol::steering_tag(room.code)));
            room.members[kHostPeer] = member;
            member.cell->store(kHostPeer);
            publish_roster(room);
            s.codes[room.code] = id;
            // Built before the room is moved into the table, since it copies the secret and code
            // out of it.
            protocol::control::Welcome w{id, kHostPeer, h.map, room.secret, room.code};
            s.rooms.emplace(id, std::move(room));
            return w;
          },
          [&](const protocol::hello::JoinCode& h) -> base::Result<protocol::control::Welcome> {
            auto code = s.codes.find(h.code);
            if (code == s.codes.end()) return rejected(kNoSuchLobby);
            Room* room = find_room(code->second);
            // The next line reads the room's secret, so a missing room has to be caught here and
            // not in admit.
            if (room == nullptr) return rejected(kNoSuchLobby);
            return admit(room, room->secret, member);
          },
          [&](const protocol::hello::JoinListed& h) -> base::Result<protocol::control::Welcome> {
            Room* room = find_room(h.room);
            if (room == nullptr) return rejected(kNoSuchLobby);
            // The extra round trip affects only the ping, which isn't looked at here.
            auto entry = listing_entry(*room, now, handle.listing_lifetime, 0ns);
            if (!entry) return rejected(kNoSuchLobby);  // no longer listed
            // An open lobby that can't be joined must be full. With max_players 4 and 4 members,
            // open 1 gives kLobbyFull, and any other value of open gives kLobbyClosed.
            if (!joinable(*entry)) return rejected(entry->listing.open == 1 ? kLobbyFull : kLobbyClosed);
            return admit(room, room->secret, member);
          },
          [&](const protocol::hello::JoinInvite& h) -> base::Result<protocol::control::Welcome> {
            // The listing isn't consulted, so an invite also works for a room that is unlisted or
            // listed as closed.
            return admit(find_room(h.room), h.secret, member);
          },
          [&](const protocol::hello::Browse&) -> base::Result<protocol::control::Welcome> {
            return base::fail("browsers don't join rooms");
          },
      },
      hello);
}

}  // namespace

// Returns false, without keeping the message, when the queue is closed or at capacity. The caller
// decides what that means for the member.
bool ControlQueue::offer(protocol::RelayControl message) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(message));
  }
  // Called after the queue's lock is released, so the callback may use this queue. Callers such as
  // route_message still hold the relay mutex at this point, so the callback runs under that one.
  if (wake_) wake_();
  return true;
}

// Messages queued before close can still be taken. An empty result means nothing is waiting now;
// closed() tells whether more may come.
std::optional<protocol::RelayControl> ControlQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  auto m = std::move(items_.front());
  items_.pop_front();
  return m;
}

void ControlQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Wakes the reader even though nothing was added, so that it can notice the queue is closed.
  if (wake_) wake_();
}

bool ControlQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t ControlQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

AddressKey AddressKey::ipv4(std::array<std::uint8_t, 4> a) {
  AddressKey k;
  std::copy(a.begin(), a.end(), k.bytes.begin());
  return k;
}

AddressKey AddressKey::ipv6(std::array<std::uint8_t, 16> a) {
  // An IPv4 address written as IPv6 counts as that IPv4 address.
  const bool mapped = std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xFF &&
                      a[11] == 0xFF;
  // Without this, all such addresses would share one key, because the eight bytes kept below are
  // zero in each of them.
  if (mapped) return ipv4({a[12], a[13], a[14], a[15]});
  AddressKey k;
  k.v6 = true;
  // Keeps the /64 prefix and drops the rest. One customer commonly holds a whole /64, so limits
  // per full address could be passed by switching addresses within it.
  std::copy(a.begin(), a.begin() + 8, k.bytes.begin());
  return k;
}

// The salt keeps clients, who choose some of these keys, from working out which ones share a
// bucket.
std::size_t SaltedHash::operator()(std::uint64_t v) const { return mix(v ^ salt); }
std::size_t SaltedHash::operator()(const protocol::LobbyCode& c) const {
  std::uint64_t v = 0;
  for (auto b : c.bytes) v = (v << 8) | b;
  return mix(v ^ salt);
}
std::size_t SaltedHash::operator()(const AddressKey& a) const {
  std::uint64_t lo = 0, hi = 0;
  for (int i = 0; i < 8; ++i) lo = (lo << 8) | a.bytes[i];
  for (int i = 8; i < 16; ++i) hi = (hi << 8) | a.bytes[i];
  // The first half is mixed before the second joins it, so equal halves don't cancel out. The last
  // bit tells an IPv4 key from an IPv6 prefix with the same bytes.
  return mix(mix(lo ^ salt) ^ hi ^ (a.v6 ? 1 : 0));
}

// Each table draws its own salt, so keys that collide in one needn't collide in another.
RelayState::RelayState()
    : rooms(16, SaltedHash{rng()()}),
      codes(16, SaltedHash{rng()()}),
      open_connections(16, SaltedHash{rng()()}),
      failed_joins(16, SaltedHash{rng()()}),
      address_budgets(16, SaltedHash{rng()()}),
      handshakes(16, SaltedHash{rng()()}) {}

// A variable that is unset, unreadable or out of range leaves the default in place. The lookup is
// passed in, so the limits can come from something other than the process environment.
RelayLimits relay_limits_from(const std::function<std::optional<std::string>(const char*)>& env) {
  RelayLimits out;
  if (const auto v = env("TARNWICK_RELAY_MAX_CONNECTIONS"))
    if (const auto n = base::parse_u64(base::trim_ascii(*v)); n && *n >= 1) out.max_connections = static_cast<std::size_t>(*n);
  const auto rate = [&](const char* name, double& into) {
    // Takes 0.5, for example, but ignores 0, -1 and infinity.
    if (const auto v = env(name))
      if (const auto x = base::parse_f64(base::trim_ascii(*v)); x && std::isfinite(*x) && *x > 0) into = *x;
  };
  rate("TARNWICK_RELAY_ACCEPT_RATE", out.accepts_per_second);
  rate("TARNWICK_RELAY_ACCEPT_BURST", out.accept_burst);
  return out;
}

RelayLimits relay_limits_from_env() {
  return relay_limits_from([](const char* name) { return base::env_text(name); });
}

// Copies of the handle point to the same shared state, so they all work on the same rooms and
// limits.
RelayHandle new_handle() {
  RelayHandle h;
  h.shared = std::make_shared<SharedState>();
  h.limits = relay_limits_from_env();
  return h;
}

protocol::Secret new_room_secret() {
  protocol::Secret s;
  gnutls_rnd(GNUTLS_RND_KEY, s.data(), s.size());
  return s;
}

// Runs under one lock from the failed-join check to the seating, so two joins can't both take the
// last seat.
base::Result<protocol::control::Welcome> join_room(const RelayHandle& handle, const protocol::Hello& hello,
                                                   const Member& member, const AddressKey& address,
                                                   std::size_t thread) {
  std::lock_guard lock(handle.shared->mutex);
  RelayState& s = handle.shared->state;
  const Instant now = handle.now();
  if (auto it = s.failed_joins.find(address); it != s.failed_joins.end()) {
    // The window starts at the first failure and doesn't move with later ones. Refusals made here
    // aren't counted, so a blocked address is let in again once the window has passed, however
    // often it tried meanwhile.
    if (since(now, it->second.since) < kFailedJoinWindow) {
      if (it->second.count >= kMaxFailedJoins) return rejected(kTooManyFailedJoins);
    } else {
      s.failed_joins.erase(it);
    }
  }
  auto result = join_locked(handle, s, hello, member, now, thread);
  if (!result) {
    // The first failure starts the count at 1 and sets the window's start; later ones only raise
    // the count. A successful join doesn't reset it.
    auto [it, fresh] = s.failed_joins.try_emplace(address, FailedJoins{1, now});
    if (!fresh) ++it->second.count;
    if (s.failed_joins.size() > kFailedJoinsPruneAt) {
      // Drops only entries whose window is over, which the check above would ignore anyway.
      std::erase_if(s.failed_joins, [&](const auto& e) { return since(now, e.second.since) >= kFailedJoinWindow; });
    }
  }
  return result;
}

// Tells which thread owns the room a hello asks for; empty for a new room, for browsing, and when
// the room isn't found. The room may close once the lock is released, so join_room looks it up
// again.
std::optional<std::size_t> room_thread(const RelayHandle& handle, const protocol::Hello& hello) {
  std::lock_guard lock(handle.shared->mutex);
  const RelayState& s = handle.shared->state;
  std::optional<RoomId> id;
  if (const auto* h = std::get_if<protocol::hello::JoinCode>(&hello)) {
    if (auto code = s.codes.find(h->code); code != s.codes.end()) id = code->second;
  } else if (const auto* l = std::get_if<protocol::hello::JoinListed>(&hello)) {
    id = l->room;
  } else if (const auto* i = std::get_if<protocol::hello::JoinInvite>(&hello)) {
    id = i->room;
  }
  if (!id) return std::nullopt;
  auto room = s.rooms.find(*id);
  if (room == s.rooms.end()) return std::nullopt;
  return room->second.thread;
}

// Picks the thread for a new room, preferring the current one unless it has clearly more rooms
// than the emptiest.
std::size_t thread_for_new_room(const RelayHandle& handle, std::size_t threads, std::size_t here,
                                std::span<const std::size_t> arriving) {
  if (threads <= 1) return 0;
  std::vector<std::size_t> rooms(threads, 0);
  // The caller's counts may cover fewer threads than there are; the others start at zero.
  for (std::size_t i = 0; i < std::min(threads, arriving.size()); ++i) rooms[i] = arriving[i];
  {
    std::lock_guard lock(handle.shared->mutex);
    for (const auto& [id, room] : handle.shared->state.rooms)
      if (room.thread < threads) ++rooms[room.thread];
  }
  const auto fewest = std::min_element(rooms.begin(), rooms.end());
  // With 4 rooms on the emptiest thread the limit is 4 + 2 + 2 = 8, so a thread with 8 keeps the
  // new room and one with 9 passes it on. With none on the emptiest, the limit is 2.
  if (here < threads && rooms[here] <= *fewest + 2 + *fewest / 2) return here;
  return static_cast<std::size_t>(fewest - rooms.begin());
}

// Tells the host about a player already seated by join_room. A host joining its own room has
// nobody to tell.
base::Result<void> announce_join(const RelayHandle& handle, RoomId room, PeerId peer) {
  if (peer == kHostPeer) return {};
  std::lock_guard lock(handle.shared->mutex);
  auto& rooms = handle.shared->state.rooms;
  auto it = rooms.find(room);
  if (it == rooms.end()) return base::fail("room closed");
  auto host = it->second.members.find(kHostPeer);
  if (host == it->second.members.end()) return base::fail("host left");
  // Does what offer_or_close does, but the caller has to learn of the failure too.
  if (!host->second.queue->offer(protocol::control::PeerJoined{peer})) {
    host->second.link->close(kCloseTooSlow, kTooSlow);
    return base::fail("host control queue full");
  }
  return {};
}

void leave_room(const RelayHandle& handle, RoomId room_id, const PeerCell& cell, bool removed) {
  std::lock_guard lock(handle.shared->mutex);
  RelayState& s = handle.shared->state;
  // Read under the lock because hold_election changes cells under it. A session made host by an
  // election therefore closes the room when it leaves, although it joined as a player.
  const PeerId peer = cell.load();
  auto it = s.rooms.find(room_id);
  if (it == s.rooms.end()) return;
  Room& room = it->second;
  if (peer == kHostPeer) {
    // A room never outlives its host.
    for (auto& [id, m] : room.members) {
      // Every queue is closed, the host's included, but only the other members' links: the host is
      // the one leaving.
      m.queue->close();
      if (id != kHostPeer) m.link->close(kCloseOrderly, removed ? kHostRemoved : kHostLeft);
    }
    s.codes.erase(room.code);
    // Has to come before the erase, which destroys the room that this reference points into.
    dissolve_roster(room);
    s.rooms.erase(it);
    return;
  }
  auto member = room.members.find(peer);
  // The id alone isn't enough. The entry is removed only if it holds this very cell, so a late
  // call can't take out another member seated under the same id.
  if (member == room.members.end() || member->second.cell.get() != &cell) return;
  room.members.erase(member);
  publish_roster(room);
  if (auto host = room.members.find(kHostPeer); host != room.members.end()) offer_or_close(host->second, protocol::control::PeerLeft{peer});
}

bool is_member(const RelayHandle& handle, RoomId room, PeerId peer) {
  std::lock_guard lock(handle.shared->mutex);
  auto it = handle.shared->state.rooms.find(room);
  return it != handle.shared->state.rooms.end() && it->second.members.contains(peer);
}

// Returns the player who should take over as host, or nothing when the current host should stay or
// isn't among the candidates.
std::optional<PeerId> pick_host(std::span<const Candidate> candidates, std::chrono::nanoseconds margin) {
  const Candidate* host = nullptr;
  for (const auto& c : candidates)
    if (c.peer == kHostPeer) host = &c;
  if (host == nullptr) return std::nullopt;
  auto key = [](const Candidate& c) {
    // Compares round trips in steps of 5 ms, so small differences don't decide: 41 ms and 44 ms
    // both fall in step 8, and the lower loss wins. The peer id settles what is still equal.
    return std::tuple(std::chrono::duration_cast<std::chrono::milliseconds>(c.rtt).count() / 5, c.loss, c.peer);
  };
  // The host was found above, so there is at least one candidate.
  const Candidate* best = &candidates[0];
  for (const auto& c : candidates)
    if (key(c) < key(*best)) best = &c;
  if (best->peer == kHostPeer) return std::nullopt;
  // The gain must exceed the margin. With a margin of 10 ms, a player at 20 ms replaces a host at
  // 31 ms but not one at 30 ms.
  if (best->rtt + margin < host->rtt) return best->peer;
  return std::nullopt;
}

void hold_election(const RelayHandle& handle, RoomId room_id) {
  std::lock_guard lock(handle.shared->mutex);
  auto it = handle.shared->state.rooms.find(room_id);
  if (it == handle.shared->state.rooms.end()) return;
  Room& room = it->second;
  std::vector<Candidate> candidates;
  for (const auto& [id, m] : room.members) {
    Candidate c;
    // The configured bias is added to the host's round trip alone, which shifts how easily it is
    // replaced.
    c.rtt = m.link->rtt() + (id == kHostPeer ? std::chrono::duration_cast<std::chrono::nanoseconds>(handle.host_rtt_bias)
                                     : std::chrono::nanoseconds::zero());
    const std::uint64_t lost = m.link->lost_packets();
    // At least 1, so a link that has sent nothing doesn't cause a division by zero.
    const std::uint64_t sent = std::max<std::uint64_t>(m.link->sent_packets(), 1);
    // Loss in thousandths: 5 lost of 200 sent gives 25. When multiplying by 1000 would overflow,
    // the largest value is divided instead.
    c.loss = lost > std::numeric_limits<std::uint64_t>::max() / 1000 ? std::numeric_limits<std::uint64_t>::max() / sent
                                                                      : lost * 1000 / sent;
    c.peer = id;
    candidates.push_back(c);
  }
  const auto winner = pick_host(candidates, kElectionMargin);
  if (winner) {
    // Both members are copied before either entry is overwritten. They trade ids, so the set of
    // ids in the room stays the same.
    Member old_host = room.members[kHostPeer];
    Member new_host = room.members[*winner];
    room.members[kHostPeer] = new_host;
    room.members[*winner] = old_host;
    // The cells follow the trade, so each session sees its new role and leave_room finds the right
    // entry.
    old_host.cell->store(*winner);
    new_host.cell->store(kHostPeer);
    publish_roster(room);
  }
  // Sent even when nobody won, with an empty winner, so whoever called the election gets an
  // answer.
  for (const auto& [id, m] : room.members) offer_or_close(m, protocol::control::HostSwap{winner});
}

// Each success must be matched by one release_address_slot, or the address keeps the slot for
// good.
bool take_address_slot(const RelayHandle& handle, const AddressKey& address) {
  std::lock_guard lock(handle.shared->mutex);
  auto& count = handle.shared->state.open_connections[address];
  if (count >= kMaxConnectionsPerAddress) return false;
  ++count;
  return true;
}

void release_address_slot(const RelayHandle& handle, const AddressKey& address) {
  std::lock_guard lock(handle.shared->mutex);
  auto& table = handle.shared->state.open_connections;
  auto it = table.find(address);
  if (it == table.end()) return;
  // The last release removes the entry, so the table holds only addresses with open connections.
  if (it->second <= 1) {
    table.erase(it);
  } else {
    --it->second;
  }
}

security::TokenBucket new_accept_bucket(const RelayHandle& handle, Instant now) {
  return security::TokenBucket(handle.limits.accepts_per_second, handle.limits.accept_burst, now);
}

Admission admit_connection(const RelayHandle& handle, security::TokenBucket& accepts, std::size_t open,
                           const AddressKey& address, Instant now) {
  // The address's own limits come first: an address over them must not
  // spend the budget every other address shares.
  std::lock_guard lock(handle.shared->mutex);
  RelayState& s = handle.shared->state;
  // Only looks at the count; the slot itself is taken by take_address_slot.
  if (auto it = s.open_connections.find(address); it != s.open_connections.end() && it->second >= kMaxConnectionsPerAddress)
    return Admission::AddressFull;
  auto budget = s.address_budgets.find(address);
  if (budget != s.address_budgets.end()) {
    budget->second.attempts.try_take(0, now);  // refills
    // Nothing is taken yet, so a refusal by the relay-wide checks below costs the address none of
    // its own budget.
    if (budget->second.attempts.tokens() < 1) return Admission::AddressBusy;
  }
  if (open >= handle.limits.max_connections) return Admission::RelayFull;
  // The last check, so a connection refused for another reason leaves the shared budget alone.
  if (!accepts.try_take(1, now)) return Admission::RateLimited;
  // Paid from the shared budget: now from the address's own.
  if (budget == s.address_budgets.end()) {
    if (s.address_budgets.size() >= kAddressBudgetsPruneAt) {
      // The time an empty bucket needs to fill up; a burst of 10 at 2 per second, say, takes 5
      // seconds. A bucket unused for that long is full again, so dropping it and later making a
      // new one changes nothing for the address.
      const auto refill = std::chrono::duration_cast<Duration>(
          std::chrono::duration<double>(kAddressAcceptBurst / kAddressAcceptsPerSecond));
      std::erase_if(s.address_budgets, [&](const auto& e) { return since(now, e.second.last) >= refill; });
    }
    budget = s.address_budgets
                 .emplace(address, AddressBudget{security::TokenBucket(kAddressAcceptsPerSecond, kAddressAcceptBurst, now), now})
                 .first;
  }
  budget->second.attempts.try_take(1, now);
  budget->second.last = now;
  return Admission::Admitted;
}

// Both relay-wide refusals give the same text, and Admitted gives an empty one. With no default
// case, compilers can warn when a new value isn't handled.
std::string_view refusal_reason(Admission admission) {
  switch (admission) {
    case Admission::AddressFull: return kTooManyFromAddress;
    case Admission::AddressBusy: return kTooManyHandshakes;
    case Admission::RelayFull:
    case Admission::RateLimited: return kRelayBusy;
    case Admission::Admitted: break;
  }
  return {};
}

// A new handshake always gets a ticket. When the address is at its limit the oldest one gives way,
// and its ticket is returned so that the caller can end it: with room for 3 and tickets 5, 6 and 7
// waiting, ticket 8 displaces 5.
HandshakeTicket begin_handshake(const RelayHandle& handle, const AddressKey& address) {
  std::lock_guard lock(handle.shared->mutex);
  RelayState& s = handle.shared->state;
  HandshakeTicket t;
  t.ticket = s.next_handshake++;
  auto& line = s.handshakes[address];
  if (line.size() >= kMaxHandshakesPerAddress) {
    t.displaced = line.front();
    line.pop_front();
  }
  line.push_back(t.ticket);
  return t;
}

void end_handshake(const RelayHandle& handle, const AddressKey& address, std::uint64_t ticket) {
  std::lock_guard lock(handle.shared->mutex);
  auto& table = handle.shared->state.handshakes;
  auto it = table.find(address);
  if (it == table.end()) return;
  // A displaced ticket is already gone from the line, so ending it here changes nothing.
  std::erase(it->second, ticket);
  if (it->second.empty()) table.erase(it);
}

base::Result<void> route_message(const RelayHandle& handle, RoomId room_id, PeerId sender, const Message& message) {
  std::lock_guard lock(handle.shared->mutex);
  auto it = handle.shared->state.rooms.find(room_id);
  if (it == handle.shared->state.rooms.end()) return base::fail("room closed");
  Room& room = it->second;
  // On the way in, peer names the receiver; on the way out, it names the sender. It is filled from
  // the session's own id, so a member can't write in another's name.
  const Message out{sender, message.message};
  if (sender != kHostPeer) {
    if (message.peer != kHostPeer) return base::fail("players may only message the host");
    if (auto host = room.members.find(kHostPeer); host != room.members.end()) offer_or_close(host->second, out);
    return {};
  }
  if (message.peer == protocol::kEveryPlayer) {
    for (const auto& [id, m] : room.members)
      if (id != kHostPeer) offer_or_close(m, out);
    return {};
  }
  if (message.peer == kHostPeer) return base::fail("host cannot message itself");
  // A receiver who has left is no error, since the host may have sent this before hearing of it.
  if (auto m = room.members.find(message.peer); m != room.members.end()) offer_or_close(m->second, out);
  return {};
}

// An empty listing takes the room off the list. Each call restarts its lifetime, so a host must
// publish again before that runs out to stay listed.
void set_listing(const RelayHandle& handle, RoomId room, std::optional<protocol::Listing> listing) {
  std::lock_guard lock(handle.shared->mutex);
  auto it = handle.shared->state.rooms.find(room);
  if (it == handle.shared->state.rooms.end()) return;
  it->second.listing = std::move(listing);
  it->second.published_at = handle.now();
}

// The caller holds the shared mutex. Gives nothing when the room has no listing, its host is
// missing or disconnected, or the listing is too old.
std::optional<protocol::LobbyEntry> listing_entry(const Room& room, Instant now, Duration lifetime,
                                                  std::chrono::nanoseconds extra_round_trip) {
  if (!room.listing || room.members.empty()) return std::nullopt;
  auto host = room.members.find(kHostPeer);
  if (host == room.members.end() || host->second.link->closed()) return std::nullopt;
  if (since(now, room.published_at) > lifetime) return std::nullopt;
  protocol::LobbyEntry e;
  e.room = room.id;
  e.listing = *room.listing;
  e.members = static_cast<std::uint8_t>(std::min(room.members.size(), kMaxMembers));
  // The host's round trip plus the part the caller adds, such as the browsing player's own trip to
  // the relay.
  const auto total = host->second.link->rtt() + extra_round_trip;
  const auto ns = total.count();
  // Whole seconds and the rest are converted apart, rounding down: 1,250,000,000 ns gives 1000 +
  // 250 = 1250 ms. A negative total counts as 0.
  const std::uint64_t ms =
      ns < 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000'000) * 1000 + static_cast<std::uint64_t>(ns % 1'000'000'000) / 1'000'000;
  // Held at 65535 because a larger value would wrap in 16 bits and look like a short ping.
  e.ping_ms = static_cast<std::uint16_t>(std::min<std::uint64_t>(ms, 65535));
  return e;
}

// The smaller of the host's limit and the relay's applies: with max_players 4, a room of 3 can be
// joined and a room of 4 can't.
bool joinable(const protocol::LobbyEntry& entry) {
  return entry.listing.open == 1 &&
         entry.members < std::min<std::size_t>(entry.listing.max_players, kMaxMembers);
}

// The entries come in the table's order, so callers sort them. A ping limit of 0 means no limit.
std::vector<protocol::LobbyEntry> collect_listings(const RelayHandle& handle, const protocol::LobbyQuery& query,
                                                   std::chrono::nanoseconds extra_round_trip) {
  std::lock_guard lock(handle.shared->mutex);
  const Instant now = handle.now();
  std::vector<protocol::LobbyEntry> out;
  for (const auto& [id, room] : handle.shared->state.rooms) {
    auto e = listing_entry(room, now, handle.listing_lifetime, extra_round_trip);
    if (!e) continue;
    if (query.mode && *query.mode != e->listing.mode) continue;
    if (query.map && *query.map != e->listing.map) continue;
    if (query.joinable_only && !joinable(*e)) continue;
    if (query.ping_limit_ms != 0 && e->ping_ms > query.ping_limit_ms) continue;
    out.push_back(std::move(*e));
  }
  return out;
}

BrowseAnswer answer_browse(const RelayHandle& handle, const protocol::RelayControl& request,
                           std::chrono::nanoseconds extra_round_trip) {
  BrowseAnswer answer;
  if (const auto* list = std::get_if<protocol::control::ListLobbies>(&request)) {
    answer.entries = collect_listings(handle, list->query, extra_round_trip);
    // Counted before the list is cut, so the player can be told of more lobbies than are sent.
    answer.total = static_cast<std::uint16_t>(std::min<std::size_t>(answer.entries.size(), 65535));
    std::sort(answer.entries.begin(), answer.entries.end(), [](const auto& a, const auto& b) {
      // False sorts before true, so joinable lobbies come first, then fuller ones through the
      // negated count, then lower pings. The room id makes the order the same each time for equal
      // lobbies.
      return std::tuple(!joinable(a), -int(a.members), a.ping_ms, a.room) <
             std::tuple(!joinable(b), -int(b.members), b.ping_ms, b.room);
    });
    if (answer.entries.size() > 120) answer.entries.resize(120);
  } else if (const auto* find = std::get_if<protocol::control::FindLobbies>(&request)) {
    // Asks with no ping limit, so the total counts every joinable match; the limit is applied
    // after counting.
    protocol::LobbyQuery q{find->query.mode, find->query.map, true, 0};
    answer.entries = collect_listings(handle, q, extra_round_trip);
    answer.total = static_cast<std::uint16_t>(std::min<std::size_t>(answer.entries.size(), 65535));
    if (find->query.ping_limit_ms != 0)
      std::erase_if(answer.entries, [&](const auto& e) { return e.ping_ms > find->query.ping_limit_ms; });
    std::sort(answer.entries.begin(), answer.entries.end(), [](const auto& a, const auto& b) {
      // All of these are joinable already. Among equally full lobbies, those in state 0 come
      // before the rest, whatever their ping.
      return std::tuple(-int(a.members), a.listing.state != 0, a.ping_ms, a.room) <
             std::tuple(-int(b.members), b.listing.state != 0, b.ping_ms, b.room);
    });
    if (answer.entries.size() > 3) answer.entries.resize(3);
  }
  return answer;
}

// Splits the entries into frames, each carrying the full total. With 50 to a frame, 120 entries
// would give pages of 50, 50 and 20.
std::vector<protocol::control::Lobbies> lobby_pages(const BrowseAnswer& answer) {
  std::vector<protocol::control::Lobbies> pages;
  for (std::size_t at = 0; at < answer.entries.size(); at += protocol::kMaxLobbiesPerFrame) {
    const std::size_t end = std::min(at + protocol::kMaxLobbiesPerFrame, answer.entries.size());
    pages.push_back({answer.total, false, {answer.entries.begin() + at, answer.entries.begin() + end}});
  }
  // An empty answer still needs one page, to carry the total and the last flag.
  if (pages.empty()) pages.push_back({answer.total, false, {}});
  pages.back().last = true;
  return pages;
}

// The allowances depend on the role, so a member whose role changes in an election needs new
// limits.
SessionLimits new_session_limits(bool host, Instant now) {
  // A host gets three times a player's control allowance: 60 messages a second with bursts of 180,
  // against 20 and 60.
  const double k = host ? 3.0 : 1.0;
  return SessionLimits{
      .last_tick = {},
      .datagrams = host ? security::TokenBucket(kHostDatagramsPerSecond, 2 * kHostDatagramsPerSecond, now)
                        : security::TokenBucket(90, 180, now),
      .datagram_bytes = host ? security::TokenBucket(kHostDatagramBytesPerSecond, 2 * kHostDatagramBytesPerSecond, now)
                             : security::TokenBucket(12000, 24000, now),
      .control_messages = security::TokenBucket(20 * k, 60 * k, now),
      .control_bytes = security::TokenBucket(16000 * k, 32000 * k, now),
      .host = host,
      .roster = nullptr,
      .seen = nullptr,
      .pruned_at = 0,
  };
}

// handle_control_frame charges both listings and elections to this bucket, so a host's frequent
// listing updates use up its elections.
security::TokenBucket new_election_bucket(Instant now) { return security::TokenBucket(2, 6, now); }

security::TokenBucket new_browse_bucket(Instant now) {
  return security::TokenBucket(kBrowseRequestsPerSecond, kBrowseRequestBurst, now);
}

namespace {

// The room's published members, looked up under the lock once per session
// (and role), and read again only when a newer version has been published;
// none when the room is gone.
const Roster* roster_of(const RelayHandle& handle, RoomId room_id, SessionLimits& limits) {
  // The roster object is shared with the room and outlives it, so after the first lookup no lock
  // is needed here.
  if (!limits.roster) {
    std::lock_guard lock(handle.shared->mutex);
    auto room = handle.shared->state.rooms.find(room_id);
    if (room == handle.shared->state.rooms.end()) return nullptr;
    limits.roster = room->second.roster;
  }
  if (!limits.seen || limits.seen->version != limits.roster->version.load(std::memory_order_acquire))
    limits.seen = limits.roster->current.load();
  // Valid until the next call with the same limits, which may replace the roster this points into.
  return limits.seen.get();
}

}  // namespace

// Gameplay datagrams are checked as the decoder checks them and then passed
// on as bytes: a snapshot unchanged, inputs behind the delivery header that
// names the sender.
base::Result<void> handle_datagram(const RelayHandle& handle, RoomId room, SessionLimits& limits, PeerId self,
                                   std::span<const std::uint8_t> datagram, Instant now) {
  // Charged before the datagram is checked, so malformed ones use up the allowance too. One
  // refused for its size has already spent its token in the first bucket.
  if (!limits.datagrams.try_take(1, now) || !limits.datagram_bytes.try_take(datagram.size(), now))
    return base::fail("rate limit exceeded");
  const auto packet = TW_TRY(protocol::check_gameplay(datagram));
  switch (packet.kind) {
    case protocol::Kind::Inputs: {
      if (self == kHostPeer) return base::fail("sender not authorized for packet type");
      const auto roster = roster_of(handle, room, limits);
      Link* host = roster ? roster->find(kHostPeer) : nullptr;
      // No host or no room means the datagram is dropped without an error, since members may leave
      // while datagrams are under way.
      if (host == nullptr) return {};
      std::array<std::uint8_t, protocol::kMaxInputDeliverySize> out;
      const std::size_t n = protocol::write_input_delivery(self, packet.commands, out);
      host->send_datagram(std::span<const std::uint8_t>(out.data(), n));
      return {};
    }
    case protocol::Kind::Snapshot: {
      if (self != kHostPeer || packet.target == kHostPeer) return base::fail("sender not authorized for packet type");
      const auto roster = roster_of(handle, room, limits);
      Link* target = roster ? roster->find(packet.target) : nullptr;
      if (target == nullptr) return {};
      // Entries of peers who left go from the last-tick table whenever the
      // members have changed since it was last pruned.
      if (limits.pruned_at != roster->version) {
        std::erase_if(limits.last_tick, [&](const auto& e) { return roster->find(e.first) == nullptr; });
        limits.pruned_at = roster->version;
      }
      // Ticks are tracked per receiver, because the host sends each player its own snapshots.
      auto [it, fresh] = limits.last_tick.try_emplace(packet.target, LastTick{packet.tick, 0});
      if (!fresh) {
        // The signed difference survives wrap-around: after tick 0xFFFFFFFF, tick 1 is 2 ahead and
        // passes. Old or repeated ticks are dropped, but not without end: if kForwardAfterDropped
        // were 3, two would be dropped and the third forwarded, so a host whose ticks start over
        // gets through again.
        if (static_cast<std::int32_t>(packet.tick - it->second.tick) <= 0 &&
            ++it->second.dropped < kForwardAfterDropped)
          return {};
        it->second = LastTick{packet.tick, 0};
      }
      target->send_datagram(datagram);
      return {};
    }
    default:
      return base::fail("sender not authorized for packet type");
  }
}

base::Result<void> handle_control_frame(const RelayHandle& handle, RoomId room, SessionLimits& limits,
                                        security::TokenBucket& elections, PeerId self,
                                        std::span<const std::uint8_t> frame, Instant now) {
  // Charged before decoding, so frames that can't be read count as well.
  if (!limits.control_messages.try_take(1, now) || !limits.control_bytes.try_take(frame.size(), now))
    return base::fail("message rate limit exceeded");
  const auto message = TW_TRY(protocol::decode_relay_control(frame));
  if (const auto* m = std::get_if<protocol::control::Message>(&message)) return route_message(handle, room, self, *m);
  // A player sending one of these falls through to the error at the end.
  if (self == kHostPeer) {
    if (const auto* l = std::get_if<protocol::control::Listing>(&message)) {
      // Takes from the same bucket as elections, on top of the message allowance already charged.
      if (!elections.try_take(1, now)) return base::fail("listing rate limit exceeded");
      set_listing(handle, room, l->listing);
      return {};
    }
    if (std::holds_alternative<protocol::control::CallElection>(message)) {
      if (!elections.try_take(1, now)) return base::fail("election rate limit exceeded");
      hold_election(handle, room);
      return {};
    }
  }
  return base::fail("only messages (and a host's listing) are accepted after joining");
}

// Closes links only. The rooms and their queues stay until leave_room runs for the members.
// Without a thread, this covers every room.
void close_all_members(const RelayHandle& handle, std::string_view reason, std::optional<std::size_t> thread) {
  std::lock_guard lock(handle.shared->mutex);
  for (auto& [id, room] : handle.shared->state.rooms) {
    if (thread && room.thread != *thread) continue;
    for (auto& [peer, m] : room.members) m.link->close(kCloseOrderly, reason);
  }
}

}  // namespace multiplayer::relay
