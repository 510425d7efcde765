// The fly camera's start pose, speed steps and motion.
#include "game/flycam/flycam.hpp"

#include <gtest/gtest.h>

namespace flycam {
namespace {

TEST(Flycam, StartPoseFromFiveNumbers) {
  auto p = parse_flycam_start("100, 200, 50, 90, 0");
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->position.x, 2.54f, 1e-5f);
  EXPECT_NEAR(p->position.y, 1.27f, 1e-5f);
  EXPECT_NEAR(p->position.z, -5.08f, 1e-5f);
  EXPECT_NEAR(p->yaw, 0.0f, 1e-6f);
  EXPECT_EQ(p->pitch, 0.0f);
  EXPECT_FALSE(parse_flycam_start("1,2,3,4"));
  EXPECT_TRUE(parse_flycam_start("1,x,2,3,4,5"));  // pieces that are not numbers are skipped
}

TEST(Flycam, SpeedStepsAndDiagonals) {
  EXPECT_NEAR(speed_after_steps(6.0f, 10), 55.88f, 0.01f);
  EXPECT_EQ(speed_after_steps(150.0f, 5), 200.0f);
  EXPECT_EQ(speed_after_steps(1.0f, -20), 0.5f);
  // W and D together: length 1, not 1.41.
  EXPECT_NEAR(glm::length(flycam_motion(0.3f, 0.2f, 1, 1, 0)), 1.0f, 1e-5f);
  // Forward follows the view, pitch included; up is the world's.
  const glm::vec3 f = flycam_motion(0, 0.5f, 1, 0, 0);
  EXPECT_NEAR(f.y, std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(f.z, -std::cos(0.5f), 1e-5f);
  EXPECT_EQ(flycam_motion(1, 1, 0, 0, 0.5f), glm::vec3(0, 0.5f, 0));
}

}  // namespace
}  // namespace flycam
