/*
 * Runs a whole app in a match on loopback, sends it one getinfo from a separate UDP client and
 * checks the answer, then leaves the match and checks that the host is down. Both ends share one
 * thread, so the responder only gets a turn when the test calls app.update().
 */
#include "game/server_query/server_query.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/state/current_map.hpp"
#include "game/state/state.hpp"

namespace server_query {
namespace {

using namespace std::chrono_literals;

// A match answers an outside client's getinfo with its map and the
// challenge, and stops answering once the match is left.
TEST(ServerQueryPlugin, MatchAnswersQueriesUntilLeft) {
  state::set_current_map("mp_answer");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  net::ResponderConfig config;
  config.advertise = true;
  config.bind_host = "127.0.0.1";
  // Port 0 lets the system pick a free port; the number it chose is read back from the socket
  // below.
  config.ports = {0};
  config.master_text = "127.0.0.1:1";
  app.insert_resource(ResponderConfigOverride{config});
  app.add_plugin<ServerQueryPlugin>();
  for (int i = 0; i < 3; ++i) app.update();
  const auto& host = app.world().resource<net::Host>();
  ASSERT_TRUE(host.socket);
  const auto server = net::SocketAddress::v4(127, 0, 0, 1, host.socket->local_port());

  auto client = net::udp_bind_host_port("127.0.0.1", 0);
  // Non-blocking, since a receive that waited would keep app.update() from running and the answer
  // from being sent.
  ASSERT_TRUE(client && client->set_nonblocking());
  client->send_to(server, net::getinfo_packet("1234abcd"));
  std::array<std::uint8_t, 2048> buffer;
  std::optional<net::Datagram> reply;
  // Up to 300 tries with 2 ms sleeps, so a missing answer fails after some 0.6 s instead of
  // hanging.
  for (int i = 0; i < 300 && !reply; ++i) {
    app.update();
    reply = client->receive(buffer);
    if (!reply) std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(reply);
  auto split = net::split_oob_command(std::span(buffer.data(), reply->size));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->command, "infoResponse");
  net::InfoMap info = net::infostring_parse(split->rest);
  EXPECT_EQ(info["challenge"], "1234abcd");
  EXPECT_EQ(info["mapname"], "mp_answer");
  EXPECT_EQ(info["hostname"], "Player's game");

  // This only requests the state; the single update below has to make the change and close the
  // socket.
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_FALSE(app.world().resource<net::Host>().socket);
  EXPECT_FALSE(app.world().resource<net::Host>().set_up);
}

}  // namespace
}  // namespace server_query
