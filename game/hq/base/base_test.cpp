// The training base: building it from a small level, the hit test, the
// rifle range, the timed runs and the best times kept in the stats.
#include "game/hq/base/base.hpp"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/ui/hub_menus.hpp"
#include "game/ui/stats.hpp"
#include "testing/log_capture.hpp"

namespace hq::base {
namespace {

using Ent = drelk::MapEntity;


// Brush model 1 is a 64-inch cube from the origin; 2 a thin board.
std::vector<Box> boxes() { return {Box{}, Box{{0, 0, 0}, {64, 64, 64}}, Box{{-2, -16, 0}, {2, 16, 48}}}; }

Ent trigger(const char* name, float x, float y, std::vector<std::pair<std::string, std::string>> extra = {}) {
  Ent e{{"classname", "trigger_multiple"}, {"targetname", name}, {"model", "*1"},
        {"origin", std::to_string(x) + " " + std::to_string(y) + " 0"}};
  for (auto& [k, v] : extra) e[k] = v;
  return e;
}

// A target board at x with its hinge entity.
std::vector<Ent> target(const char* kind, const char* name, float x, const char* link_name = nullptr) {
  const std::string hinge = std::string("hinge_") + name + std::to_string(static_cast<int>(x));
  Ent board{{"classname", "script_brushmodel"}, {"model", "*2"}, {"script_noteworthy", kind},
            {"targetname", name}, {"target", hinge}, {"origin", std::to_string(x) + " 0 0"}};
  if (link_name) board["script_linkName"] = link_name;
  Ent pivot{{"classname", "script_origin"}, {"targetname", hinge}, {"origin", std::to_string(x) + " 0 0"}};
  return {board, pivot};
}

void place(Base& b, glm::vec3 game_pos, float now) {
  b.player_pos = game_pos;
  b.now = now;
}

TEST(TrainingBase, BuiltFromTheLevelsEntities) {
  std::vector<Ent> ents = {
      trigger("rifleTraining_stall", 0, 0),
      trigger("flag_set", 200, 0, {{"script_flag", "named_by_flag"}}),
      trigger("area_two_one", 400, 0, {{"script_linkTo", " a  b\tc "}, {"target", "position_deck"}}),
      trigger("short", 600, 0, {{"target", "position"}}),
      {{"classname", "script_brushmodel"}, {"targetname", "ship_hanger_clip"}, {"model", "*1"}},
      {{"classname", "script_brushmodel"}, {"targetname", "rifle_range_door"}, {"model", "*+2"}, {"origin", "10 20 30"}},
      {{"classname", "script_brushmodel"}, {"targetname", "aim_down_target"}, {"model", "*9"}, {"origin", "5 5 5"}},
      {{"classname", "script_brushmodel"}, {"model", "*-1"}, {"script_noteworthy", "deck_target"}, {"target", "x"}},
      {{"classname", "script_brushmodel"}, {"model", "*2"}, {"script_noteworthy", "deck_target"}, {"target", "nobody"}},
  };
  for (auto& e : target("rifle_target_dummy", "r", 100)) ents.push_back(e);
  const Base b = base_from_entities(ents, boxes(), false);
  ASSERT_EQ(b.triggers.size(), 4u);
  EXPECT_TRUE(b.triggers.contains("named_by_flag"));
  EXPECT_FALSE(b.triggers.contains("flag_set"));
  EXPECT_EQ(b.triggers.at("rifleTraining_stall").max, glm::vec3(64, 64, 64));
  EXPECT_EQ(b.triggers.at("area_two_one").min, glm::vec3(400, 0, 0));
  EXPECT_EQ(b.link_lists.at("area_two_one"), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(b.position_triggers.size(), 1u);  // "position" is not a position trigger's target
  EXPECT_EQ(b.position_triggers[0].target, "position_deck");
  ASSERT_EQ(b.overrides.size(), 2u);
  EXPECT_FALSE(b.overrides.at(1).rest);  // the clip goes
  ASSERT_TRUE(b.overrides.at(2).rest);
  // The bullseye past the end of the brush models (all-zero box) and the rifle dummy; the
  // deck targets with a bad model or an unknown target are left out.
  ASSERT_EQ(b.targets.size(), 2u);
  EXPECT_EQ(b.targets[0].kind, TargetKind::Bullseye);
  EXPECT_TRUE(b.targets[0].up);
  EXPECT_FLOAT_EQ(b.targets[0].raise, 1);
  EXPECT_EQ(b.targets[1].kind, TargetKind::Rifle);
  EXPECT_FALSE(b.targets[1].up);
  EXPECT_FLOAT_EQ(b.targets[1].fall_angle, -90);
  EXPECT_TRUE(std::isinf(b.targets[1].raised_at));
  // Engine bounds: the board's y range becomes -z, minimum first.
  EXPECT_NEAR(b.targets[1].bounds.min.z, -16 * 0.0254f, 1e-6);
  EXPECT_NEAR(b.targets[1].bounds.max.z, 16 * 0.0254f, 1e-6);
  EXPECT_TRUE(base_from_entities(ents, boxes(), true).targets[1].up);
}

TEST(TrainingBase, TwoPathsThroughOneTargetMakeOneHit) {
  std::vector<Ent> ents;
  for (auto& e : target("rifle_target_dummy", "r", 100)) ents.push_back(e);
  Base b = base_from_entities(ents, boxes(), true);
  b.targets[0].raise = 1;
  // Through the board at x = 100 inches (2.54 m), 24 inches up.
  const std::pair<glm::vec3, glm::vec3> through{{0, 0.6f, 0}, {5, 0.6f, 0}};
  const std::pair<glm::vec3, glm::vec3> above{{0, 3, 0}, {5, 3, 0}};
  const std::pair<glm::vec3, glm::vec3> paths[] = {through, through, above};
  register_hits(b, paths);
  ASSERT_EQ(b.hits.size(), 1u);
  EXPECT_FALSE(b.targets[0].up);
  ASSERT_EQ(b.sounds.size(), 2u);
  EXPECT_EQ(b.sounds[0].alias, "drillyard_buzzer");
  EXPECT_EQ(b.sounds[1].alias, "drillyard_target_up");
  // A target still rising (raise 0.9 or less) is not hit.
  b.targets[0].up = true;
  b.targets[0].raise = 0.9f;
  const std::pair<glm::vec3, glm::vec3> once[] = {through};
  register_hits(b, once);
  EXPECT_TRUE(b.hits.empty());
  // A short path that stops before the board misses.
  b.targets[0].raise = 1;
  const std::pair<glm::vec3, glm::vec3> short_path[] = {{{0, 0.6f, 0}, {2, 0.6f, 0}}};
  register_hits(b, short_path);
  EXPECT_TRUE(b.hits.empty());
}

TEST(TrainingBase, TargetsRiseAndFallAtTheirRates) {
  std::vector<Ent> ents;
  for (auto& e : target("rifle_target_dummy", "r", 100)) ents.push_back(e);
  for (auto& e : target("deck_target", "d", 300)) ents.push_back(e);
  Base b = base_from_entities(ents, boxes(), false);
  b.targets[0].raise = b.targets[1].raise = 1;
  targets_animate_step(b, 0.25f);
  EXPECT_NEAR(b.targets[0].raise, 0.6f, 1e-6);  // a rifle dummy falls in 0.625 s
  EXPECT_NEAR(b.targets[1].raise, 0.0f, 1e-6);
  b.targets[1].up = true;
  targets_animate_step(b, 0.125f);
  EXPECT_NEAR(b.targets[1].raise, 0.5f, 1e-6);
  // Flat, the board is turned by its fall angle about the hinge; standing it is at rest.
  b.targets[1].raise = 0;
  EXPECT_GT(glm::length(target_pose(b.targets[1]).rotation * glm::vec3(0, 1, 0) - glm::vec3(0, 1, 0)), 1.0f);
  b.targets[1].raise = 1;
  EXPECT_NEAR(glm::length(target_pose(b.targets[1]).translation - b.targets[1].origin), 0, 1e-5);
}

TEST(TrainingBase, TheRangePopsItsOnlyDummyAgainAndAgain) {
  std::vector<Ent> ents = {trigger("rifleTraining_stall", 0, 0)};
  for (auto& e : target("rifle_target_dummy", "r", 100)) ents.push_back(e);
  Base b = base_from_entities(ents, boxes(), false);
  place(b, {32, 32, 0}, 10);
  range_step(b);
  EXPECT_TRUE(b.range_active);
  EXPECT_FALSE(b.targets[0].up);  // the first pop waits a second
  b.now = 11;
  range_step(b);
  EXPECT_TRUE(b.targets[0].up);
  EXPECT_EQ(b.current_rifle, 0u);
  // Left standing for more than 4 s it drops; the next pop comes 0.5 s later once it is down.
  b.targets[0].raise = 1;
  b.now = 15.5f;
  range_step(b);
  EXPECT_FALSE(b.targets[0].up);
  EXPECT_FLOAT_EQ(b.next_pop_at, 16.0f);
  b.targets[0].raise = 0;
  b.now = 16;
  range_step(b);
  EXPECT_TRUE(b.targets[0].up);  // the only dummy pops again
  // Leaving the stall (box plus 140 inches) lowers it.
  place(b, {300, 300, 0}, 17);
  range_step(b);
  EXPECT_FALSE(b.range_active);
  EXPECT_FALSE(b.targets[0].up);
}

TEST(BestTimes, InsertKeepsFiveAscending) {
  struct Case {
    std::vector<float> before;
    float time;
    std::size_t index;
    std::vector<float> after;
  };
  const Case cases[] = {
      {{}, 30, 0, {30}},
      {{20, 30}, 25, 1, {20, 25, 30}},
      {{20, 30}, 20, 1, {20, 20, 30}},  // equal to the best: not a new best
      {{20, 30}, 10, 0, {10, 20, 30}},
      {{1, 2, 3, 4, 5}, 6, 5, {1, 2, 3, 4, 5}},  // a sixth falls off
      {{1, 2, 3, 4, 5}, 0.5f, 0, {0.5f, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<float> list = c.before;
    EXPECT_EQ(best_times_insert(list, c.time), c.index) << c.time;
    EXPECT_EQ(list, c.after) << c.time;
  }
}

TEST(BestTimes, StoredAsMillisecondsAndReadBack) {
  ui::StatsStore stats;
  const float house[] = {15.2504f, 20.0f};
  best_times_store(stats, 0, house);
  EXPECT_EQ(ui::stat_get(stats, 7800), 15250);
  EXPECT_EQ(ui::stat_get(stats, 7801), 20000);
  EXPECT_EQ(ui::stat_get(stats, 7802), 0);
  stats.stats[7810] = 42700;
  stats.stats[7811] = -5;  // skipped
  stats.stats[7812] = 65300;
  EXPECT_EQ(best_times_load(stats, 0), (std::vector<float>{15.25f, 20.0f}));
  EXPECT_EQ(best_times_load(stats, 1), (std::vector<float>{42.7f, 65.3f}));
  const float course[] = {42.7f, 65.3f};
  EXPECT_EQ(best_time_lines(course),
            (std::vector<std::string>{"1.  0:42.7", "2.  1:05.3", "3.  --", "4.  --", "5.  --"}));
}

TEST(BestTimes, TextAndBonus) {
  EXPECT_EQ(run_time_text(42.7f), "0:42.7");
  EXPECT_EQ(run_time_text(65.3f), "1:05.3");
  EXPECT_EQ(run_time_text(0), "0:00.0");
  EXPECT_EQ(run_time_text(15.85f), "0:15.9");  // 15.85 as a 32-bit float lies just above
  const std::pair<std::uint32_t, float> bonuses[] = {{0, 3.0f}, {20, 3.0f}, {25, 2.0f}, {34, 0.2f}, {35, 0.0f}, {40, 0.0f}};
  for (const auto& [shots, want] : bonuses) EXPECT_NEAR(house_accuracy_bonus(shots), want, 1e-5) << shots;
}

// The obstacle course's triggers in a row, 100 inches apart.
Base course_base() {
  std::vector<Ent> ents;
  const char* names[] = {"obstacle_course_start", "start_course", "obstacleTraining_prone", "obstacleTraining_sprint",
                         "obstacle_course_end"};
  for (int i = 0; i < 5; ++i) ents.push_back(trigger(names[i], 100.0f * i, 0));
  return base_from_entities(ents, boxes(), false);
}
glm::vec3 at_trigger(int i) { return {100.0f * i + 32, 32, 0}; }

TEST(ObstacleCourse, TimedFromLeavingTheStart) {
  Base b = course_base();
  place(b, at_trigger(1), 1);
  EXPECT_FALSE(course_step(b));
  EXPECT_TRUE(b.course_running);
  place(b, at_trigger(1), 3);  // still in the start: the clock stays at zero
  course_step(b);
  EXPECT_FLOAT_EQ(b.course_started_at, 3);
  // The end without the prone and sprint sections does nothing.
  place(b, at_trigger(4), 4);
  EXPECT_FALSE(course_step(b));
  place(b, at_trigger(2), 5);
  course_step(b);
  place(b, at_trigger(3), 6);
  course_step(b);
  place(b, at_trigger(4), 7.5f);
  const auto done = course_step(b);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->course, 1u);
  EXPECT_EQ(b.course_best, (std::vector<float>{4.5f}));
  EXPECT_EQ(b.notice, "Obstacle course 0:04.5  New personal best!");
  EXPECT_FALSE(b.course_running);
  // A slower second run is recorded without the announcement.
  place(b, at_trigger(1), 10);
  course_step(b);
  for (int i : {2, 3}) place(b, at_trigger(i), 11), course_step(b);
  place(b, at_trigger(4), 16);
  ASSERT_TRUE(course_step(b));
  EXPECT_EQ(b.notice, "Obstacle course 0:06.0");
  EXPECT_EQ(b.course_best, (std::vector<float>{4.5f, 6.0f}));
  // Back at the course start the run stops silently; after 180 s it stops too.
  place(b, at_trigger(1), 20);
  course_step(b);
  place(b, at_trigger(0), 21);
  course_step(b);
  EXPECT_FALSE(b.course_running);
  place(b, at_trigger(1), 30);
  course_step(b);
  place(b, {1000, 1000, 0}, 211);
  course_step(b);
  EXPECT_FALSE(b.course_running);
}

// A shoot house of two deck boards at each of the five positions, one of them a friendly.
Base house_base() {
  std::vector<Ent> ents;
  const char* stages[] = {"area_two_one", "area_two_two", "area_two_three", "area_two_four", "area_two_five",
                          "area_two_finish"};
  for (int s = 0; s < 6; ++s) {
    const std::string a = "p" + std::to_string(s) + "a", f = "p" + std::to_string(s) + "f";
    ents.push_back(trigger(stages[s], 100.0f * s, 0, {{"script_linkTo", a + " missing " + f}}));
    if (s == 5) break;
    for (auto& e : target("deck_target", "enemy", 100.0f * s + 10, a.c_str())) ents.push_back(e);
    for (auto& e : target("deck_target", "friendly", 100.0f * s + 20, f.c_str())) ents.push_back(e);
  }
  return base_from_entities(ents, boxes(), false);
}

// Steps the run one frame at `now`; the hit list names the targets shot this frame.
std::optional<Finished> frame(Base& b, int stage, float now, std::vector<std::size_t> hits = {}, bool fired = false) {
  place(b, {100.0f * stage + 32, 32, 0}, now);
  b.hits = std::move(hits);
  b.fired = fired;
  return house_step(b, true);
}

TEST(ShootHouse, AFullRunWithItsBonus) {
  Base b = house_base();
  frame(b, 0, 1);
  ASSERT_TRUE(std::holds_alternative<GetReady>(b.house_run));
  EXPECT_EQ(b.notice, "Get ready...");
  frame(b, 0, 3);
  ASSERT_TRUE(std::holds_alternative<Running>(b.house_run));
  float now = 3;
  for (std::uint32_t stage = 0; stage < 5; ++stage) {
    frame(b, static_cast<int>(stage), now += 0.1f);  // the position's targets are queued
    auto& run = std::get<Running>(b.house_run);
    EXPECT_EQ(run.needed, 1u);
    EXPECT_EQ(run.queue.size(), 2u);  // the friendly met before the enemy may be queued too; both are here
    while (!std::get<Running>(b.house_run).queue.empty()) frame(b, static_cast<int>(stage), now += 0.5f);
    const std::size_t enemy = 2 * stage, friendly = 2 * stage + 1;
    EXPECT_TRUE(b.targets[enemy].up && b.targets[friendly].up);
    frame(b, static_cast<int>(stage), now += 0.1f, {enemy}, true);
    frame(b, static_cast<int>(stage), now += 0.1f);
    EXPECT_EQ(std::get<Running>(b.house_run).stage, stage + 1);
    EXPECT_FALSE(b.targets[friendly].up);  // friendlies go down when the position is cleared
  }
  EXPECT_EQ(b.notice, "Final position, go!");
  const float elapsed = now + 0.1f - 3;
  const auto done = frame(b, 5, now += 0.1f);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->course, 0u);
  ASSERT_EQ(b.house_best.size(), 1u);
  EXPECT_NEAR(b.house_best[0], elapsed - 3.0f, 1e-4);  // five shots: the full 3.0 s bonus
  EXPECT_TRUE(b.notice->starts_with("Time 0:"));
  EXPECT_TRUE(b.notice->ends_with("(accuracy bonus -3.0 s)  New personal best!"));
  EXPECT_TRUE(std::holds_alternative<IdleRun>(b.house_run));
}

TEST(ShootHouse, FailuresEndTheRun) {
  Base b = house_base();
  // Shooting the friendly ends the run at once.
  frame(b, 0, 1);
  frame(b, 0, 3);
  frame(b, 0, 3.1f);
  frame(b, 0, 10, {1});
  EXPECT_TRUE(std::holds_alternative<IdleRun>(b.house_run));
  EXPECT_EQ(b.notice, "You shot a friendly. Run failed.");
  for (const auto& t : b.targets) EXPECT_FALSE(t.up);
  // A new run waits for the notice to expire; leaving the live-fire zone calls it off.
  frame(b, 0, 12);
  EXPECT_TRUE(std::holds_alternative<IdleRun>(b.house_run));
  frame(b, 0, 14.5f);
  ASSERT_TRUE(std::holds_alternative<GetReady>(b.house_run));
  place(b, {32, 32, 0}, 15);
  house_step(b, false);
  EXPECT_EQ(b.notice, "Run called off");
  EXPECT_TRUE(std::holds_alternative<IdleRun>(b.house_run));
  // Too slow.
  frame(b, 0, 20);
  frame(b, 0, 22);
  frame(b, 0, 83);
  EXPECT_EQ(b.notice, "Too slow. Run failed.");
}

// Two hubs in one process (each app has its own base) showing the same
// notice: each logs it once, the first showing taking nothing from the
// second's.
TEST(RecordsPerApp, EachBaseLogsItsOwnNoticeOnce) {
  ::testing::LogCapture log;
  std::array<Base, 2> bases{course_base(), course_base()};
  for (Base& b : bases) {
    b.notice = "per-base notice";
    b.notice_until = 5;
    b.now = 4;
  }
  for (int frame = 0; frame < 2; ++frame)
    for (Base& b : bases) hud_share_step(b);
  EXPECT_EQ(log.matching("headquarters: \"per-base notice\"").size(), 2u);
}

TEST(HubHud, LinesBoardsAndNotice) {
  Base b = course_base();
  b.range_active = true;
  b.range_hits = 2;
  b.range_shots = 3;
  HubHudShare s = hud_share_step(b);
  EXPECT_EQ(s.line, "Hits 2   Shots 3   Accuracy 67%");
  b.range_shots = 0;
  EXPECT_EQ(hud_share_step(b).line, "Hits 2   Shots 0   Accuracy -");
  ASSERT_EQ(s.boards.size(), 2u);
  EXPECT_EQ(s.boards[0].title, "DRILLYARD BEST TIMES");
  EXPECT_EQ(s.boards[0].lines.size(), 7u);
  EXPECT_EQ(s.boards[0].lines.back(), "Squadron record  0:15.9");
  EXPECT_EQ(s.boards[1].title, "OBSTACLE COURSE BEST TIMES");
  b.notice = "hello";
  b.notice_until = 5;
  b.now = 4;
  EXPECT_EQ(hud_share_step(b).notice, "hello");
  b.now = 5;
  EXPECT_FALSE(hud_share_step(b).notice);
  EXPECT_FALSE(b.notice);
}

}  // namespace
}  // namespace hq::base
