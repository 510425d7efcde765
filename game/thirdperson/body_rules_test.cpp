/*
 * Checks the body driver's movement and timing rules on plain numbers, without a world or any
 * clips; times are passed in as arguments, so waits and fades need no clock. The gait, strafe and
 * blend checks share one path: `heading` makes a velocity, `move_axes` splits it at yaw 0, and the
 * result goes into `choose_gait` or `diagonal_blend`. The debounce test carries one state from
 * call to call, so the order of its lines matters. In the table tests a failed check prints the
 * row's label, angle or time.
 */
#include "game/thirdperson/body_rules.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace thirdperson {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A velocity of `speed` at `degrees` right of the facing (yaw 0 looks along -z).
glm::vec3 heading(float speed, float degrees) {
  // At 90 degrees the sine is 1 and the cosine about 0, so the velocity points along +x: that is
  // the body's right at yaw 0, and negative degrees go left.
  const float a = degrees * kPi / 180.0f;
  return {speed * std::sin(a), 0.0f, -speed * std::cos(a)};
}

// The rows sit close to the limits. 0.35 m/s is under the 0.381 start speed, while 0.3 keeps a
// shown run because it is still above the 0.254 stop speed. The two rows at -55 degrees differ
// only in the shown direction and expect different answers, so the shown direction has to be part
// of the choice.
TEST(BodyRules, GaitChoiceByMovementStanceAndWhatShows) {
  struct Case {
    const char* what;
    float speed, degrees;
    std::uint8_t stance, shown_gait, shown_dir;
    bool sprinting;
    std::uint8_t gait, dir;
  } cases[] = {
      {"too slow to start", 0.35f, 0, 0, kIdle, kForward, false, kIdle, kForward},
      {"slow but already moving", 0.3f, 0, 0, kRun, kForward, false, kRun, kForward},
      {"under the stop speed", 0.2f, 0, 0, kRun, kForward, false, kIdle, kForward},
      {"forward", 4, 10, 0, kIdle, kForward, false, kRun, kForward},
      {"back", 4, 170, 0, kIdle, kForward, false, kRun, kBack},
      {"well sideways", 4, 70, 0, kIdle, kForward, false, kRun, kRight},
      {"half sideways from forward stays forward", 4, -55, 0, kRun, kForward, false, kRun, kForward},
      {"half sideways from a strafe stays a strafe", 4, -55, 0, kRun, kLeft, false, kRun, kLeft},
      {"sprinting", 4, 0, 0, kIdle, kForward, true, kSprint, kForward},
      {"crouched sprint runs", 4, 0, 1, kIdle, kForward, true, kRun, kForward},
      {"prone sideways crawls forward", 4, 80, 2, kIdle, kForward, false, kRun, kForward},
  };
  for (const Case& c : cases) {
    BodyInputs in;
    in.stance = c.stance;
    in.sprinting = c.sprinting;
    const GaitChoice g = choose_gait(move_axes(heading(c.speed, c.degrees), 0.0f), c.shown_gait, c.shown_dir, in);
    EXPECT_EQ(g.gait, c.gait) << c.what;
    EXPECT_EQ(g.dir, c.dir) << c.what;
  }
}

// Right of the facing gives a negative angle. Past a right angle it is measured from the back
// line: 150 degrees is 30 short of 180, and its sign is the opposite of that for 30 degrees on the
// same side.
TEST(BodyRules, StrafeAngleIsOffTheForwardOrBackLine) {
  BodyInputs in;
  const auto strafe = [&](float degrees) { return choose_gait(move_axes(heading(4, degrees), 0), kRun, kForward, in).strafe; };
  EXPECT_NEAR(strafe(30), -30 * kPi / 180, 1e-4f);
  EXPECT_NEAR(strafe(-30), 30 * kPi / 180, 1e-4f);
  EXPECT_NEAR(strafe(150), 30 * kPi / 180, 1e-4f);  // backwards, mirrored
  // The lambda holds `in` by reference, so the next call already sees the prone stance.
  in.stance = 2;
  EXPECT_EQ(strafe(30), 0.0f);  // a crawl does not twist
}

// The weight is the angle off the nearer of the forward and back lines, over 90. So -30 gives 30 /
// 90, and -135 lies 45 degrees from straight back and gives 0.5. At 0 a side clip is still named,
// with no weight.
TEST(BodyRules, DiagonalBlendWeightGrowsWithTheAngle) {
  struct Case {
    float degrees;
    std::uint8_t first, second;
    float weight;
  } cases[] = {
      {0, kForward, kRight, 0.0f}, {45, kForward, kRight, 0.5f},  {-30, kForward, kLeft, 1.0f / 3},
      {80, kForward, kRight, 80.0f / 90}, {-135, kBack, kLeft, 0.5f},
  };
  for (const Case& c : cases) {
    const auto b = diagonal_blend(kRun, false, move_axes(heading(4, c.degrees), 0));
    // Has to be an ASSERT: the lines after it dereference the optional.
    ASSERT_TRUE(b) << c.degrees;
    EXPECT_EQ(b->first, c.first) << c.degrees;
    EXPECT_EQ(b->second, c.second) << c.degrees;
    EXPECT_NEAR(b->weight, c.weight, 1e-4f) << c.degrees;
  }
  const MoveAxes run = move_axes(heading(4, 45), 0);
  EXPECT_FALSE(diagonal_blend(kSprint, false, run));
  EXPECT_FALSE(diagonal_blend(kIdle, false, run));
  EXPECT_FALSE(diagonal_blend(kRun, true, run));
  EXPECT_FALSE(diagonal_blend(kRun, false, move_axes(glm::vec3(0), 0)));
}

TEST(BodyRules, DebounceHoldsAChangeUntilItLasts) {
  BodyAnimState st;
  debounce_gait(st, {kRun, kForward}, 1.0f);  // moving off shows at once
  EXPECT_EQ(st.gait, kRun);
  debounce_gait(st, {kRun, kBack}, 1.0f);
  debounce_gait(st, {kRun, kBack}, 1.09f);
  EXPECT_EQ(st.dir, kForward);
  debounce_gait(st, {kRun, kBack}, 1.1f);
  EXPECT_EQ(st.dir, kBack);
  EXPECT_EQ(st.pending_gait, kNone);
  // Another change starts the wait again; a stop needs only half of it.
  debounce_gait(st, {kRun, kLeft}, 2.0f);
  // A different wish restarts the wait at 2.06. At 2.1 the stop has held 0.04 s, too short; at
  // 2.12 it has held 0.06 s, past the 0.05 s a stop needs.
  debounce_gait(st, {kIdle, kForward}, 2.06f);
  EXPECT_EQ(st.gait, kRun);
  debounce_gait(st, {kIdle, kForward}, 2.1f);
  EXPECT_EQ(st.gait, kRun);
  debounce_gait(st, {kIdle, kForward}, 2.12f);
  EXPECT_EQ(st.gait, kIdle);
  // A sprint has no directions to tell apart.
  st = {};
  debounce_gait(st, {kSprint, kForward}, 3.0f);
  debounce_gait(st, {kSprint, kLeft}, 3.01f);
  EXPECT_EQ(st.pending_gait, kNone);
}

TEST(BodyRules, OverlayFadesInThenOutAfterTheEnd) {
  struct Case {
    float now, weight;
  } cases[] = {{1.0f, 0.0f}, {1.05f, 0.5f}, {1.2f, 1.0f}, {2.0f, 1.0f}, {2.075f, 0.5f}, {2.15f, 0.0f}, {3.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(action_overlay_weight(c.now, 1.0f, 0.1f, 2.0f), c.weight, 1e-4f) << c.now;
  EXPECT_EQ(action_overlay_weight(1.0f, 1.0f, 0.0f, 2.0f), 0.0f);  // no fade-in: no division by zero
  EXPECT_EQ(action_overlay_weight(1.01f, 1.0f, 0.0f, 2.0f), 1.0f);

  EXPECT_NEAR(melee_phase(1.25f, 1.0f, 1.5f), 0.5f, 1e-5f);
  EXPECT_EQ(melee_phase(0.5f, 1.0f, 1.5f), 0.0f);
  EXPECT_EQ(melee_phase(2.0f, 1.0f, 1.5f), 1.0f);
  EXPECT_NEAR(melee_phase(1.025f, 1.0f, 1.0f), 0.5f, 1e-5f);  // a swing of no length lasts 0.05 s
}

// A stance change outranks the rest: the first call also starts moving, yet gives 0.4 and not
// 0.12.
TEST(BodyRules, BaseCrossfadeAndJumpNames) {
  EXPECT_FLOAT_EQ(base_crossfade(true, true, false), 0.4f);
  EXPECT_FLOAT_EQ(base_crossfade(false, true, false), 0.12f);
  EXPECT_FLOAT_EQ(base_crossfade(false, false, true), 0.25f);
  EXPECT_FLOAT_EQ(base_crossfade(false, false, false), 0.17f);

  EXPECT_TRUE(running_takeoff(kRun, kLeft));
  EXPECT_TRUE(running_takeoff(kSprint, kForward));
  EXPECT_FALSE(running_takeoff(kRun, kBack));
  EXPECT_FALSE(running_takeoff(kWalk, kForward));
  EXPECT_STREQ(landing_anim_name(kSprint, BodyWeaponKind::Pistol), "pb_runjump_land");
  EXPECT_STREQ(landing_anim_name(kWalk, BodyWeaponKind::Pistol), "pb_standjump_land_pistol");
  EXPECT_STREQ(landing_anim_name(kIdle, BodyWeaponKind::Rifle), "pb_standjump_land");
}

TEST(BodyRules, CyclesKeepTheirPhaseAndBodiesDoNotWalkInStep) {
  // A quarter of the old cycle becomes a quarter of the new one: 0.25 of 1 s turns into 0.5 of 2
  // s.
  EXPECT_FLOAT_EQ(carried_cycle_time(0.25f, 1.0f, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(carried_cycle_time(1.25f, 1.0f, 2.0f), 0.5f);  // a whole cycle on
  const float d = 0.8f, now = 12.3f;
  for (std::uint32_t e = 0; e < 64; ++e) {
    const float t = own_cycle_time(e, now, d);
    EXPECT_GE(t, 0.0f) << e;
    // The end is excluded, since a looping cycle at `d` is back at its start.
    EXPECT_LT(t, d) << e;
    EXPECT_FLOAT_EQ(t, own_cycle_time(e + 64, now, d)) << e;
  }
  EXPECT_GT(std::abs(own_cycle_time(1, now, d) - own_cycle_time(2, now, d)), 0.05f);
}

}  // namespace
}  // namespace thirdperson
