#include "game/harness/streaks/crate_harness.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace harness::streaks::crate {
namespace {

TEST(CrateTest, LookAt) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    glm::vec3 from, to;
    float yaw, pitch;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, -5}, 0.0f, 0.0f},            // straight ahead (-Z)
      {{0, 0, 0}, {-3, 0, 0}, kPi / 2, 0.0f},         // to the left (-X)
      {{1, 1, 1}, {1, 2, 1}, kPi, kPi / 2},           // straight up: no heading
      {{2, 0, 2}, {2, 0, 2}, -kPi, 0.0f},             // the same point: atan2(-0, -0)
  };
  for (const Case& c : cases) {
    const auto [yaw, pitch] = look_at(c.from, c.to);
    EXPECT_NEAR(std::abs(yaw), std::abs(c.yaw), 1e-5f);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
}

}  // namespace
}  // namespace harness::streaks::crate
