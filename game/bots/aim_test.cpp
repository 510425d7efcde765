#include "game/bots/aim.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "game/bots/draws.hpp"

namespace bots {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Runs the controller for `seconds` against a fixed target; returns the view.
glm::vec2 run(AimState& s, const AimProfile& p, glm::vec2 view, const AimTarget& t, float seconds, BotRng& rng,
              float start = 1.0f) {
  float now = start;
  for (int i = 0; i < int(seconds / kDt); ++i) {
    now += kDt;
    aim_step(s, p, view, t, now, kDt, rng);
  }
  return view;
}

float error(glm::vec2 view, const AimTarget& t) {
  return std::hypot(wrap_angle(t.yaw - view.x), t.pitch - view.y);
}

TEST(Aim, WrapKeepsAnglesWithinHalfATurn) {
  struct Case {
    float in, out;
  } cases[] = {{0.0f, 0.0f}, {3.5f, 3.5f - 6.2831853f}, {-3.5f, 6.2831853f - 3.5f}, {7.0f, 7.0f - 6.2831853f}};
  for (const auto& c : cases) EXPECT_NEAR(wrap_angle(c.in), c.out, 1e-5f) << c.in;
}

TEST(Aim, StillLookTargetIsApproachedSmoothly) {
  BotRng rng(5);
  AimProfile p;
  AimState s;
  glm::vec2 view(0.0f, 0.0f);
  AimTarget t{0.5f, 0.0f, 0.05f, LookMode::Look};
  aim_step(s, p, view, t, 1.0f, kDt, rng);
  EXPECT_FALSE(s.submove_active);
  EXPECT_NEAR(error(view, t), 0.5f * std::exp(-7.0f / 60.0f), 1e-4f);
}

TEST(Aim, FarLookTargetStartsATimedMovement) {
  BotRng rng(5);
  AimProfile p;
  AimState s;
  glm::vec2 view(0.0f, 0.0f);
  AimTarget t{1.2f, 0.0f, 0.05f, LookMode::Look};
  aim_step(s, p, view, t, 1.0f, kDt, rng);
  ASSERT_TRUE(s.submove_active);
  float want = std::clamp(2 * p.fitts_a + 2.5f * p.fitts_b * std::log2(1.2f / 0.05f + 1.0f), 0.05f, 0.9f);
  EXPECT_NEAR(s.submove_duration, want, 1e-5f);
  EXPECT_EQ(s.submove_count, 1u);
}

// Bots of each skill end up on a still target within what their hand allows:
// the remaining error is within a few tolerances plus the tremor.
TEST(Aim, AimConvergesOnTargetWithTheProfilesError) {
  for (float skill : {0.0f, 0.5f, 1.0f}) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      BotRng rng(seed);
      AimProfile p = aim_profile_for_skill_spread(skill, 1.0f, rng);
      AimState s;
      AimTarget t{0.8f, 0.15f, 0.02f, LookMode::Aim};
      // Slow hands need up to 0.9 s per movement plus a pause between them.
      glm::vec2 view = run(s, p, {0.0f, 0.0f}, t, 3.0f, rng);
      EXPECT_LT(error(view, t), 3 * t.tolerance + 0.03f) << skill << " " << seed << " n=" << s.submove_count << " yaw=" << view.x << " pitch=" << view.y;
      EXPECT_GT(s.submove_count, 0u);
    }
  }
  // A skilled hand lands closer on average than an unskilled one.
  auto mean_error_after = [](float skill, float seconds) {
    float sum = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      BotRng rng(seed);
      AimProfile p = aim_profile_for_skill_spread(skill, 1.0f, rng);
      AimState s;
      AimTarget t{0.8f, 0.0f, 0.02f, LookMode::Aim};
      sum += error(run(s, p, {0.0f, 0.0f}, t, seconds, rng), t);
    }
    return sum / 40;
  };
  EXPECT_LT(mean_error_after(1.0f, 0.25f), mean_error_after(0.0f, 0.25f));
}

TEST(Aim, MovingTargetIsPursued) {
  BotRng rng(9);
  AimProfile p = aim_profile_for_skill_spread(1.0f, 1.0f, rng);
  AimState s;
  glm::vec2 view(0.0f, 0.0f);
  float now = 1.0f;
  AimTarget t{0.0f, 0.0f, 0.02f, LookMode::Aim};
  for (int i = 0; i < 240; ++i) {
    now += kDt;
    t.yaw = 0.3f + 0.5f * (now - 1.0f);  // 0.5 rad/s sideways
    aim_step(s, p, view, t, now, kDt, rng);
  }
  EXPECT_LT(error(view, t), 0.1f);
  EXPECT_GT(s.target_velocity.x, 0.3f);
}

TEST(Aim, PitchIsClampedAndBigJumpsAreNoKicks) {
  BotRng rng(2);
  AimProfile p;
  AimState s;
  glm::vec2 view(0.0f, 1.6f);
  aim_step(s, p, view, AimTarget{}, 1.0f, kDt, rng);
  EXPECT_FLOAT_EQ(view.y, 1.45f);
  // A change of 0.2 rad since the last output is a respawn, not recoil.
  view.x += 0.2f;
  aim_step(s, p, view, AimTarget{}, 1.1f, kDt, rng);
  EXPECT_TRUE(s.kick_queue.empty());
  // A small one is recoil, pulled back after the recoil delay.
  view.y -= 0.02f;
  aim_step(s, p, view, AimTarget{}, 1.2f, kDt, rng);
  EXPECT_EQ(s.kick_queue.size(), 1u);
  float before = view.y;
  aim_step(s, p, view, AimTarget{}, 1.2f + p.recoil_delay + 0.01f, kDt, rng);
  EXPECT_TRUE(s.kick_queue.empty());
  EXPECT_GT(view.y, before + 0.5f * p.recoil_comp * 0.02f);
}

}  // namespace
}  // namespace bots
