/*
 * Checks the responder's configuration and reply fields directly, then runs it over real loopback
 * sockets. Running performs the set-up step and remembers the server's address; each test then
 * sends datagrams, steps the responder by hand and polls the client or master socket for what
 * comes back. Heartbeats follow the simulated app clock, while the query limiter runs on the real
 * steady clock.
 */
#include "net/responder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

namespace net {
namespace {

using namespace std::chrono_literals;

// Port 0 lets the system choose a free port, so tests don't collide. The socket must be
// non-blocking because next_datagram polls it against a deadline.
UdpSocket loopback_socket() {
  auto socket = udp_bind_host_port("127.0.0.1", 0);
  EXPECT_TRUE(socket.has_value());
  EXPECT_TRUE(socket->set_nonblocking());
  return std::move(*socket);
}

SocketAddress loopback(std::uint16_t port) { return SocketAddress::v4(127, 0, 0, 1, port); }

// Waits briefly for the next datagram; loopback delivers at once, the wait
// only covers a busy machine.
std::optional<Bytes> next_datagram(UdpSocket& socket, std::chrono::milliseconds limit = 1000ms) {
  std::array<std::uint8_t, 4096> buffer;
  auto end = std::chrono::steady_clock::now() + limit;
  // An empty queue makes receive return nothing at once, so the loop sleeps a millisecond and
  // retries until the limit. Checks that expect silence pass a short limit, because they wait it
  // out in full.
  while (std::chrono::steady_clock::now() < end) {
    if (auto d = socket.receive(buffer)) return Bytes(buffer.begin(), buffer.begin() + d->size);
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// Sets a variable for one scope, or unsets it when given null, and restores the earlier state on
// exit. The environment is shared by the whole process, so a value left behind would leak into
// later tests. Only the name's pointer is kept, so it must outlive the guard, as a literal does.
struct EnvGuard {
  const char* name;
  std::optional<std::string> old;
  EnvGuard(const char* n, const char* value) : name(n) {
    // Copied before the variable changes, since setenv may invalidate the pointer getenv returned.
    if (const char* v = std::getenv(n)) old = v;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~EnvGuard() {
    if (old)
      setenv(name, old->c_str(), 1);
    else
      unsetenv(name);
  }
};

TEST(ResponderConfig, AdvertisingOnlyForExactlyOne) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const auto& c : {Case{"1", true}, Case{"true", false}, Case{"11", false}, Case{"", false}, Case{nullptr, false}}) {
    EnvGuard env("TARNWICK_ADVERTISE", c.value);
    EXPECT_EQ(responder_config_from_env().advertise, c.on) << (c.value ? c.value : "unset");
  }
}

TEST(ResponderConfig, MasterTextAndResolution) {
  {
    // A variable that is set but empty falls back to the default like an unset one.
    EnvGuard env("TARNWICK_MASTER", "");
    EXPECT_EQ(master_address_text(), "127.0.0.1:20810");
  }
  {
    EnvGuard env("TARNWICK_MASTER", "127.0.0.5:1234");
    EXPECT_EQ(master_address_text(), "127.0.0.5:1234");
  }
  EXPECT_EQ(resolve_master_address("127.0.0.1"), loopback(28960));
  EXPECT_EQ(resolve_master_address("127.0.0.1:20810"), loopback(20810));
  EXPECT_EQ(resolve_master_address("[::1]:20810"), std::nullopt);  // IPv6 only: no heartbeats
  // A port that isn't a number or exceeds 65535 resolves to nothing instead of falling back to the
  // default port.
  EXPECT_EQ(resolve_master_address("127.0.0.1:port"), std::nullopt);
  EXPECT_EQ(resolve_master_address("127.0.0.1:70000"), std::nullopt);
}

TEST(ResponderReply, InfoMapFields) {
  MatchInfo match;
  match.clients = 7;
  match.mode = 3;
  match.hardcore = true;
  match.player_name = "Ada";
  match.map_key = "mp_crash";
  InfoMap info = build_info_map("abc", match);
  // The map is ordered by key, so the whole reply text can be compared at once.
  EXPECT_EQ(infostring_join(info),
            "\\challenge\\abc\\clients\\7\\gamename\\tarnwick\\gametype\\sd\\hc\\1\\hostname\\Ada's game"
            "\\mapname\\mp_crash\\protocol\\1\\pswrd\\0\\sv_maxclients\\18\\version\\0.1.0");

  struct Case {
    std::optional<std::uint8_t> mode;
    const char* gametype;
  };
  // Mode 9 lies beyond the seven known names and falls back to "war", yet it still counts as a
  // configuration, so hardcore reads "1". Only a missing mode forces "0".
  for (const auto& c : {Case{0, "war"}, Case{1, "dm"}, Case{2, "dom"}, Case{4, "koth"}, Case{5, "sab"},
                        Case{6, "war3p"}, Case{std::nullopt, "war"}, Case{9, "war"}}) {
    MatchInfo m;
    m.mode = c.mode;
    m.hardcore = true;
    InfoMap i = build_info_map("", m);
    EXPECT_EQ(i.at("gametype"), c.gametype);
    EXPECT_EQ(i.at("hc"), c.mode ? "1" : "0");  // no configuration reads as not hardcore
    EXPECT_EQ(i.at("hostname"), "Player's game");
  }
}

TEST(ResponderReply, ChallengeCleaning) {
  struct Case {
    std::string rest;
    std::string want;
  };
  // In the fourth row the lead byte 0xC3 lacks its continuation byte and becomes the three-byte
  // replacement character, while the "(x" after it survives. The row of 31 letters and two
  // accented characters keeps 32 characters in 33 bytes, which a limit in bytes would have cut in
  // the middle.
  const Case cases[] = {
      {std::string("0123abcd\0\0\0", 11), "0123abcd"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {"  spaced\t", "spaced"},
      {"\xC3(x", "\xEF\xBF\xBD(x"},
      {std::string(31, 'a') + "\xC3\xA9\xC3\xA9", std::string(31, 'a') + "\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(query_challenge_of(c.rest), c.want) << c.rest;
}

ResponderConfig test_config() {
  ResponderConfig config;
  config.advertise = true;
  config.bind_host = "127.0.0.1";
  // Port 0 always finds a free port, so the tests don't depend on the real query ports being
  // unused.
  config.ports = {0};
  config.master_text = "127.0.0.1:1";  // nobody listens
  return config;
}

TEST(Responder, OffUnlessAdvertising) {
  Host host;
  auto config = test_config();
  config.advertise = false;
  query_responder_step(host, config, 0, {});
  EXPECT_TRUE(host.set_up);
  EXPECT_FALSE(host.socket);
  // A second step must not try to bind again: set-up counts as done even when it opened nothing.
  query_responder_step(host, config, 1, {});
  EXPECT_FALSE(host.socket);
}

TEST(Responder, TakesTheFirstFreePort) {
  UdpSocket taken = loopback_socket();
  auto config = test_config();
  // The first port is held by the socket above, so its bind fails and the responder must move on
  // to the second entry.
  config.ports = {taken.local_port(), 0};
  Host host;
  query_responder_step(host, config, 0, {});
  ASSERT_TRUE(host.socket);
  EXPECT_NE(host.socket->local_port(), taken.local_port());
  EXPECT_NE(host.socket->local_port(), 0);

  config.ports = {taken.local_port()};
  Host none;
  query_responder_step(none, config, 0, {});
  EXPECT_FALSE(none.socket);
  // Without a socket the step returns early instead of using an empty optional.
  query_responder_step(none, config, 1, {});  // plays on without answering
}

// A responder that is already set up. The member initialisers run before the constructor body, so
// the first step sees a complete config and match. That step only binds; the first heartbeat and
// the first answers come with the next one.
struct Running {
  Host host;
  ResponderConfig config = test_config();
  MatchInfo match = [] {
    MatchInfo m;
    m.clients = 2;
    m.mode = 1;
    m.map_key = "mp_test";
    return m;
  }();
  float now = 0;
  SocketAddress address;

  Running() {
    query_responder_step(host, config, now, match);
    EXPECT_TRUE(host.socket);
    address = loopback(host.socket->local_port());
  }
  // Moves the app clock on by about one frame at 60 Hz. The wall time is left to its default, the
  // real clock, so limiter tokens refill in real time however fast the test steps.
  void step() { query_responder_step(host, config, now += 0.016f, match); }
  // Steps the responder until the client has a reply.
  std::optional<Bytes> reply_to(UdpSocket& client) {
    // Stepping and polling alternate because the responder answers only while it is being stepped.
    // At most 200 rounds of 5 ms give up after about a second.
    for (int i = 0; i < 200; ++i) {
      step();
      if (auto r = next_datagram(client, 5ms)) return r;
    }
    return std::nullopt;
  }
};

// Joins command and rest with a bar so one string shows both; a packet that can't be split gives
// an empty string.
std::string rest_of(const Bytes& packet) {
  auto split = split_oob_command(packet);
  return split ? split->command + "|" + std::string(split->rest) : "";
}

TEST(Responder, AnswersPaddedGetinfoWithTheChallenge) {
  Running server;
  UdpSocket client = loopback_socket();
  // 511 bytes: too short to be answered, so the first reply is the next query's.
  Bytes short_query = oob_packet("getinfo short");
  short_query.resize(511, 0);
  client.send_to(server.address, short_query);
  // Long enough to pass the size check, but with another command, so it too must stay unanswered.
  // The first reply then has to carry the third query's challenge.
  client.send_to(server.address, pad_packet_512(oob_packet("getstatus x")));
  client.send_to(server.address, getinfo_packet("0badf00d"));
  auto reply = server.reply_to(client);
  ASSERT_TRUE(reply);
  std::string text = rest_of(*reply);
  ASSERT_TRUE(text.starts_with("infoResponse|\\")) << text;
  // Skips the 13 characters of "infoResponse|" to reach the infostring.
  InfoMap info = infostring_parse(text.substr(13));
  EXPECT_EQ(info.at("challenge"), "0badf00d");
  EXPECT_EQ(info.at("mapname"), "mp_test");
  EXPECT_EQ(info.at("gametype"), "dm");
  EXPECT_EQ(info.at("clients"), "2");
  EXPECT_LT(reply->size(), 512u);  // replies are not padded

  client.send_to(server.address, getinfo_packet(std::string(40, 'c')));
  reply = server.reply_to(client);
  ASSERT_TRUE(reply);
  EXPECT_EQ(infostring_parse(rest_of(*reply).substr(13)).at("challenge"), std::string(32, 'c'));
  // Silence here shows that the two ignored queries didn't get a late reply.
  EXPECT_FALSE(next_datagram(client, 20ms));
}

TEST(Responder, SixQueriesInOneFrameGetFiveAnswers) {
  Running server;
  UdpSocket client = loopback_socket();
  server.step();  // the limiter exists from the first run after set-up
  for (int i = 0; i < 6; ++i) client.send_to(server.address, getinfo_packet(fmt::format("q{}", i)));
  // Gives all six datagrams time to queue, so that the single step below handles them together.
  std::this_thread::sleep_for(20ms);
  // One step uses one wall time for all its datagrams, so no tokens refill between them: the burst
  // of 5 is spent and the sixth query is dropped.
  query_responder_step(server.host, server.config, server.now, server.match, Clock::now());
  int answers = 0;
  while (next_datagram(client, 50ms)) ++answers;
  EXPECT_EQ(answers, 5);
}

TEST(Responder, HeartbeatsFirstRunThenEveryFiveMinutes) {
  UdpSocket master = loopback_socket();
  Running server;
  server.config.master_text = fmt::format("127.0.0.1:{}", master.local_port());
  // The master text is resolved only during set-up, and Running has already done that with the old
  // text, so the new address needs a reset.
  query_responder_reset(server.host);
  EXPECT_FALSE(server.host.socket);
  server.now = 10;
  query_responder_step(server.host, server.config, server.now, server.match);  // set-up only
  EXPECT_FALSE(next_datagram(master, 20ms));
  // The clock reaches 10.016 and the first heartbeat goes out, which puts the next one at 310.016.
  server.step();
  auto beat = next_datagram(master);
  ASSERT_TRUE(beat);
  EXPECT_EQ(*beat, heartbeat_packet());
  EXPECT_FLOAT_EQ(server.host.next_heartbeat, server.now + kHeartbeatInterval);
  // With the frame added the clock stands at 309.032, just short of the deadline. One more second
  // and a frame give 310.048, which is past it.
  server.now += 299;
  server.step();
  EXPECT_FALSE(next_datagram(master, 20ms));
  server.now += 1;
  server.step();
  EXPECT_TRUE(next_datagram(master));
}

}  // namespace
}  // namespace net
