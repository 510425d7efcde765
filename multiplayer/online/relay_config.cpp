/*
 * Works out which relay a client should use and sets up the relay that this process can host. On
 * the client side, environment variables are turned into labelled endpoints, with the built-in one
 * as the last resort, and addresses stay plain text until they are resolved. On the hosting side,
 * the bind address and certificate are prepared, the endpoint is bound, and the certificate is
 * then written to disk. The test relay runs that hosting path on a detached thread and reports the
 * bind outcome back through a promise. A mutex-guarded flag lets it start successfully once per
 * process.
 */
#include "multiplayer/online/relay_config.hpp"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/address.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/utf8.hpp"
#include "multiplayer/relay/server.hpp"

namespace multiplayer::online {

namespace {

using Udp = asio::ip::udp;

// No relay is deployed for this build; the built-in entry names a
// documentation address, and its certificate belongs to no running relay, so
// a client that falls back to it fails verification instead of trusting
// anything silently.
constexpr std::string_view kBuiltinAddress = "203.0.113.10:7777";
#include "multiplayer/online/builtin_relay_cert.inc"

// Returns the bytes unchecked, for values used as file paths. A variable set to nothing still
// yields an engaged optional, so callers that care must test for empty themselves.
std::optional<std::string> raw_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// IPv6 hosts get brackets so the port's colon stays distinct, as in [::1]:7777, which is also the
// form parse_socket_address accepts.
std::string format_endpoint(const Udp::endpoint& ep) {
  if (ep.address().is_v6()) return fmt::format("[{}]:{}", ep.address().to_string(), ep.port());
  return fmt::format("{}:{}", ep.address().to_string(), ep.port());
}

}  // namespace

RelayEndpoint builtin_relay_endpoint() {
  return RelayEndpoint{"eu", std::string(kBuiltinAddress), std::nullopt,
                       std::span<const std::uint8_t>(kBuiltinCertificate, sizeof kBuiltinCertificate)};
}

// A blank TARNWICK_RELAY falls through to the built-in entry. An override carries neither a
// certificate file nor certificate bytes.
RelayEndpoint default_relay_endpoint() {
  if (auto v = base::env_text("TARNWICK_RELAY")) {
    const std::string_view trimmed = base::trim_unicode(*v);
    if (!trimmed.empty()) return RelayEndpoint{"local", std::string(trimmed), std::nullopt, std::nullopt};
  }
  return builtin_relay_endpoint();
}

// The result always has at least one entry. Blank items are skipped, so "a=h:1,,b=h:2" gives two
// relays, and a list of nothing but commas gives the default one.
std::vector<RelayEndpoint> relay_list() {
  std::vector<RelayEndpoint> out;
  if (auto v = base::env_text("TARNWICK_RELAYS")) {
    std::string_view rest = *v;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = base::trim_unicode(rest.substr(0, comma));
      if (!item.empty()) out.push_back(parse_relay_entry(item));
      // On the last item find returned npos, so substr took the whole remainder; stopping here
      // also keeps npos + 1 from wrapping to 0 and looping forever.
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (out.empty()) out.push_back(default_relay_endpoint());
  return out;
}

// Splits "label=address@certificate"; "eu=host:7777@certs/eu.der" gives label "eu" and address
// "host:7777". Nothing is validated here: a malformed address only surfaces in
// resolve_relay_address.
RelayEndpoint parse_relay_entry(std::string_view entry) {
  RelayEndpoint e;
  // The certificate part comes off first, because a path may itself contain '=' or ':' and would
  // confuse the splits below.
  if (const std::size_t at = entry.find('@'); at != std::string_view::npos) {
    e.cert_file = std::filesystem::path(std::string(base::trim_unicode(entry.substr(at + 1))));
    entry = entry.substr(0, at);
  }
  std::string_view label_text;
  if (const std::size_t eq = entry.find('='); eq != std::string_view::npos) {
    label_text = base::trim_unicode(entry.substr(0, eq));
    e.address = std::string(base::trim_unicode(entry.substr(eq + 1)));
  } else if (const std::size_t colon = entry.find(':'); colon != std::string_view::npos) {
    // Without a label the host name stands in for it, while the address keeps the full text.
    label_text = entry.substr(0, colon);
    e.address = std::string(entry);
  } else {
    label_text = entry;
    e.address = std::string(entry);
  }
  for (char c : label_text) {
    // The limit counts kept characters, not input ones. "eu-west" becomes "euwest", and
    // "[::1]:7777" leaves only "[" as label text, which filters down to nothing and ends as
    // "relay".
    if (e.label.size() == 16) break;
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (word) e.label.push_back(c);
  }
  if (e.label.empty()) e.label = "relay";
  return e;
}

// Resolves first, so a host name that maps to loopback counts as well as a literal one; this may
// block on a name lookup. If resolving fails or finds another address, the answer depends on
// whether a bind override is set.
bool relay_is_local(const RelayEndpoint& endpoint) {
  if (auto ep = resolve_relay_address(endpoint)) {
    const auto a = ep->address();
    if (a.is_v4() && a.to_v4().to_bytes()[0] == 127) return true;
    if (a.is_v6() && a.to_v6() == asio::ip::address_v6::loopback()) return true;
  }
  // A value that is not valid text counts as unset, like the other relay settings.
  return base::env_text("TARNWICK_RELAY_BIND").has_value();
}

base::Result<Udp::endpoint> resolve_relay_address(const RelayEndpoint& endpoint) {
  auto invalid = [&] { return base::fail("The relay address \"" + endpoint.address + "\" isn't valid."); };
  const std::string_view text = endpoint.address;
  // The last colon separates the port, since an IPv6 host contains colons of its own.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return invalid();
  std::string host(text.substr(0, colon));
  const std::string port(text.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Asio treats an empty service as none given, which would resolve to port 0 instead of failing.
  if (port.empty()) return invalid();
  asio::io_context io;
  Udp::resolver resolver(io);
  asio::error_code ec;
  // This overload is synchronous, so the local io_context never needs to run. The first result
  // wins.
  auto results = resolver.resolve(host, port, ec);
  if (ec || results.empty()) return invalid();
  return results.begin()->endpoint();
}

// An explicit TARNWICK_RELAY_CERT wins even when empty, whereas an empty LOCALAPPDATA is passed
// over. Empty optional means there is no place for the certificate.
std::optional<std::filesystem::path> relay_cert_path() {
  if (auto p = raw_env("TARNWICK_RELAY_CERT")) return std::filesystem::path(*p);
  // LOCALAPPDATA is a raw path too, whatever bytes it holds.
  if (auto p = raw_env("LOCALAPPDATA"); p && !p->empty()) return std::filesystem::path(*p) / "tarnwick" / "relay.der";
  auto folder = base::user_data_dir();
  if (!folder) return std::nullopt;
  return *folder / "relay.der";
}

// Accepts numeric addresses only and never does a name lookup, unlike resolve_relay_address.
base::Result<Udp::endpoint> parse_socket_address(std::string_view text) {
  auto bad = [] { return base::fail("invalid socket address syntax"); };
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return bad();
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  const auto port = base::parse_u32(port_text);
  // The range check must precede the narrowing cast below, where 65536 would turn into port 0.
  if (!port || *port > 65535 || port_text.empty() || port_text[0] == '+') return bad();
  asio::error_code ec;
  const auto address = asio::ip::make_address(std::string(host), ec);
  if (ec || address.is_v6() != bracketed) return bad();
  return Udp::endpoint(address, static_cast<std::uint16_t>(*port));
}

// An unset or blank override keeps default_bind, but a malformed one is an error, so a typo
// doesn't quietly bind elsewhere.
base::Result<RelaySetup> prepare_relay(const Udp::endpoint& default_bind) {
  Udp::endpoint bind = default_bind;
  if (auto v = base::env_text("TARNWICK_RELAY_BIND")) {
    const std::string_view trimmed = base::trim_unicode(*v);
    if (!trimmed.empty()) {
      auto parsed = parse_socket_address(trimmed);
      if (!parsed) return base::fail(base::Error("TARNWICK_RELAY_BIND isn't an address", parsed.error()));
      bind = *parsed;
    }
  }
  auto identity = TW_TRY(transport::relay_certificate());
  return RelaySetup{bind, std::move(identity)};
}

base::Result<void> publish_relay_certificate(const transport::RelayIdentity& identity) {
  auto path = relay_cert_path();
  // Having nowhere to write counts as success, so a relay can still start.
  if (!path) return {};
  // A bare file name has no parent, so there is no folder to create.
  auto written = path->has_parent_path() ? base::create_folders(path->parent_path()) : base::Result<void>{};
  if (written) written = base::atomic_write_file(*path, identity.certificate);
  if (!written) return base::fail(base::Error(fmt::format("Couldn't write {}", path->string()), written.error()));
  return {};
}

// Half the hardware threads, kept within 2 to 8: 12 gives 6, 32 gives 8, and 0, which the standard
// library reports when the count is unknown, gives 2.
std::size_t default_relay_threads(unsigned hardware_threads) {
  return std::clamp<std::size_t>(hardware_threads / 2, 2, 8);
}

// Expects args without the program name, since anything unrecognised is an error. If the option is
// repeated, the last value wins.
base::Result<std::size_t> relay_program_threads(std::span<const std::string_view> args, unsigned hardware_threads) {
  std::size_t threads = default_relay_threads(hardware_threads);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view value;
    if (args[i] == "--threads") {
      if (i + 1 == args.size()) return base::fail("--threads needs a value");
      value = args[++i];
    } else if (args[i].starts_with("--threads=")) {
      value = args[i].substr(10);
    } else {
      return base::fail(fmt::format("unknown argument \"{}\"", args[i]));
    }
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Comparing end with the end of the text rejects trailing characters: "4x" parses as 4 but
    // stops early.
    if (ec != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxRelayThreads)
      return base::fail(fmt::format("--threads takes a whole number from 1 to {}", kMaxRelayThreads));
    threads = n;
  }
  return threads;
}

base::Result<RelayServer> bind_relay_endpoint(asio::io_context& io, const Udp::endpoint& default_bind) {
  auto setup = TW_TRY(prepare_relay(default_bind));
  auto endpoint =
      TW_TRY(transport::server_endpoint(io, setup.bind, setup.identity.certificate, setup.identity.private_key));
  // The certificate is published only after binding succeeds, so a failed bind leaves the existing
  // file alone.
  if (auto published = publish_relay_certificate(setup.identity); !published) {
    endpoint->close();
    return std::unexpected(published.error());
  }
  spdlog::info("online: started a relay on {} for testing", format_endpoint(endpoint->local_endpoint()));
  return RelayServer{std::move(endpoint), relay::new_handle()};
}

namespace {

void run_test_relay_thread(std::promise<base::Result<void>> report, Udp::endpoint address) {
  pthread_setname_np(pthread_self(), "test-relay");
  try {
    // Declared before server so that it is destroyed after it.
    asio::io_context io(1);
    auto server = bind_relay_endpoint(io, address);
    if (!server) {
      report.set_value(std::unexpected(server.error()));
      return;
    }
    // Must come before io.run(), which blocks while the relay has work; start_test_relay is
    // waiting for this value.
    report.set_value(base::Result<void>{});
    asio::co_spawn(io, relay::serve(server->endpoint, server->handle), asio::detached);
    io.run();
  } catch (const std::exception& e) {
    try {
      report.set_value(base::fail(base::Error("The test relay failed", base::Error(e.what()))));
    } catch (...) {
      // The report was already sent; the relay ends with its thread.
    }
  }
}

}  // namespace

namespace {
std::mutex test_relay_lock;
// Set after a successful start and not set back when the relay thread ends.
bool test_relay_running = false;
}  // namespace

bool test_relay_started() {
  std::lock_guard guard(test_relay_lock);
  return test_relay_running;
}

// Holds the lock until the thread reports, so a concurrent caller waits and then sees the final
// state. Once started, later calls succeed and ignore their address. A failed start leaves the
// flag false, so another try is possible.
base::Result<void> start_test_relay(const Udp::endpoint& address) {
  std::lock_guard guard(test_relay_lock);
  bool& started = test_relay_running;
  if (started) return {};
  std::promise<base::Result<void>> report;
  auto outcome = report.get_future();
  try {
    // The thread receives its own promise and address, so it refers to nothing in this frame after
    // detaching.
    std::thread(run_test_relay_thread, std::move(report), address).detach();
  } catch (const std::system_error& e) {
    return base::fail(base::Error("couldn't start the test relay thread", base::Error(e.what())));
  }
  base::Result<void> result;
  try {
    result = outcome.get();
  } catch (const std::future_error&) {
    return base::fail("The test relay didn't start");
  }
  if (result) started = true;
  return result;
}

}  // namespace multiplayer::online
