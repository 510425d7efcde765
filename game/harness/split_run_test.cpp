// The split-screen run's timeline: its made-up pads, what they press when,
// and its screenshots.
#include "game/harness/split_run.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace harness {
namespace {

TEST(SplitTestTimeline, PadsInputAndScreenshots) {
  EXPECT_EQ(std::string(split_test_pad(0).name), "Xbox Controller");
  EXPECT_EQ(split_test_pad(1).product, 0x0DF2);
  EXPECT_EQ(split_test_pad(2).vendor, 0x045E);
  struct Case {
    std::size_t pad, change;
    float since, t, value;
    float menu_seen = 14.0f;  // the status line that showed player 2's menu
  };
  const Case cases[] = {
      {0, 0, 10.1f, 10.2f, -1.0f},  // the stick pulled back
      {0, 0, 10.3f, 10.4f, 0.0f},   // and let go before the first repeat
      {0, 0, 9.9f, 10.5f, -1.0f},   // a long frame over the whole pull still pulls it
      {0, 1, 11.9f, 12.0f, 0.0f},   // the look stick let go
      {1, 1, 12.4f, 12.5f, 1.0f},   // the left trigger aiming
      {2, 0, 10.0f, 10.05f, 1.0f},  // a short press
      {2, 0, 10.1f, 10.15f, 0.0f},
      {2, 0, 9.9f, 10.3f, 1.0f},    // a long frame over the whole press still presses it
      {2, 0, 10.3f, 10.6f, 0.0f},   // and the next frame lets it go
      {0, 3, 14.1f, 14.45f, 1.0f},  // the menu's pick, over a frame longer than the press
      // Frames as long as the time between the presses: the pick waits for a
      // line that shows the menu open, then comes in the next frame.
      {0, 2, 13.5f, 14.1f, 1.0f, kSplitNever},  // Start
      {0, 3, 14.1f, 14.7f, 0.0f, kSplitNever},  // no line has shown the menu yet
      {0, 3, 14.7f, 15.3f, 1.0f, 14.7f},        // the line at 14.7 did
      {0, 3, 15.3f, 15.9f, 0.0f, 14.7f},        // and the next frame lets it go
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_test_input(c.pad, c.since, c.t, c.menu_seen)[c.change].value, c.value)
        << c.pad << " at " << c.t;
  // A long frame past several thresholds still takes one shot per frame.
  std::vector<std::string> shots;
  for (std::size_t taken = 0; auto shot = split_test_shot(taken, 20.0f); ++taken) shots.push_back(*shot);
  EXPECT_EQ(shots, (std::vector<std::string>{"split_0_start", "split_1_moving", "split_2_after", "split_3_aiming",
                                             "split_4_end"}));
  EXPECT_FALSE(split_test_shot(0, 9.4f));
}

}  // namespace
}  // namespace harness
