// The streak test harness's scripts, their step timing and its texts.
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "game/killstreaks/test.hpp"
#include "game/movement/mover.hpp"

namespace killstreaks::test {
namespace {

// Pins down which script wins and the shape of each one. When both flags are set the first beats
// the second, so (true, true) gives Sorrel, and with neither set the default runs.
TEST(StreakTestScripts, ChoiceLengthsAndOrder) {
  EXPECT_EQ(script_choice(true, true), Script::Sorrel);
  EXPECT_EQ(script_choice(false, true), Script::Laptop);
  EXPECT_EQ(script_choice(false, false), Script::Default);
  const struct {
    Script script;
    std::size_t steps;
    const char* first_mark;
  } cases[] = {{Script::Default, 40, "uav_earned"}, {Script::Laptop, 35, "hold_00"}, {Script::Sorrel, 33, "cp_earned"}};
  for (const auto& c : cases) {
    const auto& steps = script_steps(c.script);
    ASSERT_EQ(steps.size(), c.steps);
    EXPECT_EQ(steps.back().action, StreakTestAction::Finish);
    // Equal times are allowed, so several steps may share a moment, but a later entry may not be
    // due before an earlier one.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].t, steps[i].t) << i;
    for (const auto& s : steps)
      if (s.action == StreakTestAction::Mark) {
        EXPECT_EQ(s.name, c.first_mark);
        break;
      }
  }
  // Laptop has 35 steps, so index 33 is the last one before Finish at index 34.
  EXPECT_EQ(script_steps(Script::Laptop)[33].name, "hold_31");
  EXPECT_FLOAT_EQ(script_steps(Script::Laptop)[33].t, 39.0f);
}

TEST(StreakTestScripts, AFrameThatJumpsRunsEveryDueStepInOrder) {
  const auto& steps = script_steps(Script::Default);
  // The index carries over between calls: due_steps moves it past what it returns. A step is due
  // at exactly its own time (5.0 but not 4.9), the jump to 9.6 returns steps 1 to 4 together, and
  // asking again at 9.6 returns nothing.
  std::size_t index = 0;
  EXPECT_TRUE(due_steps(steps, index, 4.9f).empty());
  EXPECT_EQ(due_steps(steps, index, 5.0f), std::vector<std::size_t>{0});
  EXPECT_EQ(due_steps(steps, index, 9.6f), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_TRUE(due_steps(steps, index, 9.6f).empty());
  EXPECT_EQ(index, 5u);
}

TEST(StreakTestScripts, TheWalkToTheCrateWaitsForTheCrateToSettle) {
  const auto& steps = script_steps(Script::Sorrel);
  std::size_t walk = 0;
  while (walk < steps.size() && steps[walk].action != StreakTestAction::WalkToCrate) ++walk;
  // Stops the test here if the script has no walk, since the next line would read past the end.
  ASSERT_LT(walk, steps.size());
  const float at = steps[walk].t;
  // The value held is how far the clock has run past the walk step, and it is zero unless that
  // step is next, overdue and the crate unsettled.
  const struct {
    std::size_t index;
    float t;
    bool settled;
    float held;
  } cases[] = {
      {walk, at + 0.25f, false, 0.25f},  // due, the crate still tumbling: held at the step
      {walk, at + 3.0f, false, 3.0f},
      {walk, at, false, 0.0f},           // just due: nothing past it yet
      {walk, at - 1.0f, false, 0.0f},    // not yet due
      {walk, at + 0.25f, true, 0.0f},    // the crate has settled: the walk goes ahead
      {walk - 1, at + 0.25f, false, 0.0f},  // another step next
      {steps.size(), at + 0.25f, false, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(crate_wait(steps, c.index, c.t, c.settled), c.held) << c.index << " " << c.t << " " << c.settled;
}

TEST(StreakTestScripts, LookAnglesPointTheView) {
  const glm::vec3 eye(1, 2, 3);
  for (const glm::vec3 point : {glm::vec3(5, 2, 3), glm::vec3(1, 9, -4), glm::vec3(-3, -1, 8)}) {
    const auto [yaw, pitch] = look_angles(eye, point);
    // Both sides are unit vectors, so the check covers direction and not distance.
    const glm::vec3 want = glm::normalize(point - eye);
    const glm::vec3 got = movement::view_direction(yaw, pitch);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
  }
}

TEST(StreakTestScripts, TheFightingLine) {
  // Fields left alone keep their defaults, which is why the line shows 0 frames with hands up and
  // a lock-off of None.
  Fighting f;
  f.frames = 87;
  f.shots = 2;
  f.later_shots = 4;
  f.player_shots = 3;
  EXPECT_EQ(fighting_line(f),
            "streak test: fighting with the call-in's hands up (0 of 87 frames): 2 shots, 0 grenades, 0 knife swings "
            "(want 0); a dummy's UAV: 0 shots while locked (want 0), lock off at None s, 4 shots after (want > 0); "
            "the gun back in hand: 3 shots (want > 0)");
  f.lock_off = 9.2f;
  EXPECT_NE(fighting_line(f).find("lock off at Some(9.2) s"), std::string::npos);
}

}  // namespace
}  // namespace killstreaks::test
