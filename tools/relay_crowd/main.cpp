// Many connections from one address to a relay, for run tests: what a
// household or a carrier's shared address brings beside a player.
//
//   tarnwick-relay-crowd --to HOST:PORT --cert FILE [--half-open N]
//                        [--browsers N] [--seconds S]
//
// --half-open N: N handshakes the relay answers and never sees finished
// (each an Initial, the relay's Retry, a real ClientHello; everything the
// relay sends after its Retry is dropped), renewed all along so that N
// begun in the last four seconds are always there. Prints "relay crowd: N
// handshakes half-open" once the relay has answered N ClientHellos.
// --browsers N: N connections that finish their handshake and browse the
// relay's lobbies, held open. Prints "relay crowd: N browsers connected"
// once each has had its answer, or "relay crowd: a browser was refused:
// WHY". Runs for S seconds (120 unless given), then ends by itself.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "base/fs.hpp"
#include "base/number.hpp"
#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/transport/quic.hpp"
#include "testing/relay/lossy_link.hpp"

namespace {

namespace mt = multiplayer::transport;
namespace mp = multiplayer::protocol;
using Udp = asio::ip::udp;

struct Options {
  Udp::endpoint to;
  std::string cert;
  std::uint64_t half_open = 0;
  std::uint64_t browsers = 0;
  std::uint64_t seconds = 120;
};

bool parse(int argc, char** argv, Options& o) {
  bool have_to = false;
  if (argc % 2 != 1) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    std::optional<std::uint64_t> n;
    if (key == "--to") {
      auto address = multiplayer::online::parse_socket_address(value);
      if (!address) return false;
      o.to = *address;
      have_to = true;
    } else if (key == "--cert") {
      o.cert = value;
    } else if ((key == "--half-open" || key == "--browsers" || key == "--seconds") &&
               (n = base::parse_u64(value)) && *n <= 1000) {
      (key == "--half-open" ? o.half_open : key == "--browsers" ? o.browsers : o.seconds) = *n;
    } else {
      return false;
    }
  }
  return have_to && !o.cert.empty();
}

void say(const std::string& line) {
  std::printf("relay crowd: %s\n", line.c_str());
  std::fflush(stdout);
}

std::string why(const mt::Connection& c, const base::Error& e) {
  if (auto info = c.close_info(); info && !info->reason.empty()) return info->reason;
  return e.to_string();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: tarnwick-relay-crowd --to HOST:PORT --cert FILE [--half-open N] [--browsers N] [--seconds S]\n");
    return 2;
  }
  auto cert = base::read_file(o.cert);
  if (!cert) {
    std::fprintf(stderr, "relay crowd: %s\n", cert.error().to_string().c_str());
    return 1;
  }
  const mt::Bytes certificate(cert->begin(), cert->end());
  asio::io_context io(1);
  const Udp::endpoint any(asio::ip::make_address("127.0.0.1"), 0);
  const auto end = mt::Clock::now() + std::chrono::seconds(o.seconds);
  std::vector<std::shared_ptr<mt::Endpoint>> endpoints;
  std::vector<std::shared_ptr<mt::Connection>> held;

  // Half-open handshakes: through a link that brings each one only the Retry back.
  testing_support::LossyLinkSettings cut;
  cut.answers = 1;
  testing_support::LossyLink link(io, any, o.to, cut);
  // Each is renewed after four seconds: N of them stay fresh all along, as a
  // sender of a steady N/4 Initials a second keeps them. The old ones are
  // left to time out unseen (a close would tell the relay they went).
  const std::chrono::milliseconds renew(o.half_open ? 4000 / static_cast<long>(o.half_open) : 0);
  auto next_dial = mt::Clock::now();
  auto dial_half_open = [&]() -> bool {
    auto ep = mt::client_endpoint(io, any, certificate);
    if (!ep) {
      std::fprintf(stderr, "relay crowd: %s\n", ep.error().to_string().c_str());
      return false;
    }
    endpoints.push_back(*ep);
    auto c = (*ep)->dial(link.endpoint(), mt::kServerName);
    if (c) held.push_back(*c);
    return true;
  };

  std::uint64_t connected = 0;
  for (std::uint64_t i = 0; i < o.browsers; ++i) {
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto ep = mt::client_endpoint(io, any, certificate);
          if (!ep) co_return;
          endpoints.push_back(*ep);
          auto c = (*ep)->dial(o.to, mt::kServerName);
          if (!c) co_return;
          auto conn = *c;
          held.push_back(conn);
          auto shaken = co_await conn->handshake(mt::Clock::now() + std::chrono::seconds(10));
          if (!shaken) {
            say("a browser was refused: " + why(*conn, shaken.error()));
            co_return;
          }
          (void)conn->open_stream();
          const mp::Hello browse = mp::hello::Browse{};
          const auto hello = *mp::encode_hello(browse);
          (void)co_await mt::write_control_frame(*conn, hello, mt::Clock::now() + std::chrono::seconds(5));
          const mp::RelayControl ask = mp::control::ListLobbies{mp::LobbyQuery{}};
          const auto question = *mp::encode_relay_control(ask);
          (void)co_await mt::write_control_frame(*conn, question, mt::Clock::now() + std::chrono::seconds(5));
          auto answer = co_await mt::read_control_frame(*conn, mt::Clock::now() + std::chrono::seconds(10));
          if (!answer) {
            say("a browser was refused: " + why(*conn, answer.error()));
            co_return;
          }
          if (++connected == o.browsers) say(std::to_string(connected) + " browsers connected");
        },
        asio::detached);
  }

  asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](const asio::error_code& ec, int) {
    if (!ec) io.stop();
  });
  asio::steady_timer tick(io);
  bool told = o.half_open == 0;
  std::function<void()> look = [&] {
    if (o.half_open > 0 && mt::Clock::now() >= next_dial) {
      if (!dial_half_open()) {
        io.stop();
        return;
      }
      next_dial += renew;
    }
    if (!told && link.senders_cut() >= o.half_open) {
      told = true;
      say(std::to_string(o.half_open) + " handshakes half-open");
    }
    if (mt::Clock::now() >= end) {
      io.stop();
      return;
    }
    tick.expires_after(std::chrono::milliseconds(50));
    tick.async_wait([&](const asio::error_code& ec) {
      if (!ec) look();
    });
  };
  look();
  io.run();
  for (auto& c : held) c->close(0, "crowd done");
  link.stop();
  for (auto& ep : endpoints) ep->close();
  io.restart();
  io.run_for(std::chrono::milliseconds(100));
  return 0;
}
