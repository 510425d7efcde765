#include "game/netplay/guest_class.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/world_state.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "game/weapons/weapons.hpp"
#include "game/weapons/state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/weapons/stats.hpp"
#include "game/state/state.hpp"

namespace netplay {
namespace {

using testing_support::Game;
using testing_support::NetMatch;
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

using HitsSeen = Seen<weapons::HitConfirmed>;
using DamageSeen = Seen<combat::Damage>;
using KillsSeen = Seen<combat::Killed>;

// The guest's own shot at a puppet meets its hit box: the shot ends on the
// body (the blood and impact path) and goes out as damage for what shows
// it, but the puppet's health, death and the kill feed stay the host's, and
// the hit marker waits until a host snapshot shows the puppet hurt. A hit
// the host does not confirm in time shows no marker, whatever comes later;
// a stall of the guest's own program is no time the host took.
TEST(NetMatch, AGuestsShotAtAPuppetIsSeenButOnlyTheHostHurtsIt) {
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.add_plugin<combat::CombatPlugin>();
  guest.app.add_plugin<weapons::WeaponsPlugin>();
  guest.app.init_resource<SeenShots>();
  guest.app.init_resource<HitsSeen>();
  guest.app.init_resource<DamageSeen>();
  guest.app.init_resource<KillsSeen>();
  guest.app.add_systems(eng::Last, see<weapons::ShotFired>);
  guest.app.add_systems(eng::Last, see<weapons::HitConfirmed>);
  guest.app.add_systems(eng::Last, see<combat::Damage>);
  guest.app.add_systems(eng::Last, see<combat::Killed>);
  eng::World& host = m.host->world();
  eng::World& gw = guest.world();
  host.get_mut<combat::Pawn>(m.host->me)->team = match::Team::Axis;
  host.insert(m.host->me, combat::Health{100.0f, -100.0f});
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = rifle->label = "rifle_mp";
  rifle->damage = rifle->min_damage = 500;  // a shot that kills where it counts
  rifle->fire_time = 0.1f;
  rifle->fire_type = 1;
  rifle->clip_size = 30;
  rifle->location_multipliers = {1, 1, 1, 1, 1};
  gw.insert(guest.me, weapons::weapon_state_for(rifle), weapons::WeaponInput{});
  m.frames(30);
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  const eng::Entity puppet = puppets[0].first;
  std::size_t boxes = 0;
  for (auto [e, box] : gw.query<const combat::Hitbox>()) boxes += box.pawn == puppet;
  EXPECT_EQ(boxes, 5u) << "a full pawn body";
  ASSERT_NE(gw.get<combat::Health>(puppet), nullptr);
  EXPECT_EQ(gw.get<combat::Health>(puppet)->hp, 100.0f);

  const auto shoot = [&] {
    const glm::vec3 eye = guest.position(guest.me) + glm::vec3(0, gw.get<movement::Mover>(guest.me)->eye_height, 0);
    const glm::vec3 d = guest.position(puppet) + glm::vec3(0, 1.2f, 0) - eye;
    *gw.get_mut<movement::ViewAngles>(guest.me) = {std::atan2(-d.x, -d.z),
                                                   std::atan(d.y / std::max(std::hypot(d.x, d.z), 0.1f))};
    gw.get_mut<weapons::WeaponInput>(guest.me)->fire = true;
    m.frames(1);
    gw.get_mut<weapons::WeaponInput>(guest.me)->fire = false;
  };
  const auto& shots = gw.resource<SeenShots>().list;
  const auto& damage = gw.resource<DamageSeen>().list;
  const auto& hits = gw.resource<HitsSeen>().list;
  const auto hp = [&] { return gw.get<combat::Health>(puppet)->hp; };

  shoot();
  m.frames(12);
  const auto mine = std::find_if(shots.begin(), shots.end(), [&](const auto& s) { return s.shooter == guest.me; });
  ASSERT_NE(mine, shots.end());
  EXPECT_TRUE(mine->hit_body) << "the shot ends on the puppet's body";
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].victim, puppet);
  EXPECT_EQ(damage[0].attacker, std::optional(guest.me));
  EXPECT_EQ(hp(), 100.0f) << "only the host changes a puppet's health";
  EXPECT_FALSE(gw.has<movement::Dead>(puppet));
  EXPECT_TRUE(gw.resource<KillsSeen>().list.empty());
  EXPECT_TRUE(gw.resource<combat::KillFeed>().entries.empty());
  EXPECT_TRUE(hits.empty()) << "no hit marker before the host's word";

  // The host's snapshot shows the hit: the puppet's health follows it and
  // the hit marker shows, once.
  host.get_mut<combat::Health>(m.host->me)->hp = 40.0f;
  m.frames(12);
  EXPECT_EQ(hp(), 40.0f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].shooter, guest.me);
  EXPECT_FALSE(hits[0].headshot);
  m.frames(12);
  EXPECT_EQ(hits.size(), 1u);

  // A hit the host never confirms: a later drop is not its marker.
  shoot();
  m.frames(90);
  EXPECT_EQ(damage.size(), 2u);
  host.get_mut<combat::Health>(m.host->me)->hp = 10.0f;
  m.frames(12);
  EXPECT_EQ(hp(), 10.0f);
  EXPECT_EQ(hits.size(), 1u);

  // The guest's own program stalls for 1.5 s between a hit and the host's
  // snapshot that confirms it: the long frame takes the snapshot in, and the
  // marker shows then; the stall was no wait for the host.
  shoot();
  ASSERT_EQ(damage.size(), 3u);
  host.get_mut<combat::Health>(m.host->me)->hp = 5.0f;
  for (int i = 0; i < 12; ++i) {
    m.host->app.update();
    m.link.pump();
  }
  gw.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(1500)));
  guest.app.update();
  gw.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
  EXPECT_EQ(hp(), 5.0f);
  EXPECT_EQ(hits.size(), 2u) << "the hit the host confirmed after the guest's stall shows no marker";
  m.frames(12);
  EXPECT_EQ(hits.size(), 2u);
}

// What a hit waits for: its puppet's health below what it was when the shot
// hit, within the wait; the next hit on that puppet waits for a further drop;
// a health that rose raises the mark. The wait is counted in the guest's
// frames, each at most kMaxSilentFrame: a long frame of the guest's own (its
// program stalled) is no wait for the host, whose confirming snapshot is
// taken in by the frame after it.
TEST(ConfirmedHits, ComeFromTheHostsHealthWithinTheWait) {
  const auto pawn = [](std::uint16_t id, std::uint8_t health) {
    PawnState p{};
    p.id = id;
    health_of(p) = health;
    return p;
  };
  // Waited so far: 0, 1/8 and 1/8 s (lengths a float holds exactly).
  std::vector<PendingHit> pending = {{7, 100, 0.0f, false}, {7, 100, 0.125f, true}, {9, 80, 0.125f, false}};
  const std::vector<PawnState> unchanged = {pawn(7, 100), pawn(9, 80)};
  EXPECT_TRUE(take_confirmed_hits(pending, unchanged, 0.25f).empty());
  const std::vector<PawnState> hurt = {pawn(7, 70), pawn(9, 90)};
  EXPECT_EQ(take_confirmed_hits(pending, hurt, 0.125f), std::vector<bool>{false});
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0], (PendingHit{7, 70, 0.5f, true})) << "waits for a further drop";
  EXPECT_EQ(pending[1], (PendingHit{9, 90, 0.5f, false})) << "regenerated: the mark rises";
  const std::vector<PawnState> again = {pawn(7, 40), pawn(9, 85)};
  EXPECT_EQ(take_confirmed_hits(pending, again, 0.125f), (std::vector<bool>{true, false}));
  EXPECT_TRUE(pending.empty());
  pending = {{7, 100, 0.0f, false}};
  const std::vector<PawnState> absent = {pawn(9, 50)};
  EXPECT_TRUE(take_confirmed_hits(pending, absent, 0.25f).empty());
  EXPECT_EQ(pending.size(), 1u) << "kept while its pawn is missing";
  // Frames that add up to more than the wait with no confirmation: too late.
  for (int i = 0; i < 3; ++i) (void)take_confirmed_hits(pending, absent, 0.25f);
  ASSERT_EQ(pending.size(), 1u) << "dropped within the wait (1 s waited)";
  EXPECT_TRUE(take_confirmed_hits(pending, hurt, 0.25f).empty());
  EXPECT_TRUE(pending.empty()) << "too late";

  // The guest's own frames of 0.3 to 30 s between the hit and the snapshot
  // that confirms it: the hit counts; a run of them still ends the wait.
  for (const float frame : {0.3f, 1.2f, 30.0f}) {
    pending = {{7, 100, 0.0f, true}};
    EXPECT_TRUE(take_confirmed_hits(pending, unchanged, frame).empty()) << frame << " s";
    EXPECT_EQ(take_confirmed_hits(pending, hurt, frame), std::vector<bool>{true}) << "a frame of " << frame << " s";
  }
  pending = {{7, 100, 0.0f, false}};
  for (int i = 0; i < 5; ++i) (void)take_confirmed_hits(pending, unchanged, 30.0f);
  EXPECT_TRUE(pending.empty()) << "five long frames with no confirmation: too late";
}

// The host's damage that kills the guest's own soldier reaches the guest as
// damage (for the HUD) and then as the host's kill: the guest's own damage
// system judges nothing of it, so the kill is told once, with its weapon.
TEST(NetMatch, AGuestsOwnDeathIsTheHostsKillAlone) {
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.add_plugin<combat::CombatPlugin>();
  guest.app.init_resource<KillsSeen>();
  guest.app.add_systems(eng::Last, see<combat::Killed>);
  eng::World& gw = guest.world();
  eng::World& host = m.host->world();
  gw.insert(guest.me, combat::Health{100.0f, -100.0f});
  host.get_mut<combat::Pawn>(m.host->me)->team = match::Team::Axis;
  m.frames(20);
  const auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  host.send(combat::Damage{*remote, "sample_rifle_mp", m.host->me, 150.0f, combat::HitLocation::Legs});
  host.send(combat::Killed{*remote, "sample_rifle_mp", m.host->me, combat::HitLocation::Legs});
  m.frames(10);
  ASSERT_EQ(gw.resource<KillsSeen>().list.size(), 1u);
  EXPECT_EQ(gw.resource<KillsSeen>().list[0].weapon, "sample_rifle_mp");
  const auto& feed = gw.resource<combat::KillFeed>().entries;
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0].text.find("Hosty  [sample_rifle_mp]"), 0u) << feed[0].text;
}

}  // namespace
}  // namespace netplay
