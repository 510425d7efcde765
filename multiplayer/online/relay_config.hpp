#pragma once
// Which relay the game talks to, where its certificate is found, and the
// relay the program can run inside itself for testing (the "test relay").
// Settings come from the environment and are read afresh on every call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "base/error.hpp"
#include "multiplayer/relay/rooms.hpp"
#include "multiplayer/transport/quic.hpp"

namespace multiplayer::online {

struct RelayEndpoint {
  std::string label;
  std::string address;  // host:port, the host a name, an IPv4 literal or a bracketed IPv6 literal
  std::optional<std::filesystem::path> cert_file;
  std::optional<std::span<const std::uint8_t>> builtin_cert;
  friend bool operator==(const RelayEndpoint& a, const RelayEndpoint& b) {
    auto same_cert = [](const auto& x, const auto& y) {
      return x.has_value() == y.has_value() && (!x || (x->data() == y->data() && x->size() == y->size()));
    };
    return a.label == b.label && a.address == b.address && a.cert_file == b.cert_file &&
           same_cert(a.builtin_cert, b.builtin_cert);
  }
};

// The relay built into the program: its label, address and certificate. No
// relay runs there for this build: it stands for "no relay set up".
RelayEndpoint builtin_relay_endpoint();
// What a player is told, instead of the program dialling the built-in entry,
// when no relay is set up; the log says how to set one up (kNoRelayHowTo).
inline constexpr std::string_view kNoRelaySetUp =
    "Online play isn't available: no online server is set up for this game. Private Match plays against bots.";
inline constexpr std::string_view kNoRelayHowTo =
    "TARNWICK_RELAY names a relay server's address and port (for example 192.168.1.20:7777); the tarnwick-relay "
    "program runs one";

RelayEndpoint default_relay_endpoint();
std::vector<RelayEndpoint> relay_list();
RelayEndpoint parse_relay_entry(std::string_view entry);
bool relay_is_local(const RelayEndpoint& endpoint);
base::Result<asio::ip::udp::endpoint> resolve_relay_address(const RelayEndpoint& endpoint);
std::optional<std::filesystem::path> relay_cert_path();

// A socket address literal: "1.2.3.4:5" or "[::1]:5", no name lookup.
base::Result<asio::ip::udp::endpoint> parse_socket_address(std::string_view text);

struct RelayServer {
  std::shared_ptr<transport::Endpoint> endpoint;
  relay::RelayHandle handle;
};

// Where a relay started here listens (TARNWICK_RELAY_BIND, else the
// default) and a fresh certificate for it.
struct RelaySetup {
  asio::ip::udp::endpoint bind;
  transport::RelayIdentity identity;
};
base::Result<RelaySetup> prepare_relay(const asio::ip::udp::endpoint& default_bind);
// Writes a relay's certificate to the shared certificate file. Only a relay
// that holds its port does: one that could not bind must not replace the
// certificate of the relay that serves there.
base::Result<void> publish_relay_certificate(const transport::RelayIdentity& identity);

// The relay program's command line: "--threads N" (1 to 64) sets how many
// threads serve; without it, half the cores, two to eight.
inline constexpr std::size_t kMaxRelayThreads = 64;
std::size_t default_relay_threads(unsigned hardware_threads);
base::Result<std::size_t> relay_program_threads(std::span<const std::string_view> args, unsigned hardware_threads);

// Opens the test relay's endpoint with a fresh certificate, which is
// written to the shared certificate file once the port is bound.
base::Result<RelayServer> bind_relay_endpoint(asio::io_context& io, const asio::ip::udp::endpoint& default_bind);

// Starts the in-process relay on its own thread "test-relay" once per
// process; blocks until it has started or failed.
base::Result<void> start_test_relay(const asio::ip::udp::endpoint& address);
// Whether this process's test relay has started (tests that need a fresh
// one skip when another test of the same process started it).
bool test_relay_started();

}  // namespace multiplayer::online
