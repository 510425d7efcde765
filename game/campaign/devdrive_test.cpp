/*
 * Feeds the mission drivers fixed level times, schedule texts and hand-built actors, and checks
 * what comes back, without running a frame loop. Times are passed in as plain numbers, so the
 * edges of a schedule can be hit exactly. What must happen only once is checked by calling again
 * with the same level or runner, since the done marks live there or in the caller's bits.
 */
#include "game/campaign/devdrive.hpp"

#include <gtest/gtest.h>

#include "game/campaign/script.hpp"
#include "testing/scoped_env.hpp"

namespace campaign::devdrive {
namespace {

namespace lvl = lsc::level;

// A time fires in the one frame that crosses it: at t 1.01 the frame began at 0.99, before 1.0,
// but at 1.02 it began at 1.0 itself and the time belongs to the frame before.
TEST(DevDrive, SchedulesFireOnCrossing) {
  // (t, dt, s, fires): a time already past when the level starts never fires.
  const std::tuple<double, double, double, bool> cases[] = {
      {1.0, 0.02, 1.0, true}, {1.01, 0.02, 1.0, true}, {1.02, 0.02, 1.0, false}, {0.99, 0.02, 1.0, false},
      {0.0, 0.02, -1.0, false}, {5.0, 0.02, 2.0, false}};
  for (const auto& [t, dt, s, want] : cases) EXPECT_EQ(fires(t, dt, s), want) << t << " " << s;
}

TEST(DevDrive, WalkPoints) {
  // Kept are the first, second and fourth entries; "1,2" is one number short and "5,6,7,8" one too
  // many.
  const auto points = parse_walk_points("0,0,0; 100,0,0 ;1,2;x,1,2,3;5,6,7,8");
  ASSERT_EQ(points.size(), 3u);  // "x,1,2,3" holds three numbers once the word is skipped
  EXPECT_EQ(points[1], (lvl::Vec3{100, 0, 0}));
  const auto two = parse_walk_points("0,0,0;100,0,0");
  // Each point lasts four seconds: 3.99 / 4 floors to point 0 and 4 / 4 to point 1. Times before 0
  // and past the end stay on the first and last point.
  const std::pair<double, float> cases[] = {{-3, 0}, {0, 0}, {3.99, 0}, {4, 100}, {400, 100}};
  for (const auto& [t, x] : cases) EXPECT_EQ((*walk_point(two, t))[0], x) << t;
  EXPECT_FALSE(walk_point({}, 1));
}

TEST(DevDrive, PlacementsQueueTheirRequestsOnce) {
  lvl::LevelState level;
  std::uint32_t placed = 0;
  // Entry 0 is due at once, entry 1 lacks its fourth number and entry 2 waits for second 2, so the
  // done bits go from 0b001 to 0b101 and bit 1 stays clear.
  const std::string text = "10,20,30,90@0;1,2,3@0;4,5,6,7@2";
  place_step(level, placed, text, 0.5);  // a time already past fires at once
  ASSERT_EQ(level.requests.size(), 2u);
  const auto* origin = std::get_if<lvl::req::Call>(&level.requests[0]);
  const auto* angles = std::get_if<lvl::req::Call>(&level.requests[1]);
  ASSERT_TRUE(origin && angles);
  EXPECT_EQ(origin->ent, lvl::PLAYER_ID);
  EXPECT_EQ(origin->name, "setorigin");
  EXPECT_EQ(origin->args[0].vec()[2], 30.0f);
  EXPECT_EQ(angles->name, "setplayerangles");
  // The fourth number of an entry is the yaw, the middle one of the three angles.
  EXPECT_EQ(angles->args[0].vec()[1], 90.0f);
  EXPECT_EQ(placed, 1u);
  place_step(level, placed, text, 1.0);
  EXPECT_EQ(level.requests.size(), 2u);  // done once; the three-number entry never is
  place_step(level, placed, text, 2.0);
  EXPECT_EQ(level.requests.size(), 4u);
  EXPECT_EQ(placed, 0b101u);
  // Entry 32 shares the done bit of entry 0.
  std::string many;
  // Of the 33 entries the last finds its bit already set, so 32 placements of two requests each
  // make 64.
  for (int i = 0; i < 33; ++i) many += (i ? ";" : "") + std::string("1,2,3,4@0");
  std::uint32_t bits = 0;
  lvl::LevelState l2;
  place_step(l2, bits, many, 0);
  EXPECT_EQ(l2.requests.size(), 64u);
}

TEST(DevDrive, MenuEntries) {
  // "skip" has no time and "quit@x" an unreadable one, so both are dropped; blanks around a name
  // or a time are trimmed.
  const auto entries = parse_menu_entries("retry@2.5,skip,quit@x, next @ 4");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, double>{"retry", 2.5}));
  EXPECT_EQ(entries[1].first, "next");
}

lvl::LevelEntity actor(std::uint64_t id, std::string team, lvl::Vec3 origin, bool alive = true) {
  lvl::LevelEntity e;
  e.id = id;
  e.kind = lvl::EntityKind::Actor;
  e.team = std::move(team);
  e.origin = origin;
  e.alive = alive;
  return e;
}

TEST(AimDriver, TargetChoice) {
  const glm::vec3 eye = script::level_to_game({0, 0, 60});
  struct Case {
    const char* name;
    std::vector<lvl::LevelEntity> actors;
    bool fire;
    std::optional<std::uint64_t> target;
  };
  // The ally's distance is measured to the enemy, not to the eye: 4099 - 3000 = 1099 inches rules
  // the enemy out, 1100 does not.
  const Case cases[] = {
      {"nearest actor in look mode", {actor(1, "allies", {100, 0, 0}), actor(2, "axis", {300, 0, 0})}, false, 1},
      {"only axis when firing", {actor(1, "allies", {100, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, 2},
      {"ally 1099 inches off", {actor(1, "allies", {4099, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, std::nullopt},
      {"ally 1100 inches off", {actor(1, "allies", {4100, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, 2},
      {"dead enemies are left", {actor(2, "axis", {300, 0, 0}, false)}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    lvl::LevelState level;
    level.entities = c.actors;
    const auto got = nearest_actor_aim_point(level, eye, std::nullopt, c.fire, c.fire);
    ASSERT_EQ(got.has_value(), c.target.has_value()) << c.name;
    if (!c.target) continue;
    const auto want = std::find_if(c.actors.begin(), c.actors.end(), [&](const auto& a) { return a.id == *c.target; });
    ASSERT_NE(want, c.actors.end());
    // The aim point lies 1.27 m, or 50 inches, above the actor's origin.
    const glm::vec3 p = script::level_to_game(want->origin) + glm::vec3(0, 1.27f, 0);
    EXPECT_NEAR(glm::length(*got - p), 0.0f, 1e-4f) << c.name;
  }
}

TEST(AimDriver, LookAtScheduleAndAlliesInTheLine) {
  // Both ends of a window count, so "6-6" holds at exactly 6. The two-number entry is passed over,
  // which leaves second 1 without a point.
  const std::string text = "bad;1,2@0-5;10,20,30@2-4;40,50,60@6-6";
  const std::pair<double, std::optional<lvl::Vec3>> cases[] = {
      {1, std::nullopt}, {2, lvl::Vec3{10, 20, 30}}, {4, lvl::Vec3{10, 20, 30}}, {6, lvl::Vec3{40, 50, 60}}, {6.01, std::nullopt}};
  for (const auto& [t, want] : cases) EXPECT_EQ(lookat_point(text, t), want) << t;

  lvl::LevelState level;
  const glm::vec3 eye = script::level_to_game({0, 0, 60}), target = script::level_to_game({1000, 0, 60});
  // The line runs 60 inches up, so the chest is 20 below and 40 beside it, about 44.7 inches away
  // and within 48. At 60 beside, it is about 63.2 away.
  level.entities = {actor(1, "allies", {500, 40, 0})};  // chest at 40 inches up, 40 inches beside the line
  EXPECT_TRUE(ally_in_line(level, eye, target));
  level.entities = {actor(1, "allies", {500, 60, 0})};
  EXPECT_FALSE(ally_in_line(level, eye, target));
  level.entities = {actor(1, "allies", {1500, 0, 40})};  // beyond the target
  EXPECT_FALSE(ally_in_line(level, eye, target));
}

TEST(ScriptSummary, LinesAndTheirOnce) {
  // A trace switch left on in the shell would add lines and upset the exact lists below.
  testing::ScopedEnv veh("TARNWICK_VEH_TRACE", nullptr), ai("TARNWICK_AI_TRACE", nullptr), th("TARNWICK_THREADS", nullptr);
  script::LevelRunner r(0.0f, true);
  // Eight errors, seven of them different: the repeated "a" is written once and only the first six
  // different ones appear, so "g" is left out.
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
  // Due when floor(t / 5) differs from that of the frame's start: 5.01 began at 4.99, while 5.03
  // began at 5.01. The level's first frame, which began below 0, counts too.
  const std::pair<double, bool> due[] = {{5.0, true}, {5.01, true}, {5.03, false}, {9.99, false}, {0.01, true}};
  for (const auto& [t, want] : due) EXPECT_EQ(summary_due(t, 0.02), want) << t;
}

}  // namespace
}  // namespace campaign::devdrive
