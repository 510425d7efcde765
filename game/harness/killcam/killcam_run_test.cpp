// The killcam test's switches: what its plugin inserts for the killcam.
#include "game/harness/killcam/killcam_run.hpp"

#include <gtest/gtest.h>

#include "game/killcam/replay.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace killcam {
namespace {

TEST(KillcamRun, TheSwitchesInsertTheTestAndTheReplaysLogAndOrbit) {
  struct Case {
    const char* folder;
    const char* final_killcam;
    const char* ads;
    const char* orbit;
    bool test, log, orbits;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, false, false, false},
      {"/tmp/killcam_shots", nullptr, nullptr, nullptr, true, true, false},
      {"/tmp/killcam_shots", "1", "1", "1", true, true, true},
      // The orbit alone turns the camera and leaves the test and its log off.
      {nullptr, nullptr, nullptr, "1", false, false, true},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv folder("TARNWICK_KILLCAMTEST", c.folder);
    testing::ScopedEnv final_killcam("TARNWICK_KILLCAMTEST_FINAL", c.final_killcam);
    testing::ScopedEnv ads("TARNWICK_KILLCAMTEST_ADS", c.ads);
    testing::ScopedEnv orbit("TARNWICK_KILLCAMTEST_ORBIT", c.orbit);
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<KillcamRunPlugin>();
    const eng::World& world = app.world();
    const std::string what = std::string(c.folder ? c.folder : "-") + " " + (c.orbit ? "orbit" : "-");
    EXPECT_EQ(world.has_resource<ReplayLog>(), c.log) << what;
    EXPECT_EQ(world.has_resource<ReplayOrbit>(), c.orbits) << what;
    ASSERT_EQ(world.has_resource<KillcamTest>(), c.test) << what;
    if (!c.test) continue;
    const KillcamTest& test = world.resource<KillcamTest>();
    EXPECT_EQ(test.folder, c.folder);
    EXPECT_EQ(test.final_killcam, c.final_killcam != nullptr);
    EXPECT_EQ(test.ads, c.ads != nullptr);
  }
}

}  // namespace
}  // namespace killcam
