#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"
#include "game/cover/camera.hpp"

namespace cover {
namespace {
namespace ph = eng::physics;

struct Yard {
  ph::CollisionWorld world;
  std::uint32_t next = 1;
  void box(glm::vec3 lo, glm::vec3 hi) {
    ph::BodyDesc d;
    d.shape = ph::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {0x2, 0};
    ASSERT_TRUE(world.add(eng::Entity{next++, 0}, d).has_value());
  }
};

const auto kNoOwn = [](eng::Entity) { return false; };

TEST(ThirdPersonAim, GunPointWallsAndCover) {
  const glm::vec3 eye(0, 1.5f, 0);
  const glm::vec3 gun = eye + glm::vec3(11 * kInch, -9 * kInch, -28 * kInch);
  AimInputs in{eye, glm::quat(1, 0, 0, 0), eye + glm::vec3(0.6f, 0.2f, 1.6f), glm::quat(1, 0, 0, 0), false, nullptr};
  {
    Yard open;
    open.box({-5, 0, -30.5f}, {5, 5, -30});  // something far ahead to aim at
    const AimResult r = third_person_aim(open.world, in, kNoOwn);
    EXPECT_FALSE(r.held);
    EXPECT_NEAR(glm::distance(r.origin, gun), 0.0f, 1e-5f);
    EXPECT_FALSE(r.from_cover);
  }
  {
    Yard y;  // the gun pokes into a wall: shot from the eye, held
    y.box({-1, 0, -0.6f}, {1, 3, -0.4f});
    const AimResult r = third_person_aim(y.world, in, kNoOwn);
    EXPECT_TRUE(r.held);
    EXPECT_EQ(r.origin, eye);
  }
  {
    Yard y;  // an aim point nearer than 60 in: the shot follows the camera
    y.box({-1, 0, -2.0f}, {1, 3, -1.9f});
    const AimResult r = third_person_aim(y.world, in, kNoOwn);
    const glm::vec3 dir = r.rotation * glm::vec3(0, 0, -1);
    EXPECT_NEAR(dir.z, -1.0f, 1e-4f);
  }
  InCover high;
  high.high = true;
  high.normal = {0, 0, 1};
  high.along = {-1, 0, 0};
  Yard open;
  in.cover = &high;
  EXPECT_TRUE(third_person_aim(open.world, in, kNoOwn).held);  // hidden behind high cover
  high.corner_right = true;
  const AimResult corner = third_person_aim(open.world, in, kNoOwn);
  EXPECT_FALSE(corner.held);
  EXPECT_TRUE(corner.from_cover);
  EXPECT_NEAR(corner.origin.x, -24 * kInch, 1e-5f);
  in.aiming = true;  // aiming shoots from the gun again
  EXPECT_FALSE(third_person_aim(open.world, in, kNoOwn).from_cover);
}

}  // namespace
}  // namespace cover
