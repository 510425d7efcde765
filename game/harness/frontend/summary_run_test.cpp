// The match summary's test run: when it photographs and ends, and which
// switches add its system.
#include "game/harness/frontend/summary_run.hpp"

#include <gtest/gtest.h>

#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::frontend {
namespace {

TEST(SummaryRun, PhotographsAfterThreeSecondsAndEndsAfterTheShot) {
  struct Case {
    double elapsed;
    std::uint8_t shot_state;
    SummaryRunStep step;
  } cases[] = {
      {2.9, 0, SummaryRunStep::None}, {3.1, 0, SummaryRunStep::Screenshot},
      // No exit before the shot, however late; none twice.
      {30, 0, SummaryRunStep::Screenshot}, {4.0, 1, SummaryRunStep::None},
      {4.6, 1, SummaryRunStep::Exit},       {5.0, 2, SummaryRunStep::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summary_run_step(c.elapsed, c.shot_state), c.step) << c.elapsed << " " << int(c.shot_state);
}

// Compares the number of Update systems with and without the plugin, so the systems that the state
// plugin adds itself cancel out. Setting both switches still adds one system, not two.
TEST(SummaryRun, EitherSwitchAddsTheSystem) {
  struct Case {
    const char* test;
    const char* shot;
    bool added;
  } cases[] = {
      {nullptr, nullptr, false}, {"1", nullptr, true}, {nullptr, "/tmp/summary.png", true}, {"1", "/tmp/s.png", true}};
  const auto update_systems = [](bool with_run) {
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    if (with_run) app.add_plugin<SummaryRunPlugin>();
    const eng::Schedule* update = app.world().schedules().find(eng::Update);
    return update ? update->system_count() : 0;
  };
  for (const Case& c : cases) {
    // The variables must be set before the app is built, because the plugin reads them in its
    // build and not while running.
    testing::ScopedEnv test("TARNWICK_SUMMARYTEST", c.test);
    testing::ScopedEnv shot("TARNWICK_SUMMARYSHOT", c.shot);
    EXPECT_EQ(update_systems(true), update_systems(false) + (c.added ? 1 : 0))
        << (c.test ? "test" : "-") << " " << (c.shot ? "shot" : "-");
  }
}

}  // namespace
}  // namespace harness::frontend
