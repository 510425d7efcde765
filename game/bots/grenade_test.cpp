#include "game/bots/grenade.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "testing/nav/generated_map.hpp"

namespace bots {
namespace {

constexpr float kSpeed = 600.0f, kSpeedUp = 150.0f;  // inches per second

// Flies the solved throw with the solver's own steps; where it lands.
glm::vec3 landing(const eng::physics::CollisionWorld& w, glm::vec3 from, const ThrowArc& arc) {
  glm::vec3 dir(-std::sin(arc.yaw) * std::cos(arc.pitch), std::sin(arc.pitch), -std::cos(arc.yaw) * std::cos(arc.pitch));
  glm::vec3 q = from + dir * 0.4064f;
  glm::vec3 v = dir * (kSpeed * 0.0254f) + glm::vec3(0, kSpeedUp * 0.0254f, 0);
  for (int i = 0; i < 200; ++i) {
    v.y -= 0.6096f;
    glm::vec3 s = v * 0.03f;
    float len = glm::length(s);
    if (auto hit = w.cast_ray(eng::physics::Ray{q, s / len, len}, eng::physics::QueryFilter::layers(0x2)))
      return hit->point;
    q += s;
  }
  return q;
}

TEST(ThrowArc, LandsOnTargetsInASmallWorld) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -30}, {30, 0, 30});       // ground
  map.box({-30, 0, -12.5f}, {30, 1.0f, -12});  // a knee-high wall in front of the far target
  map.box({5, 0, -2}, {9, 2.5f, 2});           // a block to throw onto
  const glm::vec3 eye(0, 1.524f, 0);
  struct Case {
    glm::vec3 target;
    float max_pitch_deg;  // low throws are preferred
  } cases[] = {
      {{0, 0, -6}, 20},     // open ground a few metres ahead
      {{6, 0, 8}, 45},      // to the side
      {{0, 0, -16}, 60},    // beyond the low wall
      {{7, 2.5f, 0}, 60},   // onto the block
  };
  for (const Case& c : cases) {
    auto arc = solve_throw_arc(map.world(), eye, c.target, kSpeed, kSpeedUp);
    ASSERT_TRUE(arc) << c.target.z;
    glm::vec3 hit = landing(map.world(), eye, *arc);
    float err = std::abs(hit.y - c.target.y) + std::hypot(hit.x - c.target.x, hit.z - c.target.z);
    EXPECT_LT(err, 2.4384f) << c.target.x << "," << c.target.z;
    EXPECT_LE(arc->pitch * 180.0f / 3.14159265f, c.max_pitch_deg + 1e-3f);
    float steps = arc->flight / 0.03f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);
  }
}

TEST(ThrowArc, NoSolutionBehindAHighWallOrOutOfReach) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -80}, {30, 0, 30});
  map.box({-30, 0, -6}, {30, 30, -5});  // far too high to lob over
  const glm::vec3 eye(0, 1.524f, 0);
  EXPECT_FALSE(solve_throw_arc(map.world(), eye, {0, 0, -10}, kSpeed, kSpeedUp));
  testing::nav::BoxMap open;
  open.box({-30, -1, -80}, {30, 0, 30});
  EXPECT_FALSE(solve_throw_arc(open.world(), eye, {0, 0, -70}, kSpeed, kSpeedUp));  // beyond any arc
}

}  // namespace
}  // namespace bots
