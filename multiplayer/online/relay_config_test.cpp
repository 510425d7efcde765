/*
 * Checks how relay settings in the environment turn into endpoints, certificate paths, bind
 * addresses and local-relay answers, and how binding and starting a relay treat the certificate
 * file. A test changes a variable and calls again, which works because nothing is cached between
 * calls. Env restores the variables when the test ends, so settings don't leak from one test into
 * the next. The thread option test needs no environment: it passes its arguments and core count
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "multiplayer/online/relay_config.hpp"

namespace multiplayer::online {
namespace {

// Sets or clears environment variables for one test and puts them back.
class Env {
 public:
  // Runs on every way out of a test, including the early return of a failed ASSERT. Each name is
  // saved once, so the order of restoring doesn't matter.
  ~Env() {
    for (auto& [name, old] : saved_) {
      // No saved value means the variable was absent, so it is removed again and not left behind
      // as an empty one.
      if (old) {
        setenv(name.c_str(), old->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const char* name, const char* value) {
    remember(name);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // Only the first change of a name is recorded. On a second set the environment already holds the
  // test's own value, and saving that would lose the original.
  void remember(const char* name) {
    for (auto& [n, v] : saved_)
      if (n == name) return;
    const char* old = std::getenv(name);
    // The value is copied because the pointer from getenv may stop being valid once setenv or
    // unsetenv changes the variable.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(RelayConfig, DefaultRelay) {
  Env env;
  // A value of nothing but blanks counts as unset and gives the built-in entry.
  env.set("TARNWICK_RELAY", " \t ");
  EXPECT_EQ(default_relay_endpoint(), builtin_relay_endpoint());
  EXPECT_EQ(builtin_relay_endpoint().label, "eu");
  EXPECT_TRUE(builtin_relay_endpoint().builtin_cert.has_value());
  // Blanks around the address are dropped. A relay named this way gets the fixed label "local" and
  // no certificate source of its own.
  env.set("TARNWICK_RELAY", "  10.0.0.5:7000 ");
  const auto local = default_relay_endpoint();
  EXPECT_EQ(local.label, "local");
  EXPECT_EQ(local.address, "10.0.0.5:7000");
  EXPECT_FALSE(local.cert_file || local.builtin_cert);
  // These bytes are not valid UTF-8; such a value falls back to the built-in entry.
  env.set("TARNWICK_RELAY", "\xff\xfe");
  EXPECT_EQ(default_relay_endpoint(), builtin_relay_endpoint());
}

TEST(RelayConfig, RelayList) {
  Env env;
  // The fallback checked in the loop goes through TARNWICK_RELAY, so a value from the developer's
  // shell must not take part.
  env.set("TARNWICK_RELAY", nullptr);
  for (const char* value : {(const char*)nullptr, "", " , ,, "}) {
    // A list with no usable entry still yields one relay, the default, so the result isn't empty.
    env.set("TARNWICK_RELAYS", value);
    const auto list = relay_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], default_relay_endpoint());
  }
  // The blank after the first comma isn't part of the second address, and the trailing comma adds
  // no third entry.
  env.set("TARNWICK_RELAYS", "lan=10.0.0.5:7000, 10.0.0.6:7001 ,");
  const auto list = relay_list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].label, "lan");
  EXPECT_EQ(list[1].address, "10.0.0.6:7001");
}

TEST(RelayConfig, Entries) {
  struct Case {
    const char* entry;
    const char* label;
    const char* address;
    std::optional<std::string> cert;
  };
  const std::vector<Case> cases = {
      {"10.0.0.5:7000", "10005", "10.0.0.5:7000", std::nullopt},
      {"lan=10.0.0.5:7000", "lan", "10.0.0.5:7000", std::nullopt},
      {"=10.0.0.5:7000", "relay", "10.0.0.5:7000", std::nullopt},
      {"my relay!=10.0.0.5:7000 @ certs/lan.der", "myrelay", "10.0.0.5:7000", "certs/lan.der"},
      {"abcdefghijklmnopqrst=h:1", "abcdefghijklmnop", "h:1", std::nullopt},
      {"a=h:1@x@y.der", "a", "h:1", "x@y.der"},
      {"justahost", "justahost", "justahost", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto e = parse_relay_entry(c.entry);
    EXPECT_EQ(e.label, c.label) << c.entry;
    EXPECT_EQ(e.address, c.address) << c.entry;
    EXPECT_EQ(e.cert_file ? std::optional<std::string>(e.cert_file->string()) : std::nullopt, c.cert) << c.entry;
    EXPECT_FALSE(e.builtin_cert) << c.entry;
  }
}

TEST(RelayConfig, LocalRelaysAndResolution) {
  Env env;
  // relay_is_local also depends on this variable, so it must start out cleared.
  env.set("TARNWICK_RELAY_BIND", nullptr);
  auto at = [](const char* address) { return RelayEndpoint{"x", address, std::nullopt, std::nullopt}; };
  EXPECT_TRUE(relay_is_local(at("127.0.0.2:9")));
  EXPECT_TRUE(relay_is_local(at("[::1]:4000")));
  EXPECT_FALSE(relay_is_local(at("[::2]:4000")));
  EXPECT_FALSE(relay_is_local(at("10.0.0.5:7000")));
  // An address that can't be parsed answers false; the function has no way to report an error.
  EXPECT_FALSE(relay_is_local(at("not an address")));
  env.set("TARNWICK_RELAY_BIND", "\xff\xfe");  // not valid text: counts as unset
  EXPECT_FALSE(relay_is_local(at("10.0.0.5:7000")));
  env.set("TARNWICK_RELAY_BIND", "");
  EXPECT_TRUE(relay_is_local(at("10.0.0.5:7000")));

  auto resolved = resolve_relay_address(at("[::1]:4000"));
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->port(), 4000);
  EXPECT_EQ(resolve_relay_address(at("nowhere")).error().message(), "The relay address \"nowhere\" isn't valid.");
}

TEST(RelayConfig, CertificatePath) {
  Env env;
  // An explicit path is used as it stands, without the tarnwick/relay.der that is added to a data
  // folder.
  env.set("TARNWICK_RELAY_CERT", "/some/where/r.der");
  EXPECT_EQ(relay_cert_path(), std::filesystem::path("/some/where/r.der"));
  env.set("TARNWICK_RELAY_CERT", nullptr);
  env.set("LOCALAPPDATA", "/data");
  EXPECT_EQ(relay_cert_path(), std::filesystem::path("/data/tarnwick/relay.der"));
  env.set("LOCALAPPDATA", "/data\xff");  // a raw path, not text
  EXPECT_EQ(relay_cert_path(), std::filesystem::path("/data\xff/tarnwick/relay.der"));
  env.set("LOCALAPPDATA", nullptr);
  env.set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(relay_cert_path(), std::filesystem::path("/xdg/tarnwick/relay.der"));
}

TEST(RelayConfig, SocketAddresses) {
  // Port 0 is valid here: the bind tests use it to let the system pick a free port.
  EXPECT_TRUE(parse_socket_address("127.0.0.1:0"));
  EXPECT_TRUE(parse_socket_address("[::1]:7777"));
  // In order: a name, IPv6 without brackets, no port, a port above 65535, brackets around IPv4, a
  // signed port and an empty port.
  for (const char* bad : {"localhost:1", "::1:5", "1.2.3.4", "1.2.3.4:70000", "[1.2.3.4]:5", "1.2.3.4:+5", "1.2.3.4:"})
    EXPECT_FALSE(parse_socket_address(bad)) << bad;
}

TEST(RelayConfig, BindFailures) {
  Env env;
  asio::io_context io;
  const asio::ip::udp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  // A certificate path below a regular file cannot be written.
  const auto file = std::filesystem::temp_directory_path() / ("tw_relay_file_" + std::to_string(::getpid()));
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("x")));
  const auto below = file / "relay.der";
  env.set("TARNWICK_RELAY_CERT", below.c_str());
  // Cleared so that the loopback default passed in is the address used.
  env.set("TARNWICK_RELAY_BIND", nullptr);
  auto r = bind_relay_endpoint(io, loopback);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Couldn't write " + below.string());
  ASSERT_NE(r.error().cause(), nullptr);
  EXPECT_EQ(r.error().cause()->message(), "creating " + file.string()) << "the folder that could not be made, not a later write";
  std::filesystem::remove(file);

  // A bind address already in use fails to open, and leaves the certificate
  // of the relay that holds the port as it was.
  env.set("TARNWICK_RELAY_CERT", (std::filesystem::temp_directory_path() / ("tw_relay_b_" + std::to_string(::getpid()) + ".der")).c_str());
  auto first = bind_relay_endpoint(io, loopback);
  ASSERT_TRUE(first) << first.error().to_string();
  const auto serving = base::read_file(std::getenv("TARNWICK_RELAY_CERT"));
  ASSERT_TRUE(serving);
  // The endpoint was bound to port 0, so the port the system really chose has to be asked for.
  const auto taken = first->endpoint->local_endpoint();
  // The setting takes precedence over the default argument, which would otherwise pick another
  // free port and succeed.
  env.set("TARNWICK_RELAY_BIND", ("127.0.0.1:" + std::to_string(taken.port())).c_str());
  EXPECT_FALSE(bind_relay_endpoint(io, loopback));
  EXPECT_EQ(base::read_file(std::getenv("TARNWICK_RELAY_CERT")), serving);
  first->endpoint->close();
  // The path is read from the variable, so this must happen before env restores it.
  std::filesystem::remove(std::getenv("TARNWICK_RELAY_CERT"));
}

// The failing start has to come first: after a successful one, a further call returns success
// without binding again.
TEST(RelayConfig, TestRelayStartsOnce) {
  Env env;
  const auto dir = std::filesystem::temp_directory_path() / ("tw_relay_" + std::to_string(::getpid()));
  // Neither folder exists yet, so a written certificate also shows that missing parent folders are
  // created.
  const auto cert = dir / "nested" / "relay.der";
  env.set("TARNWICK_RELAY_CERT", cert.c_str());
  const asio::ip::udp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);

  // A bind setting that is no address fails every start, and leaves it to a
  // later call to try again.
  env.set("TARNWICK_RELAY_BIND", "somewhere");
  // An unusable bind setting is an error even though the default passed in is valid; it isn't
  // silently replaced.
  auto failed = start_test_relay(loopback);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "TARNWICK_RELAY_BIND isn't an address");
  EXPECT_FALSE(std::filesystem::exists(cert));

  env.set("TARNWICK_RELAY_BIND", nullptr);
  auto started = start_test_relay(loopback);
  ASSERT_TRUE(started) << started.error().to_string();
  auto written = base::read_file(cert);
  ASSERT_TRUE(written);
  EXPECT_GT(written->size(), 100u);
  // A second start finds the running relay and does nothing more.
  std::filesystem::remove(cert);
  EXPECT_TRUE(start_test_relay(loopback));
  // A second start that made a new certificate would have written the file again.
  EXPECT_FALSE(std::filesystem::exists(cert));
  std::error_code ec;
  // The error code overload doesn't throw, so a failed cleanup can't fail the test.
  std::filesystem::remove_all(dir, ec);
}

TEST(RelayProgram, ThreadOption) {
  struct Case {
    std::vector<std::string_view> args;
    unsigned hardware;
    std::optional<std::size_t> threads;  // none: refused
  };
  // A given count isn't tied to the cores: 12 threads on 4 cores is accepted. Only the range 1 to
  // 64 limits it.
  const Case cases[] = {
      {{}, 16, 8},  // half the cores, at most eight
      {{}, 64, 8},
      {{}, 6, 3},
      {{}, 2, 2},  // at least two
      {{}, 0, 2},  // the core count is unknown
      {{"--threads", "1"}, 16, 1},
      {{"--threads", "12"}, 4, 12},
      {{"--threads=5"}, 16, 5},
      {{"--threads", "64"}, 16, 64},
      {{"--threads", "2", "--threads", "3"}, 16, 3},  // the last one holds
      {{"--threads", "0"}, 16, std::nullopt},
      {{"--threads", "65"}, 16, std::nullopt},
      {{"--threads", "-1"}, 16, std::nullopt},
      {{"--threads", "4x"}, 16, std::nullopt},
      {{"--threads", " 4"}, 16, std::nullopt},
      {{"--threads", ""}, 16, std::nullopt},
      {{"--threads="}, 16, std::nullopt},
      {{"--threads", "99999999999999999999999"}, 16, std::nullopt},
      {{"--threads"}, 16, std::nullopt},  // no value
      {{"--thread", "4"}, 16, std::nullopt},
      {{"4"}, 16, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets make empty arguments and leading blanks visible in a failure message.
    for (auto a : c.args) shown += fmt::format("[{}] ", a);
    auto got = relay_program_threads(c.args, c.hardware);
    if (c.threads) {
      ASSERT_TRUE(got) << shown << got.error().to_string();
      EXPECT_EQ(*got, *c.threads) << shown;
    } else {
      // The streamed part is evaluated only when the check fails, which is when got holds a value
      // to print.
      EXPECT_FALSE(got) << shown << "gave " << *got;
    }
  }
}

}  // namespace
}  // namespace multiplayer::online
