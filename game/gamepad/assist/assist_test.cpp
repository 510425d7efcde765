// Pad look and aim assist: candidates by box distance, the slowdown, the
// following of a tracked target and the snap, on a table of small scenes.
#include <cmath>

#include <gtest/gtest.h>

#include "game/gamepad/assist/assist.hpp"

namespace gamepad::assist {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// An enemy d metres ahead (yaw 0 looks along -z) at angles off the view.
glm::vec3 ahead(float d, float yaw_off_deg, float pitch_off_deg, glm::vec3 eye) {
  const float y = yaw_off_deg * kDeg, p = pitch_off_deg * kDeg;
  return eye + d * glm::vec3(-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p));
}

TEST(AimAssist, CandidatesByBoxDistance) {
  const glm::vec3 eye(0, 1.5f, 0);
  struct Case {
    const char* what;
    float d, yaw_off, pitch_off;
    bool candidate;
  };
  // At 10 m a box half-size is atan(0.508/10) = 2.91 deg wide and atan(0.8636/10) = 4.94 deg high.
  const Case cases[] = {
      {"dead ahead", 10, 0, 0, true},
      {"2.5 boxes to the side", 10, 2.5f * 2.908f, 0, true},
      {"2.7 boxes to the side", 10, 2.7f * 2.908f, 0, false},
      {"2.5 boxes up", 10, 0, 2.5f * 4.936f, true},
      {"2.7 boxes up", 10, 0, 2.7f * 4.936f, false},
      {"too far", 101.7f, 0, 0, false},
      {"too near", 0.4f, 0, 0, false},
  };
  for (const Case& c : cases) {
    auto s = sight_of(eye, 0.0f, 0.0f, ahead(c.d, c.yaw_off, c.pitch_off, eye));
    EXPECT_EQ(s.has_value() && s->box < 2.6f, c.candidate) << c.what;
  }
}

TEST(AimAssist, Slowdown) {
  struct Case {
    std::optional<float> box;
    float ads, factor;
  };
  const Case cases[] = {{std::nullopt, 0, 1}, {0.5f, 0, 0.5f}, {0.5f, 1, 0.4f}, {1.3f, 0, 0.75f}, {1.6f, 0, 1}, {2.0f, 1, 1}};
  for (const Case& c : cases) EXPECT_NEAR(slowdown(c.box, c.ads), c.factor, 1e-5f);
}

struct Scene {
  Record rec;
  movement::ViewAngles view;
  Frame f;
  std::vector<Enemy> enemies;
  std::vector<glm::vec3> walls;  // aim points behind a wall
  std::vector<std::string> log;
  Scene() {
    f.assist = true;
    f.dt = 1.0f / 60;
    f.eye = {0, 1.5f, 0};
  }
  void step() {
    pad_aim_step(rec, view, f, enemies, [&](glm::vec3, glm::vec3 aim, float) {
      for (glm::vec3 w : walls)
        if (w == aim) return false;
      return true;
    }, &log);
    f.now += f.dt;
  }
};

TEST(AimAssist, TurnRates) {
  struct Case {
    const char* what;
    bool assist;
    float ads, deg_per_s;
  };
  // Full deflection, no target: 220 x 1.7 = 374 deg/s from the hip; fully
  // aimed 220 x 0.6 (aim sensitivity 1, no zoom). A keyboard slot over a
  // target turns at the same full rate.
  const Case cases[] = {{"hip", true, 0, 374}, {"aimed", true, 1, 132}, {"keyboard over a target", false, 0, 374}};
  for (const Case& c : cases) {
    Scene s;
    s.f.assist = c.assist;
    s.f.ads = c.ads;
    s.f.look = {1, 0};
    s.f.deflection = 1;
    if (!c.assist) s.enemies.push_back({eng::Entity{5, 0}, ahead(10, 0, 0, s.f.eye)});
    s.step();
    EXPECT_NEAR(-s.view.yaw / s.f.dt / kDeg, c.deg_per_s, 0.5f) << c.what;
  }
}

TEST(AimAssist, TargetBehindAWallIsSkipped) {
  Scene s;
  const glm::vec3 near_aim = ahead(10, 1, 0, s.f.eye), next = ahead(10, 4, 0, s.f.eye);
  s.enemies = {{eng::Entity{5, 0}, near_aim}, {eng::Entity{6, 0}, next}};
  s.walls = {near_aim};
  s.step();
  ASSERT_TRUE(s.rec.tracked.has_value());
  EXPECT_EQ(*s.rec.tracked, (eng::Entity{6, 0}));
}

TEST(AimAssist, FollowingNeedsThePlayerToMove) {
  for (bool moving : {false, true}) {
    Scene s;
    glm::vec3 aim = ahead(10, 1, 0, s.f.eye);
    s.enemies = {{eng::Entity{5, 0}, aim}};
    s.step();
    s.enemies[0].aim_point = ahead(10, 1.5f, 0, s.f.eye);  // the target moves left
    if (moving) s.f.move = {0, 1};
    const float before = s.view.yaw;
    s.step();
    if (moving) EXPECT_GT(s.view.yaw, before);
    else EXPECT_EQ(s.view.yaw, before);
  }
}

TEST(AimAssist, SnapOnAimPress) {
  Scene s;
  s.enemies = {{eng::Entity{5, 0}, ahead(10, 5, 2, s.f.eye)}};
  s.f.aim_pressed = s.f.aim_held = true;
  s.step();
  ASSERT_EQ(s.log.size(), 1u);
  EXPECT_EQ(s.log[0].rfind("aim assist: aiming ", 0), 0u);
  EXPECT_NE(s.log[0].find(", snapping"), std::string::npos);
  s.f.aim_pressed = false;
  for (int i = 0; i < 17; ++i) s.step();  // 0.3 s
  EXPECT_NEAR(s.view.yaw, 5 * kDeg, 0.3f * kDeg);
  s.step();  // past the deadline
  s.step();
  EXPECT_FALSE(s.rec.snap.has_value());
  ASSERT_EQ(s.log.size(), 2u);
  EXPECT_EQ(s.log[1].rfind("aim assist: snap ended ", 0), 0u);
  EXPECT_NE(s.log[1].find(" deg off"), std::string::npos);

  // Letting go of the aim button ends a snap early.
  Scene t;
  t.enemies = {{eng::Entity{5, 0}, ahead(10, 5, 0, t.f.eye)}};
  t.f.aim_pressed = t.f.aim_held = true;
  t.step();
  t.f.aim_pressed = t.f.aim_held = false;
  t.step();
  EXPECT_FALSE(t.rec.snap.has_value());
}

TEST(AimAssist, WrapAndPitchLimit) {
  EXPECT_NEAR(wrap_angle(3 * kPi / 2), -kPi / 2, 1e-5f);
  EXPECT_NEAR(wrap_angle(-3 * kPi / 2), kPi / 2, 1e-5f);
  EXPECT_NEAR(wrap_angle(kPi), -kPi, 1e-5f);
  Scene s;
  s.f.assist = false;
  s.f.look = {0, 1};
  s.f.dt = 10.0f;
  s.step();
  EXPECT_FLOAT_EQ(s.view.pitch, 1.4835298f);
}

}  // namespace
}  // namespace gamepad::assist
