// The view-model test's timeline: which step's inputs a time writes, which
// screenshots are due, the strip and the exit.
#include "game/autoshot/vmtest.hpp"

#include <gtest/gtest.h>

namespace autoshot {
namespace {

// Each step must begin exactly where the one before it ends, so no time between the first start
// and kVmTestEnd is without a step, and each screenshot must fall before its step's end.
TEST(VmTest, StepsFollowEachOtherAndCaptureInside) {
  auto steps = vm_steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_FLOAT_EQ(steps.front().start, 6.0f);
  EXPECT_FLOAT_EQ(steps.back().end, kVmTestEnd);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_LE(steps[i].start, steps[i].capture) << steps[i].name;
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
  // A step includes its start and excludes its end: 6.0 is already "idle", while 18.4, the end of
  // the last step, has none.
  const std::vector<Case> cases = {{5.9f, std::nullopt}, {6.0f, "idle"},   {7.0f, "fire"},
                                   {11.7f, "sprint_in"}, {14.0f, "walk"},  {18.39f, "inspect_right"},
                                   {18.4f, std::nullopt}};
  for (const Case& c : cases) {
    // A new state for each time keeps the cases independent of each other.
    VmTestState st;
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
  // 2000 frames at 100 a second reach 20 s, past the end at 18.4 s, so a timeline that never exits
  // fails the check below and doesn't hang.
  for (int frame = 0; frame < 2000 && !exited; ++frame) {
    const float t = static_cast<float>(frame) / 100.0f;
    VmFrame f = vm_test_frame(st, t, std::nullopt);
    files.insert(files.end(), f.captures.begin(), f.captures.end());
    if (f.exit) exited = true, exit_time = t;
  }
  ASSERT_TRUE(exited);
  EXPECT_GT(exit_time, kVmTestEnd);
  // The exit may come at most two frames of 0.01 s after the end.
  EXPECT_LT(exit_time, kVmTestEnd + 0.02f);
  ASSERT_EQ(files.size(), vm_steps().size());
  EXPECT_EQ(files.front(), "vm_0_idle.png");
  EXPECT_EQ(files[6], "vm_6_sprint_in.png");
  EXPECT_EQ(files.back(), "vm_12_inspect_right.png");
  // One long frame takes every overdue shot, in order.
  VmTestState late;
  VmFrame f = vm_test_frame(late, 9.05f, std::nullopt);
  EXPECT_EQ(f.captures, (std::vector<std::string>{"vm_0_idle.png", "vm_1_fire.png", "vm_2_ads.png", "vm_3_ads_fire.png"}));
}

TEST(VmTest, StripParsingAndShots) {
  EXPECT_FALSE(parse_vm_strip("6,10"));
  EXPECT_FALSE(parse_vm_strip("6,10,0.5,1"));
  EXPECT_FALSE(parse_vm_strip(""));
  // The "x" is dropped before the numbers are counted, which leaves the three that a strip needs;
  // the count 10.9 is cut to 10, and a negative count becomes 0.
  auto s = parse_vm_strip(" 6 , 10.9 ,x, 0.5");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 10u);
  EXPECT_EQ(parse_vm_strip("6,-3,0.5")->count, 0u);
  VmTestState st;
  st.step_shots = 13;
  std::vector<std::string> strip;
  // Running to frame 1100 covers the time at which an eleventh shot would fall, so one shot too
  // many would show in the size.
  for (int frame = 0; frame <= 1100; ++frame) {
    VmFrame f = vm_test_frame(st, static_cast<float>(frame) / 100.0f, s);
    for (auto& c : f.captures) strip.push_back(c + "@" + std::to_string(frame));
  }
  ASSERT_EQ(strip.size(), 10u);
  EXPECT_EQ(strip.front(), "strip_00.png@600");
  EXPECT_EQ(strip[1], "strip_01.png@650");
  // Shot n is due at 6 + 0.5 n seconds, so the tenth, n = 9, comes at 10.5 s, frame 1050.
  EXPECT_EQ(strip.back(), "strip_09.png@1050");
}

}  // namespace
}  // namespace autoshot
