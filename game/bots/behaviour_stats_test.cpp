// The behaviour and look-source statistics of simulation runs: what each
// bot's frame adds, and the report lines' exact forms.
#include "game/bots/behaviour_stats.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace bots {
namespace {

constexpr float kPi = 3.14159265f;

// Velocity stays zero and peek_state stays 2 by default, so the bot stands still and is not
// peeking until a test changes that. Tests that add a second bot pass another id, because stops,
// jumps and key changes are remembered per entity.
BotSample still(Behaviour b, std::uint32_t id = 1) {
  BotSample s;
  s.entity = eng::Entity{id, 0};
  s.behaviour = b;
  s.look_source = "path";
  s.move_source = "route";
  return s;
}

// Three frames land under three keys: Hunt+dest, then Peek, which wins although the destination is
// still set, then plain Hunt once both are cleared. The two half-second frames print as 0s because
// .5 rounds to the even number, yet their percentages use the unrounded times.
TEST(BehaviourStats, AimingDownTheSightsByKey) {
  BehaviourStats s;
  BotSample b = still(Behaviour::Hunt);
  b.has_destination = true;
  b.ads = true;
  behaviour_stats_add(s, b, 1.0f, 0.5f, false);
  b.peek_state = 0;
  b.ads = false;
  behaviour_stats_add(s, b, 1.5f, 0.5f, false);
  b.peek_state = 2;
  b.has_destination = false;
  b.velocity = {3, 0, 0};
  behaviour_stats_add(s, b, 2.0f, 1.0f, false);
  EXPECT_EQ(behaviour_report_lines(s).ads,
            "behaviour ads: Hunt moving 1s (0% ADS) still 0s (0% ADS), Hunt+dest moving 0s (0% ADS) still 0s (100% ADS), "
            "Peek moving 0s (0% ADS) still 0s (0% ADS)");
}

// With travel along -z the angle equals the yaw, so each case picks its bands directly. 90 lies in
// both sideways and over 90, and 150 in both over 90 and backwards.
TEST(BehaviourStats, TheViewAgainstTheWayOfTravel) {
  // Travel along -z (yaw 0 looks that way); the view turned by the angle.
  struct Case {
    float degrees;
    const char* want;
  } cases[] = {
      {0, "path 1s (0% sideways, 0% diagonal, 0% over 90, 0% backwards)"},
      {45, "path 1s (0% sideways, 100% diagonal, 0% over 90, 0% backwards)"},
      {90, "path 1s (100% sideways, 0% diagonal, 100% over 90, 0% backwards)"},
      {150, "path 1s (0% sideways, 0% diagonal, 100% over 90, 100% backwards)"},
  };
  for (const Case& c : cases) {
    BehaviourStats s;
    BotSample b = still(Behaviour::Hunt);
    b.velocity = {0, 0, -2};
    b.yaw = c.degrees * kPi / 180.0f;
    behaviour_stats_add(s, b, 1.0f, 1.0f, false);
    b.fire = true;  // shooting while moving is left out
    // The total must stay at 1s, which shows the firing frame added nothing.
    behaviour_stats_add(s, b, 2.0f, 1.0f, false);
    EXPECT_EQ(behaviour_report_lines(s).moving, std::string("behaviour moving: ") + c.want) << c.degrees;
  }
}

// Every moving frame closes the stop opened by the still frame before it. The 0.1 s stop falls
// under the 0.15 s limit; 0.2 and 0.6 remain, with an upper median of 0.6 and a total of 0.8 that
// prints as 1s.
TEST(BehaviourStats, StopsShorterThanAFractionAreLeftOut) {
  BehaviourStats s;
  BotSample b = still(Behaviour::Hold);
  BotSample moving = b;
  moving.velocity = {2, 0, 0};
  behaviour_stats_add(s, b, 1.0f, 0.1f, false);
  behaviour_stats_add(s, moving, 1.1f, 0.1f, false);  // 0.1 s
  behaviour_stats_add(s, b, 2.0f, 0.1f, false);
  behaviour_stats_add(s, moving, 2.2f, 0.1f, false);  // 0.2 s
  behaviour_stats_add(s, b, 3.0f, 0.1f, false);
  behaviour_stats_add(s, moving, 3.6f, 0.1f, false);  // 0.6 s
  EXPECT_EQ(behaviour_report_lines(s).stops, "behaviour stops: Hold/path 2 stops, median 0.6s, total 1s");

  // Only the twelve keys with the most stops, most first.
  BehaviourStats many;
  // Key k00 gets one stop and k14 gets fifteen, so the twelve largest run from k14 down to k03,
  // and k02 with three stops is the first one cut.
  for (int k = 0; k < 15; ++k)
    for (int n = 0; n <= k; ++n) many.stops[fmt::format("k{:02}", k)].push_back(1.0f);
  const std::string line = behaviour_report_lines(many).stops;
  // A position equal to the prefix length means k14 is the first entry in the list.
  EXPECT_EQ(line.find("k14 15 stops"), std::string("behaviour stops: ").size());
  EXPECT_NE(line.find("k03 4 stops"), std::string::npos);
  EXPECT_EQ(line.find("k02 "), std::string::npos);
}

TEST(BehaviourStats, FightsStuckJumpsAndTravel) {
  BehaviourStats s;
  BotSample b = still(Behaviour::Engage);
  b.engagement = Engagement::Fired;
  b.target_visible = true;
  b.fire = true;
  b.react_until = 5.0f;
  behaviour_stats_add(s, b, 1.0f, 1.0f, false);
  // target_visible and react_until stay set on purpose here: without an engagement the second
  // frame must count only as no target, which makes every share one of two seconds.
  b.engagement = Engagement::None;
  b.fire = false;
  behaviour_stats_add(s, b, 2.0f, 1.0f, false);
  EXPECT_EQ(behaviour_report_lines(s).fights,
            "behaviour fights: 2s, target in view 50%, firing 50%, reacting 50%, no target 50%");
  EXPECT_EQ(behaviour_report_lines(s).summary,
            "behaviour: crouched 0% of non-fight time (0% exposed); travelling 0s: 0.0 key changes/s, blocked 0%; "
            "stuck {}; jumps {}");

  // A new id starts with no remembered keys or jump, so the first frame adds a jump but no key
  // change.
  BotSample t = still(Behaviour::Hunt, 2);
  t.has_destination = true;
  t.move_axes = {1, 0};
  t.jump = true;
  behaviour_stats_add(s, t, 3.0f, 1.0f, true);  // pressing forward but not moving: blocked
  t.move_axes = {1, 1};
  t.stuck_count = 1;
  t.crouched = true;
  t.exposed = true;
  t.mantling = true;
  // The jump is still held and adds nothing, while the climb, the stuck count and the changed axes
  // each add one. One key change over 2 s of travel gives 0.5 per second, and one crouched sample
  // of two gives 50%.
  behaviour_stats_add(s, t, 4.0f, 1.0f, true);
  EXPECT_EQ(behaviour_report_lines(s).summary,
            "behaviour: crouched 50% of non-fight time (50% exposed); travelling 2s: 0.5 key changes/s, blocked 100%; "
            "stuck {\"Hunt\": 1}; jumps {\"climbed\": 1, \"route\": 1}");
}

// A pitch of 0.5 is above the 25 degree limit for up, and -0.7, about -40 degrees, is below the
// -35 limit for down. The Cover bot gives both fight labels, one for each look source.
TEST(BehaviourStats, LooksBySourceOnSamplingTicks) {
  BehaviourStats s;
  BotSample b = still(Behaviour::Hunt);
  b.pitch = 0.5f;  // about 29 degrees up
  b.wall = true;
  behaviour_stats_add(s, b, 1.0f, 0.25f, true);
  behaviour_stats_add(s, b, 1.1f, 0.1f, false);  // not a sampling tick
  BotSample f = still(Behaviour::Cover, 2);
  f.look_source = "fight";
  behaviour_stats_add(s, f, 1.0f, 0.25f, true);
  f.look_source = "path";
  f.pitch = -0.7f;
  behaviour_stats_add(s, f, 1.25f, 0.25f, true);
  EXPECT_EQ(behaviour_report_lines(s).looks,
            "behaviour looks: fight 1 (up 0% down 0% wall 0%), fight-other 1 (up 0% down 100% wall 0%), "
            "path 1 (up 100% down 0% wall 100%)");
}

TEST(BehaviourStats, TheFirstReportCoversAWholePeriod) {
  // Frames at 60 Hz from a first frame at `start`; the report is due at the
  // frames given, five seconds apart, never on the first frame (which would
  // cover that frame alone, with the brain's set-up in it).
  struct Case {
    const char* name;
    float start;
    int frames;
    std::vector<int> due;
  };
  const Case cases[] = {
      {"from the match's start", 0.0f, 700, {300, 600}},
      {"bots joining late", 12.5f, 400, {300}},
      {"a short run", 0.0f, 299, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BehaviourStats s;
    std::vector<int> due;
    // The first call only starts the period, so with a start of 0 the report falls due at 5 s,
    // frame 300, and again at 10 s, frame 600. The short run ends at frame 298, just before its
    // first report.
    for (int f = 0; f < c.frames; ++f)
      if (behaviour_report_due(s, c.start + float(f) / 60.0f)) due.push_back(f);
    EXPECT_EQ(due, c.due);
  }
}

TEST(LookSourceStats, RunningBotsByLabel) {
  std::map<std::string, LookSourceStat> stats;
  EXPECT_EQ(look_source_line(stats), "look sources: ");
  look_source_add(stats, Behaviour::Hunt, "path", {0, 0, -1.5f}, 0.0f);  // too slow
  // A bot that is too slow must not even create its label, or the line would show an entry with no
  // counts.
  EXPECT_TRUE(stats.empty());
  look_source_add(stats, Behaviour::Hunt, "path", {0, 0, -2.0f}, 0.0f);   // straight along the path
  look_source_add(stats, Behaviour::Hunt, "path", {0, 0, 2.0f}, 0.0f);    // straight back
  look_source_add(stats, Behaviour::Cover, "fight", {2.0f, 0, 0}, 0.0f);  // sideways, in cover
  look_source_add(stats, Behaviour::Hunt, "fight", {0, 0, -2.0f}, 0.0f);
  // Of four counted frames, path has two, at 0 and 180 degrees: mean 90, with one of the two above
  // 45. COVER comes first because the map sorts capitals before small letters.
  EXPECT_EQ(look_source_line(stats),
            "look sources: COVER 25% mean 90 deg, >45 100% | fight 25% mean 0 deg, >45 0% | path 50% mean 90 deg, >45 50%");
}

}  // namespace
}  // namespace bots
