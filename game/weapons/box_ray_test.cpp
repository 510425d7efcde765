/*
 * Checks ray_shape_at with rays whose answers can be worked out by hand. The first test walks a
 * table of posed spheres, boxes and capsules, where an empty expected distance stands for a miss.
 * The second checks that the normal points back towards the ray's start.
 */
#include "game/weapons/box_ray.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace weapons {
namespace {

using eng::physics::Shape;

TEST(RayShape, ShapesAtPoses) {
  const glm::quat none(1, 0, 0, 0);
  const glm::quat quarter = glm::angleAxis(std::acos(-1.0f) / 2, glm::vec3(1, 0, 0));  // y onto z
  struct Case {
    const char* what;
    Shape shape;
    glm::vec3 at;
    glm::quat rotation;
    glm::vec3 origin, dir;
    float max;
    std::optional<float> distance;
  };
  // Box sizes are half extents: the box face case has its centre 3 away and a half depth of 0.5,
  // so it is hit at 2.5. A capsule takes its radius and the length between its cap centres:
  // centred at y = -2, its top is at -2 + 1 + 0.5 = -0.5, hence 0.5.
  const Case cases[] = {
      {"sphere ahead", Shape::sphere(0.5f), {0, 0, -5}, none, {0, 0, 0}, {0, 0, -1}, 10, 4.5f},
      {"sphere beyond reach", Shape::sphere(0.5f), {0, 0, -5}, none, {0, 0, 0}, {0, 0, -1}, 4, std::nullopt},
      {"sphere behind", Shape::sphere(0.5f), {0, 0, 5}, none, {0, 0, 0}, {0, 0, -1}, 10, std::nullopt},
      {"inside a sphere", Shape::sphere(0.5f), {0, 0, 0}, none, {0.1f, 0, 0}, {0, 0, -1}, 10, 0.0f},
      {"box face", Shape::box({1, 1, 0.5f}), {0, 0, -3}, none, {0, 0, 0}, {0, 0, -1}, 10, 2.5f},
      {"box missed beside", Shape::box({1, 1, 0.5f}), {3, 0, -3}, none, {0, 0, 0}, {0, 0, -1}, 10, std::nullopt},
      // A tall thin box laid along z by a quarter turn: 2 long in the line of fire.
      {"turned box", Shape::box({0.1f, 1, 0.1f}), {0, 0, -3}, quarter, {0, 0, 0}, {0, 0, -1}, 10, 2.0f},
      {"inside a box", Shape::box({1, 1, 1}), {0, 0, 0}, none, {0, 0, 0}, {1, 0, 0}, 10, 0.0f},
      {"capsule side", Shape::capsule(0.5f, 2), {0, 0, -4}, none, {0, 0.5f, 0}, {0, 0, -1}, 10, 3.5f},
      {"capsule cap", Shape::capsule(0.5f, 2), {0, -2, 0}, none, {0, 0, 0}, {0, -1, 0}, 10, 0.5f},
  };
  for (const Case& c : cases) {
    auto hit = ray_shape_at(c.shape, c.at, c.rotation, c.origin, c.dir, c.max);
    // This has to be an ASSERT: it leaves the test on a mismatch, so the expected distance below
    // is read only when both sides hold a value.
    ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.what;
    if (hit) {
      EXPECT_NEAR(hit->distance, *c.distance, 1e-5f) << c.what;
    }
  }
}

TEST(RayShape, NormalsFaceTheRay) {
  auto hit = ray_shape_at(Shape::box({1, 1, 1}), {0, 0, -5}, glm::quat(1, 0, 0, 0), {0, 0, 0}, {0, 0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->normal.z, 1.0f, 1e-6f);
  hit = ray_shape_at(Shape::sphere(1), {0, 0, -5}, glm::quat(1, 0, 0, 0), {0, 0, 0}, {0, 0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->normal.z, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace weapons
