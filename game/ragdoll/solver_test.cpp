// The solver: a body dropped on a floor comes to rest on it with its joint
// limits kept, limits put bent joints right, degenerate bodies give no NaN, a
// hitch is capped, contacts keep 40 % of the sliding speed, and the same
// start gives the same run.
#include "game/ragdoll/solver.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/ragdoll/test_body.hpp"

namespace ragdoll {
namespace {

Ragdoll dropped(glm::vec3 lift, const Points& push = Points{}) {
  BuildInput in = test::standing_input(lift);
  in.impulses = push;
  return *build_ragdoll(in);
}

// Runs frames of `dt` until asleep or `seconds` have passed; the game time after.
float run(Ragdoll& r, const RayCast& cast, float dt, float seconds, float now = 0.0f) {
  for (float t = 0.0f; t < seconds && !r.asleep; t += dt) {
    now += dt;
    advance_ragdoll(r, dt, now, cast);
  }
  return now;
}

glm::vec3 pelvis_normal(const Points& p) { return glm::normalize(glm::cross(p[9] - p[12], p[1] - p[0])); }

// How far the middle of a hinge stands in front (+) of the line through its ends.
float hinge_side(const Points& p, int a, int m, int b, glm::vec3 n) {
  const glm::vec3 ab = p[b] - p[a];
  const float t = std::clamp(glm::dot(p[m] - p[a], ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::dot(p[m] - (p[a] + ab * t), n);
}

// Pushes a dropped body can get: none, a shove on the chest, a kick at the knees.
struct Drop {
  const char* what;
  glm::vec3 lift;
  Points push;
};
std::vector<Drop> drops() {
  Points shove{};
  shove[1] = {0.0f, 0.0f, 1.5f};
  Points kick{};
  kick.fill({0.0f, 2.0f, 4.0f});
  kick[10] = kick[13] = {0.0f, 0.0f, 8.0f};
  return {{"dropped", {0.0f, 0.5f, 0.0f}, Points{}}, {"shoved", {0.0f, 0.3f, 0.0f}, shove},
          {"kicked", {0.0f, 0.3f, 0.0f}, kick}};
}

TEST(RagdollSolver, FallingBodyComesToRestOnTheFloorWithItsLimits) {
  const RayCast floor = test::floor_at(0.0f);
  for (const Drop& d : drops()) {
    Ragdoll r = dropped(d.lift, d.push);
    const float now = run(r, floor, 1.0f / 60.0f, 6.0f);
    ASSERT_TRUE(r.asleep) << d.what;
    EXPECT_LE(now - r.born, 4.5f + 1.0f / 60.0f) << d.what;
    const Points& p = r.points;
    EXPECT_TRUE(test::all_finite(p)) << d.what;
    // Nothing went through the floor, and the body lies on it.
    for (std::size_t i = 0; i < kParticleCount; ++i) EXPECT_GT(p[i].y, 0.0f) << d.what << " particle " << i;
    EXPECT_LT(p[1].y, 0.4f) << d.what;
    // Knees in front of the legs, elbows behind the arms, thighs 60 degrees
    // or more from the spine, limbs about their length.
    const glm::vec3 n = pelvis_normal(p);
    const glm::vec3 chest_n = glm::normalize(glm::cross(p[3] - p[6], p[1] - p[0]));
    EXPECT_GT(hinge_side(p, 9, 10, 11, n), 0.0f) << d.what;
    EXPECT_GT(hinge_side(p, 12, 13, 14, n), 0.0f) << d.what;
    EXPECT_LT(hinge_side(p, 3, 4, 5, chest_n), 0.0f) << d.what;
    EXPECT_LT(hinge_side(p, 6, 7, 8, chest_n), 0.0f) << d.what;
    const glm::vec3 up = glm::normalize(p[1] - p[0]);
    for (int hip : {9, 12}) {
      const glm::vec3 thigh = p[hip + 1] - p[hip];
      EXPECT_LE(glm::dot(thigh, up), 0.5f * glm::length(thigh) + 0.01f) << d.what << " thigh " << hip;
    }
    for (const Stick& s : r.sticks)
      EXPECT_NEAR(glm::distance(p[s.a], p[s.b]), s.rest, 0.2f * s.rest) << d.what << " " << int(s.a) << "-" << int(s.b);
  }
}

TEST(RagdollSolver, ThighDrawnToTheChestIsLetDown) {
  Ragdoll r = dropped({0.0f, 0.0f, 0.0f});
  r.points[10] = r.points[9] + glm::vec3(0.0f, 0.4f, -0.1f);  // the knee above the hip
  r.previous = r.points;
  ragdoll_step(r, [](glm::vec3, glm::vec3, float) { return std::optional<WorldHit>(); });
  const glm::vec3 up = glm::normalize(r.points[1] - r.points[0]);
  const glm::vec3 thigh = r.points[10] - r.points[9];
  EXPECT_LE(glm::dot(thigh, up), 0.55f * glm::length(thigh));
}

TEST(RagdollSolver, KneePushedBehindTheLegComesBackInFront) {
  Ragdoll r = dropped({0.0f, 0.0f, 0.0f});
  const glm::vec3 n = pelvis_normal(r.points);
  r.points[10] -= n * 0.08f;  // well behind the hip-ankle line
  r.previous = r.points;
  ASSERT_LT(hinge_side(r.points, 9, 10, 11, n), 0.0f);
  ragdoll_step(r, [](glm::vec3, glm::vec3, float) { return std::optional<WorldHit>(); });
  EXPECT_GT(hinge_side(r.points, 9, 10, 11, pelvis_normal(r.points)), 0.0f);
}

TEST(RagdollSolver, DegenerateBodiesStayFinite) {
  const RayCast floor = test::floor_at(0.0f);
  struct Case {
    const char* what;
    void (*shape)(BuildInput&);
  };
  const Case cases[] = {
      {"zero-length forearm", [](BuildInput& in) { in.positions[8] = in.positions[7]; }},
      {"pelvis on the chest", [](BuildInput& in) { in.positions[1] = in.positions[0]; }},
      {"hips together", [](BuildInput& in) { in.positions[12] = in.positions[9]; }},
      {"every particle in one point", [](BuildInput& in) { in.positions.fill(glm::vec3(0.0f, 1.0f, 0.0f)); }},
  };
  for (const Case& c : cases) {
    BuildInput in = test::standing_input();
    c.shape(in);
    in.start = in.positions;
    // A blast straight up from the body's own centre.
    in.impulses.fill({0.0f, 9.652f, 0.0f});
    auto r = build_ragdoll(in);
    ASSERT_TRUE(r) << c.what;
    run(*r, floor, 1.0f / 60.0f, 5.0f);
    EXPECT_TRUE(test::all_finite(r->points)) << c.what;
    EXPECT_TRUE(test::all_finite(r->previous)) << c.what;
    for (const eng::Transform& t : ragdoll_pose(*r, glm::mat4(1.0f))) {
      EXPECT_TRUE(std::isfinite(t.rotation.w) && std::isfinite(t.rotation.x)) << c.what;
      EXPECT_TRUE(std::isfinite(t.translation.x) && std::isfinite(t.translation.y)) << c.what;
    }
  }
}

TEST(RagdollSolver, SameStartSameRun) {
  const RayCast floor = test::floor_at(0.0f);
  Points push{};
  push[2] = {1.0f, 2.0f, -3.0f};
  Ragdoll a = dropped({0.0f, 0.4f, 0.0f}, push), b = a;
  run(a, floor, 1.0f / 60.0f, 3.0f);
  run(b, floor, 1.0f / 60.0f, 3.0f);
  for (std::size_t i = 0; i < kParticleCount; ++i) EXPECT_EQ(a.points[i], b.points[i]) << i;
}

TEST(RagdollSolver, HitchIsCappedAtThreeSteps) {
  const RayCast none = [](glm::vec3, glm::vec3, float) { return std::optional<WorldHit>(); };
  Ragdoll hitch = dropped({0.0f, 5.0f, 0.0f}), stepped = hitch;
  advance_ragdoll(hitch, 0.5f, 0.5f, none);
  for (int i = 0; i < 3; ++i) ragdoll_step(stepped, none);
  for (std::size_t i = 0; i < kParticleCount; ++i) EXPECT_EQ(hitch.points[i], stepped.points[i]) << i;
  EXPECT_LT(hitch.accumulator, kStep);
}

TEST(RagdollSolver, SleepsWhenStillOrAtTheLifeCap) {
  // Falling forever (no floor): asleep in the first frame past 4.5 s.
  const RayCast none = [](glm::vec3, glm::vec3, float) { return std::optional<WorldHit>(); };
  Ragdoll falling = dropped({0.0f, 0.0f, 0.0f});
  int frame = 0;
  while (!falling.asleep && frame < 1000) advance_ragdoll(falling, 0.125f, ++frame * 0.125f, none);
  EXPECT_EQ(frame, 37);  // 4.625 s: the first eighth past 4.5

  // Come to rest early: asleep by stillness, long before the cap.
  const RayCast floor = test::floor_at(0.0f);
  Ragdoll settled = dropped(drops()[2].lift, drops()[2].push);
  const float now = run(settled, floor, 1.0f / 60.0f, 6.0f);
  ASSERT_TRUE(settled.asleep);
  EXPECT_LT(now - settled.born, 2.0f);
  EXPECT_LT(fastest_speed(settled), kSleepSpeed);

  // Lying still from its start: asleep once the still time exceeds 0.4 s.
  settled.asleep = false;
  settled.still_time = 0.0f;
  settled.born = now;
  settled.previous = settled.points;
  frame = 0;
  while (!settled.asleep && frame < 100) advance_ragdoll(settled, 0.125f, now + ++frame * 0.125f, floor);
  EXPECT_EQ(frame, 4);  // 0.5 s of stillness
}

TEST(RagdollSolver, ContactStopsAtTheRadiusAndKeepsFortyPercentOfTheSlide) {
  Ragdoll r = dropped({0.0f, 0.0f, 0.0f});
  Points start{};
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    start[i] = {static_cast<float>(i), 0.5f, 0.0f};
    r.previous[i] = start[i] - glm::vec3(0.03f, 0.0f, 0.0f);
    r.points[i] = start[i] + glm::vec3(0.0f, -0.6f, 0.0f);
  }
  collide_particles(r, start, test::floor_at(0.0f), true);
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    EXPECT_NEAR(r.points[i].y, r.radii[i], 1e-5f) << i;
    const glm::vec3 v = r.points[i] - r.previous[i];
    EXPECT_NEAR(v.x, 0.4f * 0.03f, 1e-5f) << i;
    EXPECT_NEAR(v.y, 0.0f, 1e-5f) << i;
  }
}

}  // namespace
}  // namespace ragdoll
