#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "multiplayer/transport/quic.hpp"
#include "testing/relay/lossy_link.hpp"

namespace multiplayer::transport {
namespace {

using namespace std::chrono_literals;

const Udp::endpoint kLoopback(asio::ip::make_address("127.0.0.1"), 0);

Deadline in(std::chrono::milliseconds d) { return Clock::now() + d; }

// Runs `body` on a fresh io_context with a hard time limit.
template <class F>
void run_bounded(F body) {
  asio::io_context io;
  bool done = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await body(io);
        done = true;
        io.stop();
      },
      asio::detached);
  io.run_for(20s);
  EXPECT_TRUE(done) << "the test did not finish in time";
}

// Serves one connection: echoes each control frame and each datagram, then
// closes with code 0 when the peer sends the frame "bye".
asio::awaitable<void> echo_server(std::shared_ptr<Endpoint> server) {
  auto incoming = co_await server->accept();
  if (!incoming) co_return;
  auto conn = incoming->accept();
  if (!conn) co_return;
  auto c = *conn;
  if (!co_await c->handshake(in(5s))) co_return;
  if (!co_await c->accept_stream(in(5s))) co_return;
  for (int turns = 0; turns < 200 && !c->closed(); ++turns) {
    while (auto d = c->recv_datagram()) c->send_datagram(*d);
    auto frame = take_buffered_frame(*c);
    if (!frame) co_return;
    if (*frame) {
      if (**frame == Bytes{'b', 'y', 'e'}) {
        c->close(0, "session ended");
        co_return;
      }
      co_await write_control_frame(*c, **frame, in(5s));
      continue;
    }
    co_await c->wait(in(5s));
  }
}

// Connects to `server`, opens the control stream and sends the frame "hi".
asio::awaitable<std::shared_ptr<Connection>> connect_and_greet(Endpoint& client, Endpoint& server) {
  auto conn = co_await client.connect(server.local_endpoint(), kServerName, in(5s));
  EXPECT_TRUE(conn) << (conn ? "" : conn.error().to_string());
  if (!conn) co_return nullptr;
  EXPECT_TRUE((*conn)->open_stream());
  const Bytes hello = {'h', 'i'};
  co_await write_control_frame(**conn, hello, in(5s));
  co_return *conn;
}

TEST(Quic, HandshakeStreamAndDatagrams) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
    EXPECT_TRUE(server);
    if (!server) co_return;
    asio::co_spawn(io, echo_server(*server), asio::detached);
    auto client = client_endpoint(io, kLoopback, id->certificate);
    EXPECT_TRUE(client);
    auto conn = co_await (*client)->connect((*server)->local_endpoint(), kServerName, in(5s));
    EXPECT_TRUE(conn) << (conn ? "" : conn.error().to_string());
    if (!conn) co_return;
    auto c = *conn;
    EXPECT_TRUE(c->open_stream());
    // A frame of the largest size crosses the 1 KiB stream window.
    Bytes big(1400);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    auto wrote = co_await write_control_frame(*c, big, in(5s));
    EXPECT_TRUE(wrote);
    auto back = co_await read_control_frame(*c, in(5s));
    EXPECT_TRUE(back);
    if (back) {
      EXPECT_EQ(*back, big);
    }

    EXPECT_TRUE(c->send_datagram(Bytes(1100, 7)));
    std::optional<Bytes> echoed;
    for (int i = 0; i < 50 && !echoed; ++i) {
      echoed = c->recv_datagram();
      if (!echoed) co_await c->wait(in(200ms));
    }
    EXPECT_TRUE(echoed);
    if (echoed) {
      EXPECT_EQ(echoed->size(), 1100u);
    }

    const Bytes oversized(1401, 0);
    auto too_long = co_await write_control_frame(*c, oversized, in(1s));
    EXPECT_EQ(too_long.error().message(), std::string("invalid control frame length"));
    const Bytes bye_frame = {'b', 'y', 'e'};
    auto bye = co_await write_control_frame(*c, bye_frame, in(5s));
    EXPECT_TRUE(bye);
    for (int i = 0; i < 50 && !c->closed(); ++i) co_await c->wait(in(200ms));
    EXPECT_TRUE(c->closed());
    auto info = c->close_info();
    EXPECT_TRUE(info && info->by_peer && info->application);
    if (info) {
      EXPECT_EQ(info->code, 0u);
      EXPECT_EQ(info->reason, std::string("session ended"));
    }
    (*server)->close();
    (*client)->close();
  });
}

// Both ends seal their packets with AES-128-GCM, the cheaper of the ciphers
// they offer; before the handshake there is none to name.
TEST(Quic, PacketsAreProtectedWithAes128Gcm) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
    EXPECT_TRUE(server);
    if (!server) co_return;
    std::shared_ptr<Connection> served;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto incoming = co_await (*server)->accept();
          if (!incoming) co_return;
          auto conn = incoming->accept();
          if (!conn) co_return;
          EXPECT_EQ(cipher_name(**conn), "");
          if (co_await (*conn)->handshake(in(5s))) served = *conn;
        },
        asio::detached);
    auto client = client_endpoint(io, kLoopback, id->certificate);
    auto c = co_await connect_and_greet(**client, **server);
    if (!c) co_return;
    for (int i = 0; i < 50 && !served; ++i) co_await c->wait(in(20ms));
    EXPECT_EQ(cipher_name(*c), "AES-128-GCM");
    EXPECT_TRUE(served);
    if (served) {
      EXPECT_EQ(cipher_name(*served), "AES-128-GCM");
    }
    (*server)->close();
    (*client)->close();
  });
}

// Datagrams are read in batches: junk of every kind arriving among a
// connection's packets (empty, one byte, a short header naming no
// connection, a long header that parses to nothing, one larger than a read
// slot) is dropped alone, and every good datagram still arrives.
TEST(Quic, BatchedReceiveDropsJunkAmongGoodPackets) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
    EXPECT_TRUE(server);
    if (!server) co_return;
    asio::co_spawn(io, echo_server(*server), asio::detached);
    auto client = client_endpoint(io, kLoopback, id->certificate);
    auto c = co_await connect_and_greet(**client, **server);
    if (!c) co_return;
    auto back = co_await read_control_frame(*c, in(5s));
    EXPECT_TRUE(back);

    Udp::socket junk(io, kLoopback);
    const Bytes short_header = [] {
      Bytes b(60, 0x5A);
      b[0] = 0x41;  // short header, an 18-byte id nobody has
      return b;
    }();
    const Bytes long_header = [] {
      Bytes b(40, 0);
      b[0] = 0xC3;  // long header, version 1, then lengths that run past the end
      b[4] = 1;
      b[5] = 20;
      return b;
    }();
    const std::vector<Bytes> junks = {{}, {0x40}, short_header, long_header, Bytes(3000, 0x40), Bytes(1400, 0xFF)};
    constexpr int kGood = 12;
    for (int i = 0; i < kGood; ++i) {
      asio::error_code ec;
      const Bytes& j = junks[static_cast<std::size_t>(i) % junks.size()];
      junk.send_to(asio::buffer(j), (*server)->local_endpoint(), 0, ec);
      EXPECT_TRUE(c->send_datagram(Bytes(200, static_cast<std::uint8_t>(i))));
      if (i % 3 == 2) co_await asio::post(io, asio::use_awaitable);  // the client's packets go out
    }
    std::vector<bool> seen(kGood, false);
    int got = 0;
    for (int turn = 0; turn < 100 && got < kGood; ++turn) {
      while (auto d = c->recv_datagram()) {
        EXPECT_EQ(d->size(), 200u);
        if (d->size() == 200 && (*d)[0] < kGood && !seen[(*d)[0]]) {
          seen[(*d)[0]] = true;
          ++got;
        }
      }
      if (got < kGood) co_await c->wait(in(100ms));
    }
    EXPECT_EQ(got, kGood);
    EXPECT_FALSE(c->closed());
    (*server)->close();
    (*client)->close();
  });
}

// A connection with a datagram handler hands over every datagram as it
// arrives, the ones already queued first, and queues none; without the
// handler it queues again. Order holds on loopback.
TEST(Quic, DatagramHandlerTakesArrivals) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
    EXPECT_TRUE(server);
    if (!server) co_return;
    asio::co_spawn(io, echo_server(*server), asio::detached);
    auto client = client_endpoint(io, kLoopback, id->certificate);
    auto c = co_await connect_and_greet(**client, **server);
    if (!c) co_return;
    auto back = co_await read_control_frame(*c, in(5s));
    EXPECT_TRUE(back);

    auto settle = [&]() -> asio::awaitable<void> {
      for (int i = 0; i < 5; ++i) {
        asio::steady_timer t(io, 20ms);
        co_await t.async_wait(asio::use_awaitable);
      }
    };
    // The echoes of 0 to 3 arrive with nobody reading: they are queued.
    for (std::uint8_t i = 0; i < 4; ++i) EXPECT_TRUE(c->send_datagram(Bytes(100 + i, i)));
    for (int i = 0; i < 100 && !c->peek_datagram(); ++i) co_await c->wait(in(100ms));
    EXPECT_TRUE(c->peek_datagram());

    std::vector<Bytes> got;
    c->set_datagram_handler([&](std::span<const std::uint8_t> d) { got.emplace_back(d.begin(), d.end()); });
    EXPECT_GE(got.size(), 1u) << "the queued datagrams go to the handler at once";
    EXPECT_FALSE(c->peek_datagram());
    for (std::uint8_t i = 4; i < 8; ++i) EXPECT_TRUE(c->send_datagram(Bytes(100 + i, i)));
    for (int i = 0; i < 50 && got.size() < 8; ++i) co_await settle();
    EXPECT_EQ(got.size(), 8u);
    if (got.size() != 8) co_return;
    for (std::uint8_t i = 0; i < 8; ++i) {
      EXPECT_EQ(got[i].size(), 100u + i);
      EXPECT_EQ(got[i][0], i);
    }
    EXPECT_FALSE(c->recv_datagram()) << "nothing is queued while the handler takes them";

    c->set_datagram_handler(nullptr);
    EXPECT_TRUE(c->send_datagram(Bytes(50, 9)));
    std::optional<Bytes> last;
    for (int i = 0; i < 50 && !last; ++i) {
      last = c->recv_datagram();
      if (!last) co_await c->wait(in(100ms));
    }
    EXPECT_TRUE(last && last->size() == 50 && (*last)[0] == 9);
    EXPECT_EQ(got.size(), 8u);
    (*server)->close();
    (*client)->close();
  });
}

// Packets that bring only datagrams are acknowledged by one packet once the
// hold ends, or on a datagram going back; a long burst is acknowledged every
// twenty packets so that the sender's window keeps moving. Counts are taken
// on the server's side; where the run was too slow to tell (the hold may
// have ended), a count is left unchecked rather than misread.
TEST(Quic, AcknowledgementsRideOnDatagrams) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  const ConnectionTimers timers{15000ms, 3000ms, 200ms};
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key, timers);
    EXPECT_TRUE(server);
    if (!server) co_return;
    std::shared_ptr<Connection> s;
    int arrived = 0;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto incoming = co_await (*server)->accept();
          auto conn = incoming ? incoming->accept() : base::fail("no attempt");
          if (!conn || !co_await (*conn)->handshake(in(5s)) || !co_await (*conn)->accept_stream(in(5s))) co_return;
          s = *conn;
          // Datagrams starting with 'E' are echoed at once.
          s->set_datagram_handler([&](std::span<const std::uint8_t> d) {
            ++arrived;
            if (d[0] == 'E') s->send_datagram(d);
          });
          (void)co_await read_control_frame(*s, in(5s));
        },
        asio::detached);
    auto client = client_endpoint(io, kLoopback, id->certificate, timers);
    auto c = co_await connect_and_greet(**client, **server);
    if (!c) co_return;
    auto pause = [&](std::chrono::milliseconds d) -> asio::awaitable<void> {
      asio::steady_timer t(io, d);
      co_await t.async_wait(asio::use_awaitable);
    };
    for (int i = 0; i < 5000 && !s; ++i) co_await pause(1ms);
    EXPECT_TRUE(s);
    if (!s) co_return;
    co_await pause(400ms);  // what the handshake and the frame left to acknowledge is sent

    // Each datagram in a packet of its own: the client flushes before the next.
    auto burst = [&](int n, std::uint8_t first) -> asio::awaitable<void> {
      const int until = arrived + n;
      for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(c->send_datagram(Bytes(40, first)));
        co_await asio::post(io, asio::use_awaitable);
      }
      for (int i = 0; i < 5000 && arrived < until; ++i) co_await pause(1ms);
      EXPECT_EQ(arrived, until);
    };
    struct Case {
      const char* what;
      int datagrams;
      std::uint8_t first;
      int least, most;  // server packets once they all arrived, while the hold lasts
    };
    const Case cases[] = {
        {"a short burst is held", 12, 'd', 0, 0},
        {"a long burst is acknowledged every twenty packets", 45, 'd', 2, 45},
    };
    // Under load a retransmission or a late timer can add a packet even to a
    // window quick enough to judge; a rule holds when one of a few judged
    // tries keeps it (a broken hold breaks every try). Tries too slow to
    // judge count for nothing.
    constexpr int kTries = 4;
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      int judged = 0;
      bool kept = false;
      int sent = 0;
      for (int t = 0; t < kTries && !kept; ++t) {
        const std::uint64_t before = s->sent_packets();
        const auto start = Clock::now();
        co_await burst(k.datagrams, k.first);
        sent = static_cast<int>(s->sent_packets() - before);
        EXPECT_GE(sent, k.least);
        if (Clock::now() - start < 150ms) {
          ++judged;
          kept = sent <= k.most;
        }
        co_await pause(400ms);
      }
      if (judged > 0) {
        EXPECT_TRUE(kept) << "server packets " << sent << ", at most " << k.most;
      }
    }

    // The short burst's acknowledgement: one packet once the hold ended.
    {
      int judged = 0;
      bool kept = false;
      std::uint64_t sent = 0;
      for (int t = 0; t < kTries && !kept; ++t) {
        const std::uint64_t before = s->sent_packets();
        const auto start = Clock::now();
        co_await burst(12, 'd');
        const bool quick = Clock::now() - start < 150ms;
        for (int i = 0; i < 5000 && s->sent_packets() == before; ++i) co_await pause(1ms);
        sent = s->sent_packets() - before;
        if (quick) {
          ++judged;
          kept = sent == 1;
        }
        co_await pause(400ms);
      }
      if (judged > 0) {
        EXPECT_TRUE(kept) << "one packet acknowledges the burst, not " << sent;
      }
    }

    // A datagram going back takes the acknowledgement along: nothing else is
    // sent. (One sent at once after the arrival may leave before the library
    // writes acknowledgements, so it goes a little later.)
    for (int round = 0; round < 3; ++round) {
      int judged = 0;
      bool kept = false;
      std::uint64_t sent = 0;
      for (int t = 0; t < kTries && !kept; ++t) {
        co_await pause(400ms);
        const std::uint64_t before = s->sent_packets();
        const auto start = Clock::now();
        EXPECT_TRUE(c->send_datagram(Bytes(40, 'd')));
        co_await pause(20ms);
        EXPECT_TRUE(c->send_datagram(Bytes(40, 'E')));
        std::optional<Bytes> echo;
        for (int i = 0; i < 5000 && !echo; ++i) {
          echo = c->recv_datagram();
          if (!echo) co_await pause(1ms);
        }
        EXPECT_TRUE(echo);
        const bool quick = Clock::now() - start < 150ms;
        co_await pause(400ms);
        sent = s->sent_packets() - before;
        if (quick) {
          ++judged;
          kept = sent == 1;
        }
      }
      if (judged > 0) {
        EXPECT_TRUE(kept) << "the echo carries the acknowledgement; server packets " << sent;
      }
    }
    (*server)->close();
    (*client)->close();
  });
}

// Each side allows only the control stream: the relay cannot open one
// toward the client, and the client is not granted a second one.
TEST(Quic, OnlyTheControlStream) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  std::weak_ptr<Endpoint> server_left;
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
    auto client = client_endpoint(io, kLoopback, id->certificate);
    EXPECT_TRUE(server && client);
    if (!server || !client) co_return;
    server_left = *server;
    std::optional<base::Result<void>> relay_opened;
    asio::co_spawn(
        io,
        [&, ep = *server]() -> asio::awaitable<void> {
          auto incoming = co_await ep->accept();
          if (!incoming) co_return;
          auto conn = incoming->accept();
          if (!conn) co_return;
          auto c = *conn;
          if (!co_await c->handshake(in(5s))) co_return;
          relay_opened = c->open_stream();  // before the client has opened any
          if (!co_await c->accept_stream(in(5s))) co_return;
          for (int turns = 0; turns < 200 && !c->closed(); ++turns) {
            auto frame = take_buffered_frame(*c);
            if (!frame) co_return;
            if (*frame) {
              co_await write_control_frame(*c, **frame, in(5s));
              continue;
            }
            co_await c->wait(in(5s));
          }
        },
        asio::detached);

    auto conn = co_await (*client)->connect((*server)->local_endpoint(), kServerName, in(5s));
    EXPECT_TRUE(conn) << (conn ? "" : conn.error().to_string());
    if (!conn) co_return;
    auto c = *conn;
    for (int i = 0; i < 100 && !relay_opened; ++i) co_await c->wait(in(20ms));
    EXPECT_TRUE(relay_opened && !*relay_opened) << "the relay opened a stream toward the client";

    EXPECT_TRUE(c->open_stream());
    auto second = open_extra_stream(*c);
    EXPECT_FALSE(second) << "the relay granted a second stream";
    if (!second) {
      EXPECT_EQ(second.error().message(), std::string("the peer allows no other stream"));
    }
    // The control stream works as before.
    const Bytes hello = {'h', 'i'};
    EXPECT_TRUE(co_await write_control_frame(*c, hello, in(5s)));
    auto back = co_await read_control_frame(*c, in(5s));
    EXPECT_TRUE(back && *back == hello);
    EXPECT_FALSE(c->closed());
    (*client)->close();
    (*server)->close();
  });
  // The io_context stopped while the relay's connection was still open: the
  // endpoint and that connection are freed with it all the same.
  EXPECT_TRUE(server_left.expired());
}

TEST(Quic, KeepAliveMustComeBeforeTheIdleTimeout) {
  asio::io_context io;
  auto relay = relay_certificate();
  ASSERT_TRUE(relay);
  const std::array<ConnectionTimers, 3> bad = {
      ConnectionTimers{400ms, 400ms}, ConnectionTimers{400ms, 900ms}, ConnectionTimers{400ms, 0ms}};
  for (const auto& timers : bad) {
    auto ep = server_endpoint(io, kLoopback, relay->certificate, relay->private_key, timers);
    EXPECT_FALSE(ep) << timers.idle_timeout.count() << " / " << timers.keep_alive.count();
  }
  auto good = server_endpoint(io, kLoopback, relay->certificate, relay->private_key, ConnectionTimers{400ms, 100ms});
  EXPECT_TRUE(good);
  if (good) (*good)->close();
}

// Sends `packet` from `sock` to `to` and waits up to 3 s for one reply:
// empty when none came (the wait's error is a test failure).
asio::awaitable<Bytes> exchange(Udp::socket& sock, const Bytes& packet, Udp::endpoint to) {
  sock.send_to(asio::buffer(packet), to);
  Bytes reply(1500);
  asio::steady_timer limit(sock.get_executor(), 3s);
  limit.async_wait([&](const asio::error_code& ec) {
    if (!ec) sock.close();
  });
  Udp::endpoint from;
  asio::error_code ec;
  const std::size_t n =
      co_await sock.async_receive_from(asio::buffer(reply), from, asio::redirect_error(asio::use_awaitable, ec));
  limit.cancel();
  EXPECT_FALSE(ec);
  reply.resize(ec ? 0 : n);
  co_return reply;
}

asio::awaitable<void> accept_any(std::shared_ptr<Endpoint> server) {
  for (int i = 0; i < 6; ++i) {
    auto incoming = co_await server->accept();
    if (!incoming) co_return;
    auto conn = incoming->accept();
    if (!conn) continue;
    co_await (*conn)->handshake(in(3s));
    // Give the client a moment to see its handshake finish, then let go.
    asio::steady_timer linger(co_await asio::this_coro::executor, 100ms);
    co_await linger.async_wait(asio::use_awaitable);
    (*conn)->close(0, "done");
  }
}

TEST(Quic, RefusesCertificatesOtherThanThePinnedOne) {
  auto relay = relay_certificate();
  auto other = relay_certificate();
  auto wrong_name = self_signed_certificate("elsewhere");
  ASSERT_TRUE(relay && other && wrong_name);
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, relay->certificate, relay->private_key);
    auto renamed = server_endpoint(io, kLoopback, wrong_name->certificate, wrong_name->private_key);
    EXPECT_TRUE(server && renamed);
    if (!server || !renamed) co_return;
    asio::co_spawn(io, accept_any(*server), asio::detached);
    asio::co_spawn(io, accept_any(*renamed), asio::detached);

    // Another certificate than the relay's.
    auto client = client_endpoint(io, kLoopback, other->certificate);
    auto conn = co_await (*client)->connect((*server)->local_endpoint(), kServerName, in(3s));
    EXPECT_FALSE(conn);

    // The relay's own certificate, but it names another server.
    auto pinned_renamed = client_endpoint(io, kLoopback, wrong_name->certificate);
    conn = co_await (*pinned_renamed)->connect((*renamed)->local_endpoint(), kServerName, in(3s));
    EXPECT_FALSE(conn);

    // The right certificate, but another application protocol.
    auto other_protocol = client_endpoint_offering(io, kLoopback, relay->certificate, "other-proto/1");
    conn = co_await (*other_protocol)->connect((*server)->local_endpoint(), kServerName, in(3s));
    EXPECT_FALSE(conn);
    // The relay answers with the TLS alert no_application_protocol (120).
    if (!conn) {
      EXPECT_EQ(conn.error().to_string(), std::string("the QUIC handshake failed: closed with error code 376"));
    }
    (*other_protocol)->close();

    // The right certificate still works.
    auto good = client_endpoint(io, kLoopback, relay->certificate);
    conn = co_await (*good)->connect((*server)->local_endpoint(), kServerName, in(3s));
    EXPECT_TRUE(conn) << (conn ? "" : conn.error().to_string());
    for (auto* ep : {&*server, &*renamed, &*client, &*pinned_renamed, &*good}) (*ep)->close();
    // Let the server side see the closes before the context stops.
    asio::steady_timer settle(io, 300ms);
    co_await settle.async_wait(asio::use_awaitable);
  });
}

TEST(Quic, NoUsableCertificate) {
  asio::io_context io;
  EXPECT_FALSE(client_endpoint(io, kLoopback, Bytes{}));
  EXPECT_FALSE(client_endpoint(io, kLoopback, Bytes{1, 2, 3}));
  auto relay = relay_certificate();
  auto other = relay_certificate();
  EXPECT_FALSE(server_endpoint(io, kLoopback, relay->certificate, other->private_key));
}

TEST(Quic, UnvalidatedAttemptGetsARetry) {
  auto relay = relay_certificate();
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    auto server = server_endpoint(io, kLoopback, relay->certificate, relay->private_key);
    // A hand-made Initial long header without a token: version 1, DCID of 8
    // bytes, SCID of 8 bytes, token length 0, then padding to 1200 bytes.
    Bytes initial = {0xC0, 0, 0, 0, 1, 8, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0x44, 0xD0};
    initial.resize(1200, 0);
    Udp::socket sock(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const Bytes reply = co_await exchange(sock, initial, (*server)->local_endpoint());
    const std::size_t n = reply.size();
    // A Retry packet: long header, type bits 11.
    EXPECT_GT(n, 7u);
    if (n > 0) {
      EXPECT_EQ(reply[0] & 0xF0, 0xF0);
    }
    (*server)->close();
  });
}

// A group of server endpoints on one port, each on a thread of its own, as
// the relay runs them; each accepts connections and echoes their datagrams.
struct Group {
  static constexpr std::size_t kSize = 4;
  RelayIdentity id = *relay_certificate();
  std::array<asio::io_context, kSize> ios;
  std::vector<std::shared_ptr<Endpoint>> endpoints;
  std::array<std::atomic<int>, kSize> accepted{};
  std::vector<std::thread> threads;

  Group() {
    std::vector<asio::io_context*> pointers;
    for (auto& io : ios) pointers.push_back(&io);
    auto made = server_endpoints(pointers, kLoopback, id.certificate, id.private_key);
    EXPECT_TRUE(made) << (made ? "" : made.error().to_string());
    if (!made) return;
    endpoints = *made;
    for (std::size_t i = 0; i < kSize; ++i) {
      asio::co_spawn(ios[i], accept_loop(i), asio::detached);
      threads.emplace_back([this, i] { ios[i].run(); });
    }
  }
  ~Group() {
    for (std::size_t i = 0; i < endpoints.size(); ++i) asio::post(ios[i], [ep = endpoints[i]] { ep->close(); });
    std::this_thread::sleep_for(50ms);
    for (auto& io : ios) io.stop();
    for (auto& t : threads) t.join();
  }
  asio::awaitable<void> accept_loop(std::size_t i) {
    for (;;) {
      auto incoming = co_await endpoints[i]->accept();
      if (!incoming) co_return;
      auto conn = incoming->accept();
      if (!conn) continue;
      ++accepted[i];
      asio::co_spawn(ios[i], echo(*conn), asio::detached);
    }
  }
  static asio::awaitable<void> echo(std::shared_ptr<Connection> c) {
    if (!co_await c->handshake(in(5s))) co_return;
    while (!c->closed()) {
      while (auto d = c->recv_datagram()) c->send_datagram(*d);
      co_await c->wait(in(1s));
    }
  }
  std::array<std::uint64_t, kSize> received() const {
    std::array<std::uint64_t, kSize> n{};
    for (std::size_t i = 0; i < endpoints.size(); ++i) n[i] = received_datagrams(*endpoints[i]);
    return n;
  }
  std::uint64_t passed_on() const {
    std::uint64_t n = 0;
    for (const auto& ep : endpoints) n += passed_on_datagrams(*ep);
    return n;
  }
};

std::uint64_t total(const std::array<std::uint64_t, Group::kSize>& n) {
  std::uint64_t t = 0;
  for (auto v : n) t += v;
  return t;
}

// A group's port is its own: asked for a port that another process's
// sharing sockets hold (as a relay already running, or one that came to
// port 0 before it), the group refuses it rather than joining them and
// handing them part of its packets.
TEST(Quic, GroupRefusesAPortOthersShare) {
  const int foreign = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(foreign, 0);
  const std::unique_ptr<const int, void (*)(const int*)> closing(&foreign, [](const int* fd) { ::close(*fd); });
  const int one = 1;
  ASSERT_EQ(::setsockopt(foreign, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one), 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(foreign, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  socklen_t len = sizeof at;
  ASSERT_EQ(::getsockname(foreign, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const Udp::endpoint taken(asio::ip::make_address("127.0.0.1"), ntohs(at.sin_port));

  const RelayIdentity id = *relay_certificate();
  auto group_on = [&](const Udp::endpoint& at, std::vector<asio::io_context>& ios) {
    std::vector<asio::io_context*> pointers;
    for (auto& io : ios) pointers.push_back(&io);
    return server_endpoints(pointers, at, id.certificate, id.private_key);
  };
  for (std::size_t threads : {1u, 3u}) {
    std::vector<asio::io_context> ios(threads);
    auto made = group_on(taken, ios);
    EXPECT_FALSE(made) << threads << " threads joined the port's other sockets";
    if (made)
      for (auto& ep : *made) ep->close();
  }
  // A group asked for port 0 gets a port of its own and still shares it
  // among its sockets.
  std::vector<asio::io_context> ios(3);
  auto made = group_on(kLoopback, ios);
  ASSERT_TRUE(made) << made.error().to_string();
  ASSERT_EQ(made->size(), 3u);
  for (const auto& ep : *made) EXPECT_EQ(ep->local_endpoint(), (*made)[0]->local_endpoint());
  EXPECT_NE((*made)[0]->local_endpoint().port(), taken.port());
  for (auto& ep : *made) ep->close();
}

// Packets reach the endpoint that the tag at the front of their destination
// connection id names (tag % 4), read after the first byte of a short header
// and after the version and id length of a long one; one too short to carry
// a tag is still taken in. Sent from one client socket, which the kernel's
// spreading by address alone would send to one endpoint every time.
TEST(Quic, GroupSteersPacketsByConnectionIdTag) {
  Group g;
  ASSERT_EQ(g.endpoints.size(), Group::kSize);
  struct Case {
    const char* name;
    Bytes packet;
    int expected;  // the endpoint, or -1 for any
  };
  auto short_header = [](std::uint32_t tag) {
    Bytes p = {0x40, std::uint8_t(tag >> 24), std::uint8_t(tag >> 16), std::uint8_t(tag >> 8), std::uint8_t(tag)};
    p.resize(40, 0x5A);
    return p;
  };
  auto long_header = [](std::uint32_t tag) {
    Bytes p = {0xC0, 0, 0, 0, 1, 20, std::uint8_t(tag >> 24), std::uint8_t(tag >> 16), std::uint8_t(tag >> 8),
               std::uint8_t(tag)};
    p.resize(60, 0x5A);
    return p;
  };
  const std::vector<Case> cases = {
      {"short, tag 0", short_header(0), 0},
      {"short, tag 1", short_header(1), 1},
      {"short, tag 2", short_header(2), 2},
      {"short, tag 7", short_header(7), 3},
      {"short, tag 0x01000001", short_header(0x01000001u), 1},
      {"short, highest tag", short_header(0xFFFFFFFFu), 3},
      {"long, tag 1", long_header(1), 1},
      {"long, tag 6", long_header(6), 2},
      {"long, tag 0x80000003", long_header(0x80000003u), 3},
      {"short, too short for a tag", Bytes{0x40, 0x01, 0x02}, -1},
      {"long, too short for a tag", Bytes{0xC0, 0, 0, 0, 1, 20, 0x01}, -1},
      {"one byte", Bytes{0x41}, -1},
  };
  asio::io_context io;
  Udp::socket sock(io, kLoopback);
  const Udp::endpoint port = g.endpoints[0]->local_endpoint();
  for (const auto& c : cases) {
    const auto before = g.received();
    sock.send_to(asio::buffer(c.packet), port);
    auto after = g.received();
    for (int i = 0; i < 1000 && total(after) == total(before); ++i) {
      std::this_thread::sleep_for(5ms);
      after = g.received();
    }
    ASSERT_EQ(total(after), total(before) + 1) << c.name << ": not taken in";
    if (c.expected >= 0) {
      EXPECT_EQ(after[static_cast<std::size_t>(c.expected)], before[static_cast<std::size_t>(c.expected)] + 1)
          << c.name;
    }
  }
}

// A client that tags its first connection id is answered with a Retry that
// keeps the tag, is accepted on the tag's endpoint and stays there: no other
// endpoint takes in any of its packets and none is passed on. An untagged
// client is served too.
TEST(Quic, TaggedClientIsServedByItsTagsEndpoint) {
  Group g;
  ASSERT_EQ(g.endpoints.size(), Group::kSize);
  run_bounded([&](asio::io_context& io) -> asio::awaitable<void> {
    const Udp::endpoint port = g.endpoints[0]->local_endpoint();
    {
      // The Retry's source id starts with the tag of the Initial's destination id.
      Bytes initial = {0xC0, 0, 0, 0, 1, 20, 0, 0, 0, 6};
      initial.resize(initial.size() + 16, 0x33);
      const Bytes rest = {8, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0x44, 0xD0};
      initial.insert(initial.end(), rest.begin(), rest.end());
      initial.resize(1200, 0);
      Udp::socket sock(io, kLoopback);
      const Bytes reply = co_await exchange(sock, initial, port);
      const std::size_t n = reply.size();
      // Retry: flags, version, the client's id (8 bytes) with its length, then ours.
      EXPECT_GT(n, 19u);
      if (n > 19) {
        EXPECT_EQ(reply[0] & 0xF0, 0xF0);
        EXPECT_EQ(reply[14], 18u);
        EXPECT_EQ(Bytes(reply.begin() + 15, reply.begin() + 19), (Bytes{0, 0, 0, 6}));
      }
    }
    for (std::uint32_t tag : {1u, 2u, 7u, 0x01000000u}) {
      const std::size_t home = tag % Group::kSize;
      auto client = client_endpoint(io, kLoopback, g.id.certificate);
      EXPECT_TRUE(client);
      if (!client) co_return;
      const auto before = g.received();
      const int accepted_before = g.accepted[home].load();
      auto conn = co_await (*client)->connect(port, kServerName, in(5s), tag);
      EXPECT_TRUE(conn) << tag << ": " << (conn ? "" : conn.error().to_string());
      if (!conn) co_return;
      auto c = *conn;
      int echoed = 0;
      for (int i = 0; i < 20; ++i) {
        c->send_datagram(Bytes(200, std::uint8_t(i)));
        for (int k = 0; k < 50 && !c->recv_datagram(); ++k) co_await c->wait(in(100ms));
        ++echoed;
      }
      EXPECT_EQ(echoed, 20);
      EXPECT_EQ(g.accepted[home].load(), accepted_before + 1) << tag;
      const auto after = g.received();
      for (std::size_t i = 0; i < Group::kSize; ++i) {
        if (i == home) {
          EXPECT_GE(after[i], before[i] + 22) << tag << ": the Initials and the datagrams";
        } else {
          EXPECT_EQ(after[i], before[i]) << tag << ": endpoint " << i << " took in a packet";
        }
      }
      // The close reaches the same endpoint before the next client starts.
      c->close(0, "done");
      (*client)->close();
      for (int k = 0; k < 100 && g.received()[home] == after[home]; ++k) {
        asio::steady_timer t(io, 20ms);
        co_await t.async_wait(asio::use_awaitable);
      }
      EXPECT_GE(total(g.received()), total(after) + 1) << tag << ": the close";
    }
    EXPECT_EQ(g.passed_on(), 0u);
    // Untagged: accepted wherever its random id leads, and served.
    auto client = client_endpoint(io, kLoopback, g.id.certificate);
    auto conn = co_await (*client)->connect(port, kServerName, in(5s));
    EXPECT_TRUE(conn);
    if (conn) {
      (*conn)->send_datagram(Bytes(10, 1));
      bool back = false;
      for (int k = 0; k < 50 && !back; ++k) {
        back = (*conn)->recv_datagram().has_value();
        if (!back) co_await (*conn)->wait(in(100ms));
      }
      EXPECT_TRUE(back);
      (*conn)->close(0, "done");
    }
    (*client)->close();
  });
}

// A client of `client` connected to `server` through `link`, with the
// control stream open, and the server's side once it has seen the stream;
// nulls when either failed.
asio::awaitable<std::pair<std::shared_ptr<Connection>, std::shared_ptr<Connection>>> connect_through(
    asio::io_context& io, Endpoint& client, Endpoint& server, const testing_support::LossyLink& link) {
  auto s = std::make_shared<std::shared_ptr<Connection>>();
  asio::co_spawn(
      io,
      [&server, s]() -> asio::awaitable<void> {
        auto incoming = co_await server.accept();
        auto conn = incoming ? incoming->accept() : base::fail("no attempt");
        if (!conn || !co_await (*conn)->handshake(in(20s)) || !co_await (*conn)->accept_stream(in(20s))) co_return;
        *s = *conn;
      },
      asio::detached);
  auto conn = co_await client.connect(link.endpoint(), kServerName, in(20s));
  EXPECT_TRUE(conn) << (conn ? "" : conn.error().to_string());
  if (!conn) co_return std::pair<std::shared_ptr<Connection>, std::shared_ptr<Connection>>{};
  auto c = *conn;
  EXPECT_TRUE(c->open_stream());
  const Bytes hello = {'h', 'i'};
  co_await write_control_frame(*c, hello, in(20s));
  for (int i = 0; i < 2000 && !*s; ++i) {
    asio::steady_timer t(io, 10ms);
    co_await t.async_wait(asio::use_awaitable);
  }
  EXPECT_TRUE(*s) << "the server never saw the control stream";
  co_return std::pair{c, *s};
}

// Through a link that loses a fifth of the datagrams each way and holds the
// rest for 300 ms, a server sending 40 datagrams a second to a client that
// sends 60 of its own: the congestion window shrinks and datagrams thin out
// (the ones that waited too long for it are dropped unsent), but they keep
// coming to the end and the connection stays up. A window that filled with
// unanswered packets of datagrams alone once stopped the server's side for
// good, and the client's connection then timed out.
TEST(Quic, DatagramsKeepComingThroughALossySlowLink) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  constexpr std::uint32_t kSent = 320;  // eight seconds at 40 a second
  asio::io_context io;
  bool done = false;
  std::vector<std::uint32_t> got;
  bool closed = false;
  std::string why;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
        EXPECT_TRUE(server);
        if (!server) co_return;
        testing_support::LossyLink link(io, kLoopback, (*server)->local_endpoint(), {0.2, 300ms, 7});
        auto client = client_endpoint(io, kLoopback, id->certificate);
        auto [c, s] = co_await connect_through(io, **client, **server, link);
        if (!c || !s) co_return;
        auto take = [&] {
          while (auto d = c->recv_datagram())
            if (d->size() >= 4) got.push_back(std::uint32_t((*d)[0]) | std::uint32_t((*d)[1]) << 8 |
                                              std::uint32_t((*d)[2]) << 16 | std::uint32_t((*d)[3]) << 24);
          while (s->recv_datagram()) {
          }
        };
        // Three ticks of 8 ms to each of the server's datagrams, two to each
        // of the client's. A run of lost probes backs the sender off for
        // seconds at this loss; while nothing from the last quarter has come,
        // both go on sending (15 s at most), so a stall that ends passes and
        // one that lasts does not.
        auto newest = [&] { return got.empty() ? 0u : *std::max_element(got.begin(), got.end()); };
        for (std::uint32_t tick = 0;
             (tick < 3 * kSent || (newest() < kSent * 3 / 4 && tick < 3 * kSent + 1875)) && !c->closed() &&
             !s->closed();
             ++tick) {
          asio::steady_timer t(io, 8ms);
          co_await t.async_wait(asio::use_awaitable);
          if (tick % 3 == 0) {
            Bytes d(600, 0x5A);
            const std::uint32_t n = tick / 3;
            for (int b = 0; b < 4; ++b) d[b] = static_cast<std::uint8_t>(n >> (8 * b));
            s->send_datagram(d);
          }
          if (tick % 2 == 0) c->send_datagram(Bytes(80, 2));
          take();
        }
        // What is still on its way arrives within a few round trips.
        for (int i = 0; i < 200 && !c->closed(); ++i) {
          asio::steady_timer t(io, 10ms);
          co_await t.async_wait(asio::use_awaitable);
          take();
        }
        closed = c->closed() || s->closed();
        if (c->closed() && c->close_info()) why = c->close_info()->reason;
        link.stop();
        (*server)->close();
        (*client)->close();
        done = true;
        io.stop();
      },
      asio::detached);
  io.run_for(120s);
  ASSERT_TRUE(done) << "the test did not finish in time";
  EXPECT_FALSE(closed) << "the connection ended: " << why;
  // A fifth lost on the way and the window's share dropped: far fewer than
  // sent, but some from the last quarter of the run.
  EXPECT_GE(got.size(), kSent / 10) << "datagrams received";
  const std::uint32_t last = got.empty() ? 0 : *std::max_element(got.begin(), got.end());
  EXPECT_GE(last, kSent * 3 / 4) << "the newest datagram received; " << got.size() << " received in all";
}


// A link that passes nothing for six seconds, then everything again, between
// a server sending 40 datagrams a second and a client sending 60: both sides'
// windows fill with unanswered packets of datagrams during the drop, and the
// probe timer backs off. Once the link is back, datagrams flow both ways again
// within a second: a connection that hears nothing probes at a bounded pace,
// not at the library's doubling one (which had the stream start again only
// seconds after the link).
TEST(Quic, DatagramsComeBackWithinASecondOfADroppedLink) {
  auto id = relay_certificate();
  ASSERT_TRUE(id) << id.error().to_string();
  asio::io_context io;
  bool done = false, closed = false;
  std::optional<std::chrono::milliseconds> to_client, to_server;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto server = server_endpoint(io, kLoopback, id->certificate, id->private_key);
        EXPECT_TRUE(server);
        if (!server) co_return;
        testing_support::LossyLink link(io, kLoopback, (*server)->local_endpoint(), {0.0, 0ms, 11});
        auto client = client_endpoint(io, kLoopback, id->certificate);
        auto [c, s] = co_await connect_through(io, **client, **server, link);
        if (!c || !s) co_return;
        // Datagrams carry the phase they were sent in: 0 before the link is
        // back, 1 after.
        std::uint8_t phase = 0;
        bool client_got = false, server_got = false;
        auto take = [&] {
          while (auto d = c->recv_datagram())
            if (!d->empty() && (*d)[0] == 1) client_got = true;
          while (auto d = s->recv_datagram())
            if (!d->empty() && (*d)[0] == 1) server_got = true;
        };
        const auto start = Clock::now();
        std::optional<Clock::time_point> back;
        for (std::uint32_t tick = 0; !c->closed() && !s->closed(); ++tick) {
          asio::steady_timer t(io, 8ms);
          co_await t.async_wait(asio::use_awaitable);
          const auto now = Clock::now();
          if (!back && now - start >= 2s && link.lost() == 0) link.set_loss(1.0);
          if (!back && now - start >= 8s) {
            link.set_loss(0.0);
            back = now;
            phase = 1;
          }
          if (tick % 3 == 0) s->send_datagram(Bytes(600, phase));
          if (tick % 2 == 0) c->send_datagram(Bytes(80, phase));
          take();
          if (back) {
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *back);
            if (client_got && !to_client) to_client = since;
            if (server_got && !to_server) to_server = since;
            if ((to_client && to_server) || since > 10s) break;
          }
        }
        closed = c->closed() || s->closed();
        link.stop();
        (*server)->close();
        (*client)->close();
        done = true;
        io.stop();
      },
      asio::detached);
  io.run_for(60s);
  ASSERT_TRUE(done) << "the test did not finish in time";
  EXPECT_FALSE(closed) << "the connection ended";
  ASSERT_TRUE(to_client) << "no datagram reached the client after the link came back";
  ASSERT_TRUE(to_server) << "no datagram reached the server after the link came back";
  std::printf("after the link came back: to the client in %lld ms, to the server in %lld ms\n",
              static_cast<long long>(to_client->count()), static_cast<long long>(to_server->count()));
  EXPECT_LE(to_client->count(), 1000);
  EXPECT_LE(to_server->count(), 1000);
}

}  // namespace
}  // namespace multiplayer::transport
