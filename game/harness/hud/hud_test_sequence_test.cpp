#include "game/harness/hud/hud_test_sequence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace harness::hud {
namespace {

TEST(HudTestSequence, AimAnglesAndStageTimes) {
  struct Case {
    glm::vec3 to;
    float yaw, pitch;
  };
  const float q = 1.5707964f;
  for (const Case& c : std::vector<Case>{{{0, 0, -1}, 0, 0}, {{-1, 0, 0}, q, 0}, {{1, 0, 0}, -q, 0},
                                         {{0, 1, -1}, 0, q / 2}}) {
    const AimAngles a = figure_aim_angles({0, 0, 0}, c.to);
    EXPECT_NEAR(a.yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(a.pitch, c.pitch, 1e-5f);
  }
  EXPECT_FLOAT_EQ(hud_test_stage_time(0), 5.0f);
  EXPECT_FLOAT_EQ(hud_test_stage_time(4), 6.4f);
  EXPECT_TRUE(std::isinf(hud_test_stage_time(5)));
}

}  // namespace
}  // namespace harness::hud
