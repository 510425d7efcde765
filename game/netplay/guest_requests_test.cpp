// The guest's requests the host carries out: the cover key, the streaks' call-ins
// and choices, and the puppets' markers.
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

// The cover key crosses the link: the guest's key press or its automatic key
// becomes one tap of the remote player's CoverTap on the host.
namespace netplay {
namespace {

namespace mp = multiplayer::protocol;
using testing_support::Game;
using testing_support::NetMatch;
using DamageSeen = testing_support::Seen<combat::Damage>;
using testing_support::see;

TEST(CoverTapFrom, TapsFromAnyInputSinceTheLastFrame) {
  struct Case {
    const char* name;
    bool held_before;
    std::uint16_t newest, since_last;
    cover::CoverTap want;
  };
  const std::uint16_t bit = button::kCoverTap;
  const Case cases[] = {
      {"no key", false, 0, 0, {false, false}},
      {"a tap in the newest input", false, bit, bit, {true, true}},
      {"a tap in an older input of the frame", false, 0, bit, {true, false}},
      {"still held", true, bit, bit, {false, true}},
      {"released", true, 0, 0, {false, false}},
  };
  for (const Case& c : cases) {
    const cover::CoverTap got = cover_tap_from({false, c.held_before}, c.newest, c.since_last);
    EXPECT_EQ(got.tapped, c.want.tapped) << c.name;
    EXPECT_EQ(got.held, c.want.held) << c.name;
  }
}

// The X key and a script's tap request (netplay::ScriptedCoverTap) each
// reach the host as one tap.
TEST(NetMatch, TheCoverKeyReachesTheHostOnce) {
  struct Case {
    const char* name;
    bool press_x, scripted;
  };
  for (const Case c : {Case{"the X key", true, false}, Case{"a scripted tap", false, true}}) {
    NetMatch m;
    Game& guest = *m.guests[0];
    // Both games play the third-person mode, where cover is on.
    for (Game* g : {m.host.get(), &guest}) g->world().insert_resource(combat::MatchRules{6, false});
    guest.world().insert(guest.me, splitscreen::PlayerInput{});
    m.frames(3);
    auto remote = m.remote_pawn(1);
    ASSERT_TRUE(remote) << c.name;
    if (c.press_x) guest.world().get_mut<splitscreen::PlayerInput>(guest.me)->keys.press(eng::KeyCode::KeyX);
    if (c.scripted) guest.world().insert_resource(ScriptedCoverTap{true});
    int taps = 0;
    for (int i = 0; i < 20; ++i) {
      m.frames(1);
      if (auto* in = guest.world().get_mut<splitscreen::PlayerInput>(guest.me)) {
        in->keys.release_all();
        in->keys.clear();
      }
      const auto* tap = m.host->world().get<cover::CoverTap>(*remote);
      taps += tap && tap->tapped;
    }
    EXPECT_EQ(taps, 1) << c.name;
    if (c.scripted) {
      EXPECT_FALSE(guest.world().resource<ScriptedCoverTap>().pending) << c.name;
    }
  }
}

TEST(NetMatch, AGuestsStreakRequestsAreCheckedAndCarriedOutByTheHost) {
  using K = killstreaks::StreakKind;
  eng::log::Capture log;
  NetMatch m(0, true);
  Game& guest = *m.guests[0];
  eng::World& hw = m.host->world();
  eng::World& gw = guest.world();
  m.frames(10);
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  ASSERT_NE(hw.get<killstreaks::Killstreak>(*remote), nullptr);
  ASSERT_NE(gw.get<killstreaks::Killstreak>(guest.me), nullptr);

  // The guest's choice becomes its pawn's on the host.
  gw.get_mut<killstreaks::Killstreak>(guest.me)->chosen = {K::Uav, K::CarePackage, K::Airstrike};
  m.frames(3);
  EXPECT_EQ(hw.get<killstreaks::Killstreak>(*remote)->chosen,
            (std::vector<K>{K::Uav, K::CarePackage, K::Airstrike}));

  const std::uint8_t held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike);
  hw.get_mut<killstreaks::Killstreak>(*remote)->held = held;
  gw.get_mut<killstreaks::Killstreak>(guest.me)->held = held;
  const auto request = [&](std::optional<glm::vec3> target, K kind) {
    *gw.get_mut<killstreaks::HardpointInput>(guest.me) = killstreaks::HardpointInput{target, true, kind};
    m.frames(3);
  };

  // Forged call-ins that would call the airstrike (asked for, or the
  // highest held in place of a streak not held or a kind that does not
  // exist) with no target on the map: off the map, in the sky, without one.
  for (const msg::CallIn& forged : {msg::CallIn{4, true, {5000, 0, 5000}}, msg::CallIn{9, false, {}},
                                    msg::CallIn{2, true, {5000, 0, 5000}}, msg::CallIn{2, true, {3, 60, -4}},
                                    msg::CallIn{2, false, {}}})
    online_send_lobby_message(gw, 0, mp::lobby::Game{encode_game_message(forged)});
  m.frames(3);
  EXPECT_EQ(hw.get<killstreaks::Killstreak>(*remote)->held, held);
  EXPECT_EQ(hw.count<killstreaks::helicopter::Helicopter>(), 0u);
  EXPECT_TRUE(hw.resource<killstreaks::helicopter::Calls>().list.empty());
  EXPECT_TRUE(hw.resource<killstreaks::airstrike::Airstrikes>().strikes.empty());
  EXPECT_TRUE(hw.resource<killstreaks::uav::Radar>().sweeps.empty());

  // The UAV: the guest calls it, the host starts it for the guest's team.
  request(std::nullopt, K::Uav);
  EXPECT_TRUE(log.contains("netplay: calling in UAV"));
  ASSERT_EQ(hw.resource<killstreaks::uav::Radar>().sweeps.size(), 1u);
  EXPECT_EQ(hw.resource<killstreaks::uav::Radar>().sweeps[0].owner,
            killstreaks::uav::Owner{killstreaks::uav::TeamOwner{0}});
  EXPECT_FALSE(hw.get<killstreaks::Killstreak>(*remote)->holds(K::Uav));

  // The airstrike: the first press opens the laptop on the guest and raises
  // it on the host; nothing is called in yet.
  request(std::nullopt, K::Airstrike);
  EXPECT_TRUE(gw.has_resource<killstreaks::airstrike::Selecting>());
  ASSERT_NE(hw.get<killstreaks::hands::CallingIn>(*remote), nullptr);
  EXPECT_EQ(hw.get<killstreaks::hands::CallingIn>(*remote)->step, 1);
  EXPECT_TRUE(hw.resource<killstreaks::airstrike::Airstrikes>().strikes.empty());
  // The point chosen on the laptop: the host strikes the ground below it.
  request(glm::vec3(3, 0.5f, -4), K::Airstrike);
  EXPECT_FALSE(gw.has_resource<killstreaks::airstrike::Selecting>());
  const auto& strikes = hw.resource<killstreaks::airstrike::Airstrikes>().strikes;
  ASSERT_EQ(strikes.size(), 1u);
  EXPECT_EQ(strikes[0].target, glm::vec3(3, 0, -4));
  EXPECT_EQ(strikes[0].owner, *remote);
  EXPECT_FALSE(hw.get<killstreaks::Killstreak>(*remote)->holds(K::Airstrike));
  EXPECT_EQ(m.link.dropped, 0u);
}

struct NoticesSeen {
  std::vector<killstreaks::StreakNotice> notices;
};
void see_notices(eng::World& w) {
  std::vector<killstreaks::StreakNotice> got;
  for (const killstreaks::StreakNotice& n : w.read<killstreaks::StreakNotice>()) got.push_back(n);
  auto& seen = w.resource_mut<NoticesSeen>().notices;
  seen.insert(seen.end(), got.begin(), got.end());
}

struct AwardsSeen {
  std::vector<state::Award> awards;
};
void see_awards(eng::World& w) {
  std::vector<state::Award> got;
  for (const state::Award& a : w.read<state::Award>()) got.push_back(a);
  auto& seen = w.resource_mut<AwardsSeen>().awards;
  seen.insert(seen.end(), got.begin(), got.end());
}

TEST(NetMatch, AGuestEarnsAndCallsItsStreaksAndSeesWhatTheHostRuns) {
  using K = killstreaks::StreakKind;
  using killstreaks::StreakNotice;
  eng::log::Capture log;
  NetMatch m(0, true);
  Game& guest = *m.guests[0];
  eng::World& hw = m.host->world();
  eng::World& gw = guest.world();
  guest.app.init_resource<NoticesSeen>();
  guest.app.add_systems(eng::Last, see_notices);
  guest.app.init_resource<AwardsSeen>();
  guest.app.add_systems(eng::Last, see_awards);
  const eng::Entity foe = hw.spawn(eng::Transform::from_xyz(-20, 0, -20), combat::Pawn{"Foe", 0, 0, 0, 900, match::Team::Axis},
                                   eng::Name{"Foe"}, movement::Mover{}, movement::ViewAngles{});
  m.frames(10);
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  hw.get_mut<combat::Pawn>(*remote)->name = "Guesty";
  const auto& mine = [&]() -> const killstreaks::Killstreak& { return *gw.get<killstreaks::Killstreak>(guest.me); };

  // Five kills on the host earn the UAV and the airstrike; the guest hears
  // its count and each kind as it is earned.
  for (int i = 0; i < 5; ++i) {
    hw.send(combat::Killed{foe, "sample_rifle_mp", *remote, combat::HitLocation::Torso});
    m.frames(2);
  }
  m.frames(2);
  EXPECT_EQ(mine().kills, 5u);
  EXPECT_EQ(mine().held, killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike));
  auto& notices = gw.resource_mut<NoticesSeen>().notices;
  EXPECT_EQ(notices, (std::vector<StreakNotice>{{StreakNotice::Earned{3, K::Uav}}, {StreakNotice::Earned{5, K::Airstrike}}}));
  notices.clear();

  // The UAV: called on the guest, run by the host, in the guest's radar.
  *gw.get_mut<killstreaks::HardpointInput>(guest.me) = killstreaks::HardpointInput{std::nullopt, true, K::Uav};
  m.frames(8);
  ASSERT_EQ(hw.resource<killstreaks::uav::Radar>().sweeps.size(), 1u);
  const auto& radar = gw.resource<killstreaks::uav::Radar>().sweeps;
  ASSERT_EQ(radar.size(), 1u);
  EXPECT_EQ(radar[0].owner, killstreaks::uav::Owner{killstreaks::uav::TeamOwner{0}});
  const float now = gw.resource<eng::Time>().elapsed_secs();
  EXPECT_GT(radar[0].end, now + 29.0f);
  EXPECT_LT(radar[0].end, now + 30.5f);
  EXPECT_FALSE(mine().holds(K::Uav));
  EXPECT_EQ(notices, (std::vector<StreakNotice>{{StreakNotice::CalledIn{"Guesty", 0, K::Uav}}}));
  notices.clear();
  // The host's award for the used streak reaches the guest's own pawn.
  EXPECT_EQ(gw.resource<AwardsSeen>().awards,
            (std::vector<state::Award>{{guest.me, state::kAwardStreakCalled}}));

  // The airstrike: the laptop's point; the host's strike is announced to the
  // guest, whose copy of it belongs to its own pawn.
  *gw.get_mut<killstreaks::HardpointInput>(guest.me) =
      killstreaks::HardpointInput{glm::vec3(3, 0, -4), true, K::Airstrike};
  m.frames(8);
  ASSERT_EQ(hw.resource<killstreaks::airstrike::Airstrikes>().strikes.size(), 1u);
  const auto& copies = gw.resource<killstreaks::airstrike::Airstrikes>().strikes;
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].target, glm::vec3(3, 0, -4));
  EXPECT_EQ(copies[0].owner, std::optional<eng::Entity>(guest.me));
  EXPECT_LT(glm::distance(copies[0].heading, hw.resource<killstreaks::airstrike::Airstrikes>().strikes[0].heading), 1e-5f);
  EXPECT_TRUE(log.contains("netplay: an airstrike on Wrenfall [118.0, 157.0, 0.0]"));
  EXPECT_EQ(mine().held, 0);
  EXPECT_EQ(notices, (std::vector<StreakNotice>{{StreakNotice::CalledIn{"Guesty", 0, K::Airstrike}}}));

  // The strike runs on both; only the host's bomblets hurt (the guest's
  // pawn hears of its damage from the host).
  guest.app.init_resource<DamageSeen>();
  guest.app.add_systems(eng::Last, see<combat::Damage>);
  m.frames(700);
  EXPECT_TRUE(hw.resource<killstreaks::airstrike::Airstrikes>().strikes.empty());
  EXPECT_TRUE(gw.resource<killstreaks::airstrike::Airstrikes>().strikes.empty());
  const auto& hits = gw.resource<DamageSeen>().list;
  EXPECT_FALSE(hits.empty());
  EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const combat::Damage& d) { return d.weapon == "artillery_mp"; }), 0);
  EXPECT_EQ(m.link.dropped, 0u);
}

// The movement's halt of frozen movers knows a puppet by the marker it brings.
TEST(NetPuppet, APuppetBringsTheNetworkPosedMarker) {
  eng::World w;
  const eng::Entity e = w.spawn(Puppet{});
  EXPECT_TRUE(w.has<movement::NetPosed>(e));
}

}  // namespace
}  // namespace netplay
