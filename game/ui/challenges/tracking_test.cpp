// Challenge tracking over a small match: the events queued for kills (by
// weapon, stance, state and victim), for a frame's kills, for call-ins,
// health, sprinting and landings, and for the round's and match's result.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/challenges/tracking.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/air_support.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/match/match.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace ui::challenges {
namespace {

using combat::HitLocation;
using combat::Team;

// `name` and `label` play different parts: the label is the string the damage and kill messages
// carry, while the event suffix comes from the name cut at its first underscore. Holding
// "m16_silencer_mp" and killing with "M16 Silenced" therefore gives ch_marksman_m16. An engaged
// `overlay` is what makes the gun count as scoped.
std::shared_ptr<weapons::WeaponStats> gun(std::string name, std::string label, std::int32_t weapon_class = 0,
                                          bool scope = false) {
  auto g = std::make_shared<weapons::WeaponStats>();
  g->name = std::move(name);
  g->label = std::move(label);
  g->weapon_class = weapon_class;
  if (scope) g->overlay = weapons::AdsOverlay{};
  return g;
}

// A match of the local player ("me", Allies) and enemies, on a 100 ms clock;
// only the tracking runs, so the queued events stay on Counts.
class Tracked : public ::testing::Test {
 public:
  void SetUp() override {
    // Assigning a new App destroys the previous one with its world, resources and queued messages.
    // Calling SetUp again inside a test is therefore a full reset.
    app_ = std::make_unique<eng::App>();
    // Each update moves the clock by exactly 0.1 s, so the tests measure time in frames: 10 frames
    // are one second, 110 are eleven.
    app().insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app().init_state<GameState>(GameState::InGame);
    app().init_resource<Counts>();
    // Every message type a test sends is added here by hand, since the game's other systems do not
    // run in this app. A new kind of message used by a test needs its own line.
    app().add_message<combat::Damage>();
    app().add_message<combat::Killed>();
    app().add_message<weapons::Penetrated>();
    app().add_message<grenades::WentOff>();
    app().add_message<movement::Landed>();
    app().add_message<killstreaks::StreakNotice>();
    app().add_message<killstreaks::helicopter::ShotDown>();
    challenge_tracking_register(app());
    // The name and the id both matter: call-in notices refer to the player by the name "me", and
    // id 1 stays distinct because `next_id` starts at 2.
    me = w().spawn(combat::Pawn{"me", 0, 0, 0, 1, Team::Allies}, movement::LocalPlayer{}, weapons::WeaponState{},
                   grounded(), combat::Health{100.0f}, eng::Transform{});
    // One frame runs before the test body, so the first events a test sends are read in the second
    // frame at the earliest.
    app().update();
  }
  eng::World& w() { return app().world(); }
  // Pawns start on the ground so that a plain kill is not taken for one made in the air or on an
  // airborne victim; a case that wants that clears `on_ground` itself.
  static movement::Mover grounded(std::uint8_t stance = 0) {
    movement::Mover m;
    m.on_ground = true;
    m.stance = stance;
    return m;
  }
  // The view angles and the transform give the victim a position and a facing, which the backstab
  // cases depend on. `next_id` is not reset by SetUp, so ids keep rising through a table of cases.
  eng::Entity enemy(std::string name = "foe", std::uint32_t kills = 0) {
    return w().spawn(combat::Pawn{std::move(name), kills, 0, 0, next_id++, Team::Axis}, grounded(),
                     movement::ViewAngles{}, eng::Transform{});
  }
  void hold(std::shared_ptr<weapons::WeaponStats> g) { w().get_mut<weapons::WeaponState>(me)->stats = std::move(g); }
  // Damage with `weapon` then the kill, sent for the next frame.
  void kill(eng::Entity victim, const std::string& weapon, HitLocation at = HitLocation::Torso) {
    // The damage goes out with the kill because it is the record of the weapon used; a Killed
    // message without it counts as a kill with no known weapon. Neither message changes the
    // victim, so the same entity can be killed again in the next frame.
    w().send(combat::Damage{victim, weapon, me, 100, at});
    w().send(combat::Killed{victim, weapon, me, at});
  }
  // The events queued since the last call.
  std::vector<std::string> frame() {
    app().update();
    std::vector<std::string> names;
    auto& events = w().resource_mut<Counts>().events;
    for (const ChallengeEvent& e : events) names.push_back(e.name);
    // Emptying the queue is what limits the next call to its own frame. Amounts are lost here, so
    // tests that check an amount call update and read Counts themselves.
    events.clear();
    return names;
  }
  static bool has(const std::vector<std::string>& names, std::string_view n) {
    return std::ranges::find(names, n) != names.end();
  }
  static std::size_t count(const std::vector<std::string>& names, std::string_view n) {
    return static_cast<std::size_t>(std::ranges::count(names, n));
  }
  std::unique_ptr<eng::App> app_;
  eng::App& app() { return *app_; }
  // This handle belongs to the current world and is replaced by every SetUp; a copy taken before a
  // reset must not be used after it.
  eng::Entity me;
  std::uint32_t next_id = 2;
};

// One kill in one situation and the events it gives (and must not give).
TEST_F(Tracked, OneKillInEachSituation) {
  // `setup` may be null when the default player is enough, and an empty `weapon` means a kill
  // without a damage record. `want` need not be complete: further events may appear unless
  // `not_want` names them.
  struct Case {
    const char* what;
    std::function<void(Tracked&, eng::Entity victim)> setup;
    std::string weapon;
    HitLocation at;
    std::vector<std::string> want, not_want;
  };
  const auto rifle = [](Tracked& t, eng::Entity) { t.hold(gun("m16_mp", "M16")); };
  const std::vector<Case> cases = {
      {"rifle to the head", rifle, "M16", HitLocation::Head, {"ch_marksman_m16", "ch_expert_m16"}, {"ch_crouchshot"}},
      {"silenced rifle, crouched",
       [](Tracked& t, eng::Entity) {
         // The short name of "m16_silencer_mp" is "m16", so a silenced kill still counts for the
         // plain rifle, with ch_stealth on top. Stance 1 is crouched and, in the next case, 2 is
         // prone.
         t.hold(gun("m16_silencer_mp", "M16 Silenced"));
         t.w().get_mut<movement::Mover>(t.me)->stance = 1;
       },
       "M16 Silenced", HitLocation::Torso, {"ch_marksman_m16", "ch_stealth", "ch_crouchshot"}, {"ch_expert_m16"}},
      {"scoped rifle, prone",
       [](Tracked& t, eng::Entity) {
         t.hold(gun("m40a3_mp", "M40A3", 0, true));
         t.w().get_mut<movement::Mover>(t.me)->stance = 2;
       },
       "M40A3", HitLocation::Torso, {"ch_invisible", "ch_proneshot"}, {}},
      {"through a wall",
       [](Tracked& t, eng::Entity v) {
         t.hold(gun("m16_mp", "M16"));
         // The penetration is sent before the kill but read in the same frame. It names both
         // shooter and victim, so it can be matched to this one kill.
         t.w().send(weapons::Penetrated{t.me, v});
       },
       "M16", HitLocation::Torso, {"ch_xrayvision"}, {}},
      {"a kill with another weapon than the one in hand", rifle, "Claymore", HitLocation::Torso,
       {"ch_claymoreshot"}, {"ch_marksman_m16"}},
      {"a cooked frag",
       [](Tracked& t, eng::Entity) { t.w().send(grenades::WentOff{t.me, grenades::Release::Cooked, 0}); },
       "Frag Grenade", HitLocation::Torso, {"ch_grenadekill", "ch_masterchef"}, {"ch_martyrdomvet"}},
      {"a martyrdom frag",
       [](Tracked& t, eng::Entity) { t.w().send(grenades::WentOff{t.me, grenades::Release::Martyrdom, 0}); },
       "Frag Grenade", HitLocation::Torso, {"ch_martyrdomvet"}, {"ch_grenadekill"}},
      {"a thrown frag", nullptr, "Frag Grenade", HitLocation::Torso, {"ch_grenadekill"}, {"ch_masterchef"}},
      {"an airstrike kill", nullptr, "artillery_mp", HitLocation::Torso, {"ch_airstrikevet"}, {"ch_choppervet"}},
      {"in last stand, stunned, flashed, at low health",
       [](Tracked& t, eng::Entity) {
         // These states are on the killer. The next case puts Stunned and Flashed on the victim
         // instead and expects other events: ch_concussionvet and ch_flashbangvet rather than
         // ch_slowbutsure and ch_blindfire.
         t.w().insert(t.me, perks::Downed{}, grenades::Stunned{}, grenades::Flashed{});
         t.w().get_mut<combat::Health>(t.me)->hp = 20.0f;
       },
       "", HitLocation::Torso, {"ch_laststandvet", "ch_slowbutsure", "ch_blindfire"}, {}},
      {"a stunned, flashed victim in the air",
       [](Tracked& t, eng::Entity v) {
         t.w().insert(v, grenades::Stunned{}, grenades::Flashed{});
         t.w().get_mut<movement::Mover>(v)->on_ground = false;
       },
       "", HitLocation::Torso, {"ch_concussionvet", "ch_flashbangvet", "ch_hardlanding"}, {}},
      {"the bomb carrier",
       [](Tracked& t, eng::Entity v) {
         match::Objectives o;
         o.carrier = v;
         t.w().insert_resource(o);
         // The kill is sent after `setup` returns, so it falls in the frame after this one.
         // frame() also empties the queue, which keeps this extra frame's events out of the check.
         t.frame();  // copied for the next frame
       },
       "", HitLocation::Torso, {"ch_bombdown"}, {}},
      {"a knife in the back",
       [](Tracked& t, eng::Entity v) {
         // The victim faces -z (yaw 0) and the killer stands behind it at +z.
         t.w().get_mut<eng::Transform>(t.me)->translation = {0, 0, 2};
         (void)v;
       },
       "knife", HitLocation::Torso, {"ch_knifevet", "ch_backstabber"}, {"ch_slasher"}},
      {"a knife from the front",
       [](Tracked& t, eng::Entity) { t.w().get_mut<eng::Transform>(t.me)->translation = {0, 0, -2}; }, "knife",
       HitLocation::Torso, {"ch_knifevet"}, {"ch_backstabber"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown is the inherited empty one; the reset is done by SetUp, which builds a new app.
    // Without it, counters and components of one case would leak into the next.
    TearDown();
    SetUp();
    const eng::Entity v = enemy();
    if (c.setup) c.setup(*this, v);
    if (c.weapon.empty()) {
      w().send(combat::Killed{v, "", me, c.at});  // no damage record: no weapon
    } else {
      kill(v, c.weapon, c.at);
    }
    const auto got = frame();
    for (const auto& n : c.want) EXPECT_TRUE(has(got, n)) << n;
    for (const auto& n : c.not_want) EXPECT_FALSE(has(got, n)) << n;
  }
}

TEST_F(Tracked, KillsThatDoNotCount) {
  const eng::Entity mate = w().spawn(combat::Pawn{"mate", 0, 0, 0, 9, Team::Allies}, grounded());
  const eng::Entity foe = enemy();
  hold(gun("m16_mp", "M16"));
  kill(mate, "M16");                                             // a teammate
  // The victim is a real enemy here, so the missing killer is the sole reason for the kill not to
  // count. Both messages share one frame, and the queue must stay entirely empty.
  w().send(combat::Killed{foe, "M16", std::nullopt, HitLocation::Torso});  // nobody's kill
  EXPECT_TRUE(frame().empty());
}

TEST_F(Tracked, CountersGiveTheirEventOnTheStepToTheirTarget) {
  const eng::Entity rival = enemy();
  hold(gun("m16_mp", "M16"));
  std::size_t rival_events = 0, fearless = 0;
  // The player is not marked Dead between kills, so all ten belong to one life. The fifth gives
  // ch_rival and the tenth ch_fearless; summing over the whole loop also catches an event that
  // repeats after its target.
  for (int i = 0; i < 10; ++i) {
    kill(rival, "M16");
    const auto got = frame();
    rival_events += count(got, "ch_rival");
    fearless += count(got, "ch_fearless");
    if (i == 4) {
      EXPECT_TRUE(has(got, "ch_rival")) << "the fifth kill of one enemy";
    }
  }
  EXPECT_EQ(rival_events, 1u) << "the tenth kill gives no second rival";
  EXPECT_EQ(fearless, 1u) << "ten kills in one life";
}

TEST_F(Tracked, AFramesKillsTogether) {
  hold(gun("m40a3_mp", "M40A3", 0, true));
  const eng::Entity a = enemy("a"), b = enemy("b"), c = enemy("c"), d = enemy("d");
  // Two kills read in one frame make the collateral. Only two of the four enemies are down at this
  // point, so ch_tangodown has to wait for c and d in the next frame.
  kill(a, "M40A3");
  kill(b, "M40A3");
  auto got = frame();
  EXPECT_EQ(count(got, "ch_collateraldamage"), 1u);
  EXPECT_FALSE(has(got, "ch_tangodown"));
  kill(c, "Frag Grenade");
  kill(d, "Frag Grenade");
  got = frame();
  EXPECT_TRUE(has(got, "ch_multifrag"));
  EXPECT_TRUE(has(got, "ch_tangodown")) << "every one of four enemies killed this match";
  EXPECT_TRUE(has(got, "ch_extremecruelty")) << "and in this life";
  // All four enemies are still among the match's victims, so this kill would meet the condition
  // again; it tests that the event is not repeated.
  kill(a, "Frag Grenade");
  got = frame();
  EXPECT_FALSE(has(got, "ch_tangodown")) << "once a match";
}

TEST_F(Tracked, ThreeEnemiesCannotAllBeDown) {
  const eng::Entity a = enemy("a"), b = enemy("b"), c = enemy("c");
  // All the enemies present are killed, in one frame and one life, yet three are too few for
  // either event. The test above shows that four are enough.
  for (eng::Entity e : {a, b, c}) kill(e, "Claymore");
  const auto got = frame();
  EXPECT_TRUE(has(got, "ch_multiclaymore"));
  EXPECT_FALSE(has(got, "ch_tangodown"));
  EXPECT_FALSE(has(got, "ch_extremecruelty"));
}

TEST_F(Tracked, CarpetBombingCountsKillsWithinTenSeconds) {
  const eng::Entity foe = enemy();
  std::vector<std::string> got;
  const auto strike = [&] {
    kill(foe, "artillery_mp");
    got = frame();
  };
  for (int i = 0; i < 4; ++i) strike();
  EXPECT_FALSE(has(got, "ch_carpetbomb"));
  // The four earlier kills must be forgotten after this wait. If they still counted, the next
  // strike would be the fifth, and the strike expected to give the event would be the ninth.
  for (int i = 0; i < 110; ++i) frame();  // 11 s later: a new window
  strike();
  for (int i = 0; i < 3; ++i) strike();
  EXPECT_FALSE(has(got, "ch_carpetbomb"));
  strike();
  EXPECT_TRUE(has(got, "ch_carpetbomb")) << "the fifth kill of one window";
  strike();
  EXPECT_FALSE(has(got, "ch_carpetbomb")) << "not the sixth";
}

TEST_F(Tracked, LandingsEndInAGoodbyeOrABaseJump) {
  // The landing gets a frame of its own before the death, so the tracker must remember it. A
  // landing followed by a fatal fall gives ch_goodbye and cancels the pending ch_basejump.
  w().send(movement::Landed{me, 400.0f});
  frame();
  w().send(combat::Damage{me, "falling", std::nullopt, 100, HitLocation::Torso});
  w().send(combat::Killed{me, "falling", std::nullopt, HitLocation::Torso});
  auto got = frame();
  EXPECT_TRUE(has(got, "ch_goodbye"));
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(has(frame(), "ch_basejump")) << "the fall killed";

  w().send(movement::Landed{me, 200.0f});
  std::size_t jumps = 0;
  // Ten frames are one second, twice the half second to be survived, so the count would also show
  // a second event for the same landing.
  for (int i = 0; i < 10; ++i) jumps += count(frame(), "ch_basejump");
  EXPECT_EQ(jumps, 1u) << "surviving a landing from 200 for half a second";
  w().send(movement::Landed{me, 120.0f});
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(has(frame(), "ch_basejump")) << "too low";
}

TEST_F(Tracked, CallInsAssistsAndTheHelicopter) {
  using Called = killstreaks::StreakNotice::CalledIn;
  std::vector<std::string> all;
  for (int i = 0; i < 3; ++i) {
    w().send(killstreaks::StreakNotice{Called{"me", 0, killstreaks::StreakKind::Uav}});
    for (auto& n : frame()) all.push_back(n);
  }
  // Another player's call-in is read in the same frame as the first helicopter. The ch_uav total
  // of 3 below proves that it was left out.
  w().send(killstreaks::StreakNotice{Called{"other", 0, killstreaks::StreakKind::Uav}});
  for (int i = 0; i < 2; ++i) {
    w().send(killstreaks::StreakNotice{Called{"me", 0, killstreaks::StreakKind::Helicopter}});
    for (auto& n : frame()) all.push_back(n);
  }
  w().send(killstreaks::helicopter::ShotDown{me});
  w().get_mut<combat::Pawn>(me)->spare = 3;
  // frame() would drop the amounts, and ch_assists is checked by its amount: raising `spare` to 3
  // must give one event worth 3, not three events.
  app().update();
  const auto events = w().resource<Counts>().events;
  for (const auto& e : events) all.push_back(e.name);
  EXPECT_EQ(count(all, "ch_uav"), 3u);
  EXPECT_EQ(count(all, "ch_exposed"), 3u);
  EXPECT_EQ(count(all, "ch_nosecrets"), 1u);
  EXPECT_EQ(count(all, "ch_chopper"), 2u);
  EXPECT_EQ(count(all, "ch_airsuperiority"), 1u);
  EXPECT_EQ(count(all, "ch_flyswatter"), 1u);
  const auto assists = std::ranges::find(events, std::string("ch_assists"), &ChallengeEvent::name);
  // ASSERT leaves the test when the event is missing, so the end iterator is not dereferenced on
  // the next line.
  ASSERT_NE(assists, events.end());
  EXPECT_EQ(assists->amount, 3);
}

TEST_F(Tracked, HealthSprintAndALifesEnd) {
  std::size_t invincible = 0;
  for (int i = 0; i < 6; ++i) {
    // The low health needs a frame of its own: the tracker has to see 50 before 100 for the return
    // to count as a recovery. Six rounds are run so that the sixth shows the event does not
    // repeat.
    w().get_mut<combat::Health>(me)->hp = 50.0f;
    frame();
    w().get_mut<combat::Health>(me)->hp = 100.0f;
    invincible += count(frame(), "ch_invincible");
  }
  EXPECT_EQ(invincible, 1u) << "the fifth return to full health";

  auto* mover = w().get_mut<movement::Mover>(me);
  mover->sprinting = true;
  mover->velocity = {0.254f, 0.0f, 0.0f};  // 10 inches a second: one inch a frame
  std::int32_t inches = 0;
  for (int i = 0; i < 10; ++i) {
    // The amounts are summed here, so the queue is read directly and cleared each frame; otherwise
    // earlier inches would be added again.
    app().update();
    auto& events = w().resource_mut<Counts>().events;
    for (const auto& e : events)
      if (e.name == "ch_marathon") inches += e.amount;
    events.clear();
  }
  // Amounts are whole inches while the distance is summed as a float, hence a tolerance of one.
  EXPECT_NEAR(inches, 10, 1);

  // Dying restarts the life: ten kills after it are counted afresh.
  hold(gun("m16_mp", "M16"));
  const eng::Entity foe = enemy();
  for (int i = 0; i < 9; ++i) {
    kill(foe, "M16");
    frame();
  }
  // Dead has to be present during a frame for the life to restart, and it is removed before the
  // next kill. That kill is the tenth of the match but the first of the new life.
  w().insert(me, movement::Dead{});
  frame();
  w().remove<movement::Dead>(me);
  kill(foe, "M16");
  EXPECT_FALSE(has(frame(), "ch_fearless"));
}

TEST_F(Tracked, MatchResults) {
  struct Case {
    std::uint8_t mode;
    bool hardcore;
    std::uint8_t outcome;  // 0 Allies (mine), 1 Axis, 2 a tie
    bool top;
    std::vector<std::string> want, not_want;
  };
  // Rows that differ in one value show what each event depends on. In kWar the MVP event comes
  // with a win, a loss or a tie as long as the player is on top, while in kSabotage a tie gives
  // neither victory nor MVP. Hardcore swaps ch_mvp_tdm for ch_mvp_thc.
  const std::vector<Case> cases = {
      {match::kWar, false, 0, true, {"ch_teamplayer", "ch_mvp_tdm"}, {"ch_teamplayer_hc"}},
      {match::kWar, false, 1, true, {"ch_mvp_tdm"}, {"ch_teamplayer"}},
      {match::kWar, false, 1, false, {}, {"ch_mvp_tdm"}},
      {match::kWar, true, 0, true, {"ch_teamplayer_hc", "ch_mvp_thc"}, {"ch_teamplayer", "ch_mvp_tdm"}},
      {match::kWar, false, 2, true, {"ch_mvp_tdm"}, {"ch_teamplayer"}},
      {match::kSearchDestroy, false, 0, false, {"ch_victor_sd"}, {}},
      {match::kSearchDestroy, false, 2, true, {}, {"ch_victor_sd"}},
      {match::kSabotage, true, 0, true, {"ch_victor_sab", "ch_mvp_thc"}, {}},
      {match::kSabotage, true, 2, true, {}, {"ch_victor_sab", "ch_mvp_thc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " hc " << c.hardcore << " outcome " << int(c.outcome));
    TearDown();
    SetUp();
    w().insert_resource(combat::MatchRules{0, c.hardcore});
    w().get_mut<combat::Pawn>(me)->kills = 3;
    // The player has 3 kills, so a foe with 1 leaves him on top and a foe with 5 does not.
    w().spawn(combat::Pawn{"foe", c.top ? 1u : 5u, 0, 0, 7, Team::Axis});
    match::MatchState m;
    m.mode = c.mode;
    m.start_time = 0.0f;
    m.end_time = 100.0f;
    w().insert_resource(m);
    EXPECT_TRUE(frame().empty()) << "nothing while the match runs";
    // Setting the outcome is what ends the match for the tracker. It stays set afterwards, so the
    // last check of the loop runs a frame in which the match is still over.
    w().resource_mut<match::MatchState>().outcome = c.outcome;
    const auto got = frame();
    for (const auto& n : c.want) EXPECT_TRUE(has(got, n)) << n;
    for (const auto& n : c.not_want) EXPECT_FALSE(has(got, n)) << n;
    EXPECT_TRUE(frame().empty()) << "once a match";
  }
}

TEST_F(Tracked, FlawlessAndStarPlayerNeedMostOfTheMatch) {
  // Against a time limit of 100, the two values lie on either side of the 90 used below: 100 must
  // give both events and 80 must give neither.
  for (const float played : {100.0f, 80.0f}) {
    SCOPED_TRACE(played);
    TearDown();
    SetUp();
    progression::Progress progress;
    progress.played = played;
    w().insert_resource(progress);
    w().get_mut<combat::Pawn>(me)->kills = 5;
    match::MatchState m;
    m.mode = match::kWar;
    m.end_time = 100.0f;
    m.time_limit = 100.0f;
    // The enemy team wins here, so neither event may depend on victory. The outcome is set from
    // the start, and the first frame already finds the match over.
    m.outcome = 1;
    w().insert_resource(m);
    const auto got = frame();
    EXPECT_EQ(has(got, "ch_flawless"), played >= 90.0f);
    EXPECT_EQ(has(got, "ch_starplayer"), played >= 90.0f);
  }
}

TEST(ChallengeTracking, WeaponClassesFromTheStatsTable) {
  drelk::zone::generic::StringTable t;
  t.column_count = 5;
  const std::vector<std::vector<std::string>> rows = {
      {"1", "", "weapon_sniper", "", "m40a3"},   {"2", "", " weapon_assault ", "", "m16"},
      {"3", "", "weapon_", "", "short"},        {"4", "", "perk_bulletdamage", "", "stopping"},
      {"5", "", "weapon_smg", "", ""},          {"6", "", "weapon_lmg", "", "m16"},
  };
  for (const auto& r : rows) {
    // Cells are stored row after row, so with five columns cell c of row r is at r * 5 + c. Each
    // row must supply exactly five strings or all later rows shift.
    t.values.insert(t.values.end(), r.begin(), r.end());
    ++t.row_count;
  }
  const auto refs = weapon_challenge_refs(t);
  // Of the six rows, the perk row fails on its group, the "weapon_smg" row on its empty reference,
  // and the two "m16" rows share one key, which leaves three entries.
  EXPECT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs.at("m40a3"), "weapon_sniper");
  EXPECT_EQ(refs.at("short"), "weapon_") << "seven characters are enough";
  EXPECT_EQ(refs.at("m16"), "weapon_lmg") << "a later row wins";
}

}  // namespace
}  // namespace ui::challenges
