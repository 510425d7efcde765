// The laser test's script: its held inputs, close-ups and shot line.
#include "game/harness/laser/laser_run.hpp"

#include <gtest/gtest.h>

#include "game/laser/beams.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::laser {
namespace {

TEST(LaserTestRun, ScriptHoldsAndShotLine) {
  struct Case {
    float t;
    std::optional<float> pitch;
    bool aim, fire;
  };
  // One time before the windows, one in the hip burst, one aiming with the trigger up, one aiming
  // and firing, and one after everything is let go.
  const Case cases[] = {{6.4f, std::nullopt, false, false}, {7.6f, -0.3f, false, true}, {9.2f, -0.3f, true, false},
                        {9.7f, -0.3f, true, true},          {10.7f, std::nullopt, false, false}};
  for (const Case& c : cases) {
    const LaserTestHold h = laser_test_hold(c.t);
    EXPECT_EQ(h.pitch, c.pitch) << c.t;
    EXPECT_EQ(h.aim, c.aim) << c.t;
    EXPECT_EQ(h.fire, c.fire) << c.t;
  }
  EXPECT_TRUE(laser_test_close_up(12.5f));
  // 13.5 lies in the gap between the two close-up windows.
  EXPECT_FALSE(laser_test_close_up(13.5f));
  EXPECT_EQ(laser_test_steps().back().time, 18.5f);
  // The distance from the dot keeps one decimal, so 2.345 prints as 2.3, while the shot's length
  // drops a zero fraction: 118.0 prints as 118.
  EXPECT_EQ(shot_line(2.345f, 118.0f), "laser test: a shot landed 2.3 units from the dot (118 units away)");
  EXPECT_EQ(shot_line(0.0f, 118.5f), "laser test: a shot landed 0.0 units from the dot (118.5 units away)");
}

// The beams log their ends only while the test runs.
TEST(LaserTestRun, TheBeamsLogOnlyWithTheTest) {
  struct Case {
    const char* folder;
    bool log;
  };
  const Case cases[] = {{"/tmp/laser_shots", true}, {nullptr, false}};
  for (const Case& c : cases) {
    // Must be in place before the plugin is added, because build reads the variable. No frame has
    // to run, since build itself inserts the log resource.
    testing::ScopedEnv test("TARNWICK_LASERTEST", c.folder);
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<LaserRunPlugin>();
    EXPECT_EQ(app.world().has_resource<::laser::BeamLog>(), c.log) << (c.folder ? c.folder : "(unset)");
  }
}

}  // namespace
}  // namespace harness::laser
