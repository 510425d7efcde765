#include "game/models/units.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace models {
namespace {

void expect_quat(glm::quat q, glm::quat want) {
  // q and -q are the same rotation.
  const float s = (q.w * want.w + q.x * want.x + q.y * want.y + q.z * want.z) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(q.x * s, want.x, 1e-5f);
  EXPECT_NEAR(q.y * s, want.y, 1e-5f);
  EXPECT_NEAR(q.z * s, want.z, 1e-5f);
  EXPECT_NEAR(q.w * s, want.w, 1e-5f);
}

void expect_vec(glm::vec3 v, glm::vec3 want) {
  EXPECT_NEAR(v.x, want.x, 1e-5f);
  EXPECT_NEAR(v.y, want.y, 1e-5f);
  EXPECT_NEAR(v.z, want.z, 1e-5f);
}

TEST(Units, PointsAndDirections) {
  expect_vec(game_pos_to_engine(100, 200, 300), {2.54f, 7.62f, -5.08f});
  expect_vec(game_dir_to_engine(0, 0, 1), {0, 1, 0});
  expect_vec(game_dir_to_engine(0, 1, 0), {0, 0, -1});
  expect_vec(game_dir_to_engine(1, 0, 0), {1, 0, 0});
}

TEST(Units, AxesAndAnglesBecomeRotations) {
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    glm::quat got, want;
  };
  const Case cases[] = {
      {"identity axis", game_axis_to_quat({1, 0, 0, 0, 1, 0, 0, 0, 1}), glm::quat(1, 0, 0, 0)},
      {"zero angles", angles_to_quat(0, 0, 0), glm::quat(1, 0, 0, 0)},
      {"yaw 90: a quarter turn about engine +y", angles_to_quat(0, 90, 0), glm::quat(h, 0, h, 0)},
      {"uniformly scaled axis", game_axis_to_quat({3, 0, 0, 0, 3, 0, 0, 0, 3}), glm::quat(1, 0, 0, 0)},
      {"yaw 180 (the a22 <= 0 branches)", angles_to_quat(0, 180, 0), glm::quat(0, 0, 1, 0)},
      {"pitch 90 about Harnak left", angles_to_quat(90, 0, 0), glm::quat(h, 0, 0, -h)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_quat(c.got, c.want);
    EXPECT_NEAR(glm::length(c.got), 1.0f, 1e-5f);
  }
}

// A rotation from the outside game and its engine quaternion turn the same
// vector the same way, once both ends are mapped.
TEST(Units, RotationsAgreeWithTheAxisMapping) {
  const float angles[][3] = {{0, 90, 0}, {30, 45, 10}, {-80, 200, 170}, {10, -135, -60}};
  for (const auto& a : angles) {
    const glm::quat q = angles_to_quat(a[0], a[1], a[2]);
    // Harnak forward turns to the angles' forward vector.
    const float p = a[0] * kDegToRad, y = a[1] * kDegToRad;
    const glm::vec3 fwd(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p));
    expect_vec(q * glm::vec3(1, 0, 0), game_dir_to_engine(fwd.x, fwd.y, fwd.z));
  }
}

TEST(Units, YawFacingForMinusZObjects) {
  // Yaw 90 looks down Harnak +y, which is engine -z: no turn at all.
  EXPECT_NEAR(yaw_facing_radians(90), 0.0f, 1e-7f);
  expect_vec(yaw_facing(90) * glm::vec3(0, 0, -1), {0, 0, -1});
  // Yaw 0 looks down Harnak +x, engine +x.
  expect_vec(yaw_facing(0) * glm::vec3(0, 0, -1), {1, 0, 0});
  // A spawn point at (100, 200, 300) facing yaw 180 (Harnak -x).
  expect_vec(game_pos_to_engine(100, 200, 300), {2.54f, 7.62f, -5.08f});
  expect_vec(yaw_facing(180) * glm::vec3(0, 0, -1), {-1, 0, 0});
}

}  // namespace
}  // namespace models
