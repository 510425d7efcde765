// Where a bot would aim an airstrike, and a radar report entering memory.
#include "game/bots/hardpoints.hpp"

#include "game/bots/rng.hpp"
#include "game/killstreaks/killstreaks.hpp"

#include <gtest/gtest.h>

namespace bots {
namespace {

// Everything but position and time keeps its default; the radar test relies on the default source
// being Seen.
ThreatMemory at(glm::vec3 p, float known_at) {
  ThreatMemory t;
  t.pos = p;
  t.known_at = known_at;
  return t;
}

TEST(BotHardpoints, AirstrikeTargets) {
  using Threats = std::unordered_map<eng::Entity, ThreatMemory>;
  // An empty count means that no target is expected.
  struct Case {
    const char* what;
    Threats threats;
    bool fallback;
    std::optional<std::uint32_t> count;
  };
  // The bot stands at the origin at time 10, so a memory from 9 is 1 s old and counts, while one
  // from 4 is 6 s old and does not. The pair at 30 and 35 is 5 m apart; the pair at 15 and 18 is
  // inside 20.32 m.
  const std::vector<Case> cases = {
      {"two together far away", {{{1, 0}, at({30, 0, 0}, 9)}, {{2, 0}, at({35, 0, 0}, 9)}}, false, 2},
      {"one alone", {{{1, 0}, at({30, 0, 0}, 9)}}, false, std::nullopt},
      {"one alone as a fallback", {{{1, 0}, at({30, 0, 0}, 9)}}, true, 1},
      {"two together but too near", {{{1, 0}, at({15, 0, 0}, 9)}, {{2, 0}, at({18, 0, 0}, 9)}}, false, std::nullopt},
      {"two together, one forgotten", {{{1, 0}, at({30, 0, 0}, 9)}, {{2, 0}, at({35, 0, 0}, 4)}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = bot_airstrike_target(glm::vec3(0.0f), c.threats, 10.0f, c.fallback);
    EXPECT_EQ(got.has_value(), c.count.has_value()) << c.what;
    // A missing or unwanted target has already failed above; this guard only keeps the
    // dereferences valid.
    if (got && c.count) {
      EXPECT_EQ(got->second, *c.count) << c.what;
    }
  }
}

TEST(BotHardpoints, ARadarReportEntersMemoryUnlessInSight) {
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  const eng::Entity a{1, 0}, b{2, 0};
  // Pawn a starts in sight with a velocity, so a wrongly accepted report would show in its
  // position and source.
  ThreatMemory seen = at({1, 0, 1}, 3.0f);
  seen.visible = true;
  seen.vel = {1, 0, 0};
  threats[a] = seen;
  bot_memory_mark_reported(threats, a, {9, 0, 9}, 5.0f);
  bot_memory_mark_reported(threats, b, {4, 0, 4}, 5.0f);
  EXPECT_EQ(threats[a].pos, glm::vec3(1, 0, 1));
  EXPECT_EQ(threats[a].source, ThreatSource::Seen);
  EXPECT_EQ(threats[b].pos, glm::vec3(4, 0, 4));
  EXPECT_EQ(threats[b].known_at, 5.0f);
  EXPECT_EQ(threats[b].source, ThreatSource::Told);
  // Out of sight, the same pawn now takes a report, which must also clear the velocity it had.
  threats[a].visible = false;
  bot_memory_mark_reported(threats, a, {9, 0, 9}, 6.0f);
  EXPECT_EQ(threats[a].pos, glm::vec3(9, 0, 9));
  EXPECT_EQ(threats[a].vel, glm::vec3(0.0f));
  EXPECT_EQ(threats[a].source, ThreatSource::Told);
}

}  // namespace
}  // namespace bots

namespace bots {
namespace {

// The steps share next, use and rng, so each depends on the state the one before it left; they
// cannot be reordered.
TEST(BotHardpoints, CallsTheBestStreakWhenFreeAndLetsGo) {
  using killstreaks::StreakKind;
  const std::uint8_t uav = killstreaks::streak_bit(StreakKind::Uav);
  const std::uint8_t heli = killstreaks::streak_bit(StreakKind::Helicopter);
  const std::unordered_map<eng::Entity, ThreatMemory> none;
  BotRng rng(7);
  std::optional<float> next;
  bool use = false;
  // First holding a streak: the call comes 1 to 4 s later, the helicopter first.
  float t = 0.0f;
  HardpointPlan p = bot_hardpoint_plan(uav | heli, false, t, next, use, rng, {}, none);
  ASSERT_TRUE(next);
  EXPECT_GE(*next, 1.0f);
  EXPECT_LT(*next, 4.0f);
  EXPECT_FALSE(p.use);
  // Kept as a copy, since the press writes its own time into next.
  const float due = *next;
  // Stops while the next step would still be before the due time, so each call in the loop must
  // leave the button up.
  while (t + 0.1f < due) {
    t += 0.1f;
    EXPECT_FALSE(bot_hardpoint_plan(uav | heli, false, t, next, use, rng, {}, none).use);
  }
  // Exactly at the due time the call is no longer early, as the plan waits only while now is less
  // than it.
  t = due;
  p = bot_hardpoint_plan(uav | heli, false, t, next, use, rng, {}, none);
  EXPECT_TRUE(p.use && p.started);
  EXPECT_EQ(p.kind, static_cast<std::uint8_t>(StreakKind::Helicopter));
  // The helicopter used: still held down, now for the UAV, without a new start.
  p = bot_hardpoint_plan(uav, false, t + 0.5f, next, use, rng, {}, none);
  // Half a second is within the 1 s hold, and the button was already down, so the change of streak
  // is not a new press.
  EXPECT_TRUE(p.use);
  EXPECT_FALSE(p.started);
  EXPECT_EQ(p.kind, static_cast<std::uint8_t>(StreakKind::Uav));
  // More than a second on: let go, and wait 10 to 20 s.
  p = bot_hardpoint_plan(uav, false, t + 1.2f, next, use, rng, {}, none);
  EXPECT_FALSE(p.use);
  ASSERT_TRUE(next);
  EXPECT_GE(*next, t + 1.2f + 10.0f);
  EXPECT_LT(*next, t + 1.2f + 20.0f);
  // Engaged: never, even when due.
  p = bot_hardpoint_plan(uav, true, *next + 1.0f, next, use, rng, {}, none);
  // The time passed in is 1 s beyond the due time, so only the fight holds the call back.
  EXPECT_FALSE(p.use);
  // Nothing held: the call time is forgotten.
  p = bot_hardpoint_plan(0, false, 100.0f, next, use, rng, {}, none);
  EXPECT_FALSE(next);
  EXPECT_FALSE(p.kind);
}

TEST(BotHardpoints, AnAirstrikeNeedsFarEnemies) {
  const std::uint8_t strike = killstreaks::streak_bit(killstreaks::StreakKind::Airstrike);
  std::unordered_map<eng::Entity, ThreatMemory> near;
  near[eng::Entity{1, 0}] = at({10, 0, 0}, 0.0f);
  near[eng::Entity{2, 0}] = at({12, 0, 0}, 0.0f);
  BotRng rng(3);
  // Due at once, so the call time does not stand in the way of a press.
  std::optional<float> next = 0.0f;
  bool use = false;
  // Remembered enemies nearer than 20.32 m: never, fallback or not.
  for (float t = 0.0f; t < 4.9f; t += 0.5f) {
    // Refreshed at each step to keep the memories under 5 s old, which leaves distance as the
    // reason for refusal.
    for (auto& [e, m] : near) m.known_at = t;
    EXPECT_FALSE(bot_hardpoint_plan(strike, false, t, next, use, rng, {}, near).use);
  }
  std::unordered_map<eng::Entity, ThreatMemory> far;
  far[eng::Entity{1, 0}] = at({30, 0, 0}, 5.0f);
  // 11 m from the other, just within 11.43 m, so each counts two.
  far[eng::Entity{2, 0}] = at({41, 0, 0}, 5.0f);
  // The refusals left next at 0 and the button up, so the release after 1 s does not apply and
  // this call can press.
  const HardpointPlan p = bot_hardpoint_plan(strike, false, 5.0f, next, use, rng, {}, far);
  EXPECT_TRUE(p.use);
  ASSERT_TRUE(p.target);
}

TEST(BotHardpoints, UseIsHeldOnlyAtTheCrateAndOutOfAFight) {
  struct Case {
    bool engaged;
    std::optional<glm::vec3> crate;
    glm::vec3 bot;
    bool use;
  };
  // The second row is 2.87 m away in space but 1.41 m across the ground, so it is within 1.778 m.
  const Case cases[] = {
      {false, glm::vec3(0, 0, 0), {1.7f, 0, 0}, true},
      {false, glm::vec3(0, 0, 0), {1.0f, 2.5f, 1.0f}, true},  // across the ground only
      {false, glm::vec3(0, 0, 0), {1.3f, 0, 1.3f}, false},   // 1.84 m away
      {true, glm::vec3(0, 0, 0), {0.5f, 0, 0}, false},
      {false, std::nullopt, {0, 0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bot_at_crate(c.engaged, c.crate, c.bot), c.use) << c.bot.x << " " << c.bot.z << " " << c.engaged;
}

}  // namespace
}  // namespace bots
