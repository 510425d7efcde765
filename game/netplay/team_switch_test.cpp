// A guest that asks to change team twenty times a second changes once a
// second at most: the host takes the first, refuses the rest of the run
// (logging the first refusal alone) and takes the next one after the gap.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/combat/pawn.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {
namespace {

using testing_support::NetMatch;
namespace mp = multiplayer::protocol;

TEST(TeamSwitch, AFloodOfRequestsChangesTheTeamOnceASecond) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(40);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  eng::World& host = m.host->world();
  const combat::Team before = host.get<combat::Pawn>(*pawn)->team;
  // Twenty requests in a second: one every three frames.
  for (int i = 0; i < 20; ++i) {
    online_send_lobby_message(m.guests[0]->world(), 0, mp::lobby::SwitchTeam{});
    m.frames(3);
  }
  EXPECT_EQ(testing_support::lines_with(log, "netplay: Guesty switched to "), 1u);
  EXPECT_EQ(testing_support::lines_with(log, "netplay: Guesty asks to change team again within 1 s; not taken"), 1u);
  EXPECT_NE(host.get<combat::Pawn>(*pawn)->team, before);
  // After the gap the next request is taken.
  m.frames(60);
  online_send_lobby_message(m.guests[0]->world(), 0, mp::lobby::SwitchTeam{});
  m.frames(3);
  EXPECT_EQ(testing_support::lines_with(log, "netplay: Guesty switched to "), 2u);
  EXPECT_EQ(host.get<combat::Pawn>(*pawn)->team, before);
}

}  // namespace
}  // namespace netplay
