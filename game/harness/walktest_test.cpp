// The walk test's key script, its log line and its end with and without a pawn.
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/harness/pawn_wait_test_support.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/harness/walktest.hpp"

namespace harness {
namespace {

using eng::KeyCode;

TEST(WalkTest, KeyScript) {
  struct Case {
    const char* script;
    std::vector<KeyStep> steps;
  };
  const Case cases[] = {
      {"KeyW", {{KeyCode::KeyW, false, 0}}},
      {"KeyW, Space", {{KeyCode::KeyW, false, 0}, {KeyCode::Space, false, 0}}},
      {"KeyC@2,ShiftLeft@0.5", {{KeyCode::KeyC, true, 2}, {KeyCode::ShiftLeft, true, 0.5f}}},
      {"KeyW@soon", {{KeyCode::KeyW, false, 0}}},
      {"KeyW @2", {}},      // a blank before "@" makes the name unknown
      {"KeyS,KeyQ", {}},    // outside the six names
      {"", {}},
      {" KeyA , KeyD@1e0 ", {{KeyCode::KeyA, false, 0}, {KeyCode::KeyD, true, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(walk_keys(c.script), c.steps) << c.script;
  EXPECT_EQ(walk_duration("10"), 10.0f);
  EXPECT_EQ(walk_duration("-2.5e1"), -25.0f);
  EXPECT_FALSE(walk_duration(" 10").has_value());
  EXPECT_FALSE(walk_duration("ten").has_value());
}

TEST(WalkTest, WhenKeysArePressed) {
  const float dt = 1.0f / 60;
  struct Case {
    KeyStep step;
    float t;
    bool pressed;
  };
  const Case cases[] = {
      {{KeyCode::KeyW, false, 0}, 7.3f, true},    {{KeyCode::Space, false, 0}, 3.02f, true},
      {{KeyCode::Space, false, 0}, 3.06f, false}, {{KeyCode::KeyC, false, 0}, 0.04f, true},
      {{KeyCode::KeyC, false, 0}, 1.01f, false},  {{KeyCode::KeyC, true, 2}, 2.0f, true},
      {{KeyCode::KeyC, true, 2}, 2.0f + dt, false}, {{KeyCode::KeyC, true, 2}, 1.99f, false},
      {{KeyCode::KeyD, true, 0}, 0.0f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(walk_key_pressed(c.step, c.t, dt), c.pressed) << c.t;
  // Frames of 0.2 s on a loaded machine: the first frame after each whole
  // second still jumps, and the first frame of the walk still crouches.
  const float slow = 0.2f;
  const Case slow_cases[] = {
      {{KeyCode::Space, false, 0}, 3.15f, true}, {{KeyCode::Space, false, 0}, 3.35f, false},
      {{KeyCode::KeyC, false, 0}, 0.13f, true},  {{KeyCode::KeyC, false, 0}, 0.33f, false},
  };
  for (const Case& c : slow_cases) EXPECT_EQ(walk_key_pressed(c.step, c.t, slow), c.pressed) << c.t;
}

TEST(WalkTest, LineFormat) {
  movement::Mover m;
  m.velocity = {3 * 0.0254f, 4 * 0.0254f, -4 * 0.0254f};
  m.on_ground = true;
  m.ground_normal = {0, 0.906f, 0.423f};
  const glm::vec3 p(10 * 0.0254f, 2 * 0.0254f, -20 * 0.0254f);
  EXPECT_EQ(walk_line(1.26f, p, m, 0.0f),
            "walk 1.3: at (10.0, 20.0, 2.0) speed 5 up 4 ground true normal [0.00, 0.91, 0.42] yaw 90");
  m.ladder = glm::vec3(1, 0, 0);
  m.on_ground = false;
  EXPECT_EQ(walk_line(0.0f, p, m, -1.5707964f),
            "walk 0.0: at (10.0, 20.0, 2.0) speed 5 up 4 ground false normal [0.00, 0.91, 0.42] yaw 0 ladder");
  m.ladder.reset();
  m.mantle = 0;
  EXPECT_TRUE(walk_line(0.0f, glm::vec3(0), m, 0.0f).ends_with(" mantle"));
}

// A headless app at 10 frames a second: once started the walk ends with
// success a second after its duration, even if its pawn went on the way;
// without a pawn it fails once the wait is over instead of holding the
// program.
TEST(WalkTest, EndsWithAndWithoutItsPawn) {
  struct Case {
    const char* name;
    bool pawn;
    int lose_pawn_at_frame;  // -1: never
    int code;
    float exit_after, exit_before;
    const char* line;
  };
  const Case cases[] = {
      {"with its pawn", true, -1, 0, 3.0f, 3.3f, "walk 2.0: at"},
      {"without a pawn", false, -1, 1, harness::kPawnWaitSecs, harness::kPawnWaitSecs + 0.2f,
       "walk test: no single local pawn to drive (0 found) for 30 s after 0 s"},
      {"pawn lost mid-walk", true, 15, 0, 3.0f, 3.3f, "walk 0.0: at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    WalkState st;
    st.duration = 2.0f;
    st.keys = walk_keys("KeyW");
    app.insert_resource(std::move(st));
    app.add_systems(eng::Update, walk_test_step);
    std::optional<eng::Entity> pawn;
    if (c.pawn)
      pawn = app.world().spawn(eng::Transform{}, movement::Mover{}, movement::ViewAngles{}, splitscreen::PlayerInput{});
    const harness::HarnessEnd end = harness::run_harness(app, [&](int frame) {
      if (frame == c.lose_pawn_at_frame && pawn) app.world().despawn(*pawn);
    });
    ASSERT_TRUE(end.exit) << "still running at " << end.at;
    EXPECT_EQ(end.exit->code, c.code);
    EXPECT_GE(end.at, c.exit_after);
    EXPECT_LT(end.at, c.exit_before);
    EXPECT_TRUE(log.contains(c.line));
  }
}

}  // namespace
}  // namespace harness
