// The killcam test's switches: what its plugin inserts for the killcam.
#include "game/harness/killcam/killcam_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/pawn_wait_test_support.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/replay.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/weapons/state.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace harness::killcam {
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
    EXPECT_EQ(world.has_resource<::killcam::ReplayLog>(), c.log) << what;
    EXPECT_EQ(world.has_resource<::killcam::ReplayOrbit>(), c.orbits) << what;
    ASSERT_EQ(world.has_resource<KillcamTest>(), c.test) << what;
    if (!c.test) continue;
    const KillcamTest& test = world.resource<KillcamTest>();
    EXPECT_EQ(test.folder, c.folder);
    EXPECT_EQ(test.final_killcam, c.final_killcam != nullptr);
    EXPECT_EQ(test.ads, c.ads != nullptr);
  }
}

// The kill waits only so long for its killer: with no enemy, or (with
// TARNWICK_KILLCAMTEST_ADS) none aiming down its sights, the run ends with an
// error line and status 1 once the wait past the kill's time is over; an
// enemy that aims is the killer, and the run goes on to its replay.
TEST(KillcamRun, TheKillWaitsForItsKillerOnlySoLong) {
  struct Case {
    const char* name;
    const char* ads;
    std::optional<float> enemy_ads;  // none: no enemy
    float due;
    const char* line;
  };
  const Case cases[] = {
      {"no enemy", nullptr, std::nullopt, 8.0f, "killcam test: no kill 20 s after 8 s (no enemy): no kill to replay"},
      {"no enemy aims", "1", 0.5f, 12.0f,
       "killcam test: no kill 20 s after 12 s (no enemy aims down its sights): no kill to replay"},
      {"an enemy aims", "1", 1.0f, 12.0f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir shots("killcam_run_wait");
    testing::ScopedEnv folder("TARNWICK_KILLCAMTEST", shots.path().c_str());
    testing::ScopedEnv ads("TARNWICK_KILLCAMTEST_ADS", c.ads);
    eng::log::Capture log;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_message<combat::Damage>();
    app.insert_resource(::killcam::Killcam{});
    app.add_plugin<KillcamRunPlugin>();
    eng::World& world = app.world();
    world.spawn(combat::Pawn{.name = "You", .id = 1, .team = combat::Team::Allies}, movement::LocalPlayer{});
    if (c.enemy_ads) {
      weapons::WeaponState state;
      state.ads = *c.enemy_ads;
      world.spawn(combat::Pawn{.name = "Enemy", .id = 2, .team = combat::Team::Axis}, std::move(state));
    }
    // Frames until the script ends the run or, for the case that kills,
    // until it has said so and the wait would have been over.
    const harness::HarnessEnd end = harness::run_harness(
        app, [&](int) {}, static_cast<int>((c.due + kKillWaitSecs) * 10.0f) + 20);
    if (!c.line) {
      EXPECT_FALSE(end.exit) << "ended at " << end.at;
      EXPECT_TRUE(log.contains("killcam test: Enemy kills the local player at 12.0 s"));
      EXPECT_FALSE(log.contains("no kill to replay"));
      continue;
    }
    ASSERT_TRUE(end.exit) << "still running at " << end.at;
    EXPECT_EQ(end.exit->code, 1);
    EXPECT_GE(end.at, c.due + kKillWaitSecs);
    EXPECT_LT(end.at, c.due + kKillWaitSecs + 0.2f);
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_FALSE(log.contains("kills the local player"));
  }
}

}  // namespace
}  // namespace harness::killcam
