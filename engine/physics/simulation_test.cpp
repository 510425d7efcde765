#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"

namespace eng::physics {
namespace {

constexpr BodyEntity kFloor{1, 0}, kBall{2, 0}, kSensor{3, 0};

class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.add(kFloor, BodyDesc{Shape::box({20, 0.5f, 20}), Pose{{0, -0.5f, 0}, {}}, {0x2, kAllLayers}}));
  }
  void drop_ball(CollisionLayers layers = {0x1, kAllLayers}) {
    BodyDesc ball{Shape::sphere(0.25f), Pose{{0, 2, 0}, {}}, layers, BodyKind::Dynamic, 2.0f};
    ASSERT_TRUE(w.add(kBall, ball));
  }
  void run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) w.step(1.0f / 60.0f);
  }
  CollisionWorld w;
};

TEST_F(Simulation, BallFallsAndRestsOnTheFloor) {
  drop_ball();
  EXPECT_TRUE(w.take_moved_bodies().empty());
  run(2.0f);
  auto moved = w.take_moved_bodies();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].first, kBall);
  EXPECT_NEAR(moved[0].second.position.y, 0.25f, 0.02f);
  EXPECT_NEAR(w.pose(kBall)->position.y, 0.25f, 0.02f);
}

TEST_F(Simulation, ZeroGravityKeepsBodiesStill) {
  w.set_gravity(glm::vec3(0.0f));
  drop_ball();
  run(1.0f);
  EXPECT_NEAR(w.pose(kBall)->position.y, 2.0f, 1e-5f);
  ASSERT_TRUE(w.set_velocity(kBall, {1, 0, 0}));
  run(1.0f);
  EXPECT_NEAR(w.pose(kBall)->position.x, 1.0f, 0.03f);
}

TEST_F(Simulation, LayersAndQueryOnlyBodiesLetBodiesPass) {
  // The ball's filters leave out the floor's layer: it falls through.
  drop_ball({0x1, 0x1});
  run(1.0f);
  EXPECT_LT(w.pose(kBall)->position.y, -0.5f);
  // A query-only box in the way takes part in no contact response.
  ASSERT_TRUE(w.add(kSensor, BodyDesc{Shape::box({1, 0.1f, 1}), Pose{{0, 1, 0}, {}}, {0x1, kAllLayers}, BodyKind::QueryOnly}));
  drop_ball();
  run(2.0f);
  EXPECT_NEAR(w.pose(kBall)->position.y, 0.25f, 0.02f);
}

TEST_F(Simulation, RejectsBadBodiesAndJoints) {
  std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  std::vector<std::array<std::uint32_t, 3>> t = {{0, 1, 2}};
  EXPECT_FALSE(w.add(kBall, BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, {}, BodyKind::Dynamic, 1.0f}));
  EXPECT_FALSE(w.add(kBall, BodyDesc{Shape::sphere(1), Pose{}, {}, BodyKind::Dynamic, 0.0f}));
  EXPECT_FALSE(w.add_joint(JointDesc{JointKind::Spherical, kFloor, {}}));  // the floor is not a rigid body
}

TEST_F(Simulation, SphericalJointKeepsThePendulumLength) {
  drop_ball();
  JointDesc joint{JointKind::Spherical, kBall, {}, Pose{{0, 1, 0}, {}}, Pose{{0, 3, 0}, {}}};
  ASSERT_TRUE(w.set_pose(kBall, Pose{{1, 3, 0}, {}}));
  joint.frame_a.position = {-1, 0, 0};  // the pivot lies 1 m from the ball's centre
  auto id = w.add_joint(joint);
  ASSERT_TRUE(id.has_value());
  for (int i = 0; i < 120; ++i) {
    w.step(1.0f / 60.0f);
    EXPECT_NEAR(glm::length(w.pose(kBall)->position - glm::vec3(0, 3, 0)), 1.0f, 0.05f);
  }
  EXPECT_LT(w.pose(kBall)->position.y, 2.9f);  // it swung down
  EXPECT_TRUE(w.remove_joint(*id));
  EXPECT_FALSE(w.remove_joint(*id));
}

}  // namespace
}  // namespace eng::physics
