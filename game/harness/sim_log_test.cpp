/*
 * Checks the simulation log's number parsing, its line formats and its behaviour over a run. The
 * run tests build a bare app with sim_log, SimLimit and both message types added by hand, so the
 * environment switch plays no part. They step time by 250 ms per update and judge the result from
 * the captured log.
 */
#include "game/harness/sim_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/match/match.hpp"
#include "game/weapons/shot.hpp"

namespace harness {
namespace {

TEST(SimLog, RunLengthParsesTheWholeValue) {
  EXPECT_EQ(parse_sim_seconds("30"), 30.0f);
  EXPECT_EQ(parse_sim_seconds("2.5"), 2.5f);
  // Infinity is a valid length: no report time exceeds it, so the limit does not end such a run.
  EXPECT_TRUE(parse_sim_seconds("inf"));
  EXPECT_FALSE(parse_sim_seconds("30 "));
  EXPECT_FALSE(parse_sim_seconds("thirty"));
  EXPECT_FALSE(parse_sim_seconds(""));
}

TEST(SimLog, LineFormats) {
  EXPECT_EQ(sim_tally_line({}), "shots/hits by team: {}");
  EXPECT_EQ(sim_tally_line({{"Allies", {12, 3}}, {"Axis", {0, 0}}}),
            "shots/hits by team: {\"Allies\": (12, 3), \"Axis\": (0, 0)}");
  EXPECT_EQ(sim_summary_line(35.2f, std::pair(2u, 1u), 3), "t=35s allies 2 axis 1 feed=3");
  EXPECT_EQ(sim_summary_line(0.0f, std::nullopt, 0), "t=0s  feed=0") << "no match state: two spaces";

  struct Case {
    SimPawn pawn;
    const char* line;
  };
  // The cases cover rounding (0.0254 to 0.03), a negative coordinate that fills its width, the
  // DEAD suffix and a name longer than its column.
  const Case cases[] = {
      {{"You", "Allies", {1.5f, 0.0254f, -12.345f}, true, 4.8261f, 30, 90, 2, 1, false},
       "  You        Allies pos (   1.50,  0.03, -12.35) ground true speed  4.8 ammo 30/90 k/d 2/1"},
      {{"Harlan", "Axis", {-120.0f, 3.0f, 7.0f}, false, 0.0f, 0, 0, 0, 4, true},
       "  Harlan     Axis pos (-120.00,  3.00,   7.00) ground false speed  0.0 ammo 0/0 k/d 0/4 DEAD"},
      {{"Longer Name Bot", "Axis", {0, 0, 0}, true, 12.26f, 5, 60, 10, 0, false},
       "  Longer Name Bot Axis pos (   0.00,  0.00,   0.00) ground true speed 12.3 ammo 5/60 k/d 10/0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim_pawn_line(c.pawn), c.line);
}

// A match that ends and clears its state just before the run's last frame:
// the closing lines still carry its score and kill feed.
TEST(SimLog, TheLastLinesKeepTheScoreOfAMatchThatJustEnded) {
  eng::log::Capture log;
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
  app.insert_resource(SimLimit{5.0f});
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  app.add_systems(eng::Update, sim_log);
  match::MatchState match;
  match.allies_score = 3;
  match.axis_score = 1;
  app.insert_resource(match);
  combat::KillFeed feed;
  combat::kill_feed_add(feed, {"Dask killed You", 1.0f});
  app.insert_resource(feed);
  const auto now = [&] { return app.world().resource<eng::Time>().elapsed_secs(); };
  while (now() < 4.5f) app.update();
  // From here the score and feed can reach the next report only through the copies sim_log took in
  // earlier frames.
  app.world().remove_resource<match::MatchState>();
  app.world().remove_resource<combat::KillFeed>();
  while (now() < 5.5f) app.update();
  // The closing lines need a report strictly past the 5 s limit, hence the loop up to 5.5 s; a
  // report at 5.25 s prints as t=5s.
  EXPECT_TRUE(log.contains("t=5s allies 3 axis 1 feed=1"));
  EXPECT_TRUE(log.contains("  feed: Dask killed You"));
}

// A long match's feed keeps only its newest lines; the summary still counts
// every line of the match and the closing lines are the newest, newest first.
TEST(SimLog, ALongFeedIsTrimmedAndStillCounted) {
  eng::log::Capture log;
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(250)));
  app.insert_resource(SimLimit{5.0f});
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  app.add_systems(eng::Update, sim_log);
  app.insert_resource(match::MatchState{});
  app.init_resource<combat::KillFeed>();
  const auto now = [&] { return app.world().resource<eng::Time>().elapsed_secs(); };
  int kills = 0;
  // Stops once the closing lines appear; the 10 s bound ends the loop if they do not.
  while (now() < 10.0f && !log.contains("  feed: ")) {
    // These go in before the update, so the report that ends the loop has already seen them all
    // and the totals below must match exactly.
    for (int i = 0; i < 100; ++i, ++kills)
      combat::kill_feed_add(app.world().resource_mut<combat::KillFeed>(), {fmt::format("kill {}", kills), now()});
    app.update();
    EXPECT_LE(app.world().resource<combat::KillFeed>().entries.size(), combat::kKillFeedKept);
  }
  const auto& feed = app.world().resource<combat::KillFeed>();
  EXPECT_EQ(feed.added, std::uint64_t(kills));
  ASSERT_EQ(feed.entries.size(), combat::kKillFeedKept);
  // Kills are numbered from zero, so after n of them the kept lines run from n - kKillFeedKept to
  // n - 1.
  EXPECT_EQ(feed.entries.front().text, fmt::format("kill {}", kills - int(combat::kKillFeedKept)));
  EXPECT_EQ(feed.entries.back().text, fmt::format("kill {}", kills - 1));
  EXPECT_TRUE(log.contains(fmt::format(" feed={}", kills)));
  std::vector<std::string> closing;
  // The marker is eight characters long and the text after it is kept. Its colon keeps the
  // summary's "feed=" count from matching.
  for (const std::string& line : log.lines())
    if (line.find("  feed: ") != std::string::npos) closing.push_back(line.substr(line.find("  feed: ") + 8));
  ASSERT_EQ(closing.size(), 8u);
  // After 2100 kills, for example, the lines are kill 2099 down to kill 2092.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(closing[i], fmt::format("kill {}", kills - 1 - i));
}

}  // namespace
}  // namespace harness
