// The campaign screenshot run's steps: its shots while a mission is played,
// its end and its time limit.
#include "game/harness/campaign/autorun.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace harness::campaign {
namespace {

// A run driven frame by frame (60 a second) from `from` to `to` seconds:
// the shots it takes, by name and time, and the time it asks to exit.
struct RunLog {
  std::vector<std::pair<std::string, float>> shots;
  std::optional<float> exit;
};
RunLog drive_run(AutorunRun& run, AutorunFacts f, float from, float to) {
  RunLog log;
  for (int i = 0; from + i / 60.0f <= to && !log.exit; ++i) {
    f.now = from + i / 60.0f;
    const AutorunAction a = autorun_step(run, f);
    if (a.shot) log.shots.emplace_back(*a.shot, f.now);
    if (a.exit) log.exit = f.now;
  }
  return log;
}

AutorunFacts playing_run(float start) {
  AutorunFacts f;
  f.started = true;
  f.start = start;
  f.level = "sp_test";
  f.max_time = [] { return 1000.0f; };
  return f;
}

TEST(CampaignAutorun, ShotsWhilePlaying) {
  AutorunRun run;
  const RunLog log = drive_run(run, playing_run(10), 10, 17);
  ASSERT_EQ(log.shots.size(), 3u);
  const float at[] = {10.5f, 13.5f, 16.5f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.shots[i].first, fmt::format("sp_test_t{:03}.png", i));
    EXPECT_NEAR(log.shots[i].second, at[i], 1.0f / 60.0f + 1e-4f);
  }
  EXPECT_FALSE(log.exit);
  // Not started: nothing at all.
  AutorunRun idle;
  AutorunFacts f = playing_run(10);
  f.started = false;
  EXPECT_TRUE(drive_run(idle, f, 10, 20).shots.empty());
}

TEST(CampaignAutorun, EndsAfterTheMissionOrTheTimeLimit) {
  // Failed at 20: "end.png" after 23.5, the exit after 24.5.
  AutorunRun run;
  AutorunFacts f = playing_run(10);
  f.state = ::campaign::MissionState::Failed;
  f.end_time = 20;
  const RunLog end = drive_run(run, f, 20, 30);
  ASSERT_EQ(end.shots.size(), 1u);
  EXPECT_EQ(end.shots[0].first, "end.png");
  EXPECT_GT(end.shots[0].second, 23.5f);
  EXPECT_LT(end.shots[0].second, 23.5f + 0.02f);
  ASSERT_TRUE(end.exit);
  EXPECT_GT(*end.exit, 24.5f);
  EXPECT_LT(*end.exit, 24.5f + 0.02f);

  // A hand-over to the next level: no end shot, no exit, and the next mission starts again at 000.
  AutorunRun next;
  AutorunFacts won = playing_run(10);
  drive_run(next, won, 10, 12);
  won.state = ::campaign::MissionState::Complete;
  won.end_time = 12;
  won.next_level = true;
  const RunLog handover = drive_run(next, won, 12, 20);
  EXPECT_TRUE(handover.shots.empty());
  EXPECT_FALSE(handover.exit);
  AutorunFacts second = playing_run(30);
  second.level = "sp_next";
  const RunLog again = drive_run(next, second, 30, 31);
  ASSERT_FALSE(again.shots.empty());
  EXPECT_EQ(again.shots[0].first, "sp_next_t000.png");

  // The time limit ends a mission still being played; the limit is read only while it matters.
  AutorunRun limited;
  AutorunFacts slow = playing_run(10);
  int reads = 0;
  slow.max_time = [&] { ++reads; return 10.0f; };
  const RunLog timed = drive_run(limited, slow, 10, 40);
  ASSERT_TRUE(timed.exit);
  EXPECT_GT(*timed.exit, 20.0f);
  EXPECT_LT(*timed.exit, 20.02f);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace harness::campaign
