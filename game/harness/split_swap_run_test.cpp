// The split-screen hit-and-swap run's choice of the way player 2 faces for the hit.
#include "game/harness/split_swap_run.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace harness {
namespace {

constexpr float kTurn = std::numbers::pi_v<float> / 4.0f;

TEST(SplitSwapFacing, TurnsFromAWallToTheNearestOpenWay) {
  // Room ahead in each of the eight ways, counted in turns from the yaw
  // (0 ahead, 1 the first turn left, -1 the first turn right).
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> room;  // ways with room; the rest 0.5 m
    float yaw;
    int want;  // turns from the yaw
  };
  const Case cases[] = {
      {"open ahead: no turn", {{0, 3.0f}, {1, 3.0f}}, 0.3f, 0},
      {"a wall ahead, open to the left", {{1, 3.0f}, {-1, 3.0f}}, 0.3f, 1},
      {"a wall ahead and to the left: right", {{-1, 3.0f}, {2, 3.0f}}, -2.0f, -1},
      {"in a corner: the way behind", {{4, 3.0f}}, 1.0f, 4},
      {"room exactly as needed is enough", {{2, 2.778f}}, 0.0f, 2},
      {"nowhere open: the way with the most room", {{-3, 2.0f}, {3, 1.5f}}, 0.5f, -3},
  };
  for (const Case& c : cases) {
    std::vector<float> asked;
    const auto open = [&](float y) {
      asked.push_back(y);
      for (const auto& [turns, room] : c.room)
        if (std::abs(y - (c.yaw + float(turns) * kTurn)) < 1e-4f) return room;
      return 0.5f;
    };
    EXPECT_NEAR(split_swap_facing(c.yaw, 2.778f, open), c.yaw + float(c.want) * kTurn, 1e-5f) << c.what;
    EXPECT_NEAR(asked.front(), c.yaw, 1e-6f) << c.what << ": the way ahead is tried first";
  }
}

}  // namespace
}  // namespace harness
