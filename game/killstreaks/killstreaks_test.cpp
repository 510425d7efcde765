// The streak core: the choice's parsing, earning thresholds and resets,
// the selector, the call-in rules, the radar's sweeps and the key labels.
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/streak_world_test_support.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/state.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/streaks.hpp"

namespace killstreaks {
namespace {

using K = killstreaks::StreakKind;

TEST(StreakChoice, EnvironmentListsAndGrants) {
  struct Case {
    const char* value;
    std::vector<K> want;
  };
  const Case lists[] = {
      {"helicopter,uav,airstrike,sentry_gun", {K::Uav, K::Airstrike, K::Sentry}},
      {"uav,uav,airstrike", {K::Uav, K::Airstrike}},
      {"", {}},
      {"nothing, at all", {}},
      {" Care Package ,SENTRY-GUN", {K::CarePackage, K::Sentry}},
      {"carepackage,sentrygun", {K::CarePackage, K::Sentry}},
      {"heli copter", {K::Helicopter}},  // blanks become underscores, then all are dropped
  };
  for (const Case& c : lists) EXPECT_EQ(parse_streak_list(c.value), c.want) << c.value;

  struct Give {
    const char* value;
    std::uint8_t want;
  };
  const Give gives[] = {
      {"1", 0x1f},
      {"uav, airstrike", 0x01},  // the second piece keeps its blank
      {"uav,airstrike", 0x05},
      {"SentryGun,care package", 0x0a},
      {"sentry_gun", 0x00},
      {"11", 0x00},
  };
  for (const Give& g : gives) EXPECT_EQ(parse_streak_give(g.value), g.want) << g.value;
}

TEST(StreakChoice, ProfileStatsAndDefault) {
  ui::UiRecords state;
  auto from = [&] { return StatsStreakChoice{ui::streak_choices_from_stats(state.stats)}; };
  EXPECT_EQ(configured_streaks(std::nullopt, nullptr), default_streaks());
  StatsStreakChoice choice = from();
  EXPECT_EQ(configured_streaks(std::nullopt, &choice), default_streaks());
  state.stats.stats[6953] = 1;
  state.stats.stats[6950] = 5;
  state.stats.stats[6951] = 5;
  state.stats.stats[6952] = 1;
  choice = from();
  EXPECT_EQ(configured_streaks(std::nullopt, &choice), (std::vector<K>{K::Uav, K::Helicopter}));
  state.stats.stats[6950] = 0;
  state.stats.stats[6951] = 9;
  state.stats.stats[6952] = 0;
  choice = from();
  EXPECT_EQ(configured_streaks(std::nullopt, &choice), std::vector<K>{});
  state.stats.stats[6953] = 0;
  choice = from();
  EXPECT_EQ(configured_streaks(std::nullopt, &choice), default_streaks());
  // The environment wins over the stats.
  state.stats.stats[6953] = 1;
  choice = from();
  EXPECT_EQ(configured_streaks("sentry_gun", &choice), std::vector<K>{K::Sentry});
}

TEST(Earning, ThresholdsOnTheExactKill) {
  struct Case {
    std::vector<K> chosen;
    std::uint8_t held_before;
    bool heli_routes;
    std::vector<std::optional<K>> per_kill;  // what kills 1, 2, ... earn
  };
  const Case cases[] = {
      {{K::Uav, K::Airstrike, K::Helicopter},
       0,
       true,
       {std::nullopt, std::nullopt, K::Uav, std::nullopt, K::Airstrike, std::nullopt, K::Helicopter, std::nullopt}},
      // Still holding the UAV: the third kill gives nothing.
      {{K::Uav, K::Airstrike}, 0x01, true, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, K::Airstrike}},
      // No helicopter routes on the map.
      {{K::Helicopter}, 0, false, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt}},
      {{K::CarePackage, K::Sentry}, 0, true,
       {std::nullopt, std::nullopt, std::nullopt, K::CarePackage, std::nullopt, K::Sentry}},
      {{}, 0, true, {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    killstreaks::Killstreak ks;
    ks.chosen = c.chosen;
    ks.held = c.held_before;
    std::uint8_t held = c.held_before;
    for (std::size_t i = 0; i < c.per_kill.size(); ++i) {
      EXPECT_EQ(count_kill(ks, c.heli_routes), c.per_kill[i]) << "kill " << i + 1;
      if (c.per_kill[i]) held |= killstreaks::streak_bit(*c.per_kill[i]);
      EXPECT_EQ(ks.held, held);
      EXPECT_EQ(ks.kills, i + 1);
    }
  }
}

// Streak kills are shown and counted under their cause key; the match is
// exact, so a capitalised or shortened name is an ordinary weapon.
TEST(Earning, StreakDeathCauses) {
  struct Case {
    std::string_view weapon;
    std::optional<StreakDeathCause> cause;
  };
  const Case cases[] = {
      {"sentry_minigun_mp", StreakDeathCause{"ks:sentry_gun", 1.0f}},
      {"care_package", StreakDeathCause{"ks:care_package", 1.0f}},
      {"cobra_20mm_mp", StreakDeathCause{"death_helicopter", 4.0f}},
      {"cobra_ffar_mp", StreakDeathCause{"death_helicopter", 4.0f}},
      {"hind_ffar_mp", StreakDeathCause{"death_helicopter", 4.0f}},
      {"artillery_mp", StreakDeathCause{"death_airstrike", 4.0f}},
      {"Artillery_mp", std::nullopt},
      {"Sentry_minigun_mp", std::nullopt},
      {"artillery", std::nullopt},
      {"m16_mp", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(streak_death_cause(c.weapon), c.cause) << c.weapon;
}

TEST(StreakSelector, KeysOpenMoveAndCall) {
  killstreaks::Killstreak ks;
  ks.chosen = {K::Uav, K::Airstrike, K::Helicopter};
  ks.held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike);
  bool aim = false;
  StreakKeys f13;
  f13.f13 = f13.any = true;
  StreakKeys f16;
  f16.f16 = f16.any = true;
  StreakKeys none;
  // F13 opens on the last held kind, F16 moves to the UAV, F13 calls it.
  EXPECT_EQ(streak_input_step(ks, f13, 1.0f, false, aim), std::nullopt);
  EXPECT_EQ(ks.selector, (killstreaks::Selector{killstreaks::SelectorOpen{1, 1.0f}}));
  EXPECT_EQ(streak_input_step(ks, f16, 2.0f, false, aim), std::nullopt);
  EXPECT_EQ(ks.selector, (killstreaks::Selector{killstreaks::SelectorOpen{0, 2.0f}}));
  EXPECT_EQ(streak_input_step(ks, f13, 3.0f, false, aim), K::Uav);
  EXPECT_EQ(ks.selector, killstreaks::Selector{killstreaks::SelectorIdle{}});
  // Left alone for more than 6 s the selector closes without a call.
  EXPECT_EQ(streak_input_step(ks, f13, 10.0f, false, aim), std::nullopt);
  EXPECT_EQ(streak_input_step(ks, none, 16.0f, false, aim), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<killstreaks::SelectorOpen>(ks.selector));
  EXPECT_EQ(streak_input_step(ks, none, 16.5f, false, aim), std::nullopt);
  EXPECT_EQ(ks.selector, killstreaks::Selector{killstreaks::SelectorIdle{}});
  // Slot keys: Digit5 the first chosen kind; Digit6 names a kind not held.
  StreakKeys slot1;
  slot1.slot[0] = slot1.any = true;
  StreakKeys slot2;
  slot2.slot[1] = slot2.any = true;
  ks.held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Helicopter);
  EXPECT_EQ(streak_input_step(ks, slot1, 20.0f, false, aim), K::Uav);
  EXPECT_EQ(streak_input_step(ks, slot2, 20.0f, false, aim), std::nullopt);
  // F13 while choosing an airstrike target aims the strike.
  ks.held = killstreaks::streak_bit(K::Airstrike);
  aim = false;
  EXPECT_EQ(streak_input_step(ks, f13, 21.0f, true, aim), K::Airstrike);
  EXPECT_TRUE(aim);
}

TEST(UavRadar, SweepsPerOwner) {
  killstreaks::uav::Radar radar;
  const killstreaks::uav::Owner allies = killstreaks::uav::TeamOwner{0};
  killstreaks::uav::radar_call(radar, allies, 10.0f);
  killstreaks::uav::radar_call(radar, allies, 25.0f);
  ASSERT_EQ(radar.sweeps.size(), 1u);
  EXPECT_EQ(radar.sweeps[0].end, 55.0f);
  killstreaks::uav::radar_call(radar, killstreaks::uav::TeamOwner{1}, 26.0f);
  EXPECT_EQ(radar.sweeps.size(), 2u);
  // Free-for-all owners are pawns: two players' UAVs are two entries.
  killstreaks::uav::Radar ffa;
  killstreaks::uav::radar_call(ffa, killstreaks::uav::PawnOwner{eng::Entity{1, 0}}, 10.0f);
  killstreaks::uav::radar_call(ffa, killstreaks::uav::PawnOwner{eng::Entity{2, 0}}, 11.0f);
  EXPECT_EQ(ffa.sweeps.size(), 2u);
  // A run-out sweep stays listed but is not active.
  EXPECT_EQ(ffa.sweeps[0].end, 40.0f);
  EXPECT_NE(killstreaks::uav::active_sweep(ffa, killstreaks::uav::PawnOwner{eng::Entity{1, 0}}, 39.9f), nullptr);
  EXPECT_EQ(killstreaks::uav::active_sweep(ffa, killstreaks::uav::PawnOwner{eng::Entity{1, 0}}, 40.0f), nullptr);
}

TEST(GroundPoint, HighestWithinReachElseLowest) {
  const float hits[] = {2.0f, 80.0f, 40.0f};
  EXPECT_EQ(ground_point_from_hits(1, 2, 0.0f, hits), glm::vec3(1, 40, 2));
  const float high[] = {90.0f, 70.0f};
  EXPECT_EQ(ground_point_from_hits(1, 2, 0.0f, high), glm::vec3(1, 70, 2));
  EXPECT_EQ(ground_point_from_hits(1, 2, 5.0f, {}), glm::vec3(1, 5, 2));
}

TEST(KeyLabels, SlotsFromThePlayersChoice) {
  KeyLabels labels;
  labels.slots = {"5", "UNBOUND", ""};
  struct Case {
    std::vector<K> chosen;
    K kind;
    const char* label;
  };
  const Case cases[] = {
      {{K::Uav, K::Airstrike, K::Helicopter}, K::Uav, "5"},
      {{K::Uav, K::Airstrike, K::Helicopter}, K::Airstrike, "UNBOUND"},
      {{K::Uav, K::Airstrike, K::Helicopter}, K::Helicopter, "7"},  // an empty label: the slot's digit
      {{K::Uav, K::Airstrike, K::Helicopter}, K::Sentry, ""},       // not chosen
      {{K::Sentry, K::Uav}, K::Uav, "UNBOUND"},
      {{}, K::Uav, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(streak_key_label(labels, c.chosen, c.kind), c.label) << killstreaks::streak_debug_name(c.kind) << " of "
                                                                     << c.chosen.size();
}

// A small match: the streak plugin over pawns made by hand.
struct StreakMatch {
  struct Seen {
    std::vector<StreakNotice> notices;
    std::vector<state::Award> awards;
  };
  static void collect(eng::World& w) {
    auto& seen = w.resource_mut<Seen>();
    for (const StreakNotice& n : w.read<StreakNotice>()) seen.notices.push_back(n);
    for (const state::Award& a : w.read<state::Award>()) seen.awards.push_back(a);
  }
  eng::App app;
  // The player's settings are `record` (the default record unless given).
  explicit StreakMatch(std::uint8_t mode = 0, settings::Settings record = {}) {
    ::unsetenv("TARNWICK_STREAKS");
    ::unsetenv("TARNWICK_STREAKS_GIVE");
    app.insert_resource(combat::MatchRules{mode, false});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<grenades::GrenadesPlugin>();
    settings::read_typed(record);
    app.add_plugin(settings::SettingsRecordPlugin{std::move(record)});
    app.add_plugin<KillstreaksPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<Seen>();
    app.add_systems(eng::Last, collect);
    // One entry route of one point, so a helicopter call is flown.
    world().resource_mut<helicopter::HeliPaths>().nodes = {helicopter::HeliNode{}};
    world().resource_mut<helicopter::HeliPaths>().starts = {0};
    app.update();
  }
  eng::World& world() { return app.world(); }
  eng::Entity pawn(std::string name, combat::Team team, bool local = false, glm::vec3 at = {}) {
    static std::uint32_t next_id = 1000;
    const eng::Entity e = world().spawn(combat::Pawn{name, 0, 0, 0, next_id++, team}, eng::Transform::from_translation(at));
    if (local) world().insert(e, movement::LocalPlayer{}, splitscreen::LocalSlot{0});
    return e;
  }
  const killstreaks::Killstreak& ks(eng::Entity e) { return *world().get<killstreaks::Killstreak>(e); }
  void kill(eng::Entity killer, eng::Entity victim, std::string weapon = "ak47_mp") {
    world().send(combat::Killed{victim, std::move(weapon), killer, combat::HitLocation::Torso});
    app.update();
  }
  void request(eng::Entity e, std::optional<K> kind, std::optional<glm::vec3> target = std::nullopt) {
    *world().get_mut<killstreaks::HardpointInput>(e) = killstreaks::HardpointInput{target, true, kind};
    app.update();
  }
  std::vector<StreakNotice>& notices() { return world().resource_mut<Seen>().notices; }
};

TEST(EarningInAMatch, KillsCountOnlyAgainstEnemiesAndDeathsReset) {
  StreakMatch m;
  const eng::Entity me = m.pawn("Me", combat::Team::Allies, true);
  const eng::Entity mate = m.pawn("Mate", combat::Team::Allies);
  const eng::Entity foe = m.pawn("Foe", combat::Team::Axis);
  const eng::Entity foe2 = m.pawn("Foe2", combat::Team::Axis);
  m.app.update();
  ASSERT_NE(m.world().get<killstreaks::Killstreak>(me), nullptr);
  EXPECT_EQ(m.ks(me).chosen, default_streaks());
  // Remote pawns (no slot, no bot) get the default list too.
  EXPECT_EQ(m.ks(foe).chosen, default_streaks());

  m.kill(me, foe);
  m.kill(me, mate);                   // a teamkill
  m.kill(me, me);                     // a suicide resets the count
  m.kill(me, foe, "artillery_mp");    // a streak's kill
  m.kill(me, foe, "sentry_minigun_mp");
  EXPECT_EQ(m.ks(me).kills, 0u);
  m.kill(me, foe);
  m.kill(me, foe2);
  m.kill(foe, mate);                  // the victim's count is reset, the killer's raised
  EXPECT_EQ(m.ks(foe).kills, 1u);
  m.kill(me, foe);
  EXPECT_EQ(m.ks(me).kills, 3u);
  EXPECT_TRUE(m.ks(me).holds(K::Uav));
  EXPECT_EQ(m.ks(foe).kills, 0u);
  ASSERT_EQ(m.notices().size(), 1u);
  EXPECT_EQ(m.notices()[0], (StreakNotice{StreakNotice::Earned{3, K::Uav}}));
  // A bot or remote pawn earns silently.
  m.notices().clear();
  for (int i = 0; i < 3; ++i) m.kill(foe2, mate);
  EXPECT_TRUE(m.ks(foe2).holds(K::Uav));
  EXPECT_TRUE(m.notices().empty());
  // Death resets: the Dead marker added.
  m.world().insert(foe2, movement::Dead{});
  m.app.update();
  EXPECT_EQ(m.ks(foe2).kills, 0u);
  EXPECT_TRUE(m.ks(foe2).holds(K::Uav));
}

TEST(CallingIn, EachKindAndItsRules) {
  StreakMatch m;
  const eng::Entity me = m.pawn("Me", combat::Team::Allies, true);
  const eng::Entity foe = m.pawn("Foe", combat::Team::Axis);
  const eng::Entity foe2 = m.pawn("Foe2", combat::Team::Axis);
  m.app.update();
  // The call-in items, so that a call-in lasts as long as its hands.
  auto phone = std::make_shared<weapons::WeaponStats>();
  phone->name = "helicopter_mp";
  phone->raise_time = 0.5f;
  m.world().resource_mut<hands::HardpointDefs>().helicopter = phone;
  m.world().get_mut<killstreaks::Killstreak>(me)->held = 0x1f;
  m.world().get_mut<killstreaks::Killstreak>(foe)->held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Helicopter);

  // A request naming a kind not held, or none, calls the highest held kind.
  m.request(foe, K::Sentry);
  EXPECT_EQ(m.ks(foe).held, killstreaks::streak_bit(K::Uav));
  // The call is taken in the same frame: a helicopter for the caller's team.
  EXPECT_TRUE(m.world().resource<helicopter::Calls>().list.empty());
  ASSERT_EQ(m.world().count<killstreaks::helicopter::Helicopter>(), 1u);
  for (auto [e, h] : m.world().query<killstreaks::helicopter::Helicopter>()) {
    EXPECT_EQ(h.owner, foe);
    EXPECT_EQ(h.team, 1u);
  }
  ASSERT_NE(m.world().get<hands::CallingIn>(foe), nullptr);  // not a local slot: the hands start here
  EXPECT_EQ(m.world().get<hands::CallingIn>(foe)->kind, K::Helicopter);

  // A second helicopter while one flies: not available, kept.
  m.notices().clear();
  m.request(me, K::Helicopter);
  EXPECT_TRUE(m.ks(me).holds(K::Helicopter));
  ASSERT_EQ(m.notices().size(), 1u);
  EXPECT_EQ(m.notices()[0], StreakNotice{StreakNotice::NotAvailable{K::Helicopter}});
  EXPECT_EQ(m.world().get<hands::CallingIn>(me), nullptr);

  // The UAV starts the radar for the team.
  m.notices().clear();
  const std::size_t awards_before = m.world().resource<StreakMatch::Seen>().awards.size();
  m.request(me, K::Uav);
  ASSERT_EQ(m.world().resource<StreakMatch::Seen>().awards.size(), awards_before + 1) << "a used streak is awarded";
  EXPECT_EQ(m.world().resource<StreakMatch::Seen>().awards.back(),
            (state::Award{me, state::kAwardStreakCalled}));
  EXPECT_FALSE(m.ks(me).holds(K::Uav));
  ASSERT_EQ(m.world().resource<killstreaks::uav::Radar>().sweeps.size(), 1u);
  EXPECT_EQ(m.world().resource<killstreaks::uav::Radar>().sweeps[0].owner, killstreaks::uav::Owner{killstreaks::uav::TeamOwner{0}});
  ASSERT_EQ(m.notices().size(), 1u);
  EXPECT_EQ(m.notices()[0], (StreakNotice{StreakNotice::CalledIn{"Me", 0, K::Uav}}));

  // A care-package call is used and taken by the care-package chain in the
  // same frame (it then waits for the marker throw).
  m.request(me, K::CarePackage);
  EXPECT_FALSE(m.ks(me).holds(K::CarePackage));
  EXPECT_TRUE(m.world().resource<carepackage::Calls>().pawns.empty());

  // An airstrike without a target opens the local player's selection; a
  // second request closes it; the streak stays held.
  m.request(me, K::Airstrike);
  ASSERT_TRUE(m.world().has_resource<airstrike::Selecting>());
  m.request(me, K::Airstrike);
  EXPECT_FALSE(m.world().has_resource<airstrike::Selecting>());
  EXPECT_TRUE(m.ks(me).holds(K::Airstrike));
  // With a target it queues the strike and warns the local player near it.
  m.notices().clear();
  m.request(me, K::Airstrike, glm::vec3(5, 0, 5));
  EXPECT_FALSE(m.ks(me).holds(K::Airstrike));
  EXPECT_EQ(m.world().resource<airstrike::Airstrikes>().strikes.size(), 1u);
  ASSERT_EQ(m.notices().size(), 2u);
  EXPECT_EQ(m.notices()[0], StreakNotice{StreakNotice::AirstrikeWarning{}});
  // A target that is not a finite point is not taken.
  m.world().get_mut<killstreaks::Killstreak>(foe2)->held = killstreaks::streak_bit(K::Airstrike);
  m.request(foe2, K::Airstrike, glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
  EXPECT_TRUE(m.ks(foe2).holds(K::Airstrike));
  EXPECT_EQ(m.world().resource<airstrike::Airstrikes>().strikes.size(), 1u);

  // A dead pawn keeps its streak; a request not pressed does nothing.
  m.world().insert(foe2, movement::Dead{});
  m.world().get_mut<killstreaks::Killstreak>(foe2)->held = killstreaks::streak_bit(K::Uav);
  m.request(foe2, K::Uav);
  EXPECT_TRUE(m.ks(foe2).holds(K::Uav));
  m.world().remove<movement::Dead>(foe2);
  *m.world().get_mut<killstreaks::HardpointInput>(foe2) = killstreaks::HardpointInput{std::nullopt, false, K::Uav};
  m.app.update();
  EXPECT_TRUE(m.ks(foe2).holds(K::Uav));
  EXPECT_EQ(*m.world().get<killstreaks::HardpointInput>(foe2), killstreaks::HardpointInput{});
}

TEST(CallingIn, MatchEntryEmptiesTheLists) {
  StreakMatch m;
  const eng::Entity me = m.pawn("Me", combat::Team::Allies, true);
  m.app.update();
  m.world().get_mut<killstreaks::Killstreak>(me)->held = 0x1f;
  m.request(me, K::Uav);
  m.request(me, K::Sentry);
  m.world().spawn(killstreaks::helicopter::Helicopter{});
  EXPECT_FALSE(m.world().resource<killstreaks::uav::Radar>().sweeps.empty());
  m.world().run_system(streak_match_reset);
  EXPECT_TRUE(m.world().resource<killstreaks::uav::Radar>().sweeps.empty());
  EXPECT_TRUE(m.world().resource<sentry::Calls>().pawns.empty());
  EXPECT_EQ(m.world().count<killstreaks::helicopter::Helicopter>(), 0u);
}

// Split screen: two local players (slot 0 the local player, slot 1 the
// second, 3 m apart) and an enemy far off. Each player's own notices name
// that player's slot, and the one speaker says each of the match voice's
// lines once for every local team that hears it, in that team's voice.
TEST(SplitScreenStreaks, EachPlayersNoticesAndLinesOnce) {
  enum class Act { Earn, Call, CallNearBoth, HeliRefused };
  struct Case {
    const char* what;
    combat::Team second;  // slot 1's team; slot 0 is Allies
    std::size_t by;       // the acting slot
    Act act;
    K kind;
    std::vector<StreakNotice> notices;
    std::vector<std::string> sounds;  // effects, then the announcer's lines
  };
  using SN = StreakNotice;
  const auto A = combat::Team::Allies, X = combat::Team::Axis;
  const Case cases[] = {
      {"slot 0 earns", A, 0, Act::Earn, K::Uav, {{SN::Earned{3, K::Uav}, 0}},
       {"mp_killstreak_radar", "US_1mc_uavrecon"}},
      {"slot 1 earns", X, 1, Act::Earn, K::Uav, {{SN::Earned{3, K::Uav}, 1}},
       {"mp_killstreak_radar", "AB_1mc_uavrecon"}},
      {"slot 1 earns on slot 0's team", A, 1, Act::Earn, K::Uav, {{SN::Earned{3, K::Uav}, 1}},
       {"mp_killstreak_radar", "US_1mc_uavrecon"}},
      {"slot 1's UAV, one team", A, 1, Act::Call, K::Uav, {{SN::CalledIn{"Player 2", 0, K::Uav}}},
       {"US_1mc_ouruavonline"}},
      {"slot 1's UAV, two teams", X, 1, Act::Call, K::Uav, {{SN::CalledIn{"Player 2", 1, K::Uav}}},
       {"US_1mc_enemyuavair", "AB_1mc_ouruavonline"}},
      {"slot 0's UAV, two teams", X, 0, Act::Call, K::Uav, {{SN::CalledIn{"Player 1", 0, K::Uav}}},
       {"US_1mc_ouruavonline", "AB_1mc_enemyuavair"}},
      {"slot 1's helicopter, two teams", X, 1, Act::Call, K::Helicopter,
       {{SN::CalledIn{"Player 2", 1, K::Helicopter}}}, {"US_1mc_enemyheli", "AB_1mc_friendlyheli"}},
      {"slot 0's airstrike near both, one team", A, 0, Act::CallNearBoth, K::Airstrike,
       {{SN::AirstrikeWarning{}, 0}, {SN::AirstrikeWarning{}, 1}, {SN::CalledIn{"Player 1", 0, K::Airstrike}}},
       {"US_1mc_friendlyair"}},
      {"slot 1's airstrike near both, two teams", X, 1, Act::CallNearBoth, K::Airstrike,
       {{SN::AirstrikeWarning{}, 1}, {SN::CalledIn{"Player 2", 1, K::Airstrike}}}, {"AB_1mc_friendlyair"}},
      {"slot 1's helicopter while one flies", X, 1, Act::HeliRefused, K::Helicopter,
       {{SN::NotAvailable{K::Helicopter}, 1}}, {}},
  };
  for (const Case& c : cases) {
    StreakMatch m;
    m.world().insert_resource(modes::AnnouncerPrefixes{"US", "AB"});
    const eng::Entity first = m.pawn("Player 1", A, true);
    const eng::Entity second = m.pawn("Player 2", c.second, false, {3, 0, 0});
    m.world().insert(second, splitscreen::LocalSlot{1});
    const eng::Entity foe = m.pawn("Foe", c.second == A ? X : A, false, {200, 0, 0});
    const eng::Entity by = c.by == 0 ? first : second;
    m.app.update();
    if (c.act == Act::HeliRefused) {  // the enemy's helicopter is up
      m.world().get_mut<killstreaks::Killstreak>(foe)->held = killstreaks::streak_bit(K::Helicopter);
      m.request(foe, K::Helicopter);
      ASSERT_EQ(m.world().count<killstreaks::helicopter::Helicopter>(), 1u) << c.what;
    }
    if (c.act != Act::Earn) m.world().get_mut<killstreaks::Killstreak>(by)->held = 0x1f;
    m.notices().clear();
    m.world().resource_mut<audio::Sfx>() = {};
    if (c.act == Act::Earn)
      for (int i = 0; i < 3; ++i) m.kill(by, foe);
    else
      m.request(by, c.kind, c.act == Act::CallNearBoth ? std::optional(glm::vec3(1, 0, 0)) : std::nullopt);
    EXPECT_EQ(m.notices(), c.notices) << c.what;
    std::vector<std::string> sounds;
    const auto& sfx = m.world().resource<audio::Sfx>();
    for (const auto& r : sfx.requests)
      if (r.name.starts_with("mp_killstreak_")) sounds.push_back(r.name);
    for (const auto& d : sfx.delayed)
      if (d.request.name.find("_1mc_") != std::string::npos) sounds.push_back(d.request.name);
    EXPECT_EQ(sounds, c.sounds) << c.what;
  }
}

TEST(StreakInput, SlotKeysAndTheAimedStrikeOfASharedScreen) {
  StreakMatch m;
  m.world().spawn(eng::Transform::from_translation({0, -0.5f, 0}),
                  eng::physics::Collider{eng::physics::Shape::box({100, 0.5f, 100})},
                  eng::physics::CollisionLayers{0x2, 0});
  const eng::Entity me = m.pawn("Me", combat::Team::Allies, true);
  m.world().insert(me, splitscreen::PlayerInput{}, movement::ViewAngles{0.0f, -0.7853982f}, movement::Mover{});
  m.app.update();
  m.world().get_mut<killstreaks::Killstreak>(me)->held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike);
  const auto tap = [&](eng::KeyCode key) {
    auto& keys = m.world().get_mut<splitscreen::PlayerInput>(me)->keys;
    keys.press(key);
    m.app.update();
    keys.release(key);
    keys.clear();
  };
  tap(eng::KeyCode::Digit5);
  EXPECT_FALSE(m.ks(me).holds(K::Uav));
  EXPECT_EQ(m.world().resource<killstreaks::uav::Radar>().sweeps.size(), 1u);
  // Two players on one screen: the strike goes where the view meets the ground.
  m.world().insert_resource(splitscreen::LocalPlayerCount{2});
  tap(eng::KeyCode::Digit6);
  m.world().insert_resource(splitscreen::LocalPlayerCount{1});
  EXPECT_FALSE(m.ks(me).holds(K::Airstrike));
  ASSERT_EQ(m.world().resource<airstrike::Airstrikes>().strikes.size(), 1u);
  const glm::vec3 target = m.world().resource<airstrike::Airstrikes>().strikes[0].target;
  const float eye = movement::Mover{}.eye_height;
  EXPECT_NEAR(target.x, 0.0f, 1e-3f);
  EXPECT_NEAR(target.y, 0.0f, 1e-3f);
  EXPECT_NEAR(target.z, -eye, 1e-2f);
}

TEST(KeyLabels, RebuiltWhenTheBindingsChange) {
  settings::Settings s;
  s.values["bind_killstreak1"] = "KeyK";
  s.values["bind_killstreak2"] = "";
  s.values["bind_killstreak3"] = "Digit7";
  StreakMatch m(0, s);
  const eng::Entity me = m.pawn("Me", combat::Team::Allies, true);
  m.app.update();
  const auto label = [&](K kind) { return streak_key_label(m.world().resource<KeyLabels>(), m.ks(me).chosen, kind); };
  EXPECT_EQ(label(K::Uav), "K");
  EXPECT_EQ(label(K::Airstrike), "UNBOUND");
  settings::Settings& record = m.world().resource_mut<settings::Settings>();
  record.values["bind_killstreak1"] = "KeyJ";
  settings::read_typed(record);
  m.app.update();
  EXPECT_EQ(label(K::Uav), "J");
}

// Two matches in one process, with other key bindings and another streak
// choice: each app's labels and each local player's keys are their own.
TEST(RecordsPerApp, EachAppKeepsItsOwnKeyLabelsAndStreakChoice) {
  struct Case {
    const char* first_key;             // bound to the first streak slot
    std::vector<std::uint8_t> choice;  // the profile's streaks
    std::string uav, sentry;           // the keys shown for them
  };
  const Case cases[] = {
      {"KeyK", {0, 2, 4}, "K", ""},
      {"KeyJ", {3, 1, 0}, "7", "J"},
  };
  std::array<std::unique_ptr<StreakMatch>, 2> apps;
  std::array<eng::Entity, 2> me{};
  for (std::size_t i = 0; i < 2; ++i) {
    settings::Settings s;
    s.values["bind_killstreak1"] = cases[i].first_key;
    s.values["bind_killstreak3"] = "Digit7";
    apps[i] = std::make_unique<StreakMatch>(0, s);
    apps[i]->world().insert_resource(StatsStreakChoice{cases[i].choice});
    me[i] = apps[i]->pawn("Me", combat::Team::Allies, true);
  }
  for (auto& app : apps) app->app.update();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    const KeyLabels& labels = apps[i]->world().resource<KeyLabels>();
    const std::vector<K>& chosen = apps[i]->ks(me[i]).chosen;
    EXPECT_EQ(labels.slots[0], cases[i].first_key + 3);
    EXPECT_EQ(streak_key_label(labels, chosen, K::Uav), cases[i].uav);
    EXPECT_EQ(streak_key_label(labels, chosen, K::Sentry), cases[i].sentry);
  }
}

// Two matches in one process, each with a bot and the crate it called in;
// the bot is the same entity in both worlds. The bot beside its crate is
// sent to it; the one 200 m from its crate is sent nowhere, whichever app
// ran its frame last.
TEST(RecordsPerApp, EachAppSendsItsOwnBotsToItsOwnCrates) {
  const glm::vec3 centre{0.0f, 0.381f, 0.0f};  // of a crate at the origin
  struct Case {
    glm::vec3 bot_at;
    std::optional<glm::vec3> goal;
  };
  const Case cases[] = {
      {{5, 0, 0}, centre},
      {{0, 0, 200}, std::nullopt},
  };
  std::array<std::unique_ptr<StreakMatch>, 2> apps;
  std::array<eng::Entity, 2> bot{};
  for (std::size_t i = 0; i < 2; ++i) {
    apps[i] = std::make_unique<StreakMatch>();
    eng::World& w = apps[i]->world();
    bot[i] = apps[i]->pawn("bot", combat::Team::Allies, false, cases[i].bot_at);
    w.insert(bot[i], bots::Bot{}, movement::Mover{}, movement::ViewAngles{});
    carepackage::CarePackage cp;
    cp.owner = bot[i];
    cp.center = centre;
    cp.half_extents = {0.762f, 0.381f, 0.4064f};
    cp.settled = true;
    const eng::Transform tf;
    w.spawn(cp, tf, eng::GlobalTransform::from(tf));
  }
  ASSERT_EQ(bot[0], bot[1]);
  for (auto& app : apps) app->app.update();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    EXPECT_EQ(apps[i]->world().resource<killstreaks::carepackage::CrateGoals>().for_bot(bot[i]), cases[i].goal);
  }
}

}  // namespace
}  // namespace killstreaks
