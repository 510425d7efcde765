// A relay as a process of its own, for tests and for people who host one.
// The bind address comes from TARNWICK_RELAY_BIND (default 0.0.0.0:7777) and
// the certificate, made fresh at every start, is written to the path from
// TARNWICK_RELAY_CERT (or the per-user data folder) for clients to pin once
// the port is bound. It
// serves on several threads: "--threads N", else half the machine's cores,
// two to eight, which run ahead of ordinary work where the system allows it.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/relay/server.hpp"

namespace {
// The nice value the serving threads ask for.
constexpr int kRelayNice = -10;
}  // namespace

int main(int argc, char** argv) {
  using namespace multiplayer;
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const auto threads = online::relay_program_threads(args, std::thread::hardware_concurrency());
  if (!threads) {
    std::fprintf(stderr, "tarnwick-relay: %s\n", threads.error().to_string().c_str());
    return 2;
  }
  // Only this thread takes the stop signals; the relay's threads inherit the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const asio::ip::udp::endpoint fallback(asio::ip::address_v4::any(), 7777);
  auto setup = online::prepare_relay(fallback);
  if (!setup) {
    std::fprintf(stderr, "tarnwick-relay: %s\n", setup.error().to_string().c_str());
    return 1;
  }
  auto server = relay::RelayServer::start(setup->bind, setup->identity.certificate, setup->identity.private_key,
                                          *threads, relay::new_handle());
  if (!server) {
    std::fprintf(stderr, "tarnwick-relay: %s\n", server.error().to_string().c_str());
    return 1;
  }
  // The port is this relay's: its certificate may now replace the one clients trust.
  if (auto published = online::publish_relay_certificate(setup->identity); !published) {
    std::fprintf(stderr, "tarnwick-relay: %s\n", published.error().to_string().c_str());
    (*server)->stop();
    return 1;
  }
  // Other work on the machine must not hold datagrams back: the serving
  // threads ask to run ahead of it (refused without the privilege).
  const std::size_t raised = (*server)->raise_priority(kRelayNice);
  if (raised < (*server)->threads())
    std::printf("tarnwick-relay: serving at the ordinary priority (%zu of %zu threads raised)\n", raised,
                (*server)->threads());
  std::printf("tarnwick-relay: listening on port %u\n", static_cast<unsigned>((*server)->local_endpoint().port()));
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop_signals, &signal);
  (*server)->stop();
  return 0;
}
