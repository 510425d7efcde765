// A guest's class goes to the host again whenever the host's pawn of the
// guest waits for one: here, after the guest's team switch.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/combat/pawn.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/dead.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/state/ui_focus.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {
namespace {

using testing_support::Game;
using testing_support::NetMatch;
namespace mp = multiplayer::protocol;

// A headless guest chooses no class after its team switch: the host puts
// its soldier on the other team to wait for a class, and the guest, told of
// the switch, sends the class it plays with again, so the soldier comes
// back at once with it instead of at the end of the wait.
TEST(ClassWait, AHeadlessGuestSendsItsClassAgainWhenTheHostSwitchesItsTeam) {
  eng::log::Capture log;
  NetMatch m;
  Game& guest = *m.guests[0];
  const auto sent = [&] { return testing_support::lines_with(log, "netplay: a friend's class: ak47, beretta"); };
  m.frames(40);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  eng::World& host = m.host->world();
  ASSERT_FALSE(host.has<movement::Dead>(*pawn));
  ASSERT_EQ(sent(), 1u);
  const combat::Team before = host.get<combat::Pawn>(*pawn)->team;

  online_send_lobby_message(guest.world(), 0, mp::lobby::SwitchTeam{});
  m.frames(40);
  EXPECT_NE(host.get<combat::Pawn>(*pawn)->team, before);
  EXPECT_EQ(guest.world().get<combat::Pawn>(guest.me)->team, host.get<combat::Pawn>(*pawn)->team);
  EXPECT_EQ(sent(), 2u) << "the class did not go again after the switch";
  EXPECT_FALSE(host.has<ClassWait>(*pawn));
  EXPECT_FALSE(host.has<movement::Dead>(*pawn)) << "the soldier still waits for a class on its new team";
  EXPECT_EQ(host.get<loadout::PawnClass>(*pawn)->guns, loadout::stock_class().guns);
  EXPECT_FALSE(log.contains("netplay: no class from"));

  // Nothing more goes while the team stays.
  m.frames(20);
  EXPECT_EQ(sent(), 2u);
}

// A guest at its menus after its switch (the class menu the switch asked
// there opens) answers the host's wait with the class it picks: nothing
// goes while it chooses, the soldier waits dead on the host, and it comes
// back with the picked class.
TEST(ClassWait, AGuestAtItsClassMenuAnswersTheSwitchsWaitWithTheClassItPicks) {
  eng::log::Capture log;
  NetMatch m;
  Game& guest = *m.guests[0];
  const auto sent = [&](const char* guns) {
    return testing_support::lines_with(log, std::string("netplay: a friend's class: ") + guns);
  };
  m.frames(40);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  eng::World& host = m.host->world();
  ASSERT_EQ(sent("ak47, beretta"), 1u);

  state::UiFocus at_menu;
  at_menu.ui_present = at_menu.menu_open = true;
  guest.world().insert_resource(at_menu);
  online_send_lobby_message(guest.world(), 0, mp::lobby::SwitchTeam{});
  m.frames(40);
  EXPECT_EQ(sent("ak47, beretta"), 1u) << "the class it had went while it chose";
  EXPECT_TRUE(host.has<movement::Dead>(*pawn)) << "the soldier came back before the guest chose";

  loadout::PawnClass picked = loadout::stock_class();
  picked.name = "Picked";
  picked.guns = {loadout::ClassGun{"mp5", "MP5", std::nullopt, 0}, loadout::ClassGun{"beretta", "BERETTA", std::nullopt, 0}};
  guest.world().insert_resource(state::UiFocus{});
  guest.world().insert(guest.me, picked);
  m.frames(40);
  EXPECT_EQ(sent("mp5, beretta"), 1u);
  EXPECT_EQ(sent("ak47, beretta"), 1u);
  EXPECT_FALSE(host.has<movement::Dead>(*pawn)) << "the soldier still waits for the class picked";
  ASSERT_TRUE(host.get<loadout::PawnClass>(*pawn));
  EXPECT_EQ(host.get<loadout::PawnClass>(*pawn)->guns[0].spec, "mp5");
}

}  // namespace
}  // namespace netplay
