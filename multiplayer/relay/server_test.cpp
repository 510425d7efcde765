// The relay end to end on loopback: QUIC clients open, join, route and
// leave a room, browse its listing, and break the rules.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <set>

#include "multiplayer/protocol/lobby.hpp"
#include "multiplayer/relay/server.hpp"
#include "testing/relay/lossy_link.hpp"

namespace multiplayer::relay {
namespace {

using namespace std::chrono_literals;
using namespace multiplayer::protocol;
using transport::Clock;
using transport::Connection;
using transport::Udp;

transport::Deadline in(std::chrono::milliseconds d) { return Clock::now() + d; }

struct Fixture {
  asio::io_context io;
  transport::RelayIdentity id = *transport::relay_certificate();
  std::shared_ptr<transport::Endpoint> server;
  std::shared_ptr<transport::Endpoint> clients;
  RelayHandle handle = new_handle();
  bool served = false;

  explicit Fixture(transport::ConnectionTimers timers = {}) {
    server = *transport::server_endpoint(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate,
                                         id.private_key, timers);
    clients = *transport::client_endpoint(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate);
    asio::co_spawn(
        io,
        [this]() -> asio::awaitable<void> {
          co_await serve(server, handle);
          served = true;
        },
        asio::detached);
  }

  template <class F>
  void run(F body) {
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          co_await body();
          server->close();
          clients->close();
          // Let serve() see the close and wind down.
          for (int i = 0; i < 100 && !served; ++i) {
            asio::steady_timer t(io, 20ms);
            co_await t.async_wait(asio::use_awaitable);
          }
          done = true;
          io.stop();
        },
        asio::detached);
    io.run_for(30s);
    EXPECT_TRUE(done) << "the test did not finish in time";
    EXPECT_TRUE(served) << "serve() did not return";
  }

  // A member connected to the relay, or to `via` when given (a path that
  // leads to the relay).
  asio::awaitable<std::shared_ptr<Connection>> member(Hello hello, std::optional<Udp::endpoint> via = std::nullopt) {
    auto c = co_await clients->connect(via.value_or(server->local_endpoint()), transport::kServerName, in(5s));
    EXPECT_TRUE(c) << (c ? "" : c.error().to_string());
    if (!c) co_return nullptr;
    (*c)->open_stream();
    auto bytes = *encode_hello(hello);
    co_await transport::write_control_frame(**c, bytes, in(5s));
    co_return *c;
  }
};

// A UDP path from one client to the relay: packets go through it both ways
// until it is cut, then both directions are dropped without a word, as when
// a machine vanishes from the network. Nothing tells the relay.
class Path : public std::enable_shared_from_this<Path> {
 public:
  static std::shared_ptr<Path> to(asio::io_context& io, Udp::endpoint relay) {
    auto p = std::shared_ptr<Path>(new Path(io, relay));
    asio::co_spawn(io, p->toward_relay(p), asio::detached);
    asio::co_spawn(io, p->toward_client(p), asio::detached);
    return p;
  }
  Udp::endpoint address() const { return client_side_.local_endpoint(); }
  void cut() { cut_ = true; }
  void close() {
    asio::error_code ec;
    client_side_.close(ec);
    relay_side_.close(ec);
  }

 private:
  Path(asio::io_context& io, Udp::endpoint relay)
      : client_side_(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        relay_side_(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        relay_(relay) {}

  static asio::awaitable<void> toward_relay(std::shared_ptr<Path> self) {
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
      Udp::endpoint from;
      asio::error_code ec;
      const std::size_t n = co_await self->client_side_.async_receive_from(
          asio::buffer(buf), from, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted || !self->client_side_.is_open()) co_return;
      if (ec || self->cut_) continue;
      self->client_ = from;
      self->relay_side_.send_to(asio::buffer(buf.data(), n), self->relay_, 0, ec);
    }
  }

  static asio::awaitable<void> toward_client(std::shared_ptr<Path> self) {
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
      Udp::endpoint from;
      asio::error_code ec;
      const std::size_t n = co_await self->relay_side_.async_receive_from(
          asio::buffer(buf), from, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted || !self->relay_side_.is_open()) co_return;
      if (ec || self->cut_ || !self->client_ || from != self->relay_) continue;
      self->client_side_.send_to(asio::buffer(buf.data(), n), *self->client_, 0, ec);
    }
  }

  Udp::socket client_side_;
  Udp::socket relay_side_;
  Udp::endpoint relay_;
  std::optional<Udp::endpoint> client_;
  bool cut_ = false;
};

asio::awaitable<std::optional<RelayControl>> next_control(Connection& c) {
  auto frame = co_await transport::read_control_frame(c, in(5s));
  if (!frame) co_return std::nullopt;
  auto m = decode_relay_control(*frame);
  if (!m) co_return std::nullopt;
  co_return *m;
}

asio::awaitable<std::optional<Gameplay>> next_datagram(Connection& c) {
  for (int i = 0; i < 100; ++i) {
    if (auto d = c.recv_datagram()) {
      auto g = decode_gameplay(*d);
      if (g) co_return *g;
      co_return std::nullopt;
    }
    co_await c.wait(in(100ms));
  }
  co_return std::nullopt;
}

asio::awaitable<bool> wait_closed(Connection* c_ptr) {
  if (c_ptr == nullptr) co_return false;
  Connection& c = *c_ptr;
  for (int i = 0; i < 100 && !c.closed(); ++i) co_await c.wait(in(100ms));
  co_return c.closed();
}

asio::awaitable<void> send_control(Connection& c, const RelayControl& m) {
  const auto bytes = *encode_relay_control(m);
  co_await transport::write_control_frame(c, bytes, in(5s));
}

InputCmd command(std::uint32_t seq) {
  InputCmd c;
  c.sequence = seq;
  return c;
}

// The relay on three threads of its own, clients on the test's io_context.
struct ThreadedFixture {
  asio::io_context io;
  transport::RelayIdentity id = *transport::relay_certificate();
  RelayHandle handle = new_handle();
  std::unique_ptr<RelayServer> relay;

  ThreadedFixture() {
    // Any player is the better host: counting the host a minute slower
    // outweighs any spread of round trips a loaded machine gives (a second
    // did not; see ElectionSwapsRoles).
    handle.host_rtt_bias = 60s;
    relay = *RelayServer::start(Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate,
                                id.private_key, 3, handle);
  }
  std::shared_ptr<transport::Endpoint> client_endpoint(const char* address) {
    return *transport::client_endpoint(io, Udp::endpoint(asio::ip::make_address(address), 0), id.certificate);
  }
  template <class F>
  void run(F body) {
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          co_await body();
          done = true;
          io.stop();
        },
        asio::detached);
    io.run_for(60s);
    EXPECT_TRUE(done) << "the test did not finish in time";
  }
  std::optional<std::size_t> thread_of(RoomId room) {
    std::lock_guard lock(handle.shared->mutex);
    auto it = handle.shared->state.rooms.find(room);
    if (it == handle.shared->state.rooms.end()) return std::nullopt;
    return it->second.thread;
  }
};

// A member whose first connection id carries `tag` (none: all random).
asio::awaitable<std::shared_ptr<Connection>> join(transport::Endpoint& from, Udp::endpoint relay, const Hello& hello,
                                                  std::optional<std::uint32_t> tag = std::nullopt) {
  auto c = co_await from.connect(relay, transport::kServerName, in(5s), tag);
  EXPECT_TRUE(c) << (c ? "" : c.error().to_string());
  if (!c) co_return nullptr;
  (*c)->open_stream();
  auto bytes = *encode_hello(hello);
  co_await transport::write_control_frame(**c, bytes, in(5s));
  co_return *c;
}

// Three rooms, one on each relay thread (their hosts' connection ids steer
// them to threads 0, 1 and 2), whose players' ids steer them to the next
// thread, as an older client's random id may: every player is handed over to
// its room's thread, and its packets keep arriving on another thread's
// socket. Each room still works as a room: inputs, snapshots and messages,
// an election that makes a player the host, a player leaving and the host
// leaving.
TEST(RelayServer, RoomsLiveOnOneThreadEach) {
  ThreadedFixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Udp::endpoint relay = f.relay->local_endpoint();
    auto hosts_from = f.client_endpoint("127.0.0.1");
    auto players_from = f.client_endpoint("127.0.0.2");
    struct TestRoom {
      std::shared_ptr<Connection> host;
      std::array<std::shared_ptr<Connection>, 2> players;
      control::Welcome welcome;
    };
    std::vector<TestRoom> rooms(3);
    std::set<std::size_t> threads;
    for (std::uint32_t k = 0; k < rooms.size(); ++k) {
      auto& r = rooms[k];
      const Hello open_room = hello::Host{"map_01"};
      r.host = co_await join(*hosts_from, relay, open_room, k);
      if (!r.host) co_return;
      auto w = co_await next_control(*r.host);
      EXPECT_TRUE(w && std::holds_alternative<control::Welcome>(*w));
      if (!w || !std::holds_alternative<control::Welcome>(*w)) co_return;
      r.welcome = std::get<control::Welcome>(*w);
      const auto t = f.thread_of(r.welcome.room);
      EXPECT_TRUE(t);
      if (t) threads.insert(*t);
    }
    EXPECT_EQ(threads.size(), 3u) << "each room on a thread of its own";
    EXPECT_EQ(f.relay->handed_over(), 0u) << "hosts stay where they arrived";
    for (auto& r : rooms) {
      const auto room_thread = std::uint32_t(f.thread_of(r.welcome.room).value_or(0));
      for (std::size_t i = 0; i < r.players.size(); ++i) {
        const Hello by_code = hello::JoinCode{*r.welcome.code};
        r.players[i] = co_await join(*players_from, relay, by_code, room_thread + 1);
        if (!r.players[i]) co_return;
        auto w = co_await next_control(*r.players[i]);
        EXPECT_TRUE(w && std::get<control::Welcome>(*w).peer == i + 1);
        auto joined = co_await next_control(*r.host);
        EXPECT_TRUE(joined && *joined == RelayControl(control::PeerJoined{PeerId(i + 1)}));
      }
    }
    EXPECT_EQ(f.relay->handed_over(), 6u);
    for (auto& r : rooms) {
      // Inputs reach the room's host under the sender's id, snapshots their target.
      for (std::size_t i = 0; i < r.players.size(); ++i) {
        r.players[i]->send_datagram(*encode_gameplay(gameplay::Inputs{{command(std::uint32_t(i))}}));
        auto delivered = co_await next_datagram(*r.host);
        EXPECT_TRUE(delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered));
        if (delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered)) {
          EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivered).sender, i + 1);
        }
        Snapshot s;
        s.target = PeerId(i + 1);
        s.tick = 50 + std::uint32_t(i);
        r.host->send_datagram(*encode_gameplay(s));
        auto snap = co_await next_datagram(*r.players[i]);
        EXPECT_TRUE(snap && std::get<Snapshot>(*snap) == s);
      }
      const Bytes hi = *encode_lobby_message(lobby::Start{});
      const RelayControl to_all = control::Message{kEveryPlayer, hi};
      co_await send_control(*r.host, to_all);
      for (auto& p : r.players) {
        auto m = co_await next_control(*p);
        EXPECT_TRUE(m && *m == RelayControl(control::Message{0, hi}));
      }
    }
    for (auto& r : rooms) {
      // An election hands the host role to a player.
      const RelayControl call = control::CallElection{};
      co_await send_control(*r.host, call);
      std::optional<PeerId> winner;
      for (auto* c : {r.host.get(), r.players[0].get(), r.players[1].get()}) {
        auto m = co_await next_control(*c);
        EXPECT_TRUE(m && std::holds_alternative<control::HostSwap>(*m));
        if (!m || !std::holds_alternative<control::HostSwap>(*m)) co_return;
        winner = std::get<control::HostSwap>(*m).swap;
      }
      EXPECT_TRUE(winner && (*winner == 1 || *winner == 2));
      if (!winner || (*winner != 1 && *winner != 2)) co_return;
      auto& new_host = r.players[*winner - 1];
      auto& other = r.players[2 - *winner];
      const PeerId other_id = PeerId(3 - *winner);
      for (int i = 0; i < 50 && !is_member(f.handle, r.welcome.room, *winner); ++i) co_await new_host->wait(in(20ms));
      Snapshot s;
      s.target = other_id;
      s.tick = 7;
      new_host->send_datagram(*encode_gameplay(s));
      auto snap = co_await next_datagram(*other);
      EXPECT_TRUE(snap && std::get<Snapshot>(*snap).tick == 7u);
      // The old host (now a player) leaves; the new host hears it.
      r.host->close(0, "bye");
      auto left = co_await next_control(*new_host);
      EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{*winner}));
      // The new host leaves: the room is dissolved and its last player let go.
      new_host->close(0, "bye");
      const bool other_closed = co_await wait_closed(other.get());
      EXPECT_TRUE(other_closed);
      auto info = other->close_info();
      EXPECT_TRUE(info && info->reason == "host left; room closed");
      for (int i = 0; i < 50 && f.thread_of(r.welcome.room); ++i) co_await other->wait(in(20ms));
      EXPECT_FALSE(f.thread_of(r.welcome.room));
    }
    hosts_from->close();
    players_from->close();
  });
  f.relay->stop();
  EXPECT_TRUE(f.handle.shared->state.open_connections.empty());
}

// Guests whose connection ids carry their hello's steering tag, as the
// game's client sends them, are accepted on their room's thread and never
// handed over, whether they join by code, by invite or from the listing. A
// guest whose id leads elsewhere (an older client's random id does so two
// times in three) still joins, through the hand-over, and so does an
// untagged one.
TEST(RelayServer, GuestsArriveOnTheirRoomsThread) {
  ThreadedFixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Udp::endpoint relay = f.relay->local_endpoint();
    auto hosts_from = f.client_endpoint("127.0.0.1");
    std::vector<std::shared_ptr<Connection>> keep;
    std::vector<std::shared_ptr<transport::Endpoint>> guest_endpoints;
    for (std::uint32_t k = 0; k < 3; ++k) {
      // Each room's guests from an address of their own, under the per-address cap.
      const std::string address = "127.0.0." + std::to_string(10 + k);
      auto guests_from = f.client_endpoint(address.c_str());
      guest_endpoints.push_back(guests_from);
      const Hello open_room = hello::Host{"map_01"};
      auto host = co_await join(*hosts_from, relay, open_room, k);
      if (!host) co_return;
      keep.push_back(host);
      auto w = co_await next_control(*host);
      EXPECT_TRUE(w && std::holds_alternative<control::Welcome>(*w));
      if (!w || !std::holds_alternative<control::Welcome>(*w)) co_return;
      const auto welcome = std::get<control::Welcome>(*w);
      const auto room_thread = f.thread_of(welcome.room);
      EXPECT_EQ(room_thread, std::optional<std::size_t>(k));
      const RelayControl listed = control::Listing{Listing{"tdm", "map_01", 1, 8, 0, 30, 1, ""}};
      co_await send_control(*host, listed);
      for (int i = 0; i < 50 && collect_listings(f.handle, {}, {}).size() <= k; ++i) co_await host->wait(in(20ms));
      const std::uint64_t before = f.relay->handed_over();
      struct Guest {
        const char* how;
        Hello hello;
      };
      const std::vector<Guest> guests = {
          {"by code", hello::JoinCode{*welcome.code}},
          {"by invite", hello::JoinInvite{welcome.room, *welcome.invite}},
          {"from the listing", hello::JoinListed{welcome.room}},
      };
      PeerId next = 1;
      for (const auto& g : guests) {
        EXPECT_EQ(steering_tag(g.hello).value_or(99) % 3, k) << g.how;
        auto c = co_await join(*guests_from, relay, g.hello, steering_tag(g.hello));
        if (!c) co_return;
        keep.push_back(c);
        auto gw = co_await next_control(*c);
        EXPECT_TRUE(gw && std::holds_alternative<control::Welcome>(*gw) &&
                    std::get<control::Welcome>(*gw).peer == next)
            << g.how;
        ++next;
        EXPECT_EQ(f.relay->handed_over(), before) << g.how << ": handed over";
      }
      // Led to another thread: handed over, and served all the same.
      const Hello by_code = hello::JoinCode{*welcome.code};
      auto elsewhere = co_await join(*guests_from, relay, by_code, k + 1);
      if (!elsewhere) co_return;
      keep.push_back(elsewhere);
      auto ew = co_await next_control(*elsewhere);
      EXPECT_TRUE(ew && std::holds_alternative<control::Welcome>(*ew) && std::get<control::Welcome>(*ew).peer == next);
      ++next;
      EXPECT_EQ(f.relay->handed_over(), before + 1);
      auto untagged = co_await join(*guests_from, relay, by_code);
      if (!untagged) co_return;
      keep.push_back(untagged);
      auto uw = co_await next_control(*untagged);
      EXPECT_TRUE(uw && std::holds_alternative<control::Welcome>(*uw) && std::get<control::Welcome>(*uw).peer == next);
      // Each of them reaches its host.
      for (auto* g : {keep[keep.size() - 5].get(), elsewhere.get(), untagged.get()}) {
        g->send_datagram(*encode_gameplay(gameplay::Inputs{{command(1)}}));
        auto delivered = co_await next_datagram(*host);
        EXPECT_TRUE(delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered));
      }
    }
    for (auto& c : keep) c->close(0, "bye");
    hosts_from->close();
    for (auto& e : guest_endpoints) e->close();
  });
  f.relay->stop();
}

// Datagrams are forwarded as they arrive: a malformed one among a member's
// good ones ends that member's session (code 1) and drops what it sent after
// it, while what it sent before and every other member's datagrams still go
// through. Three rooms, one on each relay thread, with their players on one
// client socket, so some arrive on another thread's socket.
TEST(RelayServer, MalformedDatagramAmongGoodOnes) {
  ThreadedFixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Udp::endpoint relay = f.relay->local_endpoint();
    auto hosts_from = f.client_endpoint("127.0.0.1");
    auto players_from = f.client_endpoint("127.0.0.2");
    const Bytes cut = [] {
      Bytes b = *encode_gameplay(gameplay::Inputs{{command(5)}});
      b.pop_back();
      return b;
    }();
    for (int room = 0; room < 3; ++room) {
      const Hello open_room = hello::Host{"map_01"};
      auto host = co_await join(*hosts_from, relay, open_room);
      if (!host) co_return;
      auto w = co_await next_control(*host);
      if (!w || !std::holds_alternative<control::Welcome>(*w)) co_return;
      const Hello by_code = hello::JoinCode{*std::get<control::Welcome>(*w).code};
      auto a = co_await join(*players_from, relay, by_code);
      auto b = co_await join(*players_from, relay, by_code);
      if (!a || !b) co_return;
      // Both hellos are in flight at once, and on a loaded machine either
      // may reach the room first: each player's id is the one it is welcomed
      // with.
      auto wa = co_await next_control(*a);
      auto wb = co_await next_control(*b);
      const bool welcomed =
          wa && std::holds_alternative<control::Welcome>(*wa) && wb && std::holds_alternative<control::Welcome>(*wb);
      EXPECT_TRUE(welcomed);
      if (!welcomed) co_return;
      const PeerId pa = std::get<control::Welcome>(*wa).peer;
      const PeerId pb = std::get<control::Welcome>(*wb).peer;
      EXPECT_NE(pa, pb);
      co_await next_control(*host);
      co_await next_control(*host);

      // In one turn: two good inputs, the cut one, one more good.
      a->send_datagram(*encode_gameplay(gameplay::Inputs{{command(1)}}));
      a->send_datagram(*encode_gameplay(gameplay::Inputs{{command(2)}}));
      a->send_datagram(cut);
      a->send_datagram(*encode_gameplay(gameplay::Inputs{{command(3)}}));
      b->send_datagram(*encode_gameplay(gameplay::Inputs{{command(10)}}));
      const bool a_closed = co_await wait_closed(a.get());
      EXPECT_TRUE(a_closed);
      auto info = a->close_info();
      EXPECT_TRUE(info && info->application && info->code == kCloseRefused);
      auto left = co_await next_control(*host);
      EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{pa}));

      // b goes on both ways.
      b->send_datagram(*encode_gameplay(gameplay::Inputs{{command(11)}}));
      Snapshot s;
      s.target = pb;
      s.tick = 9;
      host->send_datagram(*encode_gameplay(s));
      auto snap = co_await next_datagram(*b);
      EXPECT_TRUE(snap && std::get<Snapshot>(*snap) == s);

      std::vector<std::pair<PeerId, std::uint32_t>> delivered;
      while (delivered.size() < 4) {
        auto d = co_await next_datagram(*host);
        if (!d || !std::holds_alternative<gameplay::InputDelivery>(*d)) break;
        for (const auto& c : std::get<gameplay::InputDelivery>(*d).commands)
          delivered.emplace_back(std::get<gameplay::InputDelivery>(*d).sender, c.sequence);
      }
      std::sort(delivered.begin(), delivered.end());
      std::vector<std::pair<PeerId, std::uint32_t>> want = {{pa, 1}, {pa, 2}, {pb, 10}, {pb, 11}};
      std::sort(want.begin(), want.end());
      EXPECT_EQ(delivered, want) << "room " << room;
      EXPECT_FALSE(host->recv_datagram()) << "nothing of a's after the cut one";
      host->close(0, "bye");
      co_await wait_closed(b.get());
    }
    hosts_from->close();
    players_from->close();
  });
  f.relay->stop();
  EXPECT_TRUE(f.handle.shared->state.open_connections.empty());
}

TEST(RelayServer, RoomLifecycle) {
  Fixture f;
  // The election below must keep the host. Round trips on loopback are alike
  // only on a quiet machine: under load the host's could measure more than
  // the margin above a player's and hand the role over. Counting the host a
  // minute quicker keeps it whatever the load.
  f.handle.host_rtt_bias = -60s;
  f.run([&]() -> asio::awaitable<void> {
    const Hello hello_1 = hello::Host{"map_01"};
    auto host = co_await f.member(hello_1);
    EXPECT_TRUE(host);
    if (!host) co_return;
    auto welcome = co_await next_control(*host);
    EXPECT_TRUE(welcome && std::holds_alternative<control::Welcome>(*welcome));
    if (!welcome) co_return;
    const auto w = std::get<control::Welcome>(*welcome);
    EXPECT_EQ(w.peer, 0);
    EXPECT_EQ(w.map, std::string("map_01"));
    EXPECT_TRUE(w.invite && w.code);
    if (!w.invite || !w.code) co_return;

    // One player by code, one by invite.
    const Hello hello_2 = hello::JoinCode{*w.code};
    auto a = co_await f.member(hello_2);
    auto wa = co_await next_control(*a);
    EXPECT_TRUE(wa && std::get<control::Welcome>(*wa).peer == 1 && !std::get<control::Welcome>(*wa).invite);
    auto joined = co_await next_control(*host);
    EXPECT_TRUE(joined && *joined == RelayControl(control::PeerJoined{1}));
    const Hello hello_3 = hello::JoinInvite{w.room, *w.invite};
    auto b = co_await f.member(hello_3);
    auto wb = co_await next_control(*b);
    EXPECT_TRUE(wb && std::get<control::Welcome>(*wb).peer == 2);
    joined = co_await next_control(*host);
    EXPECT_TRUE(joined && *joined == RelayControl(control::PeerJoined{2}));
    EXPECT_TRUE(is_member(f.handle, w.room, 2));

    // A player's inputs reach the host with the player's id.
    a->send_datagram(*encode_gameplay(gameplay::Inputs{{command(5), command(6)}}));
    auto delivered = co_await next_datagram(*host);
    EXPECT_TRUE(delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered));
    if (delivered) {
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivered).sender, 1);
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivered).commands.size(), 2u);
    }

    // A host snapshot goes to its target only.
    Snapshot s;
    s.target = 2;
    s.tick = 100;
    host->send_datagram(*encode_gameplay(s));
    auto snap = co_await next_datagram(*b);
    EXPECT_TRUE(snap && std::get<Snapshot>(*snap).tick == 100u);
    EXPECT_FALSE(a->recv_datagram());

    // A lobby message to every player, with the host as sender.
    const Bytes hi = *encode_lobby_message(lobby::Start{});
    const RelayControl sent_1 = control::Message{kEveryPlayer, hi};
    co_await send_control(*host, sent_1);
    const std::array<Connection*, 2> players = {a.get(), b.get()};
    for (auto* p : players) {
      auto m = co_await next_control(*p);
      EXPECT_TRUE(m && *m == RelayControl(control::Message{0, hi}));
    }
    // A player's message reaches the host with the player's id.
    const RelayControl sent_2 = control::Message{0, hi};
    co_await send_control(*b, sent_2);
    auto from_b = co_await next_control(*host);
    EXPECT_TRUE(from_b && *from_b == RelayControl(control::Message{2, hi}));

    // An election keeps the host; everyone hears about it.
    const RelayControl sent_3 = control::CallElection{};
    co_await send_control(*host, sent_3);
    const std::array<Connection*, 3> everyone = {host.get(), a.get(), b.get()};
    for (auto* p : everyone) {
      auto m = co_await next_control(*p);
      EXPECT_TRUE(m && *m == RelayControl(control::HostSwap{std::nullopt}));
    }

    // Player b leaves; the host hears it.
    b->close(0, "bye");
    auto left = co_await next_control(*host);
    EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{2}));

    // The host leaves: the room goes and its players are let go.
    host->close(0, "bye");
    const bool a_closed = co_await wait_closed(&*a);
    EXPECT_TRUE(a_closed);
    auto info = a->close_info();
    EXPECT_TRUE(info && info->by_peer && info->application && info->code == 0);
    if (info) {
      EXPECT_EQ(info->reason, std::string("host left; room closed"));
    }
    for (int i = 0; i < 50 && is_member(f.handle, w.room, 0); ++i) co_await a->wait(in(20ms));
    EXPECT_FALSE(is_member(f.handle, w.room, 0));

    // The code no longer finds a room, and the relay says so: a close of
    // its own, which the player's game words as "check the code".
    const Hello hello_4 = hello::JoinCode{*w.code};
    auto late = co_await f.member(hello_4);
    const bool late_closed = co_await wait_closed(&*late);
    EXPECT_TRUE(late_closed);
    info = late->close_info();
    EXPECT_TRUE(info && info->code == kCloseNoSuchLobby);
    if (info) {
      EXPECT_EQ(info->reason, std::string(kNoSuchLobby));
    }
  });
}

TEST(RelayServer, RulesBreakersLoseTheirConnection) {
  Fixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Hello hello_5 = hello::Host{"map_01"};
    auto host = co_await f.member(hello_5);
    auto welcome = co_await next_control(*host);
    if (!welcome) co_return;
    const auto w = std::get<control::Welcome>(*welcome);
    const Hello hello_6 = hello::JoinCode{*w.code};
    auto a = co_await f.member(hello_6);
    co_await next_control(*a);
    co_await next_control(*host);
    auto b = co_await f.member(hello_6);
    co_await next_control(*b);
    co_await next_control(*host);

    // A player may not send snapshots: the relay removes it, and says so.
    Snapshot s;
    s.target = 1;
    a->send_datagram(*encode_gameplay(s));
    const bool a_closed = co_await wait_closed(&*a);
    EXPECT_TRUE(a_closed);
    auto info = a->close_info();
    EXPECT_TRUE(info && info->by_peer && info->application && info->code == kCloseRefused);
    if (info) {
      EXPECT_EQ(info->reason, std::string(kSessionRefused));
    }
    auto left = co_await next_control(*host);
    EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{1}));

    // The host may not send inputs: the relay removes it, and its remaining
    // player hears that the relay removed the host, not that it left.
    host->send_datagram(*encode_gameplay(gameplay::Inputs{{command(1)}}));
    const bool host_closed = co_await wait_closed(&*host);
    EXPECT_TRUE(host_closed);
    info = host->close_info();
    EXPECT_TRUE(info && info->code == kCloseRefused);
    if (info) {
      EXPECT_EQ(info->reason, std::string(kSessionRefused));
    }
    const bool b_closed = co_await wait_closed(&*b);
    EXPECT_TRUE(b_closed);
    info = b->close_info();
    EXPECT_TRUE(info && info->by_peer && info->application && info->code == kCloseOrderly);
    if (info) {
      EXPECT_EQ(info->reason, std::string(kHostRemoved));
    }
  });
}

TEST(RelayServer, BrowsersSeeListings) {
  Fixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Hello hello_7 = hello::Host{"map_01"};
    auto host = co_await f.member(hello_7);
    auto welcome = co_await next_control(*host);
    if (!welcome) co_return;
    const auto w = std::get<control::Welcome>(*welcome);
    Listing listing{"tdm", "map_01", 1, 8, 0, 30, 1, ""};
    const RelayControl sent_4 = control::Listing{listing};
    co_await send_control(*host, sent_4);
    for (int i = 0; i < 50 && collect_listings(f.handle, {}, {}).empty(); ++i) co_await host->wait(in(20ms));

    const Hello hello_8 = hello::Browse{};
    auto browser = co_await f.member(hello_8);
    const RelayControl sent_5 = control::ListLobbies{LobbyQuery{}};
    co_await send_control(*browser, sent_5);
    auto page = co_await next_control(*browser);
    EXPECT_TRUE(page && std::holds_alternative<control::Lobbies>(*page));
    if (page) {
      const auto& lobbies = std::get<control::Lobbies>(*page);
      EXPECT_EQ(lobbies.total, 1);
      EXPECT_TRUE(lobbies.last);
      EXPECT_EQ(lobbies.entries.size(), 1u);
      if (!lobbies.entries.empty()) {
        EXPECT_EQ(lobbies.entries[0].room, w.room);
        EXPECT_EQ(lobbies.entries[0].listing, listing);
        EXPECT_EQ(lobbies.entries[0].members, 1);
      }
    }
    // A player joins from the list.
    const Hello hello_9 = hello::JoinListed{w.room};
    auto a = co_await f.member(hello_9);
    auto wa = co_await next_control(*a);
    EXPECT_TRUE(wa && std::get<control::Welcome>(*wa).peer == 1);

    // Anything else than a lobby question ends the browse session.
    const RelayControl sent_6 = control::CallElection{};
    co_await send_control(*browser, sent_6);
    const bool closed = co_await wait_closed(&*browser);
    EXPECT_TRUE(closed);
    auto info = browser->close_info();
    EXPECT_TRUE(info && info->code == 0);
    if (info) {
      EXPECT_EQ(info->reason, std::string("browse ended"));
    }
    host->close(0, "bye");
    co_await wait_closed(&*a);
  });
}

TEST(RelayServer, ElectionSwapsRoles) {
  Fixture f;
  // Counting the host a minute slower makes either player the better host,
  // however the machine's load spreads the players' own round trips: no
  // round trip measured here can be that long, as the whole test ends within
  // 30 s. (A second was not enough: a player whose handshake spans a stall of
  // the loaded machine measures a round trip of more than that.)
  f.handle.host_rtt_bias = 60s;
  f.run([&]() -> asio::awaitable<void> {
    const Hello open_room = hello::Host{"map_01"};
    auto host = co_await f.member(open_room);
    auto welcome = co_await next_control(*host);
    if (!welcome) co_return;
    const auto w = std::get<control::Welcome>(*welcome);
    const Hello join = hello::JoinCode{*w.code};
    auto a = co_await f.member(join);
    co_await next_control(*a);
    auto b = co_await f.member(join);
    co_await next_control(*b);
    co_await next_control(*host);
    co_await next_control(*host);

    const RelayControl call = control::CallElection{};
    co_await send_control(*host, call);
    const std::array<Connection*, 3> everyone = {host.get(), a.get(), b.get()};
    std::optional<PeerId> winner;
    for (auto* p : everyone) {
      auto m = co_await next_control(*p);
      const bool swap = m && std::holds_alternative<control::HostSwap>(*m);
      EXPECT_TRUE(swap);
      if (!swap) co_return;
      const std::optional<PeerId> chosen = std::get<control::HostSwap>(*m).swap;
      // Every member hears the same choice, and it is one of the players.
      EXPECT_TRUE(chosen && (*chosen == 1 || *chosen == 2));
      if (!chosen) co_return;
      if (!winner) winner = chosen;
      EXPECT_EQ(*chosen, *winner);
    }
    if (!winner || (*winner != 1 && *winner != 2)) co_return;
    Connection* new_host = *winner == 1 ? a.get() : b.get();
    Connection* other = *winner == 1 ? b.get() : a.get();
    const PeerId other_id = *winner == 1 ? 2 : 1;
    // The winner is the host now: its snapshots go out, and the old host's
    // inputs arrive under the winner's old id.
    for (int i = 0; i < 50 && !is_member(f.handle, w.room, *winner); ++i) co_await new_host->wait(in(20ms));
    Snapshot s;
    s.target = other_id;
    s.tick = 7;
    new_host->send_datagram(*encode_gameplay(s));
    auto snap = co_await next_datagram(*other);
    EXPECT_TRUE(snap && std::get<Snapshot>(*snap).tick == 7u);
    host->send_datagram(*encode_gameplay(gameplay::Inputs{{command(1)}}));
    auto delivered = co_await next_datagram(*new_host);
    EXPECT_TRUE(delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered));
    if (delivered && std::holds_alternative<gameplay::InputDelivery>(*delivered)) {
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivered).sender, *winner);
    }
    // The new host leaving dissolves the room.
    new_host->close(0, "bye");
    const bool host_closed = co_await wait_closed(host.get());
    EXPECT_TRUE(host_closed);
    auto info = host->close_info();
    EXPECT_TRUE(info && info->reason == "host left; room closed");
  });
}

// Members whose machines vanish without closing: the relay notices them by
// its idle timeout alone and lets them go as if they had left. A vanished
// player is reported to its host; a vanished host dissolves the room.
TEST(RelayServer, VanishedMembersLeaveTheirRoom) {
  Fixture f(transport::ConnectionTimers{500ms, 100ms});
  f.run([&]() -> asio::awaitable<void> {
    auto host_path = Path::to(f.io, f.server->local_endpoint());
    auto player_path = Path::to(f.io, f.server->local_endpoint());
    const Hello open_room = hello::Host{"map_01"};
    auto host = co_await f.member(open_room, host_path->address());
    EXPECT_TRUE(host);
    if (!host) co_return;
    auto welcome = co_await next_control(*host);
    EXPECT_TRUE(welcome && std::holds_alternative<control::Welcome>(*welcome));
    if (!welcome || !std::holds_alternative<control::Welcome>(*welcome)) co_return;
    const auto w = std::get<control::Welcome>(*welcome);
    const Hello join = hello::JoinCode{*w.code};
    auto a = co_await f.member(join);
    auto b = co_await f.member(join, player_path->address());
    EXPECT_TRUE(a && b);
    if (!a || !b) co_return;
    co_await next_control(*a);
    co_await next_control(*b);
    for (int i = 0; i < 2; ++i) {
      auto joined = co_await next_control(*host);
      EXPECT_TRUE(joined && std::holds_alternative<control::PeerJoined>(*joined));
    }

    // Player 2 vanishes: the host hears that it left, player 1 stays.
    player_path->cut();
    auto left = co_await next_control(*host);
    EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{2}));
    EXPECT_FALSE(is_member(f.handle, w.room, 2));
    EXPECT_TRUE(is_member(f.handle, w.room, 1));
    EXPECT_FALSE(a->closed());

    // The host vanishes: the room goes, and so does its code.
    host_path->cut();
    const bool a_closed = co_await wait_closed(a.get());
    EXPECT_TRUE(a_closed);
    auto info = a->close_info();
    EXPECT_TRUE(info && info->by_peer && info->application && info->code == 0);
    if (info) {
      EXPECT_EQ(info->reason, std::string("host left; room closed"));
    }
    EXPECT_FALSE(is_member(f.handle, w.room, 0));
    auto late = co_await f.member(join);
    const bool late_closed = co_await wait_closed(late.get());
    EXPECT_TRUE(late_closed);
    info = late ? late->close_info() : std::nullopt;
    EXPECT_TRUE(info && info->code == kCloseNoSuchLobby);

    host_path->close();
    player_path->close();
  });
}

TEST(RelayServer, ShutdownClosesMembers) {
  Fixture f;
  bool closed = false;
  std::optional<transport::CloseInfo> info;
  f.run([&]() -> asio::awaitable<void> {
    const Hello open_room = hello::Host{"map_01"};
    auto host = co_await f.member(open_room);
    auto welcome = co_await next_control(*host);
    EXPECT_TRUE(welcome);
    f.server->close();
    closed = co_await wait_closed(host.get());
    info = host->close_info();
  });
  EXPECT_TRUE(closed);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->code, 0u);
  EXPECT_EQ(info->reason, "relay shutdown");
}

// A browser (in no room) and a connection that never sends its hello must
// not hold the relay open after its endpoint closed: serve() returns within
// a few seconds, and each of them is told why.
TEST(RelayServer, ShutdownEndsBrowsersAndSilentConnections) {
  Fixture f;
  bool browser_closed = false, silent_closed = false, served_soon = false;
  std::optional<transport::CloseInfo> info;
  f.run([&]() -> asio::awaitable<void> {
    const Hello browse = hello::Browse{};
    auto browser = co_await f.member(browse);
    const RelayControl ask = control::ListLobbies{LobbyQuery{}};
    co_await send_control(*browser, ask);
    auto page = co_await next_control(*browser);
    EXPECT_TRUE(page && std::holds_alternative<control::Lobbies>(*page));
    auto silent = co_await f.clients->connect(f.server->local_endpoint(), transport::kServerName, in(5s));
    EXPECT_TRUE(silent);
    if (!silent) co_return;

    const auto closed_at = Clock::now();
    f.server->close();
    browser_closed = co_await wait_closed(browser.get());
    silent_closed = co_await wait_closed(silent->get());
    info = browser->close_info();
    while (!f.served && Clock::now() - closed_at < 3s) {
      asio::steady_timer t(f.io, 20ms);
      co_await t.async_wait(asio::use_awaitable);
    }
    served_soon = f.served;
  });
  EXPECT_TRUE(browser_closed);
  EXPECT_TRUE(silent_closed);
  EXPECT_TRUE(served_soon);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->code, 0u);
  EXPECT_EQ(info->reason, "relay shutdown");
}

// Half-open handshakes from one address (the relay's answers after its
// Retry never reach them) keep none of the address's players out, even
// more of them than the address's bound of handshakes: the newest pushes
// the oldest out. Established connections keep their limit of eight, and
// the ninth player is refused with the reason, until one of the eight goes.
TEST(RelayServer, HalfOpenHandshakesKeepNoPlayerOut) {
  Fixture f;
  f.run([&]() -> asio::awaitable<void> {
    const Udp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
    testing_support::LossyLinkSettings cut;
    cut.answers = 1;
    testing_support::LossyLink link(f.io, loopback, f.server->local_endpoint(), cut);
    std::vector<std::shared_ptr<transport::Endpoint>> crowd;
    std::vector<std::shared_ptr<Connection>> half_open;
    for (std::uint32_t i = 0; i < kMaxHandshakesPerAddress + 4; ++i) {
      crowd.push_back(*transport::client_endpoint(f.io, loopback, f.id.certificate));
      half_open.push_back(*crowd.back()->dial(link.endpoint(), transport::kServerName));
    }
    // The relay has answered every ClientHello: it holds them half-open.
    for (int i = 0; i < 250 && link.senders_cut() < half_open.size(); ++i) {
      asio::steady_timer t(f.io, 20ms);
      co_await t.async_wait(asio::use_awaitable);
    }
    EXPECT_EQ(link.senders_cut(), half_open.size());
    std::vector<std::shared_ptr<Connection>> players;
    for (std::uint32_t i = 0; i < kMaxConnectionsPerAddress; ++i) {
      auto c = co_await f.clients->connect(f.server->local_endpoint(), transport::kServerName, in(5s));
      EXPECT_TRUE(c) << "player " << i << ": " << (c ? "" : c.error().to_string());
      if (c) players.push_back(*c);
    }
    auto ninth = co_await f.clients->connect(f.server->local_endpoint(), transport::kServerName, in(5s));
    EXPECT_FALSE(ninth);
    if (!ninth) {
      EXPECT_NE(ninth.error().to_string().find(kTooManyFromAddress), std::string::npos) << ninth.error().to_string();
    }
    // One of the eight leaves: the next player gets in.
    if (!players.empty()) players.front()->close(0, "bye");
    bool in_again = false;
    for (int i = 0; i < 50 && !in_again; ++i) {
      asio::steady_timer t(f.io, 20ms);
      co_await t.async_wait(asio::use_awaitable);
      std::lock_guard lock(f.handle.shared->mutex);
      const auto& open = f.handle.shared->state.open_connections;
      in_again = open.begin() != open.end() && open.begin()->second < kMaxConnectionsPerAddress;
    }
    auto next = co_await f.clients->connect(f.server->local_endpoint(), transport::kServerName, in(5s));
    EXPECT_TRUE(next) << (next ? "" : next.error().to_string());
    if (next) (*next)->close(0, "done");
    for (auto& c : players) c->close(0, "done");
    for (auto& c : half_open) c->close(0, "done");
    for (auto& e : crowd) e->close();
    link.stop();
  });
}

}  // namespace
}  // namespace multiplayer::relay
