/*
 * Fills a bare level runner with errors and a note, then checks two successive summaries and the
 * timing test; the second summary depends on the first having used up the note.
 */
#include "game/campaign/script_summary.hpp"

#include <gtest/gtest.h>

#include "game/campaign/script.hpp"
#include "testing/scoped_env.hpp"

namespace campaign::script {
namespace {

TEST(ScriptSummary, LinesAndTheirOnce) {
  // Lines from a trace switched on in the caller's environment would upset the exact comparisons
  // below.
  testing::ScopedEnv veh("TARNWICK_VEH_TRACE", nullptr), ai("TARNWICK_AI_TRACE", nullptr), th("TARNWICK_THREADS", nullptr);
  LevelRunner r(0.0f, true);
  // Seven distinct texts: the repeated "a" is reported once, and "g", the seventh, is left out.
  r.vm.errors = {"a", "a", "b", "c", "d", "e", "f", "g"};
  r.level.trace_lines = {"note one"};
  const auto lines = script_summary_lines(r, 10.2);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("script: t=10s ")) << lines[0];
  EXPECT_NE(lines[0].find("0 staged, link None, missing []"), std::string::npos) << lines[0];
  const std::vector<std::string> rest(lines.begin() + 1, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"script error: a", "script error: b", "script error: c", "script error: d",
                                            "script error: e", "script error: f", "script note: note one"}));
  // Errors repeat every time; notes are written once.
  EXPECT_EQ(script_summary_lines(r, 15.1).size(), 7u);
  // With a 0.02 step, 5.01 comes from 4.99 and crosses 5, while 5.03 comes from 5.01 and doesn't;
  // 0.01 crosses zero.
  const std::pair<double, bool> due[] = {{5.0, true}, {5.01, true}, {5.03, false}, {9.99, false}, {0.01, true}};
  for (const auto& [t, want] : due) EXPECT_EQ(summary_due(t, 0.02), want) << t;
}

}  // namespace
}  // namespace campaign::script
