/*
 * Steps a small collision world and checks how bodies move: falling and resting, layer filtering,
 * and spherical and distance joints. The fixture gives each test a fresh world with a floor whose
 * top is at y = 0; the tests add a ball, place it, join it and then step at 1/60 s. A ball is
 * placed before its joint is added, because a joint can take its length from the poses it finds
 * then. Two parameterised suites run the same steps over tables of starts, limits and expected
 * results.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"

namespace eng::physics {
namespace {

constexpr BodyEntity kFloor{1, 0}, kBall{2, 0}, kSensor{3, 0}, kBob{4, 0};

class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half height 0.5 around y = -0.5 puts the top at 0. The floor sits alone on layer 0x2, so a
    // ball can leave it out of its filters.
    ASSERT_TRUE(w.add(kFloor, BodyDesc{Shape::box({20, 0.5f, 20}), Pose{{0, -0.5f, 0}, {}}, {0x2, kAllLayers}}));
  }
  // With radius 0.25 the ball rests at y = 0.25; falling there from y = 2 takes about 0.6 s.
  void drop_ball(CollisionLayers layers = {0x1, kAllLayers}) {
    BodyDesc ball{Shape::sphere(0.25f), Pose{{0, 2, 0}, {}}, layers, BodyKind::Dynamic, 2.0f};
    ASSERT_TRUE(w.add(kBall, ball));
  }
  void run(float seconds) {
    // The time is summed in floats, so rounding can add one step to the expected number;
    // tolerances on moving bodies have to allow for it.
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) w.step(1.0f / 60.0f);
  }
  CollisionWorld w;
};

TEST_F(Simulation, BallFallsAndRestsOnTheFloor) {
  drop_ball();
  // Adding a body does not list it as moved.
  EXPECT_TRUE(w.take_moved_bodies().empty());
  run(2.0f);
  auto moved = w.take_moved_bodies();
  // Many steps give one entry for the ball, with its latest pose, and none for the floor.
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
  // 1 m/s for 1 s gives 1 m; one extra step would add 0.017 m, still within the tolerance.
  EXPECT_NEAR(w.pose(kBall)->position.x, 1.0f, 0.03f);
}

TEST_F(Simulation, LayersAndQueryOnlyBodiesLetBodiesPass) {
  // The ball's filters leave out the floor's layer: it falls through.
  drop_ball({0x1, 0x1});
  run(1.0f);
  // The floor's own filters accept the ball, so one side leaving the other out is enough to let
  // them pass.
  EXPECT_LT(w.pose(kBall)->position.y, -0.5f);
  // A query-only box in the way takes part in no contact response.
  ASSERT_TRUE(w.add(kSensor, BodyDesc{Shape::box({1, 0.1f, 1}), Pose{{0, 1, 0}, {}}, {0x1, kAllLayers}, BodyKind::QueryOnly}));
  // Adding under an entity already in the world must succeed and start the ball again at y = 2,
  // now with filters that include the floor.
  drop_ball();
  run(2.0f);
  // Resting on the query-only box, whose top is at 1.1, would leave the ball at 1.35 instead.
  EXPECT_NEAR(w.pose(kBall)->position.y, 0.25f, 0.02f);
}

TEST_F(Simulation, RejectsBadBodiesAndJoints) {
  std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  std::vector<std::array<std::uint32_t, 3>> t = {{0, 1, 2}};
  // The mesh itself is valid; it is refused as the shape of a dynamic body.
  EXPECT_FALSE(w.add(kBall, BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, {}, BodyKind::Dynamic, 1.0f}));
  EXPECT_FALSE(w.add(kBall, BodyDesc{Shape::sphere(1), Pose{}, {}, BodyKind::Dynamic, 0.0f}));
  EXPECT_FALSE(w.add_joint(JointDesc{JointKind::Spherical, kFloor, {}}));  // the floor is not a rigid body
}

TEST_F(Simulation, SphericalJointKeepsThePendulumLength) {
  drop_ball();
  JointDesc joint{JointKind::Spherical, kBall, {}, Pose{{0, 1, 0}, {}}, Pose{{0, 3, 0}, {}}};
  ASSERT_TRUE(w.set_pose(kBall, Pose{{1, 3, 0}, {}}));
  // The ball is at (1, 3, 0), so this anchor lands on (0, 3, 0). With no second body, frame_b is
  // in world space and names the same point, so the joint starts out satisfied.
  joint.frame_a.position = {-1, 0, 0};  // the pivot lies 1 m from the ball's centre
  auto id = w.add_joint(joint);
  ASSERT_TRUE(id.has_value());
  for (int i = 0; i < 120; ++i) {
    w.step(1.0f / 60.0f);
    // Checked after every step, so a stretch in the middle of the swing cannot hide behind a good
    // end pose.
    EXPECT_NEAR(glm::length(w.pose(kBall)->position - glm::vec3(0, 3, 0)), 1.0f, 0.05f);
  }
  EXPECT_LT(w.pose(kBall)->position.y, 2.9f);  // it swung down
  EXPECT_TRUE(w.remove_joint(*id));
  // An id is spent once its joint is removed.
  EXPECT_FALSE(w.remove_joint(*id));
}


TEST_F(Simulation, JointsRestWhileABodyIsDisabledAndWorkAgainAfter) {
  drop_ball();
  ASSERT_TRUE(w.add(kBob, BodyDesc{Shape::sphere(0.2f), Pose{{1, 3, 0}, {}}, {0x1, kAllLayers}, BodyKind::Dynamic, 1.0f}));
  JointDesc joint{JointKind::Spherical, kBall, kBob, Pose{{0, 1, 0}, {}}, Pose{{0, 0, 0}, {}}};
  ASSERT_TRUE(w.set_pose(kBall, Pose{{0, 3, 0}, {}}));
  // The ball's anchor falls on (1, 3, 0), the centre of kBob, so the joint starts satisfied and
  // holds the centres 1 m apart.
  joint.frame_a.position = {1, 0, 0};
  joint.frame_b.position = {0, 0, 0};
  ASSERT_TRUE(w.add_joint(joint));
  ASSERT_TRUE(w.set_enabled(kBob, false));
  run(1.0f);  // the solver must not read the body that left the world
  EXPECT_LT(w.pose(kBall)->position.y, 2.0f) << "without its partner the ball falls freely";
  ASSERT_TRUE(w.set_enabled(kBob, true));
  // The ball fell while the joint rested, so the anchors may be far apart; the joint gets a second
  // to draw them together.
  run(1.0f);
  EXPECT_NEAR(glm::length(w.pose(kBob)->position - w.pose(kBall)->position), 1.0f, 0.1f) << "the joint holds again";
}

// --- distance joints -----------------------------------------------------------

constexpr glm::vec3 kPivot{0, 3, 0};

// The world position of a point given in the ball's own frame.
glm::vec3 ball_point(const CollisionWorld& w, BodyEntity e, glm::vec3 local) {
  // The entity must be in the world, since its pose is dereferenced without a check.
  Pose p = *w.pose(e);
  return p.position + p.rotation * local;
}

float pivot_distance(const CollisionWorld& w, glm::vec3 anchor = glm::vec3(0.0f)) {
  return glm::length(ball_point(w, kBall, anchor) - kPivot);
}

struct PendulumCase {
  std::string name;
  glm::vec3 start;
  glm::vec3 anchor;  // on the ball, in its frame
  // The pair 1 and -1 sets no range: the joint then keeps the distance it finds when added.
  float lower, upper;
  // Measured from the pivot (0, 3, 0) to the anchor: a start of (0.8, 3, 0.6) gives 1, and 1.5
  // with the anchor 0.25 nearer gives 1.25.
  float length;  // the length it must keep
  // GoogleTest finds this by name and prints the case's name instead of its raw bytes.
  friend void PrintTo(const PendulumCase& c, std::ostream* os) { *os << c.name; }
};

class DistancePendulum : public Simulation, public ::testing::WithParamInterface<PendulumCase> {};

TEST_P(DistancePendulum, KeepsItsLengthWhileSwinging) {
  const PendulumCase& c = GetParam();
  drop_ball();
  ASSERT_TRUE(w.set_pose(kBall, Pose{c.start, {}}));
  auto id = w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{c.anchor, {}}, Pose{kPivot, {}}, c.lower, c.upper});
  // The message is built only on failure, when there is an error to read.
  ASSERT_TRUE(id.has_value()) << id.error().message();
  float lowest = kPivot.y, min_x = c.start.x;
  for (int i = 0; i < 180; ++i) {
    w.step(1.0f / 60.0f);
    ASSERT_NEAR(pivot_distance(w, c.anchor), c.length, 0.01f) << "step " << i;
    lowest = std::min(lowest, ball_point(w, kBall, c.anchor).y);
    min_x = std::min(min_x, w.pose(kBall)->position.x);
  }
  // Each case starts level with the pivot, so this drop needs real swinging, not just a kept
  // length.
  EXPECT_LT(lowest, kPivot.y - 0.9f * c.length);  // it swung through the bottom
  EXPECT_LT(min_x, 0.0f);                         // and out to the other side
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Joints, DistancePendulum,
    ::testing::Values(PendulumCase{"ExactLength", {1.5f, 3, 0}, {0, 0, 0}, 1.5f, 1.5f, 1.5f},
                      PendulumCase{"LengthTakenWhenAdded", {0.8f, 3, 0.6f}, {0, 0, 0}, 1.0f, -1.0f, 1.0f},
                      // The ball turns about an anchor on its surface.
                      PendulumCase{"AnchorOffTheCentre", {1.5f, 3, 0}, {-0.25f, 0, 0}, 1.0f, -1.0f, 1.25f}),
    [](const auto& info) { return info.param.name; });

struct RangeCase {
  std::string name;
  glm::vec3 start;
  glm::vec3 velocity;
  bool gravity;
  float lower, upper;
  float closest;  // the distance must come at least this close
  float end;      // distance after the run
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class DistanceRange : public Simulation, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DistanceRange, LetsTheBodyMoveOnlyInsideTheRange) {
  const RangeCase& c = GetParam();
  if (!c.gravity) w.set_gravity(glm::vec3(0.0f));
  drop_ball();
  ASSERT_TRUE(w.set_pose(kBall, Pose{c.start, {}}));
  ASSERT_TRUE(w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{}, Pose{kPivot, {}}, c.lower, c.upper}));
  ASSERT_TRUE(w.set_velocity(kBall, c.velocity));
  // Both extremes start from the distance before the first step, so the start counts as well.
  float seen_min = pivot_distance(w), seen_max = seen_min;
  for (int i = 0; i < 120; ++i) {
    w.step(1.0f / 60.0f);
    seen_min = std::min(seen_min, pivot_distance(w));
    seen_max = std::max(seen_max, pivot_distance(w));
  }
  EXPECT_GE(seen_min, c.lower - 0.01f);
  EXPECT_LE(seen_max, c.upper + 0.01f);
  EXPECT_LE(seen_min, c.closest);
  // The run lasts 2 s. With no upper limit the ball ends at 1.5 + 3 * 2 = 7.5; where a limit stops
  // it, it must stay there and not bounce back.
  EXPECT_NEAR(pivot_distance(w), c.end, 0.02f);
}

// RopeGoesSlack throws the ball up at 4 m/s, which rises 16 / (2 * 9.81) = 0.82 m and brings it
// within 0.2 m of the pivot, under the 0.3 asked for.
INSTANTIATE_TEST_SUITE_P(
    Joints, DistanceRange,
    ::testing::Values(
        // A rope: the ball starts closer than its length, falls freely and is caught.
        RangeCase{"RopeCatchesAFall", {0, 2.5f, 0}, {0, 0, 0}, true, 0.0f, 1.0f, 0.5f, 1.0f},
        // Thrown up from hanging, the slack rope lets it come close to the pivot.
        RangeCase{"RopeGoesSlack", {0, 2, 0}, {0, 4, 0}, true, 0.0f, 1.0f, 0.3f, 1.0f},
        RangeCase{"StopsAtTheLowerLimit", {1.5f, 3, 0}, {-3, 0, 0}, false, 1.0f, 3.0f, 1.0f, 1.0f},
        RangeCase{"StopsAtTheUpperLimit", {1.5f, 3, 0}, {3, 0, 0}, false, 1.0f, 3.0f, 1.5f, 3.0f},
        RangeCase{"NoUpperLimit", {1.5f, 3, 0}, {3, 0, 0}, false, 1.0f, std::numeric_limits<float>::infinity(), 1.5f,
                  7.5f}),
    [](const auto& info) { return info.param.name; });

TEST_F(Simulation, DistanceRopeFallsFreelyUntilTaut) {
  drop_ball();
  ASSERT_TRUE(w.set_pose(kBall, Pose{{0, 2.5f, 0}, {}}));
  ASSERT_TRUE(w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{}, Pose{kPivot, {}}, 0.0f, 1.0f}));
  // After these 12 steps the ball is about 0.7 m from the pivot, so the 1 m rope is still slack.
  for (int i = 0; i < 12; ++i) w.step(1.0f / 60.0f);
  // 0.2 s of free fall: 0.196 m; a rope holding it early would leave it higher.
  EXPECT_NEAR(w.pose(kBall)->position.y, 2.5f - 0.5f * 9.81f * 0.04f, 0.01f);
}

TEST_F(Simulation, DistanceJointsChainTwoBodies) {
  drop_ball();
  ASSERT_TRUE(w.set_pose(kBall, Pose{{1, 3, 0}, {}}));
  ASSERT_TRUE(w.add(kBob, BodyDesc{Shape::sphere(0.25f), Pose{{2, 3, 0}, {}}, {0x1, kAllLayers}, BodyKind::Dynamic, 1.0f}));
  ASSERT_TRUE(w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{}, Pose{kPivot, {}}, 1.0f, 1.0f}));
  auto link = w.add_joint(JointDesc{JointKind::Distance, kBob, kBall, Pose{}, Pose{}});  // length when added: 1
  ASSERT_TRUE(link.has_value());
  for (int i = 0; i < 120; ++i) {
    w.step(1.0f / 60.0f);
    // ASSERT stops at the first bad step, so the message names where the chain began to stretch.
    ASSERT_NEAR(pivot_distance(w), 1.0f, 0.02f) << "step " << i;
    ASSERT_NEAR(glm::length(w.pose(kBob)->position - w.pose(kBall)->position), 1.0f, 0.02f) << "step " << i;
  }
  EXPECT_LT(w.pose(kBob)->position.y, 2.5f);
  // Removing a body removes the joints on it.
  EXPECT_TRUE(w.remove(kBall));
  // The link named the ball as its second body, and it goes with the ball all the same.
  EXPECT_FALSE(w.remove_joint(*link));
}

TEST_F(Simulation, ZeroLengthDistancePinsTheAnchors) {
  drop_ball();
  ASSERT_TRUE(w.set_pose(kBall, Pose{kPivot, {}}));
  // Equal limits of 0 are a real length, not a request to take the current one. Left free, the
  // ball would drift about 2.2 m in the second below.
  ASSERT_TRUE(w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{}, Pose{kPivot, {}}, 0.0f, 0.0f}));
  ASSERT_TRUE(w.set_velocity(kBall, {2, 0, 1}));
  run(1.0f);
  EXPECT_NEAR(glm::length(w.pose(kBall)->position - kPivot), 0.0f, 0.02f);
}

TEST_F(Simulation, RejectsDistanceLimitsThatAreNotNumbers) {
  drop_ball();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // An infinite upper limit alone is allowed, as in NoUpperLimit; an infinite lower limit would
  // leave no distance that satisfies the joint.
  for (auto [lower, upper] : {std::pair{nan, 1.0f}, std::pair{0.0f, nan}, std::pair{inf, inf}})
    EXPECT_FALSE(w.add_joint(JointDesc{JointKind::Distance, kBall, {}, Pose{}, Pose{kPivot, {}}, lower, upper}))
        << lower << " " << upper;
}

}  // namespace
}  // namespace eng::physics
