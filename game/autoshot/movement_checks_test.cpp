#include "game/autoshot/movement_checks.hpp"

#include <gtest/gtest.h>

namespace autoshot {
namespace {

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
  LipTest t;
  t.cases.resize(5);
  t.crossed = 2;
  t.skipped = 2;
  t.hinted = 1;
  t.failed = {3};
  EXPECT_EQ(lip_summary_line(t), "liptest: 2 of 3 crossed (2 cases skipped, mantle hint in 1); failed cases [3]");
  EXPECT_EQ(lip_summary_line(LipTest{}), "liptest: 0 of 0 crossed (0 cases skipped, mantle hint in 0); failed cases []");
}

}  // namespace
}  // namespace autoshot
