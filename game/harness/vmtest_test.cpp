// The view-model test's timeline: which step's inputs a time writes, which
// screenshots are due, the strip and the exit.
#include "game/harness/vmtest.hpp"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness {
namespace {

// Guards the rules the timeline relies on: no gap or overlap between steps, and a last end equal
// to the exit time.
TEST(VmTest, StepsFollowEachOtherAndCaptureInside) {
  auto steps = vm_steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_FLOAT_EQ(steps.front().start, 6.0f);
  EXPECT_FLOAT_EQ(steps.back().end, kVmTestEnd);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_LE(steps[i].start, steps[i].capture) << steps[i].name;
    // A capture at or past the end would picture the next step's inputs.
    EXPECT_LT(steps[i].capture, steps[i].end) << steps[i].name;
    if (i > 0) {
      EXPECT_FLOAT_EQ(steps[i - 1].end, steps[i].start) << steps[i].name;
    }
  }
}

TEST(VmTest, ActiveStepAtTimes) {
  struct Case {
    float t;
    std::optional<std::string> step;
  };
  // The limits matter most: 7.0 belongs to the step that starts there, and 18.4 to none, because
  // ends are exclusive.
  const std::vector<Case> cases = {{5.9f, std::nullopt}, {6.0f, "idle"},   {7.0f, "fire"},
                                   {11.7f, "sprint_in"}, {14.0f, "walk"},  {18.39f, "inspect_right"},
                                   {18.4f, std::nullopt}};
  for (const Case& c : cases) {
    VmTestState st;
    // Thirteen is the number of steps, so every shot counts as taken.
    st.step_shots = 13;  // no captures in the way
    VmFrame f = vm_test_frame(st, c.t, std::nullopt);
    if (!c.step) {
      EXPECT_FALSE(f.active) << c.t;
    } else {
      ASSERT_TRUE(f.active) << c.t;
      EXPECT_EQ(vm_steps()[*f.active].name, *c.step) << c.t;
    }
  }
}

TEST(VmTest, CapturesAllStepsAndExitsAfterTheEnd) {
  VmTestState st;
  std::vector<std::string> files;
  bool exited = false;
  float exit_time = 0;
  // The cap of 2000 frames stands for 20 seconds, past the end at 18.4, so a missing exit fails
  // the test instead of looping on.
  for (int frame = 0; frame < 2000 && !exited; ++frame) {
    // Derived from the frame number, so rounding errors do not add up over the run.
    const float t = static_cast<float>(frame) / 100.0f;
    VmFrame f = vm_test_frame(st, t, std::nullopt);
    files.insert(files.end(), f.captures.begin(), f.captures.end());
    if (f.exit) exited = true, exit_time = t;
  }
  ASSERT_TRUE(exited);
  EXPECT_GT(exit_time, kVmTestEnd);
  // Exit needs a time strictly past the end; the margin of two frames allows for float rounding at
  // 18.4 itself.
  EXPECT_LT(exit_time, kVmTestEnd + 0.02f);
  ASSERT_EQ(files.size(), vm_steps().size());
  EXPECT_EQ(files.front(), "vm_0_idle.png");
  EXPECT_EQ(files[6], "vm_6_sprint_in.png");
  EXPECT_EQ(files.back(), "vm_12_inspect_right.png");
  // One long frame takes every overdue shot, in order.
  VmTestState late;
  // At 9.05 the captures at 6.9, 7.45, 8.5 and 9.0 are overdue, while the next is due at 10.0.
  VmFrame f = vm_test_frame(late, 9.05f, std::nullopt);
  EXPECT_EQ(f.captures, (std::vector<std::string>{"vm_0_idle.png", "vm_1_fire.png", "vm_2_ads.png", "vm_3_ads_fire.png"}));
}

TEST(VmTest, StripParsingAndShots) {
  // Two numbers, four numbers and none are all refused.
  EXPECT_FALSE(parse_vm_strip("6,10"));
  EXPECT_FALSE(parse_vm_strip("6,10,0.5,1"));
  EXPECT_FALSE(parse_vm_strip(""));
  // The x is dropped, which leaves three numbers, and 10.9 is cut to a count of 10.
  auto s = parse_vm_strip(" 6 , 10.9 ,x, 0.5");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 10u);
  EXPECT_EQ(parse_vm_strip("6,-3,0.5")->count, 0u);
  VmTestState st;
  st.step_shots = 13;
  std::vector<std::string> strip;
  // Runs to 11.00 seconds, past the last strip shot at 6 + 9 * 0.5 = 10.5, so an eleventh shot
  // would be noticed.
  for (int frame = 0; frame <= 1100; ++frame) {
    VmFrame f = vm_test_frame(st, static_cast<float>(frame) / 100.0f, s);
    // The frame number is added to the name so the checks cover when each shot was taken, 50
    // frames apart.
    for (auto& c : f.captures) strip.push_back(c + "@" + std::to_string(frame));
  }
  ASSERT_EQ(strip.size(), 10u);
  EXPECT_EQ(strip.front(), "strip_00.png@600");
  EXPECT_EQ(strip[1], "strip_01.png@650");
  EXPECT_EQ(strip.back(), "strip_09.png@1050");
}

// The test's system in a headless app at 10 frames a second: whatever the
// pawns do, the program is told to end, with success only when all thirteen
// shots were taken.
TEST(VmTest, EndsTheRunWhateverThePawns) {
  struct Case {
    const char* name;
    int pawns;                   // spawned at the start
    std::optional<float> leave;  // elapsed time the pawns are despawned
    int code;
    float exit_after, exit_before;
    std::size_t shots;
  };
  // With no usable pawn from the start, the wait is counted from the first step's start, not from
  // zero.
  const float give_up = vm_steps().front().start + kPawnWaitSecs;
  // A pawn leaving at 17.5 has already passed the last capture at 17.2, so all 13 shots exist and
  // the run succeeds. One leaving at 10.55 has passed only the captures up to 10.0, which makes 5,
  // and the wait then counts from its loss.
  const Case cases[] = {
      {"one pawn", 1, std::nullopt, 0, kVmTestEnd, kVmTestEnd + 0.2f, 13},
      {"no pawn", 0, std::nullopt, 1, give_up, give_up + 0.2f, 0},
      {"two pawns", 2, std::nullopt, 1, give_up, give_up + 0.2f, 0},
      {"pawn gone after the shots", 1, 17.5f, 0, kVmTestEnd, kVmTestEnd + 0.2f, 13},
      {"pawn gone half way", 1, 10.55f, 1, 10.55f + kPawnWaitSecs, 10.55f + kPawnWaitSecs + 0.2f, 5},
  };
  ::testing::ScopedEnv strip("TARNWICK_VMTEST_STRIP", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_message<eng::ScreenshotRequest>();
    app.insert_resource(VmTestDir{(std::filesystem::temp_directory_path() / "tarnwick_vmtest_case").string()});
    // Added directly instead of through the plugin, so neither the folder variable nor the class
    // menu handling is involved.
    app.add_systems(eng::Update, view_model_test);
    eng::World& w = app.world();
    std::vector<eng::Entity> pawns;
    for (int i = 0; i < c.pawns; ++i)
      pawns.push_back(w.spawn(movement::LocalPlayer{}, movement::MoveInput{}, weapons::WeaponInput{}));
    std::size_t shots = 0;
    std::optional<eng::AppExit> exit;
    float t = 0;
    // At 0.1 seconds a frame this allows about 100 seconds before the case fails as still running.
    for (int frame = 0; frame < 1000 && !exit; ++frame) {
      app.update();
      t = w.resource<eng::Time>().elapsed_secs();
      shots += w.read<eng::ScreenshotRequest>().size();
      exit = app.exit_requested();
      // Tested after the update, so the pawns are gone from the next frame on. The exchange
      // empties the list, so later frames despawn nothing twice.
      if (c.leave && t >= *c.leave)
        for (eng::Entity e : std::exchange(pawns, {})) w.despawn(e);
    }
    ASSERT_TRUE(exit) << "still running at " << t;
    EXPECT_EQ(exit->code, c.code);
    EXPECT_GE(t, c.exit_after);
    EXPECT_LT(t, c.exit_before);
    EXPECT_EQ(shots, c.shots);
    // The message must appear in exactly the cases that end with a failure code.
    EXPECT_EQ(log.contains("view-model test: no single local pawn"), c.code != 0);
  }
}

}  // namespace
}  // namespace harness
