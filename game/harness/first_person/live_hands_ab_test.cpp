// The live-hands A/B run's script, its stair detection and its wall choice.
#include "game/harness/first_person/live_hands_ab.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"

namespace harness::first_person {
namespace {

namespace ph = eng::physics;
constexpr float kInch = 0.0254f;
constexpr float kPi = 3.14159265358979f;

// The hands switch is off by default here, so the override alone can turn the hands on: a fresh
// one leaves them off, and 2 turns them on.
TEST(LiveHandsScenario, ItsHoldOnTheSwitchEndsWithItsApp) {
  // The run's app, then a later app of the same process without the run.
  ::first_person::SwitchDefaults hands_off;
  ::first_person::set_switch_default(hands_off, ::first_person::Switch::Hands, false);
  ::setenv("TARNWICK_LIVEHANDS_AB", "shots", 1);
  {
    // The inner scope destroys this app before the later one is built, so the two never exist
    // together.
    eng::App run;
    run.insert_resource(hands_off);
    live_hands_add_scenario(run);
    ASSERT_TRUE(run.world().try_resource<::first_person::live_hands::LiveHandsOverride>());
    EXPECT_FALSE(::first_person::live_hands::live_hands_enabled(run.world()));
    run.world().resource_mut<::first_person::live_hands::LiveHandsOverride>().value = 2;  // the run's second half
    EXPECT_TRUE(::first_person::live_hands::live_hands_enabled(run.world()));
  }
  ::unsetenv("TARNWICK_LIVEHANDS_AB");
  eng::App later;
  later.insert_resource(hands_off);
  // With the variable unset this call returns before it inserts anything, which is why the later
  // app has no override to find.
  live_hands_add_scenario(later);
  EXPECT_FALSE(later.world().try_resource<::first_person::live_hands::LiveHandsOverride>());
  EXPECT_FALSE(::first_person::live_hands::live_hands_enabled(later.world())) << "the switch, not the finished run, decides";
}

TEST(LiveHandsScenario, PhasesAndShotNames) {
  struct Case {
    ScenarioScenes scenes;
    float phase, shots_from;
  };
  // The last row sets both scenes and expects the wall's values, which pins the order in which the
  // two flags are asked.
  const Case cases[] = {{{false, false}, 19.5f, 4.0f},
                        {{true, false}, 8.0f, 0.5f},
                        {{false, true}, 7.0f, 2.0f},
                        {{true, true}, 7.0f, 2.0f}};
  for (const Case& c : cases) {
    // On failure the two flags are printed side by side, as 10 for stairs alone.
    EXPECT_EQ(scenario_phase_length(c.scenes), c.phase) << c.scenes.stairs << c.scenes.wall;
    EXPECT_EQ(scenario_shot_start(c.scenes), c.shots_from) << c.scenes.stairs << c.scenes.wall;
  }
  EXPECT_EQ(scenario_shot_name(false, 4.5f), "a_004.5.png");
  // 12.04 is rounded to one decimal, so two phase times closer than that can share a name.
  EXPECT_EQ(scenario_shot_name(true, 12.04f), "b_012.0.png");
  EXPECT_EQ(scenario_shot_name(true, 0.5f), "b_000.5.png");
}

// Presses and held time of each input over one phase at 60 frames a second,
// as the input handling sees them.
TEST(LiveHandsScenario, ScriptedInputsPressOnceEach) {
  using Field = bool ScenarioInputs::*;
  // The pointer to member lets one loop read whichever input a row names.
  struct Case {
    const char* name;
    ScenarioScenes scenes;
    Field field;
    int presses;
    float held_seconds;
  };
  const ScenarioScenes drill{}, stairs{true, false}, wall{false, true}, both{true, true};
  // Expected seconds are the sums of the script's windows: the drill's forward key is held for 3 +
  // 3 + 2 = 8 s. With both scenes set the second walk lasts from 4.5 to 7, giving 3 + 2.5 = 5.5 s.
  const Case cases[] = {
      {"drill fire", drill, &ScenarioInputs::fire, 1, 1.0f},
      {"drill reload", drill, &ScenarioInputs::reload, 1, 0.05f},
      {"drill jump", drill, &ScenarioInputs::jump, 1, 0.05f},
      {"drill aim", drill, &ScenarioInputs::aim, 1, 2.0f},
      {"drill forward", drill, &ScenarioInputs::forward, 3, 8.0f},
      {"drill sprint", drill, &ScenarioInputs::sprint, 1, 2.0f},
      {"stairs forward", stairs, &ScenarioInputs::forward, 2, 6.0f},
      {"stairs fire", stairs, &ScenarioInputs::fire, 0, 0.0f},
      {"wall forward", wall, &ScenarioInputs::forward, 0, 0.0f},
      {"both set: the stairs keys in the wall's 7 s", both, &ScenarioInputs::forward, 2, 5.5f},
  };
  constexpr float dt = 1.0f / 60.0f;
  for (const Case& c : cases) {
    int presses = 0, frames = 0;
    bool was = false;
    // Time is computed from the frame index rather than summed, so rounding errors do not pile up
    // over a phase.
    for (int i = 0; i * dt < scenario_phase_length(c.scenes); ++i) {
      const bool now = scenario_inputs(c.scenes, static_cast<float>(i) * dt).*c.field;
      // A press is a frame that is held after one that was not, so a window that stays held counts
      // once.
      presses += now && !was;
      frames += now;
      was = now;
    }
    EXPECT_EQ(presses, c.presses) << c.name;
    // Window edges may fall between two frames, so the held time may differ by up to two and a
    // half frames.
    EXPECT_NEAR(static_cast<float>(frames) * dt, c.held_seconds, 2.5f * dt) << c.name;
  }
}

TEST(LiveHandsScenario, StairRises) {
  struct Case {
    const char* name;
    std::vector<float> inches;
    int rises;
  };
  // Eight heights, the number find_stairs asks for, have seven gaps, so 7 is the most such a row
  // can give. The kerb row shows that flat stretches add nothing.
  const Case cases[] = {
      {"8 in steps", {0, 8, 16, 24, 32, 40, 48, 56}, 7},
      {"5 in counts", {0, 5}, 1},
      {"just under 5 in does not", {0, 4.9f}, 0},
      {"just under 14 in counts", {0, 13.9f}, 1},
      {"14 in does not", {0, 14}, 0},
      {"a 4 in a foot slope", {0, 4, 8, 12, 16, 20, 24, 28}, 0},
      {"a single kerb", {0, 0, 0, 6, 6, 6, 6, 6}, 1},
      {"steps down", {56, 48, 40, 32, 24, 16, 8, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<float> metres;
    // The rows are written in inches, but the function compares metres.
    for (float h : c.inches) metres.push_back(h * kInch);
    EXPECT_EQ(count_stair_rises(metres), c.rises) << c.name;
  }
}

// Takes half extents, so a box is twice half in size. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void add_box(ph::CollisionWorld& w, std::uint32_t id, glm::vec3 centre, glm::vec3 half) {
  ph::BodyDesc b;
  b.shape = ph::Shape::box(half);
  b.pose.position = centre;
  b.layers = {0x2, 0};
  ASSERT_TRUE(w.add(eng::Entity{id, 0}, b).has_value());
}

TEST(LiveHandsScenario, FindsTheStairFootAndFacesUp) {
  ph::CollisionWorld w;
  // Centred half a metre down with a half height of 0.5, so the floor's top lies at y = 0.
  add_box(w, 1, {0, -0.5f, 0}, {30, 0.5f, 30});
  // Ten 8 in steps of 12 in treads, climbing along -z from z = -2 m.
  for (int s = 0; s < 10; ++s) {
    // Each step is a solid column from the floor up: the first is 8 in high, the tenth 80 in.
    const float top = (s + 1) * 8 * kInch;
    add_box(w, 2 + s, {0, top / 2, -2.0f - (s + 0.5f) * 12 * kInch}, {1.0f, top / 2, 6 * kInch});
  }
  // Here 60 in stands in for the eye height from which the floor probes start.
  const auto found = find_stairs(w, {0, 0, 0}, 60 * kInch);
  ASSERT_TRUE(found.has_value());
  EXPECT_NEAR(found->yaw, 0.0f, 1e-6f);  // yaw 0 looks along -z, up the steps
  EXPECT_NEAR(found->foot.y, 0.0f, 1e-4f);
  // The foot must lie on the floor before the first riser at z = -2, because find_stairs steps
  // back from the point that matched.
  EXPECT_GT(found->foot.z, -2.0f);
  EXPECT_LT(std::fabs(found->foot.x), 1.0f);
}

TEST(LiveHandsScenario, WallChoice) {
  ph::CollisionWorld w;
  // 30 in ahead (too close to use) and 100 in to the right of yaw 0.
  add_box(w, 1, {0, 0, -30 * kInch - 0.05f}, {2, 2, 0.05f});
  // The near face is exactly 100 in away, since the centre is set back by the half thickness. Yaw
  // 270 is the 36th step of 7.5 degrees, so one ray meets it squarely.
  add_box(w, 2, {100 * kInch + 0.05f, 0, 0}, {0.05f, 2, 2});
  // The near wall stays out at a slant too: a ray travels more than 40 in to it only when the
  // cosine is below 0.75, and the facing test wants more than 0.9.
  const auto wall = find_wall(w, {0, 0, 0});
  ASSERT_TRUE(wall.has_value());
  EXPECT_NEAR(wall->distance, 100 * kInch, 1e-3f);
  EXPECT_NEAR(wall->yaw, 270.0f * kPi / 180.0f, 1e-4f);
  EXPECT_NEAR(wall->direction.x, 1.0f, 1e-5f);

  // Nothing within 400 in.
  ph::CollisionWorld far;
  // The square ray would need 410 in and the slanted ones more, so each ends short of the wall.
  add_box(far, 1, {0, 0, -410 * kInch - 0.05f}, {20, 2, 0.05f});
  EXPECT_FALSE(find_wall(far, {0, 0, 0}).has_value());
}

}  // namespace
}  // namespace harness::first_person
