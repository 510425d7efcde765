#include "game/netplay/netplay.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/guest_class.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"
#include "game/ui/state.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/world_state.hpp"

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
#include "game/pawn_body/body.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/match_record/objectives.hpp"
#include "game/weapons/stats.hpp"
#include "game/state/state.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;
using testing_support::Game;
using testing_support::Heard;
using testing_support::NetMatch;
using testing_support::member;
using testing_support::Seen;
using testing_support::see;

using SeenShots = Seen<weapons::ShotFired>;


// The host's player takes and leaves cover on the host; its puppet on the
// guest follows with the cover's kind, once per change, and leaves cover
// when it dies there.
TEST(NetMatch, APuppetTakesAndLeavesCoverAsTheHostSays) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(20);
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  const eng::Entity puppet = puppets[0].first;
  const std::uint16_t id = guest.world().get<Puppet>(puppet)->id;
  eng::World& host = m.host->world();
  struct Step {
    const char* name;
    std::optional<bool> cover_high;  // the host pawn's cover, none: out of cover
    bool dead;
    std::optional<bool> want_high;  // the puppet's cover, none: out of cover
    const char* line;
  };
  const std::string who = "netplay: puppet " + std::to_string(id);
  const Step steps[] = {
      {"high cover", true, false, true, " takes cover"},
      {"out", std::nullopt, false, std::nullopt, " leaves cover"},
      {"low cover", false, false, false, " takes cover"},
      {"dead in cover", false, true, std::nullopt, " leaves cover"},
      {"alive again, still in cover", false, false, false, " takes cover"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    eng::log::Capture log;
    if (st.cover_high) {
      cover::InCover c;
      c.high = *st.cover_high;
      host.insert(m.host->me, c);
    } else {
      host.remove<cover::InCover>(m.host->me);
    }
    if (st.dead) host.insert(m.host->me, movement::Dead{});
    else host.remove<movement::Dead>(m.host->me);
    const auto before = static_cast<float>(guest.world().resource<eng::RealTime>().elapsed_secs_f64());
    m.frames(12);
    const auto* c = guest.world().get<cover::InCover>(puppet);
    ASSERT_EQ(c != nullptr, st.want_high.has_value());
    if (c) {
      EXPECT_EQ(c->high, *st.want_high);
      EXPECT_GE(c->since, before) << "the start is when the guest saw it";
      EXPECT_FALSE(c->approach);
      EXPECT_EQ(c->normal, glm::vec3(0.0f));
    }
    std::size_t lines = 0;
    for (const std::string& l : log.lines()) lines += l.find(who + st.line) != std::string::npos;
    EXPECT_EQ(lines, 1u) << "one line per change";
    std::size_t other = 0;
    for (const std::string& l : log.lines())
      other += l.find(who) != std::string::npos && l.find(who + st.line) == std::string::npos;
    EXPECT_EQ(other, 0u);
  }
}


// The host's player aims and fires; its puppet on the guest aims with it and
// sends one shot message for each frame's rise of the host's shot count, none
// for a jump of 32 or more, counts across the byte's wrap, and ends the shot
// at a wall.
TEST(NetMatch, APuppetAimsAndFiresAsTheHostSays) {
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.init_resource<SeenShots>();
  guest.app.add_systems(eng::Last, see<weapons::ShotFired>);
  eng::World& host = m.host->world();
  host.insert(m.host->me, weapons::WeaponState{}, weapons::WeaponInput{});
  m.frames(20);
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  const eng::Entity puppet = puppets[0].first;
  ASSERT_NE(guest.world().get<weapons::WeaponInput>(puppet), nullptr);
  EXPECT_FALSE(guest.world().get<weapons::WeaponInput>(puppet)->aim);
  host.get_mut<weapons::WeaponInput>(m.host->me)->aim = true;
  m.frames(12);
  EXPECT_TRUE(guest.world().get<weapons::WeaponInput>(puppet)->aim);

  struct Step {
    const char* name;
    std::uint32_t host_shots;
    std::size_t messages;
  };
  const Step steps[] = {
      {"three shots", 3, 1},
      {"a jump of 40", 43, 0},
      {"to 250: a resynchronisation", 250, 0},
      {"250 to 3 over the wrap", 259, 1},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    guest.world().resource_mut<SeenShots>().list.clear();
    host.get_mut<weapons::WeaponState>(m.host->me)->shots = st.host_shots;
    m.frames(12);
    const auto& seen = guest.world().resource<SeenShots>().list;
    ASSERT_EQ(seen.size(), st.messages);
    for (const weapons::ShotFired& s : seen) {
      EXPECT_EQ(s.shooter, puppet);
      const glm::vec3 at = guest.position(puppet);
      EXPECT_NEAR(s.origin.x, at.x, 0.3f);
      EXPECT_GE(s.origin.y - at.y, 1.0f) << "from the eyes";
      EXPECT_NEAR(glm::distance(s.origin, s.impact), 60.0f, 0.01f) << "nothing in the way";
      EXPECT_FALSE(s.hit_body);
      EXPECT_FALSE(s.hit_world);
    }
  }
  // A wall 10 m ahead (the pawn looks along -z) ends the shot there.
  guest.world().spawn(eng::Transform::from_xyz(0, 1, -5), eng::physics::Collider{eng::physics::Shape::box({5, 3, 0.5f})},
                      eng::physics::CollisionLayers{0x2, 0});
  m.frames(2);
  guest.world().resource_mut<SeenShots>().list.clear();
  host.get_mut<weapons::WeaponState>(m.host->me)->shots = 262;
  m.frames(12);
  ASSERT_EQ(guest.world().resource<SeenShots>().list.size(), 1u);
  EXPECT_NEAR(guest.world().resource<SeenShots>().list[0].impact.z, -4.5f, 0.01f);
  // A dead puppet fires nothing.
  guest.world().resource_mut<SeenShots>().list.clear();
  host.insert(m.host->me, movement::Dead{});
  m.frames(12);
  host.get_mut<weapons::WeaponState>(m.host->me)->shots = 265;
  m.frames(12);
  EXPECT_TRUE(guest.world().resource<SeenShots>().list.empty());
}

// A change of team or score on the host reaches the puppet's pawn record.
TEST(NetMatch, APuppetsPawnFollowsThePawnTable) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(20);
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  const eng::Entity puppet = puppets[0].first;
  EXPECT_EQ(guest.world().get<combat::Pawn>(puppet)->team, match::Team::Allies);
  eng::World& host = m.host->world();
  host.get_mut<combat::Pawn>(m.host->me)->team = match::Team::Axis;
  host.get_mut<NetIdentity>(m.host->me)->kills = 4;
  host.get_mut<NetIdentity>(m.host->me)->deaths = 2;
  m.frames(12);
  const combat::Pawn& seen = *guest.world().get<combat::Pawn>(puppet);
  EXPECT_EQ(seen.team, match::Team::Axis);
  EXPECT_EQ(seen.kills, 4u);
  EXPECT_EQ(seen.deaths, 2u);
  EXPECT_EQ(seen.name, "Hosty");
}

// A pawn that is dead when the guest first sees it gets a hidden puppet,
// shown at its first living sample and not hidden again by a later death.
TEST(NetMatch, APuppetFirstSeenDeadStaysHiddenUntilItLives) {
  NetMatch m;
  Game& guest = *m.guests[0];
  eng::World& host = m.host->world();
  host.insert(m.host->me, movement::Dead{});
  m.frames(20);
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  const eng::Entity puppet = puppets[0].first;
  auto visibility = [&] {  // none is as good as inherited
    const auto* v = guest.world().get<eng::Visibility>(puppet);
    return v ? *v : eng::Visibility::Inherited;
  };
  EXPECT_EQ(visibility(), eng::Visibility::Hidden);
  EXPECT_FALSE(guest.world().get<Puppet>(puppet)->shown);
  m.frames(10);
  EXPECT_EQ(visibility(), eng::Visibility::Hidden) << "still dead";
  host.remove<movement::Dead>(m.host->me);
  m.frames(12);
  EXPECT_EQ(visibility(), eng::Visibility::Inherited);
  EXPECT_TRUE(guest.world().get<Puppet>(puppet)->shown);
  host.insert(m.host->me, movement::Dead{});
  m.frames(12);
  EXPECT_TRUE(guest.world().has<movement::Dead>(puppet));
  EXPECT_EQ(visibility(), eng::Visibility::Inherited);
}

}  // namespace
}  // namespace netplay
