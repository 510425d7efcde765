#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/harness/cover_runs.hpp"
#include "game/harness/frontend/summary_run.hpp"
#include "game/harness/movement_checks.hpp"
#include "testing/scoped_env.hpp"

namespace {

// The harness runs' switches are each app's own: apps built one after
// another in the same process each take the environment as it was while
// they were built, whatever an earlier app saw.
TEST(RunSwitchesPerApp, EachAppTakesTheSwitchesItWasBuiltWith) {
  struct Case {
    const char* test;  // TARNWICK_COVER_TEST; null: unset
    const char* kind;  // TARNWICK_COVER_TEST_KIND
    const char* wait;  // TARNWICK_COVER_TEST_WAIT
    const char* bugs;  // TARNWICK_COVER_BUGS
    const char* botshot;  // TARNWICK_COVER_BOTSHOT
    const char* summary_shot;  // TARNWICK_SUMMARYSHOT
    const char* summary_test;  // TARNWICK_SUMMARYTEST
  };
  const Case cases[] = {
      {"/tmp/a", "high", "2.5", nullptr, nullptr, "/tmp/s.png", nullptr},
      {nullptr, nullptr, nullptr, "/tmp/b", "/tmp/c", nullptr, "1"},
      {"/tmp/d", "low", "nan", nullptr, nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv test("TARNWICK_COVER_TEST", c.test), kind("TARNWICK_COVER_TEST_KIND", c.kind),
          wait("TARNWICK_COVER_TEST_WAIT", c.wait), bugs("TARNWICK_COVER_BUGS", c.bugs),
          botshot("TARNWICK_COVER_BOTSHOT", c.botshot), shot("TARNWICK_SUMMARYSHOT", c.summary_shot),
          record("TARNWICK_SUMMARYTEST", c.summary_test);
      harness::CoverRunsPlugin{}.build(app);
      harness::frontend::SummaryRunPlugin{}.build(app);
    }
    const std::string name = c.test ? c.test : c.bugs ? c.bugs : "(none)";
    const auto& cover = app.world().resource<harness::CoverRunSwitches>();
    EXPECT_EQ(cover.test, opt(c.test)) << name;
    EXPECT_EQ(cover.want_high, c.kind && std::string(c.kind) == "high") << name;
    EXPECT_FLOAT_EQ(cover.wait, c.wait && std::string(c.wait) == "2.5" ? 2.5f : 0.0f) << name;
    EXPECT_EQ(cover.bugs, opt(c.bugs)) << name;
    EXPECT_EQ(cover.botshot, opt(c.botshot)) << name;
    const auto* summary = app.world().try_resource<harness::frontend::SummaryRunSwitches>();
    ASSERT_EQ(summary != nullptr, c.summary_shot || c.summary_test) << name;
    if (!summary) continue;
    EXPECT_EQ(summary->shot, opt(c.summary_shot)) << name;
    EXPECT_EQ(summary->record, c.summary_test != nullptr) << name;
  }
}

// The movement harnesses' own pawn: an app built while one of their switches
// is set spawns it, and one built after it without them does not.
TEST(RunSwitchesPerApp, TheHarnessPawnFollowsTheSwitchesItsAppWasBuiltWith) {
  struct Case {
    const char* walk;  // TARNWICK_WALK while the app is built; null: unset
    bool spawns;
  };
  const Case cases[] = {{"1", true}, {nullptr, false}, {"1", true}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv walk("TARNWICK_WALK", c.walk), move("TARNWICK_MOVETEST", nullptr),
          lip("TARNWICK_LIPTEST", nullptr), lean("TARNWICK_LEANTEST", nullptr), cover("TARNWICK_COVER_TEST", nullptr),
          bugs("TARNWICK_COVER_BUGS", nullptr);
      harness::MoveTestPlugin{}.build(app);
    }
    const std::vector<std::string> names = app.schedule(eng::Update).order_names();
    const bool spawns = std::any_of(names.begin(), names.end(), [](const std::string& n) {
      return n.find("spawn_local_pawn_for_harness") != std::string::npos;
    });
    EXPECT_EQ(spawns, c.spawns) << (c.walk ? c.walk : "(unset)");
  }
}

}  // namespace
