/*
 * Steps the feel by hand, frame by frame, and checks the state left in a Feel. A Pawn supplies
 * both the state and a ready frame, of which a test changes only a few fields. The step compares
 * each frame with what the Feel remembers of the last one, so shots, turns and stairs need a first
 * step as a baseline and a second that brings the change.
 */
#include "game/first_person/feel/feel.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace first_person::feel {
namespace {

struct Pawn {
  Feel feel;
  weapons::WeaponStats rifle;
  // The frame points at this pawn's rifle, so the pawn must outlive the frame and stay where it
  // is.
  FeelFrame frame(float dt = 0.016f) {
    FeelFrame f;
    f.frame_dt = dt;
    f.record = &rifle;
    f.mover.on_ground = true;
    return f;
  }
};

TEST(Feel, PausedFramesChangeNothingAndTheFirstFrameKicksNothing) {
  Pawn p;
  FeelFrame f = p.frame(0.0f);
  f.shots = 5;
  feel_step(p.feel, f);
  // A frame of zero length does not even learn the shot count, so the five shots of the next frame
  // still count as the baseline.
  EXPECT_EQ(p.feel, Feel{});
  FeelFrame g = p.frame();
  g.shots = 5;
  feel_step(p.feel, g);
  EXPECT_EQ(p.feel.kick_angles_velocity, glm::vec3(0.0f));
  FeelFrame h = p.frame();
  h.shots = 6;
  feel_step(p.feel, h);
  EXPECT_LT(p.feel.view_pitch, 0.0f);  // the camera kicks up
}

TEST(Feel, ShotKickNeedsASwitchAndWeight) {
  struct Case {
    const char* name;
    bool sway, bob;
    float weight;
    bool kicks;
  };
  const Case cases[] = {
      {"both on", true, true, 1.0f, true},
      {"sway only", true, false, 1.0f, true},
      {"both off", false, false, 1.0f, false},
      {"no weight", true, true, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pawn p;
    FeelFrame f = p.frame();
    f.sway = c.sway;
    f.bob = c.bob;
    f.weight = c.weight;
    feel_step(p.feel, f);
    f.shots = 1;
    feel_step(p.feel, f);
    EXPECT_EQ(p.feel.kick_angles.x != 0.0f, c.kicks);
  }
}

TEST(Feel, LandingsStairsAndTeleports) {
  // The fall is written straight into the remembered state; the frame itself is on the ground,
  // which makes this single step the landing.
  auto land = [](float speed) {
    Pawn p;
    p.feel.was_on_ground = false;
    p.feel.last_vertical_speed = speed;
    feel_step(p.feel, p.frame());
    return p.feel.land_dip;
  };
  EXPECT_FLOAT_EQ(land(-12.0f), land(-9.0f));  // capped at 9 m/s
  EXPECT_LT(land(-6.0f), land(-3.0f));          // a harder landing dips further
  EXPECT_EQ(land(2.0f), 0.0f);

  // Only the change over the second step counts. 10 in is 0.254 m; offsets of 0.5 in and 20 in
  // must act like flat ground.
  auto step = [](float inches) {
    Pawn p;
    feel_step(p.feel, p.frame());
    FeelFrame f = p.frame();
    f.mover.step_offset = inches * 0.0254f;
    const float before = p.feel.gun_offset_velocity.z;
    feel_step(p.feel, f);
    return p.feel.gun_offset_velocity.z - before;
  };
  const float flat = step(0.0f);
  EXPECT_NEAR(step(0.5f), flat, 1e-6f);
  EXPECT_NEAR(step(20.0f), flat, 1e-6f);
  EXPECT_LT(step(10.0f), flat - 0.01f);  // a real stair dips the gun
}

// Yaw is in radians: from 3.1 to -3.1 the plain difference is -6.2, and adding 2 pi gives
// 0.0831853, the turn it is compared with.
TEST(Feel, LookSwayVanishesAtFullAimAndWrapsTheYaw) {
  auto sway = [](float yaw0, float yaw1, float ads, bool scope) {
    Pawn p;
    if (scope) p.rifle.overlay = weapons::AdsOverlay{"scope", 1, 1};
    FeelFrame f = p.frame();
    f.bob = false;
    f.ads = ads;
    f.yaw = yaw0;
    feel_step(p.feel, f);
    f.yaw = yaw1;
    feel_step(p.feel, f);
    return std::abs(p.feel.gun_angles.y);
  };
  EXPECT_GT(sway(0.0f, 0.05f, 0.0f, false), 0.01f);
  EXPECT_EQ(sway(0.0f, 0.05f, 1.0f, false), 0.0f);
  EXPECT_EQ(sway(0.0f, 0.05f, 0.2f, true), 0.0f);
  // From just below +pi to just above -pi is a small turn, as 0 to 0.08 is.
  EXPECT_NEAR(sway(3.1f, -3.1f, 0.0f, false), sway(0.0f, 0.0831853f, 0.0f, false), 1e-3f);
}

TEST(Feel, SpringStepSettles) {
  glm::vec3 x(1.0f), v(0.0f);
  // 200 steps of 0.016 s make 3.2 s, in which a length of about 1.73 must fall below 0.001.
  for (int i = 0; i < 200; ++i) spring_step(x, v, glm::vec3(0.0f), 400.0f, 0.7f, 0.016f);
  EXPECT_LT(glm::length(x), 1e-3f);
}

}  // namespace
}  // namespace first_person::feel
