// The inspect timeline over time and its pivots.
#include "game/viewmodel/inspect.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewmodel {
namespace {

TEST(ViewModelInspect, TimelineKeysAndEnd) {
  WeaponMotion m;
  m.inspect_requested = true;
  struct Case {
    float t, pitch, yaw, roll, left_arm;
  };
  // At key times the pose is the key; half way between 0.55 and 1.35 it is the eased mix.
  const std::vector<Case> cases = {{0.55f, -14, 32, 8, 0},
                                   {0.95f, -12.5f, 33.5f, 9.5f, 0},
                                   {1.35f, -11, 35, 11, 0},
                                   {2.0f, 8, -12, -50, 1},
                                   {2.75f, 7, -14, -55, 1}};
  float now = 0;
  for (const Case& c : cases) {
    advance_inspect(m, c.t - now);
    now = c.t;
    EXPECT_NEAR(m.inspect_pitch, c.pitch, 1e-3f) << c.t;
    EXPECT_NEAR(m.inspect_yaw, c.yaw, 1e-3f) << c.t;
    EXPECT_NEAR(m.inspect_roll, c.roll, 1e-3f) << c.t;
    EXPECT_NEAR(m.inspect_left_arm, c.left_arm, 1e-3f) << c.t;
    EXPECT_EQ(m.inspect_weight, 1.0f);
  }
  advance_inspect(m, 0.7f);  // 3.45 s: over
  EXPECT_FALSE(m.inspect_requested);
  EXPECT_EQ(m.inspect_weight, 0.0f);
  // A cancelled inspect fades over 0.18 s, its pose kept.
  WeaponMotion c;
  c.inspect_requested = true;
  advance_inspect(c, 1.0f);
  c.inspect_requested = false;
  advance_inspect(c, 0.09f);
  EXPECT_NEAR(c.inspect_weight, 0.5f, 1e-5f);
  EXPECT_NE(c.inspect_yaw, 0.0f);
  advance_inspect(c, 0.2f);
  EXPECT_EQ(c.inspect_weight, 0.0f);
}

TEST(ViewModelInspect, RollsAboutTheForearmThroughTheElbow) {
  WeaponMotion m;
  m.inspect_weight = 1;
  m.inspect_roll = 90;
  InspectBones b;
  b.elbow_ri = glm::vec3(0.1f, -0.1f, -0.1f);
  b.wrist_ri = glm::vec3(0.1f, -0.1f, -0.4f);  // forearm along -z
  auto [qi, ti] = inspect_transform(m, b);
  // The elbow stays put; a point on the forearm axis too.
  EXPECT_NEAR(glm::length(qi * *b.elbow_ri + ti - *b.elbow_ri), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(qi * *b.wrist_ri + ti - *b.wrist_ri), 0.0f, 1e-5f);
  const glm::vec3 off = *b.elbow_ri + glm::vec3(0.1f, 0, 0);
  const glm::vec3 moved = qi * off + ti;
  EXPECT_NEAR(glm::distance(moved, *b.elbow_ri), 0.1f, 1e-5f);
  EXPECT_NEAR(moved.x, b.elbow_ri->x, 1e-5f);  // turned a quarter about the axis
  // Weight 0: nothing.
  m.inspect_weight = 0;
  auto [q0, t0] = inspect_transform(m, b);
  EXPECT_EQ(q0, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(t0, glm::vec3(0));
}

// The left arm's shoulder turn, given in the view-model frame, lands in the
// space of the shoulder's parent whatever the root and the parent face.
TEST(ViewModelInspect, ShoulderTurnInTheParentsSpace) {
  constexpr float kDeg = 3.14159265f / 180.0f;
  const glm::quat qs = euler_yxz(15 * kDeg, -45 * kDeg, 0);
  const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, -1)));
  struct Case {
    const char* name;
    float k;
    glm::quat root, parent, want;
  };
  const std::vector<Case> cases = {
      // The root at its base turn under an unturned camera, the parent unturned: the camera's axes.
      {"camera axes", 1, kViewModelBase, glm::quat(1, 0, 0, 0), qs},
      // The parent facing as the root does: the turn in the root's own axes.
      {"parent as root", 1, turned, turned, glm::inverse(kViewModelBase) * qs * kViewModelBase},
      {"weight 0", 0, turned, kViewModelBase, glm::quat(1, 0, 0, 0)},
      {"half weight", 0.5f, kViewModelBase, glm::quat(1, 0, 0, 0), euler_yxz(7.5f * kDeg, -22.5f * kDeg, 0)},
  };
  for (const Case& c : cases) {
    const glm::quat got = inspect_shoulder_turn(c.k, c.root, c.parent);
    EXPECT_NEAR(std::abs(glm::dot(got, c.want)), 1.0f, 1e-5f) << c.name;
  }
  // The weight follows the eased inspect weight and the stored left-arm weight.
  WeaponMotion m;
  m.inspect_weight = 0.5f;
  m.inspect_left_arm = 0.8f;
  EXPECT_NEAR(inspect_left_arm_weight(m), 0.5f * 0.8f, 1e-6f);
  m.inspect_weight = 0;
  EXPECT_EQ(inspect_left_arm_weight(m), 0.0f);
}

// The debug line starts in the first frames of an inspect only, and says
// where the bones are, the angle between forearm and barrel and the pivot.
TEST(ViewModelInspect, DebugLineAtTheStartWithBonesAngleAndPivot) {
  struct Due {
    const char* what;
    bool requested;
    float time, dt;
    bool due;
  };
  const Due dues[] = {
      {"first frame", true, 0.016f, 0.016f, true},
      {"a long first frame", true, 0.2f, 0.2f, true},
      {"still within 0.06 s", true, 0.064f, 0.016f, true},
      {"past 0.06 s", true, 0.08f, 0.016f, false},
      {"no inspect", false, 0.016f, 0.016f, false},
  };
  for (const Due& d : dues) {
    WeaponMotion m;
    m.inspect_requested = d.requested;
    m.inspect_time = d.time;
    EXPECT_EQ(inspect_debug_due(m, d.dt), d.due) << d.what;
  }

  // Forearm along -z; the barrel from tag_weapon to tag_flash turned 90 degrees to +x.
  const float in = 0.0254f;
  InspectBones b;
  b.elbow_ri = glm::vec3(0, 0, 0);
  b.wrist_ri = glm::vec3(0, 0, -10 * in);
  b.tag_weapon = glm::vec3(2 * in, -1 * in, -14 * in);
  b.tag_weapon_x = glm::vec3(0, 0, -1);
  const glm::vec3 flash(20 * in, -1 * in, -14 * in);
  const InspectPivot at = inspect_pivot(b);
  EXPECT_NEAR(forearm_barrel_degrees(at.forearm, b.tag_weapon, flash), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(forearm_barrel_degrees(at.forearm, b.tag_weapon, std::nullopt), 0.0f) << "no flash: no angle";
  const std::vector<DebugBone> bones = {{"tag_weapon", b.tag_weapon}, {"j_elbow_ri", b.elbow_ri},
                                        {"j_wrist_ri", b.wrist_ri},   {"j_shoulder_le", std::nullopt},
                                        {"tag_flash", flash},         {"tag_torso", std::nullopt}};
  // Grip 4 in along the gun's x from tag_weapon: (2, -1, -18); pivot 0.65 of the way from the elbow.
  EXPECT_EQ(inspect_debug_line(bones, 90.0f, at),
            "inspect tag_weapon (2, -1, -14), j_elbow_ri (0, 0, 0), j_wrist_ri (0, 0, -10), j_shoulder_le none, "
            "tag_flash (20, -1, -14), tag_torso none: forearm-barrel 90.0 deg; pivot (1, -1, -12) elbow (0, 0, 0) "
            "forearm (0.000, 0.000, -1.000)");
}

}  // namespace
}  // namespace viewmodel
