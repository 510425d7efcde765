// A bad network link for run tests: a UDP forwarder on a loopback port that
// passes every datagram on to one address and the answers back, losing a
// share of them and holding the rest for a delay, each way, from a seeded
// generator (testing_support::LossyLink).
//
//   tarnwick-lossy-link --to HOST:PORT [--port N] [--loss FRACTION]
//                       [--delay-ms MS] [--seed N] [--loss-from-signal 1]
//                       [--drop-from-signal SECONDS]
//
// Prints "lossy link: listening on port N" once it is ready, then its counts
// every five seconds; runs until it is stopped. With --loss-from-signal the
// link only delays until it gets SIGUSR1, and loses its share from then on
// (a run test turns the loss on once its programs have met). With
// --drop-from-signal each SIGUSR2 drops everything for SECONDS, then the link
// passes as before ("lossy link: dropping everything for N s", then
// "lossy link: passing again").
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include "base/number.hpp"
#include "multiplayer/online/relay_config.hpp"
#include "testing/relay/lossy_link.hpp"

namespace {

struct Options {
  asio::ip::udp::endpoint to;
  std::uint16_t port = 0;
  testing_support::LossyLinkSettings link;
  bool loss_from_signal = false;
  std::uint64_t drop_seconds = 0;
};

bool parse(int argc, char** argv, Options& o) {
  bool have_to = false;
  if (argc % 2 != 1) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--to") {
      auto address = multiplayer::online::parse_socket_address(value);
      if (!address) return false;
      o.to = *address;
      have_to = true;
    } else if (key == "--port") {
      const auto port = base::parse_u64(value);
      if (!port || *port > 65535) return false;
      o.port = static_cast<std::uint16_t>(*port);
    } else if (key == "--loss") {
      const auto loss = base::parse_f64(value);
      if (!loss || !(*loss >= 0.0 && *loss <= 1.0)) return false;
      o.link.loss = *loss;
    } else if (key == "--delay-ms") {
      const auto ms = base::parse_u64(value);
      if (!ms || *ms > 60000) return false;
      o.link.delay = std::chrono::milliseconds(*ms);
    } else if (key == "--loss-from-signal") {
      o.loss_from_signal = value == "1";
    } else if (key == "--drop-from-signal") {
      const auto seconds = base::parse_u64(value);
      if (!seconds || *seconds == 0 || *seconds > 600) return false;
      o.drop_seconds = *seconds;
    } else if (key == "--seed") {
      const auto seed = base::parse_u64(value);
      if (!seed) return false;
      o.link.seed = *seed;
    } else {
      return false;
    }
  }
  return have_to;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: tarnwick-lossy-link --to HOST:PORT [--port N] [--loss FRACTION] [--delay-ms MS] [--seed N]"
                 " [--loss-from-signal 1] [--drop-from-signal SECONDS]\n");
    return 2;
  }
  asio::io_context io(1);
  const asio::ip::udp::endpoint listen(asio::ip::make_address("127.0.0.1"), o.port);
  try {
    testing_support::LossyLinkSettings first = o.link;
    if (o.loss_from_signal) first.loss = 0.0;
    testing_support::LossyLink link(io, listen, o.to, first);
    asio::signal_set signals(io, SIGUSR1);
    if (o.loss_from_signal)
      signals.async_wait([&](const asio::error_code& ec, int) {
        if (ec) return;
        link.set_loss(o.link.loss);
        std::printf("lossy link: losing %g of the datagrams from now on\n", o.link.loss);
        std::fflush(stdout);
      });
    // Each SIGUSR2: nothing passes for the given time, then the loss as it was.
    asio::signal_set drops(io, SIGUSR2);
    asio::steady_timer drop_end(io);
    double loss_before = 0.0;
    bool dropping = false;
    std::function<void()> await_drop = [&] {
      drops.async_wait([&](const asio::error_code& ec, int) {
        if (ec) return;
        if (!dropping) loss_before = link.loss();
        dropping = true;
        link.set_loss(1.0);
        std::printf("lossy link: dropping everything for %llu s\n", static_cast<unsigned long long>(o.drop_seconds));
        std::fflush(stdout);
        drop_end.expires_after(std::chrono::seconds(o.drop_seconds));
        drop_end.async_wait([&](const asio::error_code& e) {
          if (e) return;
          dropping = false;
          link.set_loss(loss_before);
          std::printf("lossy link: passing again\n");
          std::fflush(stdout);
        });
        await_drop();
      });
    };
    if (o.drop_seconds > 0) await_drop();
    std::printf("lossy link: listening on port %u\n", link.endpoint().port());
    std::fflush(stdout);
    asio::steady_timer report(io);
    std::function<void()> every_five = [&] {
      report.expires_after(std::chrono::seconds(5));
      report.async_wait([&](const asio::error_code& ec) {
        if (ec) return;
        std::printf("lossy link: passed %llu, lost %llu\n", static_cast<unsigned long long>(link.passed()),
                    static_cast<unsigned long long>(link.lost()));
        std::fflush(stdout);
        every_five();
      });
    };
    every_five();
    io.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lossy link: %s\n", e.what());
    return 1;
  }
  return 0;
}
