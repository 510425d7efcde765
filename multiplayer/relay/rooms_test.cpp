#include <gtest/gtest.h>

#include <map>

#include "multiplayer/relay/rooms.hpp"

namespace multiplayer::relay {
namespace {

using namespace std::chrono_literals;
using namespace multiplayer::protocol;

struct FakeLink : Link {
  std::chrono::nanoseconds round_trip = 20ms;
  std::uint64_t lost = 0, sent = 100;
  bool is_closed = false;
  std::optional<std::pair<std::uint64_t, std::string>> closed_with;
  std::vector<Bytes> datagrams;
  void close(std::uint64_t code, std::string_view reason) override {
    if (is_closed) return;
    is_closed = true;
    closed_with = {code, std::string(reason)};
  }
  bool closed() const override { return is_closed; }
  std::chrono::nanoseconds rtt() const override { return round_trip; }
  std::uint64_t lost_packets() const override { return lost; }
  std::uint64_t sent_packets() const override { return sent; }
  void send_datagram(std::span<const std::uint8_t> b) override { datagrams.emplace_back(b.begin(), b.end()); }
};

struct Client {
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
  std::shared_ptr<ControlQueue> queue = std::make_shared<ControlQueue>();
  std::shared_ptr<PeerCell> cell = std::make_shared<PeerCell>(0);
  Member member() const { return Member{link, queue, cell}; }
  std::vector<RelayControl> drain() {
    std::vector<RelayControl> out;
    while (auto m = queue->try_pop()) out.push_back(std::move(*m));
    return out;
  }
  PeerId id() const { return cell->load(); }
};

using Closed = std::pair<std::uint64_t, std::string>;

const AddressKey kAddr = AddressKey::ipv4({10, 0, 0, 1});

struct RelayFixture : ::testing::Test {
  RelayHandle handle = new_handle();
  Instant now = Instant{} + 1000s;
  RelayFixture() {
    handle.clock = [this] { return now; };
  }

  control::Welcome host(Client& c, const std::string& map = "map_01", AddressKey a = kAddr) {
    auto w = join_room(handle, hello::Host{map}, c.member(), a);
    EXPECT_TRUE(w) << w.error().message();
    return *w;
  }
  base::Result<control::Welcome> join(Client& c, const Hello& h, AddressKey a = kAddr) {
    auto w = join_room(handle, h, c.member(), a);
    if (w) {
      EXPECT_TRUE(announce_join(handle, w->room, w->peer));
    }
    return w;
  }
  Room& room(RoomId id) { return handle.shared->state.rooms.at(id); }
};

std::string err(const auto& r) { return r ? std::string("ok") : r.error().message(); }

TEST_F(RelayFixture, HostAndJoins) {
  Client h, a, b, c;
  const auto w = host(h);
  EXPECT_EQ(w.peer, 0);
  ASSERT_TRUE(w.invite && w.code);
  EXPECT_TRUE(check_lobby_code(*w.code));
  EXPECT_NE(w.room, 0u);

  auto wa = join(a, hello::JoinCode{*w.code});
  ASSERT_TRUE(wa);
  EXPECT_EQ(wa->peer, 1);
  EXPECT_EQ(wa->map, "map_01");
  EXPECT_FALSE(wa->invite || wa->code);
  EXPECT_EQ(a.id(), 1);
  auto wb = join(b, hello::JoinInvite{w.room, *w.invite});
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->peer, 2);
  EXPECT_EQ(h.drain(), (std::vector<RelayControl>{control::PeerJoined{1}, control::PeerJoined{2}}));

  Secret wrong = *w.invite;
  wrong[0] ^= 1;
  EXPECT_EQ(err(join(c, hello::JoinInvite{w.room, wrong})), "join rejected");
  EXPECT_EQ(err(join(c, hello::JoinListed{w.room})), "join rejected");  // never listed
  EXPECT_EQ(err(join(c, hello::JoinCode{LobbyCode::from("22222222")})), "join rejected");
  EXPECT_EQ(err(join(c, hello::Browse{})), "browsers don't join rooms");
}

TEST_F(RelayFixture, RoomLimits) {
  std::vector<Client> hosts(128);
  std::vector<RoomId> ids;
  for (auto& c : hosts) ids.push_back(host(c, "m", AddressKey::ipv4({10, 1, 0, static_cast<std::uint8_t>(ids.size())})).room);
  Client extra;
  EXPECT_EQ(err(join_room(handle, hello::Host{"m"}, extra.member(), kAddr)), "relay full");
  leave_room(handle, ids[5], *hosts[5].cell);
  EXPECT_TRUE(join_room(handle, hello::Host{"m"}, extra.member(), kAddr));

  // 18 members at most; ids are never reused.
  const auto code = room(ids[0]).code;
  std::vector<Client> players(18);
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(join(players[i], hello::JoinCode{code})) << i;
  EXPECT_EQ(err(join(players[17], hello::JoinCode{code})), "join rejected");
  leave_room(handle, ids[0], *players[4].cell);
  auto again = join(players[17], hello::JoinCode{code});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->peer, 18);

  // A room whose ids ran out admits nobody.
  Client late;
  room(ids[1]).next_peer = 65535;
  EXPECT_EQ(err(join(late, hello::JoinCode{room(ids[1]).code})), "join rejected");
}

TEST_F(RelayFixture, FailedJoinsFromOneAddress) {
  Client h;
  const auto w = host(h, "map_01", AddressKey::ipv4({1, 1, 1, 1}));
  const AddressKey a = AddressKey::ipv6({0x20, 0x01, 0xd, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
  const AddressKey same_64 = AddressKey::ipv6({0x20, 0x01, 0xd, 0xb8, 0, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9});
  Client c;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(err(join_room(handle, hello::JoinCode{LobbyCode::from("22222222")}, c.member(), i % 2 ? a : same_64)),
              "join rejected");
    now += 1s;
  }
  // The eleventh attempt is refused even with the right code, and not counted.
  EXPECT_EQ(err(join_room(handle, hello::JoinCode{*w.code}, c.member(), a)), "join rejected");
  EXPECT_EQ(handle.shared->state.failed_joins.at(a).count, 10u);
  // A different /64 is not affected.
  Client d;
  EXPECT_TRUE(join_room(handle, hello::JoinCode{*w.code}, d.member(),
                        AddressKey::ipv6({0x20, 0x01, 0xd, 0xb8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1})));
  now = Instant{} + 1000s + 59s;
  EXPECT_EQ(err(join_room(handle, hello::JoinCode{*w.code}, c.member(), a)), "join rejected");
  now = Instant{} + 1000s + 60s;
  EXPECT_TRUE(join_room(handle, hello::JoinCode{*w.code}, c.member(), a));
  EXPECT_FALSE(handle.shared->state.failed_joins.contains(a));
}

TEST_F(RelayFixture, AddressSlots) {
  const AddressKey v4 = AddressKey::ipv4({127, 0, 0, 1});
  const AddressKey mapped = AddressKey::ipv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1});
  EXPECT_EQ(v4, mapped);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(take_address_slot(handle, i % 2 ? v4 : mapped));
  EXPECT_FALSE(take_address_slot(handle, v4));
  EXPECT_TRUE(take_address_slot(handle, AddressKey::ipv4({127, 0, 0, 2})));
  release_address_slot(handle, v4);
  EXPECT_TRUE(take_address_slot(handle, v4));
  for (int i = 0; i < 8; ++i) release_address_slot(handle, v4);
  EXPECT_FALSE(handle.shared->state.open_connections.contains(v4));
}

// An address whose established connections are all open is refused at
// once, without spending the relay-wide budget: others still get in at the
// same instant. An admitted attempt takes no address slot (its handshake
// is counted apart, see HandshakesOfAnAddressPushEachOtherOut).
TEST_F(RelayFixture, AdmissionChecksTheAddressBeforeTheSharedBudget) {
  auto accepts = new_accept_bucket(handle, now);
  const AddressKey flooder = AddressKey::ipv4({127, 0, 0, 1});
  for (int i = 0; i < 3 * int(kMaxConnectionsPerAddress); ++i)
    EXPECT_EQ(admit_connection(handle, accepts, 0, flooder, now), Admission::Admitted);
  EXPECT_FALSE(handle.shared->state.open_connections.contains(flooder));
  for (std::uint32_t i = 0; i < kMaxConnectionsPerAddress; ++i) EXPECT_TRUE(take_address_slot(handle, flooder));
  int address_full = 0;
  for (int i = 0; i < 1000; ++i)
    address_full += admit_connection(handle, accepts, 8, flooder, now) == Admission::AddressFull;
  EXPECT_EQ(address_full, 1000);
  EXPECT_EQ(refusal_reason(Admission::AddressFull), kTooManyFromAddress);

  // The budget left after the flooder's attempts is the others' to use.
  std::size_t open = kMaxConnectionsPerAddress;
  int admitted = 0;
  auto other = [](int a, std::uint8_t net) {
    return AddressKey::ipv4({10, net, std::uint8_t(a >> 8), std::uint8_t(a & 0xFF)});
  };
  for (int a = 0; a < int(handle.limits.accept_burst) + 50; ++a) {
    const auto r = admit_connection(handle, accepts, open, other(a, 2), now);
    if (r != Admission::Admitted) {
      EXPECT_EQ(r, Admission::RateLimited);
      break;
    }
    ++open;
    ++admitted;
  }
  EXPECT_EQ(admitted, int(handle.limits.accept_burst) - 3 * int(kMaxConnectionsPerAddress));

  // A refusal for the budget or a full relay takes nothing either.
  const AddressKey late = AddressKey::ipv4({10, 9, 9, 9});
  EXPECT_EQ(admit_connection(handle, accepts, open, late, now), Admission::RateLimited);
  EXPECT_EQ(admit_connection(handle, accepts, handle.limits.max_connections, late, now + 1s), Admission::RelayFull);
  EXPECT_FALSE(handle.shared->state.open_connections.contains(late));
  // A second later the budget has refilled by its rate.
  int later = 0;
  for (int a = 0; a < int(handle.limits.accepts_per_second) + 50; ++a)
    if (admit_connection(handle, accepts, open, other(a, 1), now + 1s) ==
        Admission::Admitted)
      ++later;
  EXPECT_EQ(later, int(handle.limits.accepts_per_second));
}

// The relay's defaults are a cap of 1,024 connections and 20 accepts a
// second with a burst of 40; a relay run for more load raises them by its
// settings, and a setting that does not read keeps the default.
TEST(RelayLimits, DefaultsAndTheirSettings) {
  EXPECT_EQ(RelayLimits{}, (RelayLimits{1024, 20, 40}));
  struct Case {
    std::map<std::string, std::string> env;
    RelayLimits want;
  };
  const Case cases[] = {
      {{}, {1024, 20, 40}},
      {{{"TARNWICK_RELAY_MAX_CONNECTIONS", "4096"}, {"TARNWICK_RELAY_ACCEPT_RATE", "240"}, {"TARNWICK_RELAY_ACCEPT_BURST", " 480 "}},
       {4096, 240, 480}},
      {{{"TARNWICK_RELAY_MAX_CONNECTIONS", "0"}, {"TARNWICK_RELAY_ACCEPT_RATE", "-5"}, {"TARNWICK_RELAY_ACCEPT_BURST", "nan"}},
       {1024, 20, 40}},
      {{{"TARNWICK_RELAY_MAX_CONNECTIONS", "many"}, {"TARNWICK_RELAY_ACCEPT_RATE", "inf"}, {"TARNWICK_RELAY_ACCEPT_BURST", ""}},
       {1024, 20, 40}},
      {{{"TARNWICK_RELAY_ACCEPT_RATE", "2.5"}}, {1024, 2.5, 40}},
  };
  for (const Case& c : cases) {
    const RelayLimits got = relay_limits_from([&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(got.max_connections, c.want.max_connections);
    EXPECT_EQ(got.accepts_per_second, c.want.accepts_per_second);
    EXPECT_EQ(got.accept_burst, c.want.accept_burst);
  }
}

// Admission follows the handle's limits: the defaults refuse the 1,025th
// connection and the 41st attempt of one instant; raised limits admit them.
TEST_F(RelayFixture, AdmissionFollowsTheHandlesLimits) {
  auto other = [](int a) { return AddressKey::ipv4({10, 3, std::uint8_t(a >> 8), std::uint8_t(a & 0xFF)}); };
  struct Case {
    RelayLimits limits;
    int admitted_at_once;
    bool full_at_1024;
  };
  for (const Case& c : {Case{RelayLimits{}, 40, true}, Case{RelayLimits{4096, 240, 480}, 480, false}}) {
    handle.limits = c.limits;
    auto accepts = new_accept_bucket(handle, now);
    int admitted = 0;
    for (int a = 0; a < 1000; ++a)
      if (admit_connection(handle, accepts, static_cast<std::size_t>(admitted), other(a), now) == Admission::Admitted)
        ++admitted;
    EXPECT_EQ(admitted, c.admitted_at_once);
    EXPECT_EQ(admit_connection(handle, accepts, 1024, AddressKey::ipv4({10, 4, 0, 1}), now + 10s) == Admission::RelayFull,
              c.full_at_1024);
    handle.shared->state.open_connections.clear();
  }
}

// One address that keeps starting connections, 25 attempts a second for ten
// seconds, cannot spend the budget every address shares: whether its
// handshakes never finish, finish and close at once, or come from a new
// address of one IPv6 /64 each time, sixteen others arriving at once in the
// middle and at the end all get in, and a host from another address opens
// its room. The flooder itself is refused with its reason beyond its own
// share.
TEST_F(RelayFixture, OneAddressCannotSpendWhatTheOthersShare) {
  enum class Flood { HalfOpen, FinishedAndClosed, OneSubnet };
  struct Case {
    const char* name;
    Flood flood;
  };
  const Case cases[] = {{"half-open", Flood::HalfOpen},
                        {"finished and closed", Flood::FinishedAndClosed},
                        {"one /64, a new address each", Flood::OneSubnet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handle.shared = std::make_shared<SharedState>();
    const Instant start = now;
    auto accepts = new_accept_bucket(handle, now);
    auto flooder = [&](int i) {
      if (c.flood != Flood::OneSubnet) return AddressKey::ipv4({198, 51, 100, 7});
      return AddressKey::ipv6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, std::uint8_t(i >> 8), std::uint8_t(i)});
    };
    std::size_t open = 0;
    int flood_admitted = 0, flood_refused = 0, flood_refused_otherwise = 0, others_refused = 0, batches = 0;
    auto others_arrive = [&](std::uint8_t batch) {
      ++batches;
      for (std::uint8_t k = 0; k < 16; ++k) {
        const auto r = admit_connection(handle, accepts, open, AddressKey::ipv4({10, batch, 0, k}), now);
        if (r == Admission::Admitted) {
          ++open;
        } else {
          ++others_refused;
        }
      }
    };
    for (int i = 0; i < 250; ++i) {
      now = start + i * 40ms;
      const AddressKey a = flooder(i);
      const auto r = admit_connection(handle, accepts, open, a, now);
      if (r == Admission::Admitted) {
        ++flood_admitted;
        const auto t = begin_handshake(handle, a);
        if (c.flood == Flood::FinishedAndClosed) {
          end_handshake(handle, a, t.ticket);
          EXPECT_TRUE(take_address_slot(handle, a));
          release_address_slot(handle, a);
        }
      } else {
        ++(r == Admission::AddressBusy ? flood_refused : flood_refused_otherwise);
      }
      if (i == 125) others_arrive(1);
    }
    others_arrive(2);
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(others_refused, 0);
    // The flooder had its burst and its rate, no more.
    EXPECT_LE(flood_admitted, int(kAddressAcceptBurst + 10 * kAddressAcceptsPerSecond) + 1);
    EXPECT_GT(flood_refused, 0);
    EXPECT_EQ(flood_refused_otherwise, 0);
    EXPECT_EQ(refusal_reason(Admission::AddressBusy), kTooManyHandshakes);
    // A host from another address still gets in and opens its room.
    const AddressKey host_address = AddressKey::ipv4({192, 0, 2, 10});
    ASSERT_EQ(admit_connection(handle, accepts, open, host_address, now), Admission::Admitted);
    Client h;
    const auto w = join_room(handle, hello::Host{"map_01"}, h.member(), host_address);
    EXPECT_TRUE(w) << err(w);
    now = start;
  }
}

// An address's own budget refills at its rate, whatever the others do, and
// an attempt the shared budget or the relay's cap refuses costs the
// address's budget nothing.
TEST_F(RelayFixture, AddressBudgetRefillsAndIsSpentOnlyWhenAdmitted) {
  const AddressKey a = AddressKey::ipv4({203, 0, 113, 40});
  auto accepts = new_accept_bucket(handle, now);
  handle.limits.max_connections = 100000;
  // A full relay refuses without touching the address's budget.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(admit_connection(handle, accepts, handle.limits.max_connections, a, now), Admission::RelayFull);
  int admitted = 0;
  while (admit_connection(handle, accepts, 0, a, now) == Admission::Admitted) ++admitted;
  EXPECT_EQ(admitted, int(kAddressAcceptBurst));
  EXPECT_EQ(admit_connection(handle, accepts, 0, a, now), Admission::AddressBusy);
  // A second later the address has its rate again.
  now += 1s;
  admitted = 0;
  while (admit_connection(handle, accepts, 0, a, now) == Admission::Admitted) ++admitted;
  EXPECT_EQ(admitted, int(kAddressAcceptsPerSecond));
  // With the shared budget spent by many addresses, a refused attempt keeps
  // the address's budget: once the shared one refills, the address has its
  // whole rate.
  auto spent = new_accept_bucket(handle, now);
  for (int i = 0; i < int(handle.limits.accept_burst); ++i)
    EXPECT_EQ(admit_connection(handle, spent, 0, AddressKey::ipv4({10, 7, 0, std::uint8_t(i)}), now), Admission::Admitted);
  const AddressKey b = AddressKey::ipv4({203, 0, 113, 41});
  for (int i = 0; i < 50; ++i) EXPECT_EQ(admit_connection(handle, spent, 0, b, now), Admission::RateLimited);
  now += 10s;
  admitted = 0;
  while (admit_connection(handle, spent, 0, b, now) == Admission::Admitted) ++admitted;
  EXPECT_EQ(admitted, int(kAddressAcceptBurst));
}

// Handshakes have a bound per address of their own, apart from the
// established connections': past it the address's oldest handshake gives
// way to its newest, so a stream of half-open attempts only pushes itself
// out and a player's fresh attempt always gets its turn. Other addresses and
// ended handshakes are untouched.
TEST_F(RelayFixture, HandshakesOfAnAddressPushEachOtherOut) {
  const AddressKey crowd = AddressKey::ipv4({203, 0, 113, 7});
  const AddressKey other = AddressKey::ipv4({203, 0, 113, 8});
  std::vector<std::uint64_t> tickets;
  for (std::uint32_t i = 0; i < kMaxHandshakesPerAddress; ++i) {
    const auto t = begin_handshake(handle, crowd);
    EXPECT_FALSE(t.displaced);
    tickets.push_back(t.ticket);
  }
  const auto elsewhere = begin_handshake(handle, other);
  EXPECT_FALSE(elsewhere.displaced);
  // Each further one displaces the oldest still going.
  for (std::uint32_t i = 0; i < 3 * kMaxHandshakesPerAddress; ++i) {
    const auto t = begin_handshake(handle, crowd);
    ASSERT_TRUE(t.displaced);
    EXPECT_EQ(*t.displaced, tickets[i]);
    tickets.push_back(t.ticket);
  }
  // A handshake that ended (done or failed) leaves room without displacing.
  end_handshake(handle, crowd, tickets.back());
  EXPECT_FALSE(begin_handshake(handle, crowd).displaced);
  // Ending a displaced ticket changes nothing.
  end_handshake(handle, crowd, tickets.front());
  EXPECT_EQ(handle.shared->state.handshakes.at(crowd).size(), kMaxHandshakesPerAddress);
  end_handshake(handle, other, elsewhere.ticket);
  EXPECT_FALSE(handle.shared->state.handshakes.contains(other));
}

TEST_F(RelayFixture, LeavingAndAnnouncing) {
  Client h, a, b;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  ASSERT_TRUE(join(b, hello::JoinCode{*w.code}));
  h.drain();
  leave_room(handle, w.room, *b.cell);
  EXPECT_EQ(h.drain(), std::vector<RelayControl>{control::PeerLeft{2}});
  EXPECT_FALSE(is_member(handle, w.room, 2));

  // A host whose queue is full is closed rather than waited for.
  for (std::size_t i = 0; i < kControlQueueSize; ++i) ASSERT_TRUE(h.queue->offer(control::CallElection{}));
  Client c;
  auto wc = join_room(handle, hello::JoinCode{*w.code}, c.member(), kAddr);
  ASSERT_TRUE(wc);
  EXPECT_EQ(err(announce_join(handle, w.room, wc->peer)), "host control queue full");
  ASSERT_TRUE(h.link->closed_with);
  EXPECT_EQ(*h.link->closed_with, Closed(2, "control consumer too slow"));

  // The host leaves: players go, and the room and its code with them.
  leave_room(handle, w.room, *h.cell);
  ASSERT_TRUE(a.link->closed_with);
  EXPECT_EQ(*a.link->closed_with, Closed(0, std::string(kHostLeft)));
  EXPECT_TRUE(a.queue->closed());
  EXPECT_TRUE(handle.shared->state.rooms.empty());
  EXPECT_TRUE(handle.shared->state.codes.empty());
  EXPECT_EQ(err(announce_join(handle, w.room, 3)), "room closed");
  Client d;
  EXPECT_EQ(err(join(d, hello::JoinCode{*w.code})), "join rejected");
}

// A room's players hear whether its host left or the relay removed it; both
// close them in order (code 0), as neither is their fault.
TEST_F(RelayFixture, PlayersHearWhetherTheHostLeftOrWasRemoved) {
  for (const bool removed : {false, true}) {
    Client h, a, b;
    const auto w = host(h);
    ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
    ASSERT_TRUE(join(b, hello::JoinCode{*w.code}));
    leave_room(handle, w.room, *h.cell, removed);
    for (Client* p : {&a, &b}) {
      ASSERT_TRUE(p->link->closed_with);
      EXPECT_EQ(*p->link->closed_with, Closed(0, std::string(removed ? kHostRemoved : kHostLeft)));
    }
    EXPECT_FALSE(h.link->closed_with);  // the host's own close is its session's
    EXPECT_FALSE(handle.shared->state.rooms.contains(w.room));
  }
}

// A new room stays on the thread that already serves its host unless that
// thread has more than two plus a half more rooms than the least loaded;
// rooms that ended are not counted, rooms whose hosts are on their way are.
TEST_F(RelayFixture, ThreadForNewRoom) {
  struct Case {
    const char* name;
    std::vector<std::size_t> rooms_on;  // the thread of each room open before
    std::size_t threads, here, expected;
    std::vector<std::size_t> arriving = {};
  };
  auto rooms_on = [](std::size_t on_0, std::size_t on_1) {
    std::vector<std::size_t> v(on_0, 0);
    v.insert(v.end(), on_1, 1);
    return v;
  };
  const std::vector<Case> cases = {
      {"one thread", {0, 0}, 1, 0, 0},
      {"nothing open yet", {}, 4, 2, 2},
      {"here among the fewest", {0, 1}, 3, 2, 2},
      {"here tied for the fewest", {0, 1, 2}, 3, 1, 1},
      {"here busier by three: the first of the fewest", {0, 0, 0, 2}, 3, 0, 1},
      {"here busier by two: stays", rooms_on(0, 2), 2, 1, 1},
      {"here busier by three of two", rooms_on(0, 3), 2, 1, 0},
      {"fourteen against eight: stays", rooms_on(8, 14), 2, 1, 1},
      {"fifteen against eight: moves", rooms_on(8, 15), 2, 1, 0},
      {"unknown thread: the first of the fewest", {0}, 2, 7, 1},
      {"hosts on their way count: here is the fewest", {}, 2, 1, 1, {3, 0}},
      {"hosts on their way count: here is busier", {}, 2, 0, 1, {3, 0}},
      {"hosts on their way add to rooms", rooms_on(1, 0), 2, 0, 1, {2, 0}},
  };
  for (const auto& c : cases) {
    handle = new_handle();
    handle.clock = [this] { return now; };
    std::vector<Client> hosts(c.rooms_on.size());
    for (std::size_t i = 0; i < c.rooms_on.size(); ++i) {
      const auto a = AddressKey::ipv4({10, 0, 1, static_cast<std::uint8_t>(i + 1)});
      ASSERT_TRUE(join_room(handle, hello::Host{"map_01"}, hosts[i].member(), a, c.rooms_on[i])) << c.name;
    }
    EXPECT_EQ(thread_for_new_room(handle, c.threads, c.here, c.arriving), c.expected) << c.name;
  }
  // A room that ended leaves its thread with one fewer.
  handle = new_handle();
  handle.clock = [this] { return now; };
  std::array<Client, 4> clients;
  const auto w = *join_room(handle, hello::Host{"map_01"}, clients[0].member(), kAddr, 0);
  for (std::uint8_t i = 1; i < 4; ++i)
    ASSERT_TRUE(join_room(handle, hello::Host{"map_01"}, clients[i].member(), AddressKey::ipv4({10, 0, 0, i}), 1));
  EXPECT_EQ(thread_for_new_room(handle, 2, 1), 1u);
  leave_room(handle, w.room, *clients[0].cell);
  EXPECT_EQ(thread_for_new_room(handle, 2, 1), 0u);
}

// On a relay of several threads a new room's id and code both steer to the
// room's thread, so every kind of join hello names it; with one thread
// anything goes.
TEST_F(RelayFixture, NewRoomsSteerToTheirThread) {
  handle.threads = 4;
  std::vector<Client> hosts(4 * 8);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    const std::size_t thread = i % 4;
    const auto a = AddressKey::ipv4({10, 0, 2, static_cast<std::uint8_t>(i + 1)});
    const auto w = join_room(handle, hello::Host{"map_01"}, hosts[i].member(), a, thread);
    ASSERT_TRUE(w);
    EXPECT_EQ(steering_tag(w->room) % 4, thread);
    EXPECT_EQ(steering_tag(*w->code) % 4, thread);
    for (const Hello& h : {Hello(hello::JoinCode{*w->code}), Hello(hello::JoinInvite{w->room, *w->invite}),
                           Hello(hello::JoinListed{w->room})})
      EXPECT_EQ(steering_tag(h).value_or(99) % 4, thread);
  }
  EXPECT_FALSE(steering_tag(Hello(hello::Host{"map_01"})));
  EXPECT_FALSE(steering_tag(Hello(hello::Browse{})));
}

TEST(PickHost, Choices) {
  struct Case {
    const char* name;
    std::vector<Candidate> candidates;
    std::optional<PeerId> winner;
  };
  const std::vector<Case> cases = {
      {"faster by more than the margin", {{45ms, 0, 0}, {30ms, 0, 4}}, 4},
      {"faster by 9 ms", {{45ms, 0, 0}, {36ms, 0, 4}}, std::nullopt},
      {"faster by exactly 10 ms", {{40ms, 0, 0}, {30ms, 0, 4}}, std::nullopt},
      {"one 5 ms step, lower loss wins", {{60ms, 0, 0}, {21ms, 5, 2}, {24ms, 1, 3}}, 3},
      {"one step, equal loss, lower id", {{60ms, 0, 0}, {24ms, 1, 3}, {21ms, 1, 2}}, 2},
      {"the host is best", {{10ms, 0, 0}, {30ms, 0, 1}}, std::nullopt},
      {"no host", {{10ms, 0, 1}, {30ms, 0, 2}}, std::nullopt},
      {"nobody", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_host(c.candidates, 10ms), c.winner) << c.name;
}

TEST_F(RelayFixture, Elections) {
  Client h, a, b;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  ASSERT_TRUE(join(b, hello::JoinCode{*w.code}));
  h.drain();
  h.link->round_trip = 45ms;
  a.link->round_trip = 36ms;
  b.link->round_trip = 50ms;
  hold_election(handle, w.room);
  for (auto* c : {&h, &a, &b}) EXPECT_EQ(c->drain(), std::vector<RelayControl>{control::HostSwap{std::nullopt}});
  EXPECT_EQ(h.id(), 0);

  a.link->round_trip = 30ms;
  hold_election(handle, w.room);
  for (auto* c : {&h, &a, &b}) EXPECT_EQ(c->drain(), std::vector<RelayControl>{control::HostSwap{1}});
  EXPECT_EQ(a.id(), 0);
  EXPECT_EQ(h.id(), 1);
  EXPECT_EQ(room(w.room).members.at(0).link, a.link);
  // The old host, now a player, leaving is an ordinary leave.
  leave_room(handle, w.room, *h.cell);
  EXPECT_EQ(a.drain(), std::vector<RelayControl>{control::PeerLeft{1}});
  EXPECT_EQ(handle.shared->state.rooms.size(), 1u);

  // A bias added to the host's round trip.
  handle.host_rtt_bias = 100ms;
  hold_election(handle, w.room);
  EXPECT_EQ(b.drain(), std::vector<RelayControl>{control::HostSwap{2}});
}

TEST_F(RelayFixture, LobbyMessages) {
  Client h, a, b;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  ASSERT_TRUE(join(b, hello::JoinCode{*w.code}));
  h.drain();
  const Bytes body = {1, 2, 3};
  EXPECT_TRUE(route_message(handle, w.room, 0, control::Message{kEveryPlayer, body}));
  EXPECT_EQ(a.drain(), (std::vector<RelayControl>{control::Message{0, body}}));
  EXPECT_EQ(b.drain(), (std::vector<RelayControl>{control::Message{0, body}}));
  EXPECT_TRUE(h.drain().empty());
  EXPECT_TRUE(route_message(handle, w.room, 0, control::Message{7, body}));  // nobody there
  EXPECT_EQ(err(route_message(handle, w.room, 0, control::Message{0, body})), "host cannot message itself");
  EXPECT_EQ(err(route_message(handle, w.room, 2, control::Message{1, body})), "players may only message the host");
  EXPECT_TRUE(route_message(handle, w.room, 2, control::Message{0, body}));
  EXPECT_EQ(h.drain(), (std::vector<RelayControl>{control::Message{2, body}}));
  EXPECT_EQ(err(route_message(handle, 999, 0, control::Message{1, body})), "room closed");

  // A player with 32 undelivered messages is closed on the 33rd; the others still get it.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(route_message(handle, w.room, 0, control::Message{kEveryPlayer, body}));
  b.drain();
  EXPECT_TRUE(route_message(handle, w.room, 0, control::Message{kEveryPlayer, body}));
  ASSERT_TRUE(a.link->closed_with);
  EXPECT_EQ(a.link->closed_with->second, "control consumer too slow");
  EXPECT_EQ(b.drain().size(), 1u);
}

Bytes inputs_packet() {
  return *encode_gameplay(gameplay::Inputs{{InputCmd{}}});
}

Bytes snapshot_packet(PeerId target, std::uint32_t tick) {
  Snapshot s;
  s.target = target;
  s.tick = tick;
  return *encode_gameplay(s);
}

TEST_F(RelayFixture, GameplayRouting) {
  Client h, a, b;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  ASSERT_TRUE(join(b, hello::JoinCode{*w.code}));
  auto host_limits = new_session_limits(true, now);
  auto player_limits = new_session_limits(false, now);

  ASSERT_TRUE(handle_datagram(handle, w.room, player_limits, 1, inputs_packet(), now));
  ASSERT_EQ(h.link->datagrams.size(), 1u);
  auto delivered = decode_gameplay(h.link->datagrams[0]);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivered).sender, 1);

  struct Case {
    const char* name;
    PeerId sender;
    Bytes packet;
    const char* error;
  };
  const std::vector<Case> unauthorized = {
      {"inputs from the host", 0, inputs_packet(), "sender not authorized for packet type"},
      {"delivery from a player", 1, *encode_gameplay(gameplay::InputDelivery{1, {InputCmd{}}}),
       "sender not authorized for packet type"},
      {"snapshot from a player", 1, snapshot_packet(2, 1), "sender not authorized for packet type"},
      {"snapshot for the host", 0, snapshot_packet(0, 1), "sender not authorized for packet type"},
      {"undecodable", 1, Bytes{1, 2, 3}, "truncated packet"},
  };
  for (const auto& c : unauthorized) {
    auto limits = new_session_limits(c.sender == 0, now);
    EXPECT_EQ(err(handle_datagram(handle, w.room, limits, c.sender, c.packet, now)), c.error) << c.name;
  }

  // Only newer ticks go on, compared with wrapping arithmetic.
  auto snaps = [&](Client& c) { return c.link->datagrams.size(); };
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(2, 100), now));
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(2, 100), now));
  EXPECT_EQ(snaps(b), 1u);
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(2, 4294967295u), now));
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(2, 0), now));
  EXPECT_EQ(snaps(b), 1u);  // 4294967295 is older than 100
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(1, 4294967295u), now));
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(1, 0), now));
  EXPECT_EQ(snaps(a), 2u);  // the signed difference is 1
  EXPECT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(9, 5), now));  // not a member: dropped

  // A newcomer has no entry, whatever the tick; a departed player's goes.
  leave_room(handle, w.room, *b.cell);
  Client c;
  ASSERT_TRUE(join(c, hello::JoinCode{*w.code}));
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(3, 1), now));
  EXPECT_EQ(snaps(c), 1u);
  EXPECT_FALSE(host_limits.last_tick.contains(2));

  // One tick far ahead (a faulty host's) makes the real ones after it look
  // old: seven are dropped, the eighth goes on and the table follows it.
  const std::size_t before = snaps(c);
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(3, 1 + 2147483647u), now));
  EXPECT_EQ(snaps(c), before + 1);
  for (std::uint32_t t = 2; t < 2 + kForwardAfterDropped; ++t)
    ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(3, t), now));
  EXPECT_EQ(snaps(c), before + 2) << "the eighth dropped in a row goes on";
  ASSERT_TRUE(handle_datagram(handle, w.room, host_limits, 0, snapshot_packet(3, 2 + kForwardAfterDropped), now));
  EXPECT_EQ(snaps(c), before + 3) << "and the ones after it as ever";
}

TEST_F(RelayFixture, DatagramLimits) {
  Client h, a;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  auto limits = new_session_limits(false, now);
  const Bytes packet = inputs_packet();
  for (int i = 0; i < 180; ++i) ASSERT_TRUE(handle_datagram(handle, w.room, limits, 1, packet, now)) << i;
  EXPECT_EQ(err(handle_datagram(handle, w.room, limits, 1, packet, now)), "rate limit exceeded");

  // A steady 90 a second of 133 bytes never trips either bucket.
  auto steady = new_session_limits(false, now);
  Bytes padded(133, 0);
  const Bytes five = *encode_gameplay(gameplay::Inputs{std::vector<InputCmd>(5, InputCmd{})});
  ASSERT_EQ(five.size(), 118u);
  for (int i = 0; i < 90 * 20; ++i) {
    ASSERT_TRUE(steady.datagrams.try_take(1, now) && steady.datagram_bytes.try_take(133, now)) << i;
    now += std::chrono::nanoseconds(1'000'000'000 / 90);
  }
  // The host's limits are the larger ones.
  auto host_limits = new_session_limits(true, now);
  EXPECT_EQ(host_limits.datagrams.burst(), 1440);
  EXPECT_EQ(host_limits.datagram_bytes.per_second(), 768000);
  EXPECT_EQ(host_limits.control_messages.burst(), 180);
  EXPECT_EQ(host_limits.control_bytes.per_second(), 48000);
}

TEST_F(RelayFixture, ControlFrames) {
  Client h, a;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  auto host_limits = new_session_limits(true, now);
  auto elections = new_election_bucket(now);
  const Bytes call = *encode_relay_control(control::CallElection{});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(handle_control_frame(handle, w.room, host_limits, elections, 0, call, now));
  auto listing_now = elections;
  EXPECT_EQ(err(handle_control_frame(handle, w.room, host_limits, elections, 0, call, now)),
            "election rate limit exceeded");
  const Bytes listing = *encode_relay_control(control::Listing{Listing{"tdm", "m", 1, 4, 0, 0, 1, ""}});
  EXPECT_EQ(err(handle_control_frame(handle, w.room, host_limits, listing_now, 0, listing, now)),
            "listing rate limit exceeded");

  auto player_limits = new_session_limits(false, now);
  auto player_elections = new_election_bucket(now);
  EXPECT_EQ(err(handle_control_frame(handle, w.room, player_limits, player_elections, 1, listing, now)),
            "only messages (and a host's listing) are accepted after joining");
  const Bytes welcome = *encode_relay_control(control::PeerJoined{3});
  EXPECT_EQ(err(handle_control_frame(handle, w.room, player_limits, player_elections, 1, welcome, now)),
            "only messages (and a host's listing) are accepted after joining");
  const Bytes message = *encode_relay_control(control::Message{0, Bytes{1}});
  auto fresh = new_session_limits(false, now);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(handle_control_frame(handle, w.room, fresh, player_elections, 1, message, now));
  EXPECT_EQ(err(handle_control_frame(handle, w.room, fresh, player_elections, 1, message, now)),
            "message rate limit exceeded");
}

TEST_F(RelayFixture, Listings) {
  Client h, a;
  const auto w = host(h);
  ASSERT_TRUE(join(a, hello::JoinCode{*w.code}));
  const Listing l{"tdm", "map_01", 2, 4, 0, 0, 1, "x"};
  set_listing(handle, w.room, l);
  EXPECT_EQ(collect_listings(handle, {}, 0ns).size(), 1u);
  now += 15s;
  EXPECT_EQ(collect_listings(handle, {}, 0ns).size(), 1u);  // exactly 15 s still counts
  Client b;
  ASSERT_TRUE(join(b, hello::JoinListed{w.room}));
  now += 1ns;
  EXPECT_TRUE(collect_listings(handle, {}, 0ns).empty());
  Client c;
  EXPECT_EQ(err(join(c, hello::JoinListed{w.room})), "join rejected");
  EXPECT_TRUE(join(c, hello::JoinCode{*w.code}));
  set_listing(handle, w.room, std::nullopt);
  EXPECT_TRUE(collect_listings(handle, {}, 0ns).empty());

  // Joinable: open, and the relay's count below the smaller of max players and 18.
  LobbyEntry e{1, l, 3, 0};
  e.listing.max_players = 4;
  EXPECT_TRUE(joinable(e));
  e.members = 4;
  EXPECT_FALSE(joinable(e));
  e.members = 18;
  e.listing.max_players = 24;
  EXPECT_FALSE(joinable(e));
  e.members = 3;
  e.listing.open = 0;
  EXPECT_FALSE(joinable(e));

  // The ping adds the browser's own round trip; a closed host drops out.
  set_listing(handle, w.room, l);
  h.link->round_trip = 30ms;
  auto entries = collect_listings(handle, {}, 12500us);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].ping_ms, 42);
  EXPECT_EQ(entries[0].members, 4);
  h.link->round_trip = 100s;
  EXPECT_EQ(collect_listings(handle, {}, 0ns)[0].ping_ms, 65535);
  h.link->is_closed = true;
  EXPECT_TRUE(collect_listings(handle, {}, 0ns).empty());
}

// Rooms made directly in the table, past the limits a relay enforces.
struct BrowseFixture : RelayFixture {
  std::vector<std::shared_ptr<FakeLink>> links;
  void add_room(RoomId id, std::uint8_t members, std::chrono::milliseconds rtt, std::uint8_t state = 0,
                std::uint8_t max = 18, std::uint8_t open = 1) {
    Room r;
    r.id = id;
    r.map = "m";
    r.listing = Listing{"tdm", "m", 0, max, state, 0, open, ""};
    r.published_at = now;
    for (PeerId p = 0; p < members; ++p) {
      auto link = std::make_shared<FakeLink>();
      link->round_trip = rtt;
      links.push_back(link);
      r.members[p] = Member{link, std::make_shared<ControlQueue>(), std::make_shared<PeerCell>(p)};
    }
    handle.shared->state.rooms.emplace(id, std::move(r));
  }
};

TEST_F(BrowseFixture, ListPages) {
  for (RoomId id = 1; id <= 250; ++id) add_room(id, 1, 10ms);
  const auto answer = answer_browse(handle, control::ListLobbies{LobbyQuery{}}, 0ns);
  EXPECT_EQ(answer.total, 250);
  const auto pages = lobby_pages(answer);
  ASSERT_EQ(pages.size(), 12u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].total, 250);
    EXPECT_EQ(pages[i].entries.size(), 10u);
    EXPECT_EQ(pages[i].last, i == 11);
  }
  EXPECT_EQ(pages[0].entries[0].room, 1u);  // equal otherwise: lower room id first

  const auto none = lobby_pages(answer_browse(handle, control::ListLobbies{LobbyQuery{"ctf", {}, false, 0}}, 0ns));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0].last);
  EXPECT_EQ(none[0].total, 0);
  EXPECT_TRUE(none[0].entries.empty());
}

TEST_F(BrowseFixture, ListOrder) {
  add_room(1, 4, 50ms, 0, 4);  // full: not joinable
  add_room(2, 2, 50ms);
  add_room(3, 3, 80ms);
  add_room(4, 3, 20ms);
  const auto answer = answer_browse(handle, control::ListLobbies{LobbyQuery{}}, 0ns);
  std::vector<RoomId> order;
  for (const auto& e : answer.entries) order.push_back(e.room);
  EXPECT_EQ(order, (std::vector<RoomId>{4, 3, 2, 1}));
}

TEST_F(BrowseFixture, FindOrderAndPingLimit) {
  add_room(1, 3, 20ms, 1);
  add_room(2, 3, 60ms, 0);
  add_room(3, 5, 100ms, 2);
  add_room(4, 1, 10ms, 0);
  add_room(5, 18, 10ms, 0, 24);  // full by the relay's cap
  auto order_of = [](const BrowseAnswer& a) {
    std::vector<RoomId> ids;
    for (const auto& e : a.entries) ids.push_back(e.room);
    return ids;
  };
  // Joinable only whatever was asked; more members, then state 0, then ping.
  const auto all = answer_browse(handle, control::FindLobbies{LobbyQuery{{}, {}, false, 0}}, 0ns);
  EXPECT_EQ(all.total, 4);
  EXPECT_EQ(order_of(all), (std::vector<RoomId>{3, 2, 1}));
  const auto near = answer_browse(handle, control::FindLobbies{LobbyQuery{{}, {}, false, 80}}, 0ns);
  EXPECT_EQ(near.total, 4);  // counts the rooms above the limit too
  EXPECT_EQ(order_of(near), (std::vector<RoomId>{2, 1, 4}));
}

}  // namespace
}  // namespace multiplayer::relay
