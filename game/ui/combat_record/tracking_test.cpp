// The combat record's tracker: weapon names from records, counters in the
// stats store, play time carried in fractions across weapons, and which
// shots and kills count.
#include "game/ui/combat_record/tracking.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/match_state.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/ui/record_set.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/world/load_data.hpp"

namespace ui::combat_record {
namespace {

// m16_gl_mp matches both m16 and m16_gl and must give the longer one. m14_mp and rpgx_mp begin
// with a listed name but have no "_" right after it, so they match nothing.
TEST(CombatRecordTracking, WeaponNameOfARecord) {
  const std::vector<std::string> names = {"ak47", "m1", "m16", "m16_gl", "rpg"};
  struct Case {
    const char* record;
    std::optional<std::string> want;
  };
  for (const Case& c : std::vector<Case>{{"m16_acog_mp", "m16"},
                                         {"m16_gl_mp", "m16_gl"},
                                         {"m16", "m16"},
                                         {"m1_mp", "m1"},
                                         {"m14_mp", std::nullopt},
                                         {"rpgx_mp", std::nullopt},
                                         {"", std::nullopt}})
    EXPECT_EQ(record_weapon_name(names, c.record), c.want) << c.record;
  // Equally long names: the later one in the list.
  EXPECT_EQ(record_weapon_name(std::vector<std::string>{"ab", "ab"}, "ab_mp"), "ab");
}

TEST(CombatRecordTracking, CountersInTheStore) {
  StatsStore s;
  add_weapon_counter(s, "m16", "kills", 2);
  add_weapon_counter(s, "m16", "kills", 3);
  EXPECT_EQ(s.dvars.at("tarnwick_weapon_m16_kills"), "5");
  EXPECT_TRUE(s.changed);
  // This is 5 below the 64-bit maximum, so adding 100 must stop at the maximum instead of wrapping
  // to a small number.
  s.dvars["tarnwick_weapon_ak47_shots"] = "18446744073709551610";
  add_weapon_counter(s, "ak47", "shots", 100);
  EXPECT_EQ(s.dvars.at("tarnwick_weapon_ak47_shots"), "18446744073709551615");
  add_weapon_counter(s, "M16", "kills", 1);
  add_weapon_counter(s, "m 16", "kills", 1);
  // The two entries are the m16 kills and the ak47 shots; the upper-case name and the one with a
  // space added nothing.
  EXPECT_EQ(s.dvars.size(), 2u) << "names outside a-z, 0-9 and _ are not stored";
  // Cleared so that the next check sees whether adding 0 seconds sets the flag by itself.
  s.changed = false;
  add_seconds_played(s, 0);
  EXPECT_FALSE(s.changed);
  add_seconds_played(s, 7);
  EXPECT_EQ(stat_get(s, kSecondsPlayedStat), 7);
  EXPECT_TRUE(s.changed);
}

// A weapon record with just the two fields the tracker reads: the name, matched against the weapon
// list, and the label, by which kills refer to it.
weapons::WeaponRef record(std::string name, std::string label) {
  auto w = std::make_shared<weapons::WeaponStats>();
  w->name = std::move(name);
  w->label = std::move(label);
  return w;
}

// A small world with the tracker's system added directly, not through the plugin, so the plugin's
// run conditions do not apply. Only the first pawn is marked as the local player; the others serve
// as an enemy and a team mate.
struct Rig {
  eng::App app;
  eng::Entity me, foe, friend_;
  Rig() {
    // A fixed step of 0.25 s makes the seconds exact: four frames are one second, with no rounding
    // in the sums.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
    app.add_message<weapons::ShotFired>();
    app.add_message<combat::Killed>();
    ui_records_insert(app.world(), UiRecords{});
    Tracking t;
    // A filled list keeps the system from looking for loaded content, which this world does not
    // have.
    t.weapon_names = {"ak47", "m16", "rpg"};
    app.insert_resource(std::move(t));
    app.add_systems(eng::PostUpdate, combat_record_track_weapons);
    auto& w = app.world();
    me = w.spawn(combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{}, weapons::WeaponState{});
    foe = w.spawn(combat::Pawn{"foe", 0, 0, 0, 2, combat::Team::Axis});
    friend_ = w.spawn(combat::Pawn{"friend", 0, 0, 0, 3, combat::Team::Allies});
  }
  const StatsStore& stats() { return menu_records(app.world()).stats; }
  // Puts the weapon in the player's hands and runs the given number of frames, each of which adds
  // a step of time once the first frame is past.
  void hold(weapons::WeaponRef w, int frames) {
    app.world().get_mut<weapons::WeaponState>(me)->stats = std::move(w);
    for (int k = 0; k < frames; ++k) app.update();
  }
};

TEST(CombatRecordTracking, PlayTimeCarriesOverAcrossWeapons) {
  Rig r;
  r.app.update();  // the first frame has no time yet
  r.hold(record("m16_acog_mp", "M16"), 10);  // 2.5 s each
  r.hold(record("ak47_mp", "AK-47"), 10);
  // Each weapon has 2.5 s, so 2 are written and 0.5 waits in its own fraction. The total has a
  // single fraction, where the two halves add up: 5.0 s gives 5, not 4.
  EXPECT_EQ(weapon_counter(r.stats(), "m16", "seconds"), 2u);
  EXPECT_EQ(weapon_counter(r.stats(), "ak47", "seconds"), 2u);
  EXPECT_EQ(stat_get(r.stats(), kSecondsPlayedStat), 5);
  // Waiting for a class: shots count, time does not.
  r.app.world().insert(r.me, player::AwaitingClass{});
  r.app.world().send(weapons::ShotFired{record("ak47_mp", "AK-47"), r.me});
  // Eight frames would be two more seconds if time still counted.
  r.hold(record("ak47_mp", "AK-47"), 8);
  EXPECT_EQ(stat_get(r.stats(), kSecondsPlayedStat), 5);
  EXPECT_EQ(weapon_counter(r.stats(), "ak47", "shots"), 1u);
}

// Time counts while the match record holds no outcome (or there is none);
// a decided match, a tie too, stops the seconds while shots still count.
TEST(CombatRecordTracking, PlayTimeStopsWhenTheMatchIsDecided) {
  struct Case {
    const char* what;
    std::optional<std::uint8_t> outcome;
    std::int32_t seconds;
  };
  // The outcome 0 is a win for the Allies, not an unset value, so it must stop the clock just as
  // the tie does.
  for (const Case& c : std::vector<Case>{{"no match record", std::nullopt, 2},
                                         {"a running match", match::kRunning, 2},
                                         {"Allies won", 0, 0},
                                         {"a tie", match::kNoTeam, 0}}) {
    // A new world for each case, so that no seconds carry over from the one before.
    Rig r;
    if (c.outcome) {
      match::MatchState m;
      m.outcome = *c.outcome;
      r.app.insert_resource(m);
    }
    r.app.update();
    // Ten frames are 2.5 s, so 2 whole seconds are expected both in total and for the weapon where
    // time counts.
    r.hold(record("m16_mp", "M16"), 10);
    EXPECT_EQ(stat_get(r.stats(), kSecondsPlayedStat), c.seconds) << c.what;
    EXPECT_EQ(weapon_counter(r.stats(), "m16", "seconds"), static_cast<std::uint64_t>(c.seconds)) << c.what;
  }
}

TEST(CombatRecordTracking, OnlyEnemiesKilledByThePlayerCount) {
  Rig r;
  // Without this frame the label "M16" would be unknown to the tracker, and the kills below would
  // not be credited.
  r.hold(record("m16_mp", "M16"), 1);  // the label is learnt while held
  auto& w = r.app.world();
  w.send(combat::Killed{r.foe, "M16", r.me, combat::HitLocation::Head});
  w.send(combat::Killed{r.friend_, "M16", r.me, combat::HitLocation::Torso});  // a team kill
  w.send(combat::Killed{r.me, "M16", r.me, combat::HitLocation::Torso});       // a suicide
  w.send(combat::Killed{r.foe, "M16", r.friend_, combat::HitLocation::Torso});  // someone else's
  // Its label was not learnt, so this kill counts through the fixed "RPG-7" name, while "Unseen"
  // has no such name and is dropped.
  w.send(combat::Killed{r.foe, "RPG-7", r.me, combat::HitLocation::Torso});     // never fired this run
  w.send(combat::Killed{r.foe, "Unseen", r.me, combat::HitLocation::Torso});
  r.app.update();
  // Of the four M16 kills sent, only the first has the player as attacker and an enemy as victim;
  // it was also the headshot.
  EXPECT_EQ(weapon_counter(r.stats(), "m16", "kills"), 1u);
  EXPECT_EQ(weapon_counter(r.stats(), "m16", "heads"), 1u);
  EXPECT_EQ(weapon_counter(r.stats(), "rpg", "kills"), 1u);
  // In free-for-all the same team is an enemy too.
  w.insert_resource(combat::MatchRules{combat::kModeFreeForAll, false});
  // The same team mate whose death did not count above now brings the count from 1 to 2.
  w.send(combat::Killed{r.friend_, "M16", r.me, combat::HitLocation::Torso});
  r.app.update();
  EXPECT_EQ(weapon_counter(r.stats(), "m16", "kills"), 2u);
}

// The plugin counts in a match, not while a campaign mission or the
// headquarters hub runs.
TEST(CombatRecordTracking, NotInTheCampaignOrTheHub) {
  // Each case changes the world through its function before the first frame, and the seconds
  // played show whether the system ran.
  struct Case {
    const char* where;
    void (*mark)(eng::World&);
    std::int32_t seconds;
  };
  const Case cases[] = {
      {"a match", [](eng::World&) {}, 2},
      {"the hub", [](eng::World& w) { w.insert_resource(hq::HubActive{true}); }, 0},
      {"a campaign mission", [](eng::World& w) { w.insert_resource(world::CampaignLevelRunning{true}); }, 0},
  };
  for (const Case& c : cases) {
    eng::App app;
    // The plugin's system needs the InGame state, so the app starts in it; the hub and campaign
    // flags are then the only difference between the cases.
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
    ui_records_insert(app.world(), UiRecords{});
    app.add_plugin<TrackingPlugin>();
    // No weapon record is set, so only the total seconds can grow here.
    app.world().spawn(combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{}, weapons::WeaponState{});
    c.mark(app.world());
    // The first frame has no time yet, and the other ten make 2.5 s, of which 2 are written.
    for (int k = 0; k < 11; ++k) app.update();
    EXPECT_EQ(stat_get(menu_records(app.world()).stats, kSecondsPlayedStat), c.seconds) << c.where;
  }
}

}  // namespace
}  // namespace ui::combat_record
