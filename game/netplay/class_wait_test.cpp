#include "game/netplay/guest_class.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/world_state.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "base/ascii.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/dead.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/combat/match_rules.hpp"
#include "game/loadout/loadout.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/modes/objectives.hpp"
#include "game/match/fill_in.hpp"
#include "game/match/match.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/tunables.hpp"
#include "game/tune/store.hpp"
#include "game/bots/chat.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/netplay/loopback.hpp"
#include "game/netplay/mirrors.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "multiplayer/transport/timers.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/state/award.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/player/local_player.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/weapons/stats.hpp"
#include "game/state/state.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;
using testing_support::Game;
using testing_support::NetMatch;
using testing_support::member;

// A host's game alone: its guests' messages are put in its inbox by hand.
struct LoneHost {
  Game game{0, {member(0, "Hosty"), member(1, "Guesty")}, glm::vec3(0, 0, 5)};
  eng::World& world() { return game.world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.app.update();
  }
  void push(SessionEvent ev) { world().resource_mut<SessionInbox>().events.push_back(std::move(ev)); }
  void send_class(std::int16_t player, std::vector<mp::Gun> guns) {
    push(event::Message{player, mp::lobby::Class{mp::Class{std::move(guns), {}, std::nullopt, std::nullopt}}});
  }
  std::uint32_t next_input = 1;
  void send_input(std::int16_t player) { push(event::Inputs{player, {InputRecord{next_input++}}}); }
  std::optional<eng::Entity> pawn_of(std::int16_t player) {
    for (auto [e, rp] : world().query<const RemotePlayer>())
      if (rp.id == player) return e;
    return std::nullopt;
  }
  std::vector<std::string> guns_of(eng::Entity e) {
    std::vector<std::string> out;
    if (const auto* cls = world().get<loadout::PawnClass>(e))
      for (const loadout::ClassGun& g : cls->guns) out.push_back(g.spec);
    return out;
  }
  bool waits(eng::Entity e) {
    const auto* dead = world().get<movement::Dead>(e);
    return dead && dead->respawn_at == std::numeric_limits<float>::infinity() && world().has<movement::Frozen>(e);
  }
  bool plays(eng::Entity e) { return !world().has<movement::Dead>(e) && !world().has<movement::Frozen>(e); }
};

// A joined guest's pawn enters the match dead, frozen and hidden and waits
// for its guest's class however long the guest is silent, then spawns with
// it and is drawn; a team switch waits for a class again.
TEST(ClassWait, AGuestsPawnWaitsDeadFrozenAndHiddenUntilItsClassComesThenSpawnsWithIt) {
  LoneHost h;
  h.frames(2);
  const auto pawn = h.pawn_of(1);
  ASSERT_TRUE(pawn);
  EXPECT_TRUE(h.waits(*pawn));
  EXPECT_EQ(*h.world().get<eng::Visibility>(*pawn), eng::Visibility::Hidden);
  EXPECT_EQ(*h.world().get<loadout::PawnClass>(*pawn), default_guest_class());
  // No input from the guest yet: it is not in its match, and its pawn waits
  // on; its class alone does not bring a silent guest's pawn in.
  h.frames(900);
  EXPECT_TRUE(h.waits(*pawn));
  h.send_class(1, {{"m16", 0}, {"beretta", 0}});
  h.frames(2);
  EXPECT_EQ(h.guns_of(*pawn), (std::vector<std::string>{"m16", "beretta"}));
  EXPECT_TRUE(h.waits(*pawn));
  h.send_input(1);
  h.frames(2);
  EXPECT_TRUE(h.plays(*pawn));
  EXPECT_EQ(*h.world().get<eng::Visibility>(*pawn), eng::Visibility::Inherited);
  EXPECT_FALSE(h.world().has<ClassWait>(*pawn));

  h.push(event::Message{1, mp::lobby::SwitchTeam{}});
  h.send_input(1);
  h.frames(2);
  ASSERT_TRUE(h.world().has<movement::Dead>(*pawn));
  EXPECT_EQ(h.world().get<movement::Dead>(*pawn)->respawn_at, std::numeric_limits<float>::infinity())
      << "a switched pawn waits for its class";
  EXPECT_TRUE(h.world().has<ClassWait>(*pawn));
  h.send_class(1, {{"m4", 0}, {"beretta", 0}});
  h.frames(2);
  EXPECT_TRUE(h.plays(*pawn));
  EXPECT_EQ(h.guns_of(*pawn), (std::vector<std::string>{"m4", "beretta"}));
}

// A class that comes in the frame before its player's pawn is made (a join
// in progress) is kept, and the pawn spawns with it without waiting; a
// player that leaves takes its kept class with it.
TEST(ClassWait, AClassBeforeItsPawnIsKeptAndThePawnSpawnsWithIt) {
  eng::log::Capture log;
  LoneHost h;
  h.frames(2);
  auto& host = h.world().resource_mut<HostState>();
  join_in_progress(host, {"Latecomer", 0, 2, 1});
  h.send_class(2, {{"mp5", 0}, {"beretta", 0}});
  EXPECT_FALSE(h.pawn_of(2));
  h.frames(1);
  const auto pawn = h.pawn_of(2);
  ASSERT_TRUE(pawn);
  EXPECT_EQ(h.guns_of(*pawn), (std::vector<std::string>{"mp5", "beretta"}));
  EXPECT_FALSE(h.world().has<ClassWait>(*pawn));
  h.frames(2);
  EXPECT_TRUE(h.plays(*pawn));
  EXPECT_TRUE(log.contains("netplay: a friend's class: mp5, beretta"));
  EXPECT_TRUE(h.world().resource<HostState>().early_classes.empty());

  // Kept for a player who then leaves: gone with it, not given to a later player 3.
  h.send_class(3, {{"m16", 0}, {"beretta", 0}});
  h.frames(1);
  EXPECT_EQ(h.world().resource<HostState>().early_classes.size(), 1u);
  h.push(event::PlayerLeft{3});
  h.frames(1);
  EXPECT_TRUE(h.world().resource<HostState>().early_classes.empty());
}

// The wait is bounded: kClassWait after the guest's first input with no
// class, the pawn spawns with the provisional class; the class that comes
// later is built at once, not at its next death.
TEST(ClassWait, APawnWhoseClassNeverComesSpawnsWithTheProvisionalClassOnceTheWaitIsOver) {
  eng::log::Capture log;
  LoneHost h;
  h.frames(2);
  const auto pawn = h.pawn_of(1);
  ASSERT_TRUE(pawn);
  const float first = real_now(h.world());
  h.send_input(1);
  h.frames(1);
  while (real_now(h.world()) - first < kClassWait - 0.1f) {
    h.send_input(1);
    h.frames(1);
    ASSERT_TRUE(h.waits(*pawn)) << "spawned " << real_now(h.world()) - first << " s after the first input";
  }
  for (int i = 0; i < 12; ++i) {
    h.send_input(1);
    h.frames(1);
  }
  EXPECT_TRUE(h.plays(*pawn));
  EXPECT_EQ(*h.world().get<loadout::PawnClass>(*pawn), default_guest_class());
  EXPECT_TRUE(h.world().has<ProvisionalClass>(*pawn));
  EXPECT_TRUE(log.contains("netplay: no class from Guesty 10 s after their first input; they play with m4, beretta"));

  h.send_class(1, {{"m16", 0}, {"beretta", 0}});
  h.frames(1);
  EXPECT_EQ(h.guns_of(*pawn), (std::vector<std::string>{"m16", "beretta"}));
  EXPECT_FALSE(h.world().has<ProvisionalClass>(*pawn));
  EXPECT_TRUE(h.plays(*pawn)) << "a living pawn is not killed for its class";
}

// A guest with no class menu and no starting class (headless) has the stock
// class from its first frames and sends it, its soldier on the host spawning
// with it; it sends its class again for a new pawn of its own and for a new
// pawn the host makes for it.
TEST(ClassWait, AHeadlessGuestSendsTheStockClassAtOnceAndAgainForEachNewPawn) {
  eng::log::Capture log;
  NetMatch m;
  Game& guest = *m.guests[0];
  const auto sent = [&] {
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("netplay: a friend's class: ak47, beretta") != std::string::npos;
    });
  };
  m.frames(3);
  EXPECT_EQ(*guest.world().get<loadout::PawnClass>(guest.me), loadout::stock_class());
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  m.frames(30);
  EXPECT_EQ(sent(), 1);
  const loadout::PawnClass* on_host = m.host->world().get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(on_host);
  EXPECT_EQ(on_host->guns, loadout::stock_class().guns);
  EXPECT_EQ(on_host->special, loadout::stock_class().special);
  EXPECT_FALSE(m.host->world().has<movement::Dead>(*pawn));

  // A new local pawn on the guest.
  eng::World& g = guest.world();
  const glm::vec3 at = guest.position(guest.me);
  g.despawn(guest.me);
  movement::Mover mover;
  mover.on_ground = true;
  guest.me = g.spawn(eng::Transform::from_translation(at), combat::Pawn{}, eng::Name{"Guesty"}, mover,
                     movement::MoveInput{}, movement::ViewAngles{}, movement::LocalPlayer{});
  m.frames(10);
  EXPECT_EQ(sent(), 2);

  // A new pawn on the host (the guest's join taken in again): it waits for
  // the class the guest sends it, and spawns with it.
  eng::World& host = m.host->world();
  const auto old_id = g.resource<GuestState>().own_pawn;
  host.despawn(*pawn);
  join_in_progress(host.resource_mut<HostState>(), {"Guesty", 0, 1, 0});
  m.frames(40);
  const auto again = m.remote_pawn(1);
  ASSERT_TRUE(again);
  EXPECT_NE(g.resource<GuestState>().own_pawn, old_id);
  EXPECT_EQ(sent(), 3);
  EXPECT_FALSE(host.has<movement::Dead>(*again));
  EXPECT_EQ(host.get<loadout::PawnClass>(*again)->guns, loadout::stock_class().guns);
}
}  // namespace
}  // namespace netplay
