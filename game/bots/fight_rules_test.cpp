/*
 * Pins the numbers and boundaries of the aiming and firing rules, mostly through tables of inputs
 * and expected results. Many cases sit just either side of a threshold, so a changed constant or
 * comparison shows up. Where a rule has several conditions or factors, a neutral baseline is set
 * up first and one input is changed at a time. The burst test instead replays the random draws
 * with a second generator of the same seed.
 */
#include "game/bots/fight_rules.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/weapons/stats.hpp"

namespace bots {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The two rows without stance aim pass a height of 0.5 to show that it is ignored. With stance aim
// the head row is 0.5 + 0.1016 = 0.6016.
TEST(FightRules, AimHeightFollowsTheTargetOnlyWithStanceAim) {
  struct Case {
    bool stance_aim, head;
    float target_height, want;
  } cases[] = {
      {false, true, 0.5f, 1.5748f},  // a standing head, whatever the target does
      {false, false, 0.5f, 1.1176f},
      {true, true, 0.5f, 0.6016f},   // four inches over a crouching head
      {true, false, 1.0f, 0.71f},    // the chest of the target's own height
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(aim_height(c.stance_aim, c.head, c.target_height), c.want) << c.stance_aim << c.head;
}

// In the third row the flattened line is (0, 0, -10) and the flattened velocity (3, 0, 4). Taking
// away the 4 m/s along the line leaves 3 m/s across it.
TEST(FightRules, LateralSpeedIsTheGroundSpeedAcrossTheLine) {
  struct Case {
    glm::vec3 to, vel;
    float want;
  } cases[] = {
      {{0, 0, -10}, {3, 0, 0}, 3.0f},   // straight across
      {{0, 0, -10}, {0, 0, 4}, 0.0f},   // straight at the bot
      {{0, 5, -10}, {3, 9, 4}, 3.0f},   // heights count for neither
      {{0, 7, 0}, {3, 0, 0}, 0.0f},     // no line on the ground
  };
  for (const Case& c : cases) EXPECT_NEAR(lateral_speed(c.to, c.vel), c.want, 1e-5f) << c.to.x << c.to.y << c.to.z;
}

TEST(FightRules, AimWanderGrowsWithRangeSpeedAndDazeAndShrinksWithSkill) {
  // At 10 m the range term is still 0, and the remaining defaults make every other factor 1, so
  // the amplitude is the bare 0.0125.
  const AimWander base{.distance = 10.0f, .skill = 0.0f};
  const float a0 = aim_wander_amplitude(base);
  EXPECT_FLOAT_EQ(a0, 0.0125f);
  // Changes a fresh copy of the baseline and returns the ratio to it. As the amplitude is a
  // product, the ratio is just the factor that was changed.
  auto with = [&](auto change) {
    AimWander w = base;
    change(w);
    return aim_wander_amplitude(w) / a0;
  };
  // The range term runs from 15 m to 45 m and no further.
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.distance = 14.0f; }), 1.0f);
  // The range term is full at 14.986 + 29.972 = 44.958 m, so the 200 m case below must give the
  // same 1.28.
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.distance = 44.958f; }), 1.28f);
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.distance = 200.0f; }), 1.28f);
  // Sideways speed counts up to a run's.
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.lateral_speed = 4.826f; }), 2.5f);
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.lateral_speed = 20.0f; }), 2.5f);
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.daze = 1.0f; }), 4.0f);
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.skill = 1.0f; }), 0.0056f / 0.0125f);
  // Without the clamp a skill of 3 would make the base 0.0125 - 0.0207, a negative amplitude.
  EXPECT_FLOAT_EQ(with([](AimWander& w) { w.skill = 3.0f; }), 0.0056f / 0.0125f);
  // A persona's hand is steadier, and more so by rank.
  const auto persona = [&](float rank) {
    return with([rank](AimWander& w) {
      w.persona_skill = true;
      w.rank_factor = rank;
    });
  };
  // Rank 0 leaves the persona factor at 0.55, and rank 1 takes off the full 0.15.
  EXPECT_FLOAT_EQ(persona(0.0f), 0.55f);
  EXPECT_FLOAT_EQ(persona(1.0f), 0.4f);
}

TEST(FightRules, AdsWishIsEvenOddsAtTheSightsRange) {
  EXPECT_FLOAT_EQ(ads_wish_chance(0.0f, false, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(ads_wish_chance(10.0f, false, 10.0f), 0.5f);
  // Moving turns the range of 10 m into 18 m, so even odds now fall at 18 m.
  EXPECT_FLOAT_EQ(ads_wish_chance(10.0f, true, 18.0f), 0.5f);  // moving stretches the range
  EXPECT_LT(ads_wish_chance(10.0f, false, 5.0f), 0.5f);
  EXPECT_GT(ads_wish_chance(10.0f, false, 20.0f), 0.5f);
  // Without the distance floor the quotient would be infinite and the chance exactly 0, which this
  // strict comparison rejects.
  EXPECT_GT(ads_wish_chance(10.0f, false, 0.0f), 0.0f);  // no division by a zero range
}

TEST(FightRules, SniperRiflesByNamePrefix) {
  for (const char* name : {"barrett_mp", "m40a3_acog_mp", "m21_mp", "dragunov_mp", "remington700_mp"})
    EXPECT_TRUE(sniper_weapon(name)) << name;
  // "xm21" contains a listed name but does not start with it, and "m4_mp" shares only the first
  // two characters of "m40a3".
  for (const char* name : {"m4_mp", "ak47_mp", "", "xm21"}) EXPECT_FALSE(sniper_weapon(name)) << name;
}

TEST(FightRules, HipFireChanceByClassAndRange) {
  struct Case {
    int cls;
    float d;
    bool old_range;
    float want;
  } cases[] = {
      {0, 5.0f, false, 0.62f},   {0, 10.0076f, false, 0.26f}, {0, 25.0f, false, 0.26f},
      {0, 30.0f, false, 0.05f},  {0, 30.0f, true, 0.16f},     {0, 60.0f, false, 0.02f},
      {1, 30.0f, false, 0.05f},  {2, 30.0f, false, 0.27f},    {3, 49.0f, false, 0.95f},
      {4, 60.0f, false, 0.02f},  {4, 60.0f, true, 0.34f},     {7, 5.0f, false, 0.62f},  // others as rifles
      {-1, 20.0f, false, 0.26f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(hip_fire_chance_at(c.cls, c.d, c.old_range), c.want) << c.cls << " at " << c.d << " " << c.old_range;
}

// The distances straddle the two limits: 28.7 and 28.8 m lie either side of 28.771849, and 57.6 m
// is just past 57.543697. Class 2 at 28.8 m shows that the shorter limit does not apply to it.
TEST(FightRules, HipFireIsGivenUpBeyondTheClassRange) {
  struct Case {
    int cls;
    float d;
    bool out;
  } cases[] = {
      {0, 28.7f, false}, {0, 28.8f, true}, {1, 28.8f, true},  {2, 28.8f, false}, {2, 57.6f, true},
      {3, 500.0f, false},  // spread guns keep the hip
      {4, 57.6f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(hip_fire_out_of_range(c.cls, c.d), c.out) << c.cls << " at " << c.d;
  EXPECT_FLOAT_EQ(hip_fire_range(2, 1.0f), 11.43f);
  // The bias multiplies the class range: 8.89 × 2 = 17.78 m.
  EXPECT_FLOAT_EQ(hip_fire_range(4, 2.0f), 17.78f);
  EXPECT_FLOAT_EQ(hip_fire_range(0, 1.0f), 7.62f);
}

TEST(FightRules, PersonaWantsSightsOnlyOffTheHipWithAZoomAndASeenTarget) {
  Bot bot;
  bot.hip_fire = 0;
  bot.react_until = 0.0f;
  // Seen 0.2 s before the `now` of 10 s used below, well within the one second allowed.
  bot.target_seen_at = 9.8f;
  ThreatMemory e;
  const float now = 10.0f;
  // Everything is in order here, so each refusal that follows comes from the one value changed.
  EXPECT_TRUE(persona_wants_ads(bot, e, 20.0f, 50.0f, 0, 0.0f, now));
  EXPECT_FALSE(persona_wants_ads(bot, e, 20.0f, 0.0f, 0, 0.0f, now));  // no sights on the gun
  // The nearest distance for wanting sights is 5.08 m, so 5.0 m falls just short.
  EXPECT_FALSE(persona_wants_ads(bot, e, 5.0f, 50.0f, 0, 0.0f, now));  // too close
  {
    Bot hip = bot;
    hip.hip_fire = 1;
    EXPECT_FALSE(persona_wants_ads(hip, e, 20.0f, 50.0f, 0, 0.0f, now));
    Bot lost = bot;
    // Last seen 1.1 s ago, just over the limit of one second.
    lost.target_seen_at = 8.9f;
    EXPECT_FALSE(persona_wants_ads(lost, e, 20.0f, 50.0f, 0, 0.0f, now));
  }
  // Still reacting: sights half up, or the target noticed a while, will do.
  Bot reacting = bot;
  // The reaction now ends a second after `now`, so the bot needs one of the two other grounds for
  // raising its sights.
  reacting.react_until = 11.0f;
  reacting.reaction_time = 0.5f;
  EXPECT_FALSE(persona_wants_ads(reacting, e, 20.0f, 50.0f, 0, 0.0f, now));
  EXPECT_TRUE(persona_wants_ads(reacting, e, 20.0f, 50.0f, 0, 0.6f, now));
  ThreatMemory noticed = e;
  noticed.spotted = 1;
  // The wait is 0.4 × 0.5 = 0.2 s, so it ended at 9.9 s. Spotting the target at 9.9 s, as tried
  // next, moves that end to 10.1 s, which is still ahead.
  noticed.spotted_at = 9.7f;
  EXPECT_TRUE(persona_wants_ads(reacting, noticed, 20.0f, 50.0f, 0, 0.0f, now));
  noticed.spotted_at = 9.9f;
  EXPECT_FALSE(persona_wants_ads(reacting, noticed, 20.0f, 50.0f, 0, 0.0f, now));
  // Just hit, close, with a short gun: no sights; a rifle still raises them.
  ThreatMemory hit = e;
  hit.hit_me = 1;
  // A hit 0.5 s ago is inside the 0.6 s window, and 8 m is inside the 10.16 m limit. The last
  // check moves to 12 m, where the hit no longer matters even for class 2.
  hit.hit_me_at = 9.5f;
  for (int cls : {2, 3, 4}) EXPECT_FALSE(persona_wants_ads(bot, hit, 8.0f, 50.0f, cls, 0.0f, now)) << cls;
  EXPECT_TRUE(persona_wants_ads(bot, hit, 8.0f, 50.0f, 0, 0.0f, now));
  EXPECT_TRUE(persona_wants_ads(bot, hit, 12.0f, 50.0f, 2, 0.0f, now));
}

// The two "stuck short" rows lie either side of 0.3 + 0.15 = 0.45 s. The laser row is still rising
// but opens through `full` alone, and the last row shows that a moving hand shuts the gate even on
// full sights.
TEST(FightRules, SightsGateOpensOnSteadySightsOrNoneWanted) {
  struct Case {
    const char* what;
    SightsState s;
    bool aim_moving, open;
  } cases[] = {
      {"full sights", {.fraction = 1.0f, .previous = 0.9f, .full = true, .wanted = true}, false, true},
      {"laser on", {.fraction = 0.3f, .previous = 0.2f, .full = true, .wanted = true}, false, true},
      {"still rising", {.fraction = 0.5f, .previous = 0.4f, .wanted = true, .held_for = 1.0f, .up_time = 0.3f}, false,
       false},
      {"stuck short, held long", {.fraction = 0.5f, .previous = 0.5f, .wanted = true, .held_for = 0.46f, .up_time = 0.3f},
       false, true},
      {"stuck short, just raised", {.fraction = 0.5f, .previous = 0.5f, .wanted = true, .held_for = 0.44f, .up_time = 0.3f},
       false, false},
      {"hip, sights down", {.fraction = 0.0f}, false, true},
      {"hip, sights coming down", {.fraction = 0.4f, .previous = 0.6f}, false, false},
      {"full sights, hand moving", {.fraction = 1.0f, .full = true, .wanted = true}, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sights_allow_fire(c.s, c.aim_moving), c.open) << c.what;

  AimState aim;
  aim.submove_start = 1.0f;
  aim.submove_duration = 0.2f;
  EXPECT_FALSE(aim_movement_underway(aim, 1.1f));  // none active
  aim.submove_active = true;
  // At 1.16 s the movement is 0.16 / 0.2 = 80% done, and at 1.18 s it is 90% done, either side of
  // the 85% limit.
  EXPECT_TRUE(aim_movement_underway(aim, 1.16f));
  EXPECT_FALSE(aim_movement_underway(aim, 1.18f));
  aim.submove_duration = 0.0f;
  // A zero duration is treated as 0.001 s, so one millisecond after the start the movement counts
  // as done.
  EXPECT_FALSE(aim_movement_underway(aim, 1.0f + 0.001f));
}

TEST(FightRules, ShotgunReachOnlyForSpreadGuns) {
  weapons::WeaponStats shotgun;
  shotgun.weapon_class = 3;
  shotgun.pellets = 8;
  shotgun.min_damage_range = 400.0f;
  // Copies the shotgun and changes only the pellet count, so the unlimited reach expected below
  // comes from having a single pellet.
  weapons::WeaponStats slug = shotgun;
  slug.pellets = 1;
  weapons::WeaponStats short_range = shotgun;
  short_range.min_damage_range = 50.0f;
  weapons::WeaponStats rifle;
  EXPECT_FLOAT_EQ(shotgun_reach(&shotgun, false), 400.0f * 0.0254f * 0.85f);
  // The 50 inches are raised to 150 before conversion, giving about 3.24 m.
  EXPECT_FLOAT_EQ(shotgun_reach(&short_range, false), 150.0f * 0.0254f * 0.85f);
  EXPECT_EQ(shotgun_reach(&shotgun, true), kInf);
  EXPECT_EQ(shotgun_reach(&slug, false), kInf);
  EXPECT_EQ(shotgun_reach(&rifle, false), kInf);
  EXPECT_EQ(shotgun_reach(nullptr, false), kInf);
}

TEST(FightRules, FireWindowByRule) {
  // The yaw and pitch errors of 0.03 and 0.04 have a combined length of 0.05, the value passed as
  // the plain error.
  const float tol = 0.02f, skill = 0.5f, d = 20.0f;
  const FireWindow plain = fire_window(FireRule::Plain, tol, skill, d, 0.03f, 0.04f, 0.05f);
  EXPECT_FLOAT_EQ(plain.error, 0.05f);
  EXPECT_FLOAT_EQ(plain.fire_in, 0.02f * 1.1f + 0.015f - 0.0055f);
  EXPECT_FLOAT_EQ(plain.release, 0.02f * 3.0f + 0.045f - 0.01f);
  const FireWindow old = fire_window(FireRule::OldSpread, tol, skill, d, 0.03f, 0.04f, 0.05f);
  // Only the starting threshold is scaled; the release must stay equal to the plain one.
  EXPECT_FLOAT_EQ(old.fire_in, plain.fire_in * 1.8f);
  EXPECT_FLOAT_EQ(old.release, plain.release);

  // The persona window is an ellipse as tall and wide as a body: an error
  // on its edge measures one either way.
  const float htol = 2.2f * std::atan(0.2794f / d) + 0.004f;
  // The factor 2.2 is 2.6 - 0.8 × 0.5 for this skill. These copies of the formula must change
  // together with the one in the rule.
  const float vtol = 2.2f * std::atan(0.6858f / d) + 0.004f;
  const FireWindow side = fire_window(FireRule::PersonaSpread, tol, skill, d, htol, 0.0f, htol);
  const FireWindow up = fire_window(FireRule::PersonaSpread, tol, skill, d, 0.0f, vtol, vtol);
  EXPECT_FLOAT_EQ(side.error, 1.0f);
  EXPECT_FLOAT_EQ(up.error, 1.0f);
  EXPECT_FLOAT_EQ(side.fire_in, 1.0f);
  EXPECT_GT(side.release, side.fire_in);
  // The release's size term stops at twice the tolerance over the ellipse.
  const FireWindow near = fire_window(FireRule::PersonaSpread, 10.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
  // The tolerance of 10 is over seven times the narrower half-axis, so the ratio is cut to 2.
  // Skill 0 makes the multiplier 1.2, and the release is 4.0.
  EXPECT_FLOAT_EQ(near.release, 2.0f * 1.2f + 1.6f);
}

// The 20 m row uses a persona and still expects the common range, since the persona only matters
// in the closest band. In that band rank 0 stretches the length by 1.2 and rank 1 shortens it to
// 0.8.
TEST(FightRules, BurstLengthsByRangeDrawOnThenGap) {
  struct Case {
    float d;
    bool persona;
    float rank;
    float on_lo, on_hi, gap_lo, gap_hi;
  } cases[] = {
      {10.0f, false, 0.5f, 0.6f, 1.5f, 0.05f, 0.15f},
      {10.0f, true, 0.0f, 0.35f * 1.2f, 0.9f * 1.2f, 0.05f, 0.12f},
      {10.0f, true, 1.0f, 0.35f * 0.8f, 0.9f * 0.8f, 0.05f, 0.12f},
      {20.0f, true, 0.5f, 0.25f, 0.5f, 0.15f, 0.35f},
      {50.0f, false, 0.5f, 0.08f, 0.18f, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    // Both generators start from the same seed, so `same` yields the very draws that the burst
    // consumed.
    BotRng rng(7), same(7);
    const Burst b = burst_length(c.d, c.persona, c.rank, rng);
    const float u_on = same.unit(), u_gap = same.unit();
    // Maps the replayed unit draw linearly onto the expected range. This checks the exact value,
    // and so also that the length is drawn before the gap.
    EXPECT_NEAR(b.on, c.on_lo + (c.on_hi - c.on_lo) * u_on, 1e-5f) << c.d << " " << c.persona;
    EXPECT_NEAR(b.gap, c.gap_lo + (c.gap_hi - c.gap_lo) * u_gap, 1e-5f) << c.d << " " << c.persona;
    // The generators agree on their next number only if the burst advanced its own by the same two
    // draws.
    EXPECT_EQ(rng.next_u32(), same.next_u32()) << "two draws, no more";
  }
}

}  // namespace
}  // namespace bots
