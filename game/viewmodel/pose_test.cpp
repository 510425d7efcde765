// The view model's pose against its formulas: idle sway and sprint blend
// over time, the walking bob, the recoil kick, the live-hands pivot, the
// gun-position presets and the laser-aim hold.
#include "game/viewmodel/pose.hpp"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include <gtest/gtest.h>

#include "game/settings/settings.hpp"
#include "game/settings/settings.hpp"

namespace viewmodel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kInch = 0.0254f;

// Speed in inches per second along x.
PoseInputs moving(float inches_per_second) {
  PoseInputs in;
  in.velocity = {inches_per_second * kInch, 0};
  return in;
}

TEST(ViewModelPose, WalkingBobAmplitudes) {
  // At bob cycle 0: theta = 4.25 pi, wave = sin(8.5 pi) + 0.2 sin(17 pi + pi/2) = 0.8.
  const float wave = 0.8f;
  struct Case {
    const char* name;
    std::uint8_t stance;
    bool sprinting;
    float speed;
    bool pose;
    float sprint_bob_v;
    float coefficient;  // vertical = coefficient * wave
  };
  const std::vector<Case> cases = {
      {"standing", 0, false, 200, false, 0, 0.007f * 200 * 0.16f * 0.75f},  // 0.168
      {"sprinting", 0, true, 200, false, 0, 0.014f * 200 * 0.16f * 0.75f},  // 0.336
      {"crouched", 1, false, 200, false, 0, 0.0075f * 200 * 0.16f * 0.75f},
      {"prone", 2, false, 200, false, 0, 0.005f * 200 * 0.16f * 0.75f},
      {"capped", 0, false, 100000, false, 0, 10.0f * 0.75f},
      // fully in an Ostvald sprint pose: min(0.014 * 250, 2) * 0.75
      {"sprint pose", 0, true, 250, true, 2, 1.5f},
      {"sprint pose uncapped", 0, true, 250, true, NAN, 0.014f * 250 * 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoseInputs in = moving(c.speed);
    in.stance = c.stance;
    in.sprinting = c.sprinting;
    in.weapon.sprint_in_time = 0.05f;
    WeaponMotion m;
    m.pose_present = c.pose;
    m.sprint_bob_v = c.sprint_bob_v;
    m.sprint_bob_h = 100;
    if (c.pose) view_model_angles(in, m, 1.0f);  // reach the full pose
    PoseAngles a = view_model_angles(in, m, 0.0f);
    EXPECT_NEAR(a.bob_vertical, c.coefficient * wave, 1e-4f);
    // No aim: the bob goes into the pitch with weight 1.
    EXPECT_NEAR(a.pitch, -a.bob_vertical, 1e-4f);
  }
  // Aiming scales the bob by fAdsBobFactor.
  PoseInputs in = moving(200);
  in.aim = 1;
  in.weapon.ads_bob_factor = 0.25f;
  WeaponMotion m;
  PoseAngles a = view_model_angles(in, m, 0.0f);
  EXPECT_NEAR(a.pitch, -0.25f * a.bob_vertical, 1e-5f);
  EXPECT_NEAR(a.yaw, -0.25f * 0.007f * 200 * 0.16f * std::sin(4.25f * kPi), 1e-4f);
}

TEST(ViewModelPose, IdleSwayOverTime) {
  PoseInputs in;
  in.stance = 1;
  in.weapon.idle_crouch_factor = 0.2f;
  in.weapon.hip_idle_speed = 2;
  in.weapon.hip_idle_amount = 50;
  WeaponMotion m;
  float phase = 0, factor = 1;
  for (int frame = 0; frame < 40; ++frame) {
    const float dt = 0.05f;
    PoseAngles a = view_model_angles(in, m, dt);
    factor = std::max(0.2f, factor - 0.5f * dt);  // toward the crouch factor at 0.5 per second
    phase += 2 * dt * 1000;
    const float amount = 50 * factor * 0.01f;
    ASSERT_NEAR(m.idle_factor, factor, 1e-5f) << frame;
    ASSERT_NEAR(m.idle_phase, phase, 1e-2f) << frame;
    ASSERT_NEAR(a.pitch, amount * std::sin(0.001f * phase), 1e-4f) << frame;
    ASSERT_NEAR(a.yaw, amount * std::sin(0.0007f * phase), 1e-4f) << frame;
    ASSERT_NEAR(a.roll, amount * std::sin(0.0005f * phase), 1e-4f) << frame;
  }
  EXPECT_NEAR(m.idle_factor, 0.2f, 1e-6f);
}

TEST(ViewModelPose, SprintBlendFollowsTheSprintTimes) {
  PoseInputs in;
  in.sprinting = true;
  in.weapon.sprint_in_time = 0.4f;
  in.weapon.sprint_out_time = 0.01f;  // counts as 0.05
  WeaponMotion m;
  m.pose_present = true;
  m.sprint_rot_pitch = 10;
  const float dt = 0.1f;
  for (int i = 1; i <= 5; ++i) {
    PoseAngles a = view_model_angles(in, m, dt);
    const float s = std::min(1.0f, i * dt / 0.4f);
    EXPECT_NEAR(m.sprint_blend, s, 1e-5f);
    EXPECT_NEAR(a.sprint, smooth(s), 1e-5f);
    EXPECT_NEAR(a.pitch, 10 * smooth(s), 1e-4f);
  }
  in.sprinting = false;
  view_model_angles(in, m, 0.025f);
  EXPECT_NEAR(m.sprint_blend, 0.5f, 1e-5f);
  // Without a pose the blend stays where it was.
  WeaponMotion none;
  none.sprint_blend = 0.3f;
  EXPECT_EQ(view_model_angles(in, none, dt).sprint, 0.0f);
  EXPECT_EQ(none.sprint_blend, 0.3f);
}

TEST(ViewModelPose, RecoilKickTurnsTheGun) {
  PoseInputs in;
  in.kick_pitch = 3;
  in.kick_yaw = -2;
  WeaponMotion m;
  PoseTunables t;
  ViewPose p = pose_view_model(in, m, 0.0f, t);
  const glm::quat want = euler_yxz(-2 * kPi / 180, -3 * kPi / 180, 0) * kViewModelBase;
  EXPECT_NEAR(std::abs(glm::dot(p.rotation, want)), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(p.translation), 0.0f, 1e-6f);

  // With live hands the kick turns the gun about the live-hands pivot instead.
  in.live_hands_active = true;
  WeaponMotion m2;
  ViewPose lh = pose_view_model(in, m2, 0.0f, t);
  const glm::quat qlh = euler_yxz(-2 * kPi / 180, -3 * kPi / 180, 0);
  EXPECT_NEAR(std::abs(glm::dot(lh.rotation, qlh * kViewModelBase)), 1.0f, 1e-6f);
  const glm::vec3 ph = kInch * glm::vec3(6, -7, -10);
  const glm::vec3 want_t = ph - qlh * ph;
  EXPECT_NEAR(glm::length(lh.translation - want_t), 0.0f, 1e-6f);
  // Fully aimed, the pivot is the camera: no translation.
  in.aim = 1;
  WeaponMotion m3;
  EXPECT_NEAR(glm::length(pose_view_model(in, m3, 0.0f, t).translation), 0.0f, 1e-7f);
}

TEST(ViewModelPose, OffsetsPresetAndLaserHold) {
  PoseTunables t;
  t.gun_position = {-2.0f, 0.7f, 0.4f};  // standard
  PoseInputs in;
  in.feel = {0, 0, 0, 1, 2, 3};
  WeaponMotion m;
  ViewPose p = pose_view_model(in, m, 0.0f, t);
  EXPECT_NEAR(p.translation.x, -kInch * (2 + 0.7f), 1e-6f);
  EXPECT_NEAR(p.translation.y, kInch * (3 + 0.4f), 1e-6f);
  EXPECT_NEAR(p.translation.z, -kInch * (1 - 2.0f), 1e-6f);
  // Half aimed: the preset weighs (1 - a)^2.
  in.aim = 0.5f;
  WeaponMotion m2;
  p = pose_view_model(in, m2, 0.0f, t);
  EXPECT_NEAR(p.translation.z, -kInch * (1 - 2.0f * 0.25f), 1e-6f);

  // The full laser-aim hold with the defaults: the preset is off, the cant of
  // -38 degrees turns about the laser pivot, the offsets move 1 inch back, 1 left, 1.5 up.
  PoseInputs laser;
  laser.laser_aim = 1;
  WeaponMotion m3;
  p = pose_view_model(laser, m3, 0.0f, t);
  const glm::quat qv = euler_yxz(2 * kPi / 180, 2 * kPi / 180, 0);
  const glm::quat qc = glm::angleAxis(-38 * kPi / 180, glm::vec3(0, 0, -1));
  const glm::vec3 pl = kInch * glm::vec3(5, -5, -14);
  const glm::vec3 want = qv * (pl - qc * pl) + kInch * glm::vec3(-1, 1.5f, 1);
  EXPECT_NEAR(glm::length(p.translation - want), 0.0f, 1e-6f);
  EXPECT_NEAR(std::abs(glm::dot(p.rotation, qv * qc * kViewModelBase)), 1.0f, 1e-6f);
}

TEST(ViewModelPose, GunPositionPresets) {
  struct Case {
    std::optional<std::string_view> env;
    int setting;
    float elapsed;
    int want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 0, 0, 0}, {std::nullopt, 1, 0, 1}, {std::nullopt, 2, 0, 2}, {std::nullopt, 7, 0, 0},
      {"far", 2, 0, 0},        {"standard", 0, 0, 1},   {"close", 0, 0, 2},      {"other", 2, 0, 2},
      {"cycle", 2, 0, 0},      {"cycle", 0, 6.4f, 0},   {"cycle", 0, 6.5f, 1},   {"cycle", 0, 8.0f, 2},
      {"cycle", 0, 9.5f, 0},   {"cycle", 0, 11.0f, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gun_position_preset(c.env, c.setting, c.elapsed), c.want)
        << (c.env ? *c.env : "none") << " " << c.elapsed;
}

// The preset follows the applied cg_gunposition when no TARNWICK_GUNPOS chooses one;
// the offsets are the tunables' defaults.
TEST(ViewModelPose, GunPositionOffsetFollowsTheAppliedSetting) {
  ASSERT_EQ(std::getenv("TARNWICK_GUNPOS"), nullptr);
  struct Case {
    const char* value;
    glm::vec3 want;
  };
  const Case cases[] = {
      {"standard", {-2.0f, 0.7f, 0.4f}}, {"close", {-4.0f, 1.4f, 0.8f}}, {"far", {0, 0, 0}}, {"sideways", {0, 0, 0}}};
  for (const Case& c : cases) {
    settings::Settings s;
    s.values.emplace("cg_gunposition", c.value);
    settings::Settings applied = s;
    settings::read_typed(applied);
    const glm::vec3 got = gun_position_offset(applied.gun_position, 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5f) << c.value << " axis " << i;
  }
}

}  // namespace
}  // namespace viewmodel
