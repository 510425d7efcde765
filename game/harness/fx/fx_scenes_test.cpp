// The effect-at scene's pose, screen ray and capture names.
#include "game/harness/fx/fx_scenes.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "game/fx/fx.hpp"

namespace harness::fx {
namespace {

TEST(FxHarness, ViewPoseScreenRayAndCaptureNames) {
  const auto pose = at_view_pose("100 200 30 90 10");
  ASSERT_TRUE(pose);
  EXPECT_NEAR(glm::distance(pose->position, glm::vec3(100, 30, -200) * ::fx::kInch), 0.0f, 1e-5f);
  EXPECT_EQ(pose->yaw, 0.0f);
  EXPECT_EQ(pose->pitch, -10.0f);
  // The player's view angles are radians: yaw 180 faces +z, pitch 10 down.
  const auto back = at_view_pose("0 0 0 270 10");
  ASSERT_TRUE(back);
  const movement::ViewAngles a = at_view_angles(*back);
  EXPECT_NEAR(a.yaw, 3.14159265f, 1e-5f);
  EXPECT_NEAR(a.pitch, -0.17453293f, 1e-6f);
  EXPECT_FALSE(at_view_pose("1 2 3 4"));
  EXPECT_FALSE(at_view_pose(""));
  const glm::mat4 cam(1.0f);
  EXPECT_NEAR(glm::distance(screen_ray(cam, {0.5f, 0.5f}, 1.0f, 2.0f), glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
  const glm::vec3 top_right = screen_ray(cam, {1.0f, 0.0f}, 1.5707964f, 1.0f);  // 90 degrees: the corner at 45 each way
  EXPECT_NEAR(glm::distance(top_right, glm::normalize(glm::vec3(1, 1, -1))), 0.0f, 1e-5f);
  EXPECT_EQ(at_capture_name(0.1), "0100ms.png");
  EXPECT_EQ(at_capture_name(12), "12000ms.png");
  EXPECT_EQ(at_capture_delays().size(), 11u);
}

}  // namespace
}  // namespace harness::fx
