#include "game/harness/movement_checks.hpp"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/harness/pawn_wait_test_support.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"

namespace harness {
namespace {

TEST(LipTestCases, LinesOfFiveOrMoreNumbersGiveCases) {
  struct Case {
    const char* text;
    std::vector<LipCase> want;
  };
  const Case cases[] = {
      {"1 2 3 4 5\n", {{1, 2, 3, 4, 5}}},
      {"1 2 3 4 5 6", {{1, 2, 3, 4, 5}}},
      {"1 2 3 4", {}},
      {"ledge 1 two 2 3 x 4 5\r\n\n-1.5\t2e1  3 0 1", {{1, 2, 3, 4, 5}, {-1.5f, 20, 3, 0, 1}}},
      {"1\xe2\x80\x83" "2 3 4 5", {{1, 2, 3, 4, 5}}},  // an em space separates too
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lip_test_cases(c.text), c.want) << c.text;
}

TEST(MoveTestLines, PhaseAndSummaryLinesHaveTheirFixedForm) {
  EXPECT_EQ(move_phase_line("run forward", 190.04f, 0.0f, 60.0f, 4.0f, {1.5f, 0, -2}, true, {0, 0, -4.826f}),
            "movetest run forward  speed  190.0 u/s  peak   0.0 u  eye 60.0 u  sprint_left 4.00s pos Vec3(1.5, 0.0, "
            "-2.0) ground true vel Vec3(0.0, 0.0, -4.826)");
  LipTest t;
  t.cases.resize(5);
  t.crossed = 2;
  t.skipped = 2;
  t.hinted = 1;
  t.failed = {3};
  EXPECT_EQ(lip_summary_line(t), "liptest: 2 of 3 crossed (2 cases skipped, mantle hint in 1); failed cases [3]");
  EXPECT_EQ(lip_summary_line(LipTest{}), "liptest: 0 of 0 crossed (0 cases skipped, mantle hint in 0); failed cases []");
}

// Without their pawn both tests end the run, in a headless app at 10 frames
// a second: a test that is done says so with success, one that still needs
// the pawn fails once the wait is over.
TEST(MovementChecksRun, EndWithoutThePawn) {
  struct Case {
    const char* name;
    bool lip;  // the ledge test, else the movement test
    std::size_t cases;
    int code;
    float exit_after, exit_before;
    const char* line;
  };
  const Case cases[] = {
      {"movement test", false, 0, 1, 3.0f + kPawnWaitSecs, 3.2f + kPawnWaitSecs,
       "movement test: no single local pawn to drive (0 found)"},
      {"ledge test with a case", true, 1, 1, 4.0f + kPawnWaitSecs, 4.2f + kPawnWaitSecs,
       "ledge test: no single local pawn to drive (0 found)"},
      {"ledge test without cases", true, 0, 0, 4.0f, 4.2f, "liptest: 0 of 0 crossed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    if (c.lip) {
      LipTest lt;
      lt.cases.resize(c.cases);
      app.insert_resource(std::move(lt));
      app.add_systems(eng::Update, lip_test);
    } else {
      app.add_systems(eng::Update, move_test);
    }
    const HarnessEnd end = run_harness(app, [](int) {});
    ASSERT_TRUE(end.exit) << "still running at " << end.at;
    EXPECT_EQ(end.exit->code, c.code);
    EXPECT_GE(end.at, c.exit_after);
    EXPECT_LT(end.at, c.exit_before);
    EXPECT_TRUE(log.contains(c.line));
  }
}

struct PhaseSeen {
  std::string name;
  float speed = -1, peak = -1, eye = -1, sprint_left = -1;
  bool ground = false;
};

// The phase lines the run logged, read back.
std::vector<PhaseSeen> phases_logged(const eng::log::Capture& log) {
  std::vector<PhaseSeen> out;
  for (const std::string& line : log.lines()) {
    const auto at = line.find("movetest ");
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + 9);
    PhaseSeen p;
    p.name = rest.substr(0, 12);
    while (!p.name.empty() && p.name.back() == ' ') p.name.pop_back();
    char ground[8] = {};
    if (std::sscanf(rest.c_str() + 12,
                    " speed %f u/s  peak %f u  eye %f u  sprint_left %fs pos Vec3(%*[^)]) ground %7s", &p.speed,
                    &p.peak, &p.eye, &p.sprint_left, ground) == 5)
      p.ground = std::string(ground) == "true";
    out.push_back(p);
  }
  return out;
}

// The movement test on open, flat ground, through the real movement step at
// the test's own frame step: every phase gives the top speed the movement
// model sets for its input, the jump its full height, and the eye the rest
// height of the phase's stance.
TEST(MoveTestRun, PhasesMeasureTheMovementModelsSpeeds) {
  eng::log::Capture log;
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(kMoveTestFrame));
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<movement::MovementPlugin>();
  app.add_systems(eng::Update, move_test).before(movement::MovementSet::Move);
  // A floor 100 m across, its top at 0 (the world's collision layer).
  app.world().spawn(eng::Transform::from_xyz(0, -0.5f, 0),
                    eng::physics::Collider{eng::physics::Shape::box({50, 0.5f, 50})},
                    eng::physics::CollisionLayers{0x2, 0});
  app.world().spawn(eng::Transform::from_xyz(0, 0.2f, 0), movement::Mover{}, movement::MoveInput{},
                    movement::ViewAngles{0.7f, 0.0f}, movement::LocalPlayer{});
  const HarnessEnd end = run_harness(
      app, [](int) {}, 2000);
  ASSERT_TRUE(end.exit) << "still running at " << end.at;
  EXPECT_EQ(end.exit->code, 0);

  // Base ground speed 190 in/s; backwards 0.7 of it, sideways 0.8, forward
  // and sideways together the larger part (full speed); sprint 1.5 times;
  // crouched 0.65, prone 0.15. The jump rises to within 0.1 in of 39 in (the
  // jump cap stops the rise once less room than that is left); every phase
  // ends on the ground, the eye at its stance's rest height (60, 40 or 11 in).
  struct Want {
    const char* name;
    float speed, peak, eye;
  };
  const Want want[] = {
      {"settle", 0.0f, 0.0f, 60},        {"strafe left", 152.0f, 0.0f, 60}, {"diagonal", 190.0f, 0.0f, 60},
      {"run forward", 190.0f, 0.0f, 60}, {"sprint", 285.0f, 0.0f, 60},      {"backpedal", 133.0f, 0.0f, 60},
      {"strafe", 152.0f, 0.0f, 60},      {"crouch walk", 123.5f, 0.0f, 40}, {"prone crawl", 28.5f, 0.0f, 11},
      {"jump", 0.0f, 38.95f, 60},
  };
  const std::vector<PhaseSeen> seen = phases_logged(log);
  ASSERT_EQ(seen.size(), std::size(want));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(seen[i].name, want[i].name);
    EXPECT_NEAR(seen[i].speed, want[i].speed, 0.05f);
    EXPECT_NEAR(seen[i].peak, want[i].peak, i == 9 ? 0.05f : 0.0f);
    EXPECT_NEAR(seen[i].eye, want[i].eye, 0.05f);
    EXPECT_TRUE(seen[i].ground);
  }
  // A phase's line is written before the movement step of its last frame:
  // the sprint has spent 95 frames of its 4 s by its line, all 96 by the
  // backpedal's, which has refilled 95 frames of them (one millisecond a
  // millisecond).
  const float frame = std::chrono::duration<float>(kMoveTestFrame).count();
  EXPECT_NEAR(seen[4].sprint_left, 4.0f - 95 * frame, 0.005f);
  EXPECT_NEAR(seen[5].sprint_left, 4.0f - 96 * frame + 95 * frame, 0.005f);
}

}  // namespace
}  // namespace harness
