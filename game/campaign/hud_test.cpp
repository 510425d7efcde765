/*
 * Checks the HUD's pure functions with hand-built Campaign values and fixed times, and the spawned
 * text nodes in a small world. The text, fade and end screen tests pass `now` and a localizer
 * directly, so no clock or loaded zones are needed. The marker test replaces the camera with a
 * projection function.
 */
#include "game/campaign/hud.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"
#include "game/hint_font/hint_font.hpp"

namespace campaign::hud {
namespace {

std::string plain(std::string_view, std::string_view fallback) { return std::string(fallback); }

// level_actors is set, so current_objective reads the scripts' table, which starts empty here.
Campaign scripted() {
  Campaign c;
  c.mission.title = "Outpost";
  c.mission.failure_text = "The outpost fell.";
  c.level_actors = true;
  return c;
}

TEST(MissionHud, CurrentObjectiveOfTheScripts) {
  Campaign c = scripted();
  EXPECT_FALSE(current_objective(c));
  c.objectives[1] = {"done", "First", std::nullopt};
  c.objectives[2] = {"active", "Second", Vec3{1, 2, 3}};
  c.objectives[3] = {"current", "Third", std::nullopt};
  c.current_objective = 3;
  EXPECT_EQ(current_objective(c)->text, "Third");
  // Objective 1 is "done", so the search runs in table order, passes it and stops at 2 before it
  // reaches 3.
  c.current_objective = 1;  // done: the first shown one stands in
  EXPECT_EQ(current_objective(c)->text, "Second");
  EXPECT_EQ(current_objective(c)->position, (Vec3{1, 2, 3}));
}

TEST(MissionHud, CurrentObjectiveOfTheRow) {
  Campaign c;
  c.level_actors = false;
  c.mission.objectives = {{"OBJ_WALK", "Walk", {{1, 1, 1}, {2, 2, 2}}}};
  c.waypoint = 1;
  const auto o = current_objective(c);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->key, "OBJ_WALK");
  EXPECT_EQ(o->position, (Vec3{2, 2, 2}));
  // Index 2 is one past the two waypoints: the objective remains but has no position. An objective
  // index past the list gives none at all.
  c.waypoint = 2;
  EXPECT_FALSE(current_objective(c)->position);
  c.objective = 1;
  EXPECT_FALSE(current_objective(c));
}

TEST(MissionHud, ObjectiveTextKeepsRecentMessages) {
  Campaign c = scripted();
  c.objectives[1] = {"active", "HOLD_KEY", std::nullopt};
  c.current_objective = 1;
  // At 7.0 s the messages are 6, 1.5 and 0.5 s old, so "old" has expired. At 11.0 s "one" is 5.5 s
  // old and goes too, while "two" at 4.5 s stays.
  c.messages = {{"old", 1.0f}, {"one", 5.5f}, {"two", 6.5f}};
  c.use_hint = "Open the gate";
  const Localize loc = [](std::string_view key, std::string_view fallback) {
    return key == "HOLD_KEY" ? std::string("Hold the outpost") : std::string(fallback);
  };
  EXPECT_EQ(objective_text(c, 7.0f, loc), "OBJECTIVE\nHold the outpost\n\none\n\ntwo\n\nPress F: Open the gate");
  // The ended mission loses its objective but keeps the recent message, with its leading blank
  // line.
  c.state = MissionState::Complete;
  c.use_hint.reset();
  EXPECT_EQ(objective_text(c, 11.0f, loc), "\n\ntwo");
}

TEST(MissionHud, TitleFadesOnlyOnUnscriptedMissions) {
  Campaign c;
  c.level_actors = false;
  c.start_time = 10.0f;
  struct Case {
    float now, alpha;
  };
  // With the start at 10 s these are the first moment, half of the fade-in, the full title, half
  // of the fade-out (5.25 s in) and a time past the end, where the ramp is negative and clamped to
  // 0.
  for (const Case& k : {Case{10.0f, 0.0f}, Case{10.5f, 0.5f}, Case{13.0f, 1.0f}, Case{15.25f, 0.5f}, Case{16.5f, 0.0f}})
    EXPECT_FLOAT_EQ(title_alpha(c, k.now), k.alpha) << k.now;
  // The same time gave 1.0 above, so the 0 comes from level_actors alone.
  c.level_actors = true;
  EXPECT_EQ(title_alpha(c, 13.0f), 0.0f);
}

TEST(MissionHud, EndScreen) {
  Campaign c = scripted();
  c.start_time = 10.0f;
  c.kills = 3;
  c.state = MissionState::Complete;
  c.end_time = 85.0f;
  EXPECT_EQ(end_heading(c), "MISSION COMPLETE");
  // One second after the end the prompt is still missing; at 88 s, 3 s after it, the 2.5 s wait is
  // over.
  EXPECT_EQ(end_body(c, 86.0f, nullptr), "Outpost\n\nTime  1:15      Kills  3");
  EXPECT_EQ(end_body(c, 88.0f, nullptr), "Outpost\n\nTime  1:15      Kills  3\n\n\nPress ENTER to continue");
  EXPECT_FLOAT_EQ(end_background_alpha(c, 85.75f), 0.36f);
  EXPECT_FLOAT_EQ(end_background_alpha(c, 90.0f), 0.72f);

  c.state = MissionState::Failed;
  c.end_time = 75.0f;
  // The quote is set for both calls below: without a localizer the failure text is shown, with one
  // the stripped quote replaces it.
  c.dead_quote = "@&QUOTE_RUN";
  EXPECT_EQ(end_heading(c), "MISSION FAILED");
  EXPECT_EQ(end_body(c, 76.0f, nullptr), "The outpost fell.\n\nTime  1:05      Kills  3");
  const Localize loc = plain;
  EXPECT_EQ(end_body(c, 76.0f, &loc), "QUOTE_RUN\n\nTime  1:05      Kills  3");
  // Without a start time the clock reads 0:00 instead of the raw end time.
  c.start_time.reset();
  EXPECT_EQ(end_body(c, 76.0f, nullptr), "The outpost fell.\n\nTime  0:00      Kills  3");
}

}  // namespace
}  // namespace campaign::hud

namespace campaign::hud {
namespace {

// The waypoint marker: only for a running mission without scripts whose
// objective has a waypoint in front of the camera; the distance is from the
// player, in whole metres.
TEST(MissionHud, WaypointMarker) {
  Campaign walk;
  walk.level_actors = false;
  walk.mission.objectives = {{"OBJ_WALK", "Walk", {{1000, 0, 0}}}};
  // Returns a point that depends on the waypoint's x, so the expected centre 25.4 * 10 = 254 also
  // checks the change from inches to metres.
  const Project ahead = [](glm::vec3 p) -> std::optional<glm::vec2> { return glm::vec2(p.x * 10, 40); };
  const Project behind = [](glm::vec3) -> std::optional<glm::vec2> { return std::nullopt; };
  struct Case {
    const char* name;
    Campaign c;
    Project project;
    std::optional<MarkerPlacement> want;
  };
  Campaign scripted_walk = walk;
  scripted_walk.level_actors = true;
  Campaign ended = walk;
  ended.state = MissionState::Complete;
  Campaign past = walk;
  past.waypoint = 1;
  // Each case after the first changes one thing about it, so a lost condition in waypoint_marker
  // shows up under its own name.
  const Case cases[] = {
      {"in front", walk, ahead, MarkerPlacement{"[ + ]\n25 m", {254, 40}}},
      {"behind the camera", walk, behind, std::nullopt},
      {"scripted mission", scripted_walk, ahead, std::nullopt},
      {"mission over", ended, ahead, std::nullopt},
      {"past the last waypoint", past, ahead, std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(waypoint_marker(k.c, k.project, {0, 0, 0}), k.want) << k.name;
  // (1000, 0, 0) inches is 25.4 m along x; a player 0.6 m further on is 24.8 m away.
  EXPECT_EQ(waypoint_marker(walk, ahead, {0.6f, 0, 0})->text, "[ + ]\n25 m");
  // 25.4 - 1.0 = 24.4 m rounds down to 24, while the 24.8 m above rounds up to 25.
  EXPECT_EQ(waypoint_marker(walk, ahead, {1.0f, 0, 0})->text, "[ + ]\n24 m");
}

// Every text of the mission HUD uses the shared HUD font once it is loaded,
// the engine's default font before, each at its own size.
TEST(MissionHud, TextsUseTheSharedHudFont) {
  for (const std::optional<eng::FontId> loaded : {std::optional<eng::FontId>{}, std::optional(eng::FontId{7})}) {
    eng::World world;
    world.insert_resource(scripted());
    world.insert_resource(hint_font::HintFont{loaded});
    campaign_hud_spawn(world);
    // The spawns are only queued until here; without this the query below would find no texts.
    world.apply_commands();
    const eng::FontId want = loaded.value_or(eng::FontId{});
    std::vector<float> sizes;
    for (auto [e, font] : world.query<const eng::TextFont>()) {
      EXPECT_EQ(font.font, want);
      sizes.push_back(font.size);
    }
    // Sorted so the test does not depend on query order. The sizes belong to the marker,
    // objective, end body, title and end heading.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<float>{15, 17, 19, 34, 46}));
  }
}

}  // namespace
}  // namespace campaign::hud
