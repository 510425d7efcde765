// A relay as a process of its own, for tests and for people who host one.
// The bind address comes from TARNWICK_RELAY_BIND (default 0.0.0.0:7777) and
// the certificate, made fresh at every start, is written to the path from
// TARNWICK_RELAY_CERT (or the per-user data folder) for clients to pin.
#include <csignal>
#include <cstdio>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/relay/server.hpp"

int main() {
  using namespace multiplayer;
  asio::io_context io(1);
  const asio::ip::udp::endpoint fallback(asio::ip::address_v4::any(), 7777);
  auto server = online::bind_relay_endpoint(io, fallback);
  if (!server) {
    std::fprintf(stderr, "tarnwick-relay: %s\n", server.error().to_string().c_str());
    return 1;
  }
  std::printf("tarnwick-relay: listening on port %u\n", static_cast<unsigned>(server->endpoint->local_endpoint().port()));
  std::fflush(stdout);
  asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](const asio::error_code& ec, int) {
    if (!ec) server->endpoint->close();
  });
  bool done = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await relay::serve(server->endpoint, server->handle);
        done = true;
        stop.cancel();
      },
      asio::detached);
  io.run();
  return done ? 0 : 1;
}
