/*
 * Checks the reading of ledge cases from text, the exact wording of the report lines, and how the
 * movement and ledge tests end when no pawn appears. The run check builds a fresh app for each
 * case with the system under test and steps its clock by hand. The exit times it compares are
 * therefore simulated seconds, not real ones.
 */
#include "game/autoshot/movement_checks.hpp"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/autoshot/pawn_wait.hpp"
#include "game/autoshot/pawn_wait_test_support.hpp"

namespace autoshot {
namespace {

// Words that are no number are skipped and numbers after the fifth are dropped, so "ledge 1 two 2
// 3 x 4 5" still gives 1 to 5; a line with only four numbers gives no case.
TEST(LipTestCases, LinesOfFiveOrMoreNumbersGiveCases) {
  struct Case {
    const char* text;
    std::vector<LipCase> want;
  };
  const Case cases[] = {
      {"1 2 3 4 5\n", {{1, 2, 3, 4, 5}}},
      {"1 2 3 4 5 6", {{1, 2, 3, 4, 5}}},
      {"1 2 3 4", {}},
      {"ledge 1 two 2 3 x 4 5\r\n\n-1.5\t2e1  3 0 1", {{1, 2, 3, 4, 5}, {-1.5f, 20, 3, 0, 1}}},
      {"1\xe2\x80\x83" "2 3 4 5", {{1, 2, 3, 4, 5}}},  // an em space separates too
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lip_test_cases(c.text), c.want) << c.text;
}

TEST(MoveTestLines, PhaseAndSummaryLinesHaveTheirFixedForm) {
  EXPECT_EQ(move_phase_line("run forward", 190.04f, 0.0f, 60.0f, 4.0f, {1.5f, 0, -2}, true, {0, 0, -4.826f}),
            "movetest run forward  speed  190.0 u/s  peak   0.0 u  eye 60.0 u  sprint_left 4.00s pos Vec3(1.5, 0.0, "
            "-2.0) ground true vel Vec3(0.0, 0.0, -4.826)");
  // Skipped cases leave the total: 5 cases less 2 skipped make the "2 of 3" below.
  LipTest t;
  t.cases.resize(5);
  t.crossed = 2;
  t.skipped = 2;
  t.hinted = 1;
  t.failed = {3};
  EXPECT_EQ(lip_summary_line(t), "liptest: 2 of 3 crossed (2 cases skipped, mantle hint in 1); failed cases [3]");
  EXPECT_EQ(lip_summary_line(LipTest{}), "liptest: 0 of 0 crossed (0 cases skipped, mantle hint in 0); failed cases []");
}

// Without their pawn both tests end the run, in a headless app at 10 frames
// a second: a test that is done says so with success, one that still needs
// the pawn fails once the wait is over.
TEST(MovementChecksRun, EndWithoutThePawn) {
  struct Case {
    const char* name;
    bool lip;  // the ledge test, else the movement test
    std::size_t cases;
    int code;
    float exit_after, exit_before;
    const char* line;
  };
  // The wait for a pawn adds to each test's own start, 3 s or 4 s, and the window of 0.2 s leaves
  // room for two frames of 100 ms. Without cases the ledge test ends at 4 s, with no wait.
  const Case cases[] = {
      {"movement test", false, 0, 1, 3.0f + kPawnWaitSecs, 3.2f + kPawnWaitSecs,
       "movement test: no single local pawn to drive (0 found)"},
      {"ledge test with a case", true, 1, 1, 4.0f + kPawnWaitSecs, 4.2f + kPawnWaitSecs,
       "ledge test: no single local pawn to drive (0 found)"},
      {"ledge test without cases", true, 0, 0, 4.0f, 4.2f, "liptest: 0 of 0 crossed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    if (c.lip) {
      LipTest lt;
      // Default cases are enough, since only their number decides whether the pawn is needed.
      lt.cases.resize(c.cases);
      app.insert_resource(std::move(lt));
      app.add_systems(eng::Update, lip_test);
    } else {
      app.add_systems(eng::Update, move_test);
    }
    const HarnessEnd end = run_harness(app, [](int) {});
    ASSERT_TRUE(end.exit) << "still running at " << end.at;
    EXPECT_EQ(end.exit->code, c.code);
    EXPECT_GE(end.at, c.exit_after);
    EXPECT_LT(end.at, c.exit_before);
    EXPECT_TRUE(log.contains(c.line));
  }
}

}  // namespace
}  // namespace autoshot
