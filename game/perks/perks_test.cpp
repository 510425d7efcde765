#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/pawn.hpp"
#include "game/perks/hold_breath.hpp"
#include "game/perks/last_stand.hpp"
#include "game/perks/perks.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/audio/audio.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"
#include <memory>

namespace perks {
namespace {

TEST(LastStand, WhichHitsDown) {
  const std::vector<std::string> with = {"specialty_bulletdamage", "specialty_pistoldeath"};
  const std::vector<std::string> without = {"specialty_bulletdamage"};
  struct Case {
    std::optional<std::span<const std::string>> perks;
    const char* weapon;
    std::uint8_t location;
    bool downs;
  };
  const Case cases[] = {
      {with, "ak47_mp", 2, true},        // a rifle bullet to the torso
      {with, "beretta_mp", 4, true},     // a pistol to the legs
      {with, "falling", 4, true},
      {with, "ak47_mp", 0, false},       // a headshot kills outright
      {with, "Frag Grenade", 2, false},
      {with, "Claymore", 3, false},
      {with, "C4", 2, false},
      {with, "M203", 2, false},
      {with, "knife", 2, false},
      {without, "ak47_mp", 2, false},
      {std::nullopt, "ak47_mp", 2, false},     // no loadout
  };
  // The damage system's rule test, with the perk's rule (the kill streaks add their weapons in the game).
  for (const Case& c : cases)
    EXPECT_EQ(combat::last_stand_applies(last_stand_rule(), c.perks, c.weapon, static_cast<combat::HitLocation>(c.location)),
              c.downs)
        << c.weapon;
}

TEST(LastStand, HoldingUseFromTheFirstFrameIsNoInstantGiveUp) {
  // Downed late in a match: a hold that has not begun must not count from
  // clock time 0.
  Downed d;
  d.bleed_out_at = 110.0f;
  EXPECT_FALSE(last_stand_gives_up(d, true, 100.0f));
  EXPECT_EQ(d.held_since, 100.0f);
  EXPECT_FALSE(last_stand_gives_up(d, true, 100.7f));   // 0.7 s is not more than 0.7 s
  EXPECT_TRUE(last_stand_gives_up(d, true, 100.71f));  // one frame later it is
}

TEST(LastStand, ReleasingResetsTheHoldAndTheClockStillRuns) {
  Downed d;
  d.bleed_out_at = 110.0f;
  EXPECT_FALSE(last_stand_gives_up(d, true, 100.0f));
  EXPECT_FALSE(last_stand_gives_up(d, true, 100.5f));
  EXPECT_FALSE(last_stand_gives_up(d, false, 100.6f));
  EXPECT_FALSE(d.held_since);
  EXPECT_FALSE(last_stand_gives_up(d, true, 100.7f));
  EXPECT_FALSE(last_stand_gives_up(d, true, 101.3f));
  EXPECT_FALSE(last_stand_gives_up(d, false, 109.99f));
  EXPECT_TRUE(last_stand_gives_up(d, false, 110.0f));
}

TEST(LastStand, DownedPawnsLieStill) {
  movement::MoveInput in{1, -1, 0.5f, 0.3f, 0, true, true};
  downed_move_input(in);
  EXPECT_EQ(in, (movement::MoveInput{0, 0, 0.5f, 0.3f, 2, false, false}));
}

TEST(PerksPlugin, TheDownedPawnsInputIsOverwrittenEveryFrame) {
  eng::App app;
  app.add_plugin<PerksPlugin>();
  app.add_plugin<audio::SfxPlugin>();
  const eng::Entity down = app.world().spawn(Downed{}, movement::MoveInput{1, 1, 1, 0, 0, true, true});
  const eng::Entity up = app.world().spawn(movement::MoveInput{1, 1, 1, 0, 0, true, true});
  for (int k = 0; k < 2; ++k) {
    app.world().get_mut<movement::MoveInput>(down)->forward = 1;  // its controller keeps writing
    app.update();
    EXPECT_EQ(*app.world().get<movement::MoveInput>(down), (movement::MoveInput{0, 0, 1, 0, 2, false, false}));
  }
  EXPECT_EQ(app.world().get<movement::MoveInput>(up)->forward, 1);
}

// A pawn that goes down through the damage rules' hook while its player
// already holds use, long after the clock started: the hold counts from the
// moment it went down, not from time 0.
struct Finished {
  std::size_t count = 0;
};
void count_finishing_blows(eng::World& world) {
  const std::size_t n = world.read<combat::Damage>().size();
  world.resource_mut<Finished>().count += n;
}

// Each local pawn gives up by its own slot's use input (F or its pad's west
// button, while the slot's input counts); the shared keyboard is no pawn's.
TEST(PerksPlugin, GoingDownWithUseHeldLateInAMatchGivesUpOnlyAfterTheHold) {
  using namespace std::chrono_literals;
  enum Press { OwnF, OwnWest, OwnFInactive, SharedKeyboardF };
  struct Case {
    const char* what;
    Press press;
    bool gives_up;
  };
  const Case cases[] = {
      {"its F", OwnF, true},
      {"its pad's west button", OwnWest, true},
      {"its F while its input does not count", OwnFInactive, false},
      {"the shared keyboard's F", SharedKeyboardF, false},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(100ms));
    app.add_message<combat::Damage>();
    app.init_resource<Finished>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_plugin<PerksPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    app.add_systems(eng::Last, count_finishing_blows);
    eng::World& w = app.world();
    const eng::Entity me =
        w.spawn(combat::Health{}, movement::LocalPlayer{}, splitscreen::PlayerInput{}, movement::MoveInput{});
    for (int k = 0; k < 50; ++k) app.update();  // five seconds into the match
    auto& input = *w.get_mut<splitscreen::PlayerInput>(me);
    switch (c.press) {
      case OwnF: input.keys.press(eng::KeyCode::KeyF); break;
      case OwnWest: input.pad_west_held = true; break;
      case OwnFInactive:
        input.keys.press(eng::KeyCode::KeyF);
        input.active = false;
        break;
      case SharedKeyboardF: w.resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyF); break;
    }
    const float down = w.resource<eng::Time>().elapsed_secs();
    ASSERT_GT(down, 4.0f);
    w.insert(me, Downed{std::nullopt, "m16_mp", std::nullopt, down + kBleedOutSeconds});
    ASSERT_TRUE(w.get<Downed>(me));
    EXPECT_FALSE(w.get<Downed>(me)->held_since);
    for (int k = 0; k < 7; ++k) app.update();  // held for 0.6 s: less than the give-up hold
    EXPECT_EQ(w.resource<Finished>().count, 0u) << c.what;
    app.update();
    app.update();  // 0.8 s held
    EXPECT_EQ(w.resource<Finished>().count >= 1u, c.gives_up) << c.what;
  }
}

// A scoped rifle aimed down its sights.
weapons::WeaponState aimed_scoped_rifle() {
  auto scoped = std::make_shared<weapons::WeaponStats>();
  scoped->overlay = weapons::AdsOverlay{"scope_overlay", 640, 480};
  weapons::WeaponState state = weapons::weapon_state_for(scoped);
  state.ads = 1.0f;
  return state;
}

struct Scope {
  weapons::WeaponStats w;
  Breath b;
  movement::ViewAngles view;
  float now = 10.0f;
  Scope() {
    w.overlay = weapons::AdsOverlay{"scope_overlay", 640, 480};
    w.ads_idle_amount = 100;  // one degree at full scale
    w.ads_idle_speed = 1;
    w.idle_crouch_factor = 0.5f;
    w.idle_prone_factor = 0.25f;
  }
  std::vector<std::string_view> run(float seconds, bool hold, float ads = 1.0f, bool perk = false) {
    std::vector<std::string_view> all;
    for (int k = 0; k < std::lround(seconds / 0.01f); ++k) {
      now += 0.01f;
      BreathFrame f{now, 0.01f, &w, ads, false, hold, perk, 0};
      for (auto s : breath_step(b, f, view)) all.push_back(s);
    }
    return all;
  }
};

using Sounds = std::vector<std::string_view>;

// The plugin's hold: a scoped split-screen pawn of any slot holds its breath
// by its own slot's left Shift or its pad's left stick pressed in.
TEST(HoldBreath, EachLocalPawnHoldsByItsOwnSlotsInput) {
  using namespace std::chrono_literals;
  enum Press { OwnShift, OwnStick, OwnShiftInactive, SharedKeyboardShift };
  struct Case {
    const char* what;
    Press press;
    bool holds;
  };
  const Case cases[] = {
      {"its left Shift", OwnShift, true},
      {"its pad's left stick", OwnStick, true},
      {"its left Shift while its input does not count", OwnShiftInactive, false},
      {"the shared keyboard's left Shift", SharedKeyboardShift, false},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(10ms));
    app.add_message<combat::Damage>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_plugin<PerksPlugin>();
    eng::World& w = app.world();
    const weapons::WeaponState state = aimed_scoped_rifle();
    const eng::Entity me = w.spawn(state, movement::Mover{}, movement::ViewAngles{}, splitscreen::LocalSlot{2},
                                   splitscreen::PlayerInput{});
    app.update();
    auto& input = *w.get_mut<splitscreen::PlayerInput>(me);
    switch (c.press) {
      case OwnShift: input.keys.press(eng::KeyCode::ShiftLeft); break;
      case OwnStick: input.pad_left_stick_pressed = true; break;
      case OwnShiftInactive:
        input.keys.press(eng::KeyCode::ShiftLeft);
        input.active = false;
        break;
      case SharedKeyboardShift: w.resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::ShiftLeft); break;
    }
    app.update();
    bool held = false;
    for (const auto& r : w.resource<audio::Sfx>().requests) held = held || r.name == "breathing_hold";
    EXPECT_EQ(held, c.holds) << c.what;
  }
}

// The plugin's longest hold: 4.5 s, or 9.5 s when the pawn's loadout
// carries the hold-breath perk.
TEST(HoldBreath, ThePerkOfTheLoadoutHoldsLonger) {
  using namespace std::chrono_literals;
  for (const bool perk : {false, true}) {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(100ms));
    app.add_message<combat::Damage>();
    app.add_plugin<audio::SfxPlugin>();
    app.add_plugin<PerksPlugin>();
    eng::World& w = app.world();
    const weapons::WeaponState state = aimed_scoped_rifle();
    combat::LoadoutFacts facts;
    if (perk) facts.perks = {"specialty_holdbreath"};
    splitscreen::PlayerInput input;
    input.keys.press(eng::KeyCode::ShiftLeft);
    w.spawn(state, movement::Mover{}, movement::ViewAngles{}, splitscreen::LocalSlot{0}, input, facts);
    bool gasped = false;
    for (int frame = 0; frame < 70; ++frame) {  // 7 s with the breath held
      app.update();
      for (const auto& r : w.resource<audio::Sfx>().requests) gasped = gasped || r.name == "breathing_gasp";
      w.resource_mut<audio::Sfx>().requests.clear();
    }
    EXPECT_EQ(gasped, !perk) << (perk ? "with the perk" : "without the perk");
  }
}

TEST(HoldBreath, ReleasedInTime) {
  Scope s;
  s.run(1.0f, false);
  EXPECT_EQ(s.run(4.4f, true), Sounds{"breathing_hold"});
  EXPECT_EQ(s.run(0.5f, false), Sounds{"breathing_better"});
  EXPECT_EQ(s.b.rest_until, 0.0f);
}

TEST(HoldBreath, RunningOutGaspsAndRests) {
  for (bool perk : {false, true}) {
    Scope s;
    s.run(1.0f, false);
    const float longest = perk ? 9.5f : 4.5f;
    EXPECT_EQ(s.run(longest - 0.05f, true, 1.0f, perk), Sounds{"breathing_hold"});
    EXPECT_EQ(s.run(0.1f, true, 1.0f, perk), Sounds{"breathing_gasp"}) << perk;
    EXPECT_NEAR(s.b.rest_until - s.now, 1.0f - 0.04f, 0.025f);
    // Shift does nothing while resting; the sway swells towards 4.5.
    EXPECT_TRUE(s.run(0.9f, true, 1.0f, perk).empty());
    EXPECT_GT(s.b.sway_scale, 3.5f);
    EXPECT_EQ(s.run(0.2f, true, 1.0f, perk), Sounds{"breathing_hold"});
  }
}

TEST(HoldBreath, FadesInAndScalesWithTheAim) {
  Scope fresh;
  fresh.run(0.01f, false);
  EXPECT_LT(fresh.b.sway_scale, 0.1f);  // the first frame scoped starts from 0

  Scope seen;
  seen.run(0.01f, false, 0.0f);  // once unscoped
  seen.run(0.01f, false);
  EXPECT_GT(seen.b.sway_scale, 0.9f);

  Scope full, half;
  full.run(0.01f, false, 0.0f);
  half.run(0.01f, false, 0.0f);
  full.run(2.0f, false, 1.0f);
  half.run(2.0f, false, 0.5f);
  EXPECT_NEAR(half.b.offset[0], full.b.offset[0] / 2, 1e-6f);
  EXPECT_NEAR(half.b.offset[1], full.b.offset[1] / 2, 1e-6f);
}

TEST(HoldBreath, LeavingTheScopePutsTheViewBack) {
  Scope s;
  s.view = {0.3f, -0.1f};
  s.run(3.0f, false);
  EXPECT_NE(s.view, (movement::ViewAngles{0.3f, -0.1f}));
  s.run(0.01f, false, 0.0f);
  EXPECT_NEAR(s.view.yaw, 0.3f, 1e-6f);
  EXPECT_NEAR(s.view.pitch, -0.1f, 1e-6f);

  Scope plain;
  plain.w.overlay.reset();  // no scope: no sway whatever the idle values
  plain.run(3.0f, false);
  EXPECT_EQ(plain.view, movement::ViewAngles{});
}

}  // namespace
}  // namespace perks
