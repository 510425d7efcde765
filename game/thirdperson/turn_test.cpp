#include "game/thirdperson/turn.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/killcam/killcam.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/models/skeleton.hpp"

namespace thirdperson {
namespace {

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
constexpr float kDt = 1.0f / 60;

TEST(BodyTurning, WrapsIntoHalfOpenRange) {
  EXPECT_NEAR(wrap_angle(3 * std::numbers::pi_v<float>), -std::numbers::pi_v<float>, 1e-5);
  EXPECT_NEAR(wrap_angle(-0.5f), -0.5f, 1e-6);
  EXPECT_NEAR(wrap_angle(7.0f), 7.0f - 2 * std::numbers::pi_v<float>, 1e-5);
}

TEST(BodyTurning, LegsFollowTheAimOnlyPastTwentyDegrees) {
  LegsState small{0, false};
  for (int i = 0; i < 120; ++i) EXPECT_EQ(legs_step(small, 15 * kDeg, false, false, kDt), 0.0f);
  EXPECT_EQ(small.legs_yaw, 0.0f);

  LegsState big{0, false};
  float fastest = 0;
  for (int i = 0; i < 240; ++i) fastest = std::max(fastest, legs_step(big, 25 * kDeg, false, false, kDt));
  EXPECT_NEAR(big.legs_yaw, 25 * kDeg, 0.01f);
  EXPECT_FALSE(big.turning);
  EXPECT_GT(fastest, 0.0f);  // turning left is positive

  LegsState quick{0, false};
  const float target = wrap_angle(180 * kDeg);
  legs_step(quick, target, false, false, kDt);
  EXPECT_LE(std::abs(wrap_angle(quick.legs_yaw - target)), 150 * kDeg + 1e-4f);

  // While moving the legs keep turning towards the target every frame.
  LegsState walking{0, false};
  legs_step(walking, 5 * kDeg, true, false, kDt);
  EXPECT_GT(walking.legs_yaw, 0.0f);
  EXPECT_TRUE(walking.turning);

  // Prone legs follow smoothly without the threshold and report no rate.
  LegsState prone{0, false};
  EXPECT_EQ(legs_step(prone, 10 * kDeg, false, true, kDt), 0.0f);
  EXPECT_GT(prone.legs_yaw, 0.0f);
}

TEST(BodyTurning, ProneTiltFollowsTheGroundWithinLimits) {
  const Tilt level = prone_tilt_targets(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(level.chest, 0.0f);
  EXPECT_EQ(level.legs, 0.0f);
  const Tilt ledge = prone_tilt_targets(std::nullopt, 0.3f, -0.5f);
  EXPECT_EQ(ledge.chest, 0.0f);
  EXPECT_EQ(ledge.legs, 0.0f);
  for (const float behind : {-1.0f, 1.0f, -0.4f}) {
    const Tilt t = prone_tilt_targets(0.0f, 0.1f, behind);
    EXPECT_GE(t.legs - t.chest, -50 * kDeg - 1e-5f) << behind;
    EXPECT_LE(t.legs - t.chest, 70 * kDeg + 1e-5f) << behind;
  }
  const Tilt uphill = prone_tilt_targets(0.0f, 0.4572f, std::nullopt);
  EXPECT_NEAR(uphill.chest, 45 * kDeg, 1e-5);
  EXPECT_NEAR(uphill.legs, 0.0f, 1e-5);  // no ground behind counts as level
}

TEST(BodyTurning, BoneRotationsAreTakenInWorldSpace) {
  eng::App app;
  auto& w = app.world();
  // The parent is turned a quarter about y, so a world pitch about x is a
  // local rotation about the parent's own z.
  eng::Transform parent_tf;
  parent_tf.rotation = glm::angleAxis(90 * kDeg, glm::vec3(0, 1, 0));
  const eng::Entity parent = w.spawn(parent_tf, eng::GlobalTransform{parent_tf.to_matrix()});
  const eng::Entity bone = w.spawn(eng::Transform{}, eng::ChildOf{parent});
  models::Skeleton sk;
  sk.bones.push_back({eng::Transform{}, bone, "j_spine4", glm::vec3(0)});
  sk.by_name["j_spine4"] = 0;
  bone_rotate_named(w, sk, "j_spine4", 0, 30 * kDeg, 0, glm::vec3(1, 0, 0), glm::vec3(0, 0, -1));
  const glm::quat got = w.get<eng::Transform>(bone)->rotation;
  const glm::quat want = glm::angleAxis(30 * kDeg, glm::vec3(0, 0, 1));
  EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5);
  // A missing bone or a bone without a parent is left alone.
  bone_rotate_named(w, sk, "j_head", 0, 1, 0, glm::vec3(1, 0, 0), glm::vec3(0, 0, -1));
  const eng::Entity orphan = w.spawn(eng::Transform{});
  sk.bones.push_back({eng::Transform{}, orphan, "j_neck", glm::vec3(0)});
  sk.by_name["j_neck"] = 1;
  bone_rotate_named(w, sk, "j_neck", 0, 1, 0, glm::vec3(1, 0, 0), glm::vec3(0, 0, -1));
  EXPECT_EQ(w.get<eng::Transform>(orphan)->rotation, glm::quat(1, 0, 0, 0));
}

// A body the killcam replays turns as recorded: its root takes the recorded
// rotation and its spine the recorded lean, whatever the live pawn does; a
// body recorded dead gets no bone turns.
TEST(BodyTurning, ReplayedBodiesTurnAsRecorded) {
  for (const bool dead : {false, true}) {
    eng::App app;
    eng::World& w = app.world();
    w.init_resource<eng::Time>();
    w.init_resource<thirdperson::Gaits>();
    w.init_resource<killcam::ReplayPoses>();
    w.init_resource<eng::physics::SpatialQuery>();
    const eng::Entity pawn = w.spawn(movement::Mover{}, movement::ViewAngles{});
    const eng::Entity root = w.spawn(eng::Transform{}, eng::GlobalTransform{}, eng::ChildOf{pawn});
    const eng::Entity bone = w.spawn(eng::Transform{}, eng::ChildOf{root});
    models::Skeleton sk;
    sk.bones.push_back({eng::Transform{}, bone, "j_spine4", glm::vec3(0)});
    sk.by_name["j_spine4"] = 0;
    models::AnimPlayer anim;
    anim.clip = std::make_shared<drelk::DecodedAnim>();
    w.insert(root, std::move(sk), std::move(anim));
    w.insert(pawn, thirdperson::Body{root});
    killcam::ReplayPose pose;
    pose.body_rotation = glm::angleAxis(0.4f, glm::vec3(0, 1, 0));
    pose.body_yaw_offset = std::numbers::pi_v<float> / 2 - 0.4f;
    pose.lean = 1.0f;
    pose.dead = dead;
    w.resource_mut<killcam::ReplayPoses>().by_body[root] = pose;
    turn_bodies(w);
    const glm::quat got_root = w.get<eng::Transform>(root)->rotation;
    EXPECT_NEAR(std::abs(glm::dot(got_root, pose.body_rotation)), 1.0f, 1e-5) << dead;
    // j_spine4 turns by 0.2 of the recorded twist and rolls by -0.6 of the
    // recorded full lean about the view's forward axis.
    const glm::quat got_bone = w.get<eng::Transform>(bone)->rotation;
    const glm::quat want_bone = dead ? glm::quat(1, 0, 0, 0)
                                     : glm::angleAxis(0.2f * pose.body_yaw_offset, glm::vec3(0, 1, 0)) *
                                           glm::angleAxis(-0.6f * 57.8125f * kDeg, glm::vec3(0, 0, -1));
    EXPECT_NEAR(std::abs(glm::dot(got_bone, want_bone)), 1.0f, 1e-5) << dead;
  }
}

}  // namespace
}  // namespace thirdperson
