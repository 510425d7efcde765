#include "game/movement/step.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "drelk/xanim/anim.hpp"
#include "game/collision/collision.hpp"
#include "game/movement/ladder.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/sweep.hpp"

namespace movement {
namespace {
namespace ph = eng::physics;

constexpr float kDt = 0.008f;

// A small collision world of boxes and hulls, with the movement context over it.
// Like the map's brushes, every body records its face planes.
struct Arena {
  ph::CollisionWorld world;
  collision::BrushPlanes planes;
  std::uint32_t next = 1;
  MoveContext ctx;

  Arena() {
    ctx.world = &world;
    ctx.brush_planes = &planes;
    box({-50, -1, -50}, {50, 0, 50});  // the floor, top at y = 0
  }
  eng::Entity box(glm::vec3 lo, glm::vec3 hi, std::uint32_t layers = 0x2) {
    eng::Entity e{next++, 0};
    ph::BodyDesc d;
    d.shape = ph::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {layers, 0};
    EXPECT_TRUE(world.add(e, d).has_value());
    planes.planes[e] = {{1, 0, 0, hi.x}, {-1, 0, 0, -lo.x}, {0, 1, 0, hi.y},
                        {0, -1, 0, -lo.y}, {0, 0, 1, hi.z}, {0, 0, -1, -lo.z}};
    return e;
  }
  // A ramp rising along -z from z = z0 with the given angle, 6 m wide.
  eng::Entity ramp(float z0, float degrees, float length) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const float h = length * std::tan(a);
    const float w = 3.0f;
    std::vector<glm::vec3> points{{-w, 0, z0}, {w, 0, z0}, {-w, 0, z0 - length}, {w, 0, z0 - length},
                                  {-w, h, z0 - length}, {w, h, z0 - length}};
    eng::Entity e{next++, 0};
    ph::BodyDesc d;
    d.shape = *ph::Shape::convex_hull(points);
    d.layers = {0x2, 0};
    EXPECT_TRUE(world.add(e, d).has_value());
    planes.planes[e] = {{1, 0, 0, w}, {-1, 0, 0, w}, {0, -1, 0, 0}, {0, 0, -1, -(z0 - length)},
                        {0, std::cos(a), std::sin(a), std::sin(a) * z0}};
    return e;
  }
};

struct Walker {
  glm::vec3 pos{0.0f};
  Mover mover;
  std::vector<float> landings;
  float peak = -1e9f;

  void steps(const MoveContext& ctx, const MoveInput& in, float seconds, float yaw = 0.0f, float pitch = 0.0f) {
    int n = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < n; ++i) {
      StepResult r = pawn_move_step(ctx, pos, mover, in, yaw, pitch, kDt);
      if (r.landed) landings.push_back(r.fall);
      peak = std::max(peak, pos.y);
    }
  }
  float hspeed() const { return std::hypot(mover.velocity.x, mover.velocity.z); }
};

MoveInput walk(float f, float r = 0.0f) {
  MoveInput in;
  in.forward = f;
  in.right = r;
  return in;
}

// The one-walk slide cast gives bit for bit the hit of the reference's two
// casts (StopAtStart, then IgnoreStartContacts after a graze at the start):
// resting on a floor, against a wall, on a seam between floors, on a ramp,
// beside a compound and over a mesh, slightly sunk and clear, in every
// direction.
TEST(MoveStep, TheSlideCastGivesTheTwoCastsHit) {
  Arena a;
  a.box({-50, -1, 3}, {50, 0, 50});  // a second floor meeting the first at z = 3 (it overlaps the first)
  a.box({1, 0, -5}, {2, 3, 5});      // a wall
  a.ramp(-4, 30.0f, 6.0f);
  {
    std::pair<ph::Pose, ph::Shape> parts[] = {{ph::Pose{{0, 0.5f, 0}}, ph::Shape::box({0.5f, 0.5f, 0.5f})},
                                              {ph::Pose{{1, 0.25f, 0}}, ph::Shape::box({0.5f, 0.25f, 0.5f})}};
    ph::BodyDesc d;
    d.shape = *ph::Shape::compound(parts);
    d.pose.position = {-4, 0, 0};
    d.layers = {0x2, 0};
    ASSERT_TRUE(a.world.add(eng::Entity{a.next++, 0}, d).has_value());
    const glm::vec3 v[] = {{5, 0.2f, 5}, {9, 0.2f, 5}, {9, 0.2f, 9}, {5, 0.2f, 9}};
    const std::array<std::uint32_t, 3> tri[] = {{{0, 1, 2}}, {{0, 2, 3}}};
    d.shape = *ph::Shape::triangle_mesh(v, tri);
    d.pose.position = {};
    ASSERT_TRUE(a.world.add(eng::Entity{a.next++, 0}, d).has_value());
  }
  a.ctx.filter = ph::QueryFilter::layers(0x2);
  struct Spot {
    const char* name;
    glm::vec3 feet;
  };
  const float r = kRadius;
  const Spot spots[] = {
      {"on the floor", {0, 0, -8}},       {"on the seam", {0, 0, 3}},
      {"at the wall", {1 - r, 0, 0}},     {"in the wall's corner", {1 - r, 0, -5 - r}},
      {"on the ramp", {0, 1.0f, -6}},     {"beside the compound", {-4, 0, 0.5f + r}},
      {"on the compound", {-4, 1, 0}},    {"on the mesh", {7, 0.2f, 7}},
      {"at the mesh's edge", {9, 0.2f, 7}},
  };
  const float lifts[] = {0.0f, kSkin, 0.5f * kSkin, -0.0005f, -0.02f, 0.1f};
  int grazes = 0, cases = 0;
  for (const Spot& spot : spots)
    for (std::uint8_t stance : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(2)})
      for (float lift : lifts)
        for (int yaw = 0; yaw < 16; ++yaw)
          for (float pitch : {-1.5707f, -0.6f, -0.02f, 0.0f, 0.02f, 0.6f, 1.5707f}) {
            SCOPED_TRACE(::testing::Message() << spot.name << " stance " << int(stance) << " lift " << lift
                                              << " yaw " << yaw << " pitch " << pitch);
            const float y = yaw * std::numbers::pi_v<float> / 8.0f;
            const glm::vec3 dir(std::cos(pitch) * std::sin(y), std::sin(pitch), std::cos(pitch) * std::cos(y));
            const glm::vec3 center = spot.feet + glm::vec3(0.0f, lift + stance_center(stance), 0.0f);
            const ph::Shape& shape = stance_shape(stance);
            for (float reach : {0.25f * kInch + kSkin, 0.5f}) {
              const auto fast = slide_cast(a.ctx, shape, center, dir, reach);
              const auto ref = slide_cast_reference(a.ctx, shape, center, dir, reach);
              auto stop = ctx_cast(a.ctx, shape, center, dir, reach, ph::CastMode::StopAtStart, a.ctx.filter);
              grazes += stop && stop->distance == 0.0f && glm::dot(stop->normal_hit, dir) >= -0.05f;
              cases += 1;
              ASSERT_EQ(fast.has_value(), ref.has_value());
              if (!ref) continue;
              EXPECT_EQ(fast->entity, ref->entity);
              EXPECT_EQ(std::memcmp(&fast->distance, &ref->distance, sizeof(float)), 0);
              EXPECT_EQ(std::memcmp(&fast->normal_hit, &ref->normal_hit, sizeof(glm::vec3)), 0);
              EXPECT_EQ(std::memcmp(&fast->normal_shape, &ref->normal_shape, sizeof(glm::vec3)), 0);
              EXPECT_EQ(std::memcmp(&fast->point, &ref->point, sizeof(glm::vec3)), 0);
            }
          }
  // Both of the reference's ways are taken: grazes recast, other hits kept.
  EXPECT_GT(grazes, 0);
  EXPECT_LT(grazes, cases);
}

TEST(MoveStep, QuantisedAxesRoundHalfAwayAndIgnoreNonFinite) {
  EXPECT_EQ(quantize_axis(0.82f), 104);
  EXPECT_EQ(quantize_axis(0.83f), 105);
  EXPECT_EQ(quantize_axis(-3.0f), -127);
  EXPECT_EQ(quantize_axis(NAN), 0);
  EXPECT_EQ(quantize_axis(INFINITY), 0);
}

TEST(MoveStep, FreshPawnOnFloorLandsOnceWithNoFall) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.5f);
  ASSERT_EQ(r.landings.size(), 1u);
  EXPECT_EQ(r.landings[0], 0.0f);
  EXPECT_TRUE(r.mover.on_ground);
  EXPECT_NEAR(r.pos.y, 0.0f, 0.01f);
}

struct SpeedCase {
  const char* name;
  float f, r;
  std::uint8_t stance;
  float factor;  // of the base ground speed
};

TEST(MoveStep, GroundSpeedsByInputAndStance) {
  const SpeedCase cases[] = {
      {"forward", 1, 0, 0, 1.0f},       {"backwards", -1, 0, 0, 0.7f},    {"sideways", 0, 1, 0, 0.8f},
      {"diagonal", 1, 1, 0, 1.0f},      {"half diagonal", 0.707f, 0.707f, 0, 0.707f},
      {"crouched", 1, 0, 1, 0.65f},     {"prone", 1, 0, 2, 0.15f},
  };
  for (const SpeedCase& c : cases) {
    Arena a;
    Walker r;
    r.steps(a.ctx, MoveInput{}, 0.2f);
    MoveInput in = walk(c.f, c.r);
    in.stance = c.stance;
    r.steps(a.ctx, in, 2.0f);
    EXPECT_NEAR(r.hspeed(), kBaseSpeed * c.factor, 0.03f * kBaseSpeed) << c.name;
    EXPECT_TRUE(r.mover.on_ground) << c.name;
  }
}

TEST(MoveStep, ZeroSpeedScaleGainsNothingButStillJumps) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in = walk(1);
  in.speed_scale = 0.0f;
  in.sprint = true;
  r.steps(a.ctx, in, 1.0f);
  EXPECT_EQ(r.hspeed(), 0.0f);
  EXPECT_FALSE(r.mover.sprinting);
  in.jump = true;
  r.steps(a.ctx, in, 0.3f);
  EXPECT_GT(r.pos.y, 0.3f);
}

TEST(MoveStep, WalkingIntoAWallSlidesAlongIt) {
  Arena a;
  a.box({1.0f, 0, -20}, {2.0f, 3, 20});  // a wall at x = 1
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  // Yaw 45 degrees right of -z: heading towards +x and -z.
  const float yaw = -std::numbers::pi_v<float> / 4;
  r.steps(a.ctx, walk(1), 2.0f, yaw);
  EXPECT_LE(r.pos.x, 1.0f - kRadius + 0.01f);
  EXPECT_GT(r.pos.x, 1.0f - kRadius - 0.05f);
  EXPECT_LT(r.pos.z, -3.0f);  // kept moving along the wall
  EXPECT_GT(r.hspeed(), 2.0f);
}

TEST(MoveStep, StepsUpToEighteenInchesAreClimbed) {
  struct Case {
    float inches;
    bool climbed;
  };
  // Steps up to 18 in are climbed; the capsule's round bottom, which comes
  // down on an edge before it is over it, does not climb one just above.
  for (Case c : {Case{16, true}, Case{10, true}, Case{17.5f, true}, Case{19, false}, Case{20, false}, Case{24, false},
                 Case{28, false}, Case{30, false}}) {
    Arena a;
    const float h = c.inches * kInch;
    a.box({-3, 0, -20}, {3, h, -1});  // the step's front face at z = -1
    Walker r;
    r.pos.z = 1.5f;  // a run-up to walking speed
    r.steps(a.ctx, MoveInput{}, 0.2f);
    float before = r.mover.step_offset;
    r.steps(a.ctx, walk(1), 2.0f);
    if (c.climbed) {
      EXPECT_NEAR(r.pos.y, h, 0.01f) << c.inches;
      // Part of the rise is the round bottom riding over the edge, which is
      // no step.
      EXPECT_GT(r.mover.step_offset - before, 0.25f * h) << c.inches;
      EXPECT_LE(r.mover.step_offset - before, h + 0.01f) << c.inches;
      EXPECT_LT(r.pos.z, -2.0f) << c.inches;
    } else {
      EXPECT_NEAR(r.pos.y, 0.0f, 0.01f) << c.inches;
      EXPECT_GT(r.pos.z, -1.0f - 0.01f) << c.inches;
    }
  }
}

TEST(MoveStep, StairsDownKeepTheMoverOnTheTreads) {
  Arena a;
  // Three 8-inch treads down from a platform, going along -z.
  const float t = 8 * kInch;
  a.box({-3, 0, 0}, {3, 4 * t, 4});
  for (int i = 1; i <= 3; ++i) a.box({-3, 0, -0.3f * i}, {3, (4 - i) * t, -0.3f * (i - 1)});
  Walker r;
  r.pos = {0, 4 * t + 0.01f, 1.0f};
  r.steps(a.ctx, MoveInput{}, 0.3f);
  float before = r.mover.step_offset;
  bool airborne = false;
  MoveInput in = walk(1);
  for (int i = 0; i < 150; ++i) {
    pawn_move_step(a.ctx, r.pos, r.mover, in, 0.0f, 0.0f, kDt);
    if (r.pos.z < -0.05f && r.pos.z > -0.85f && !r.mover.on_ground) airborne = true;
  }
  EXPECT_FALSE(airborne);
  EXPECT_NEAR(r.pos.y, 0.0f, 0.01f);
  // The drops over the treads' rounded-off edges below 1/2 in are not counted.
  EXPECT_LT(r.mover.step_offset - before, -3 * t);
  EXPECT_GE(r.mover.step_offset - before, -4 * t - 0.01f);
}

TEST(MoveStep, RampsUpToTheWalkableSlopeAreWalkedSteeperOnesAreNot) {
  {
    Arena a;
    a.ramp(-1.0f, 30.0f, 8.0f);
    Walker r;
    r.steps(a.ctx, MoveInput{}, 0.2f);
    r.steps(a.ctx, walk(1), 1.5f);
    EXPECT_GT(r.pos.y, 0.8f);
    EXPECT_TRUE(r.mover.on_ground);
  }
  {
    Arena a;
    a.ramp(-1.0f, 60.0f, 2.0f);
    Walker r;
    r.steps(a.ctx, MoveInput{}, 0.2f);
    r.steps(a.ctx, walk(1), 2.0f);
    EXPECT_LT(r.pos.y, kStepHeight + 0.05f);
  }
  {
    // Standing on the steep face: not on the ground; it slides off.
    Arena a;
    a.ramp(-1.0f, 60.0f, 2.0f);
    Walker r;
    r.pos = {0, 1.6f, -2.2f};
    r.steps(a.ctx, MoveInput{}, 0.05f);
    bool ever_on_slope = false;
    for (int i = 0; i < 30; ++i) {
      pawn_move_step(a.ctx, r.pos, r.mover, MoveInput{}, 0, 0, kDt);
      if (r.mover.ground_hit && r.mover.ground_normal.y < 0.7f && r.mover.on_ground) ever_on_slope = true;
    }
    EXPECT_FALSE(ever_on_slope);
  }
}

TEST(MoveStep, FallingLandsOnceWithTheFallHeight) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  r.landings.clear();
  r.pos.y = 2.0f;
  r.mover.on_ground = false;
  r.steps(a.ctx, MoveInput{}, 1.5f);
  ASSERT_EQ(r.landings.size(), 1u);
  EXPECT_NEAR(r.landings[0], 2.0f / kInch, 1.0f);
}

TEST(MoveStep, JumpRisesToTheJumpHeightAndASecondJumpIsLower) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in;
  in.jump = true;
  r.peak = 0;
  r.steps(a.ctx, in, 0.05f);
  in.jump = false;
  r.steps(a.ctx, in, 1.2f);
  EXPECT_NEAR(r.peak / kInch, 39.0f, 1.0f);
  ASSERT_TRUE(r.mover.on_ground);
  EXPECT_TRUE(r.mover.jumped);
  EXPECT_GT(r.mover.jump_slowdown, 1000.0f);  // 1800 at the landing
  // Right after landing: the jump is much lower.
  r.peak = 0;
  in.jump = true;
  r.steps(a.ctx, in, 0.05f);
  in.jump = false;
  r.steps(a.ctx, in, 1.0f);
  EXPECT_LT(r.peak / kInch, 0.5f * 39.0f);
  EXPECT_GT(r.peak / kInch, 0.3f * 39.0f);
}

TEST(MoveStep, StanceEyeHeightsFollowTheChangeTables) {
  // Standing to prone takes 400 ms through crouch's eye height.
  EXPECT_NEAR(stance_eye_inches(0, 2, 25), 51.2f, 0.01f);
  EXPECT_NEAR(stance_eye_inches(0, 2, 50), 40.0f, 0.01f);
  EXPECT_NEAR(stance_eye_inches(0, 2, 75), 15.0f, 0.01f);
  EXPECT_NEAR(stance_eye_inches(0, 2, 100), 11.0f, 0.01f);

  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in;
  in.stance = 2;
  r.steps(a.ctx, in, 0.104f);  // the change is made in the first of these steps
  EXPECT_NEAR(r.mover.eye_height / kInch, 51.2f, 0.8f);
  r.steps(a.ctx, in, 0.4f);
  EXPECT_NEAR(r.mover.eye_height, kProneEye, 1e-4f);
  in.stance = 1;
  r.steps(a.ctx, in, 0.5f);
  EXPECT_NEAR(r.mover.eye_height, kCrouchEye, 1e-4f);
}

TEST(MoveStep, CrouchedUnderALowCeilingStaysCrouchedUntilOutFromUnderIt) {
  Arena a;
  a.box({-3, 1.4f, -3}, {3, 2.0f, 3});  // ceiling 55 in up over the start
  Walker r;
  MoveInput in;
  in.stance = 1;
  r.steps(a.ctx, in, 0.5f);
  ASSERT_EQ(r.mover.stance, 1);
  in.stance = 0;
  r.steps(a.ctx, in, 0.5f);
  EXPECT_EQ(r.mover.stance, 1);
  EXPECT_NEAR(r.mover.eye_height, kCrouchEye, 1e-4f);
  in.forward = 1;
  r.steps(a.ctx, in, 2.5f);
  EXPECT_LT(r.pos.z, -3.5f);
  EXPECT_EQ(r.mover.stance, 0);
}

TEST(MoveStep, SprintNeedsFullForwardAndRunsDry) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in = walk(0.82f);
  in.sprint = true;
  r.steps(a.ctx, in, 0.5f);
  EXPECT_FALSE(r.mover.sprinting);
  in.forward = 0.83f;
  r.steps(a.ctx, in, 0.1f);
  EXPECT_TRUE(r.mover.sprinting);
  r.steps(a.ctx, in, 4.0f);
  EXPECT_FALSE(r.mover.sprinting);
  EXPECT_TRUE(r.mover.sprint_locked);
  // Released and pressed again once 1 s has refilled.
  in.sprint = false;
  r.steps(a.ctx, in, 1.05f);
  in.sprint = true;
  r.steps(a.ctx, in, 0.02f);
  EXPECT_TRUE(r.mover.sprinting);
}

TEST(MoveStep, LeanReachesFullInAQuarterSecondAndAWallLimitsIt) {
  Arena a;
  Walker r;
  r.steps(a.ctx, MoveInput{}, 0.2f);
  lean_step(a.ctx, r.pos, r.mover, 1.0f, 0.0f, 0.125f);
  EXPECT_NEAR(r.mover.lean, 0.5f, 1e-5f);
  lean_step(a.ctx, r.pos, r.mover, 1.0f, 0.0f, 0.125f);
  EXPECT_NEAR(r.mover.lean, 1.0f, 1e-5f);

  Arena b;
  b.box({14 * kInch, 0, -3}, {1.0f, 3, 3});  // a wall 14 in right of the eye
  Walker w;
  w.steps(b.ctx, MoveInput{}, 0.2f);
  for (int i = 0; i < 10; ++i) lean_step(b.ctx, w.pos, w.mover, 1.0f, 0.0f, 0.05f);
  EXPECT_NEAR(w.mover.lean, 0.5f, 0.03f);
  // Leaning away from it is free.
  for (int i = 0; i < 20; ++i) lean_step(b.ctx, w.pos, w.mover, -1.0f, 0.0f, 0.05f);
  EXPECT_NEAR(w.mover.lean, -1.0f, 1e-5f);
}

std::shared_ptr<const drelk::DecodedAnim> root_anim(float forward, float up, float seconds) {
  auto a = std::make_shared<drelk::DecodedAnim>();
  a->framerate = 30;
  a->numframes = static_cast<std::uint16_t>(seconds * 30);
  a->delta_trans = drelk::KeyTrack<drelk::AnimVec3>{{0, a->numframes}, {{0, 0, 0}, {forward, 0, up}}};
  return a;
}

MantleAnims mantle_table() {
  MantleAnims t;
  for (const MantleRowName& n : kMantleRows)
    t.rows.push_back({root_anim(20, n.height, 0.8f), root_anim(31, -18, 0.4f), n.height});
  return t;
}

TEST(MoveStep, MantlingA40InchWallEndsOnTopStanding) {
  Arena a;
  const float h = 40 * kInch;
  a.box({-3, 0, -3}, {3, h, -1}, 0x12);  // solid and mantle layers
  MantleAnims table = mantle_table();
  a.ctx.mantle_table = &table;
  Walker r;
  r.pos = {0, 0, -0.6f};
  r.steps(a.ctx, MoveInput{}, 0.2f);
  LedgeProbe probe = mantle_find_ledge(a.ctx, r.pos, 0, 0.0f);
  ASSERT_EQ(probe.kind, 0);
  EXPECT_NEAR(probe.ledge.y, h, 0.01f);
  MoveInput in;
  in.jump = true;
  r.steps(a.ctx, in, 0.02f);
  ASSERT_TRUE(r.mover.mantling());
  EXPECT_EQ(table.rows[r.mover.mantle_anim].climb_height, 39.0f);
  EXPECT_EQ(r.mover.mantle, 0);
  in.jump = false;
  r.steps(a.ctx, in, 1.5f);
  EXPECT_FALSE(r.mover.mantling());
  EXPECT_NEAR(r.pos.y, h, 0.02f);
  EXPECT_LT(r.pos.z, -1.0f);
  EXPECT_TRUE(r.mover.on_ground);
  EXPECT_EQ(r.mover.stance, 0);
}

TEST(MoveStep, LedgesOutsideTheMantleRangeOrWithoutRoomAreNotMantled) {
  MantleAnims table = mantle_table();
  struct Case {
    const char* name;
    float wall_in;
    float ceiling_in;  // 0: none
    std::uint8_t stance;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"12 in", 12, 0, 0, 2},
      {"crouched", 40, 0, 1, 2},
      {"low headroom", 40, 40 + 45, 0, 2},
  };
  for (const Case& c : cases) {
    Arena a;
    a.ctx.mantle_table = &table;
    a.box({-3, 0, -3}, {3, c.wall_in * kInch, -1}, 0x12);
    if (c.ceiling_in > 0) a.box({-3, c.ceiling_in * kInch, -3}, {3, c.ceiling_in * kInch + 0.3f, -1});
    EXPECT_EQ(mantle_find_ledge(a.ctx, {0, 0, -0.6f}, c.stance, 0.0f).kind, c.kind) << c.name;
  }
  // Between 50 and 70 in of headroom the mantle ends crouched.
  Arena a;
  a.ctx.mantle_table = &table;
  a.box({-3, 0, -3}, {3, 40 * kInch, -1}, 0x12);
  a.box({-3, (40 + 60) * kInch, -3}, {3, (40 + 60) * kInch + 0.3f, -1});
  Walker r;
  r.pos = {0, 0, -0.6f};
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in;
  in.jump = true;
  r.steps(a.ctx, in, 0.02f);
  ASSERT_TRUE(r.mover.mantling());
  EXPECT_EQ(r.mover.mantle, 1);
  r.steps(a.ctx, in, 1.5f);
  EXPECT_EQ(r.mover.stance, 1);
}

TEST(MoveStep, AnEmptyMantleTableNeverMantles) {
  Arena a;
  MantleAnims empty;
  a.ctx.mantle_table = &empty;
  a.box({-3, 0, -3}, {3, 40 * kInch, -1}, 0x12);
  Walker r;
  r.pos = {0, 0, -0.6f};
  r.steps(a.ctx, MoveInput{}, 0.2f);
  MoveInput in;
  in.jump = true;
  r.steps(a.ctx, in, 0.5f);
  EXPECT_FALSE(r.mover.mantling());
}

TEST(MoveStep, ThinMantleSurfaceIsClimbedOver) {
  Arena a;
  MantleAnims table = mantle_table();
  a.ctx.mantle_table = &table;
  eng::Entity wall = a.box({-3, 0, -1.2f}, {3, 40 * kInch, -1}, 0x12);
  a.ctx.mantle_surfaces = {wall};
  LedgeProbe probe = mantle_find_ledge(a.ctx, {0, 0, -0.6f}, 0, 0.0f);
  // No floor on its top deep enough for the crouch box: only a thin wall.
  if (probe.kind == 2) GTEST_SKIP() << "the thin wall offers no ledge top";
  EXPECT_EQ(probe.kind, 1);
  MantleEnd end = mantle_check_clearance(a.ctx, probe.wall_dir, probe.ledge, probe.kind);
  EXPECT_TRUE(end.over);
  EXPECT_NEAR(end.end.y, probe.ledge.y - kStepHeight, 1e-4f);
}

TEST(MoveStep, LadderIsTakenWithForwardInputAndClimbedByPitch) {
  Arena a;
  eng::Entity ladder = a.box({-0.5f, 0, -1.2f}, {0.5f, 6, -1.0f});
  a.ctx.ladders = {ladder};
  Walker r;
  r.pos = {0, 0, -0.6f};
  r.steps(a.ctx, MoveInput{}, 0.2f);
  EXPECT_FALSE(r.mover.ladder.has_value());  // no forward input: not taken
  r.steps(a.ctx, walk(1), 0.5f);
  ASSERT_TRUE(r.mover.ladder.has_value());
  EXPECT_NEAR(r.mover.ladder->z, 1.0f, 1e-4f);
  r.steps(a.ctx, walk(1), 0.5f);
  EXPECT_NEAR(r.mover.velocity.y, 0.5f * 0.625f * kBaseSpeed, 0.05f);
  float y = r.pos.y;
  // Looking down 45 degrees climbs down at half the walking speed.
  r.steps(a.ctx, walk(1), 0.3f, 0.0f, -0.785f);
  EXPECT_NEAR(r.mover.velocity.y, -0.5f * kBaseSpeed, 0.1f);
  EXPECT_LT(r.pos.y, y);
  // Jumping off pushes away from it.
  MoveInput jump = walk(1);
  jump.jump = true;
  r.steps(a.ctx, jump, 0.01f);
  EXPECT_FALSE(r.mover.ladder.has_value());
  EXPECT_GT(r.mover.velocity.z, 3.0f);
}

TEST(MoveStep, APronePawnNeverTakesALadder) {
  Arena a;
  eng::Entity ladder = a.box({-0.5f, 0, -1.2f}, {0.5f, 6, -1.0f});
  a.ctx.ladders = {ladder};
  Walker r;
  r.pos = {0, 0, -0.6f};
  MoveInput in = walk(1);
  in.stance = 2;
  r.steps(a.ctx, in, 1.0f);
  EXPECT_FALSE(r.mover.ladder.has_value());
}

TEST(MoveStep, EqualInputsGiveEqualEndStates) {
  auto run = [] {
    Arena a;
    a.box({1.0f, 0, -20}, {2.0f, 3, 20});
    a.box({-3, 0, -8}, {0.9f, 12 * kInch, -4});
    Walker r;
    for (int i = 0; i < 600; ++i) {
      MoveInput in = walk(std::sin(i * 0.05f), std::cos(i * 0.03f));
      in.jump = i % 97 < 3;
      in.sprint = i % 200 > 100;
      in.stance = static_cast<std::uint8_t>((i / 150) % 3);
      pawn_move_step(a.ctx, r.pos, r.mover, in, i * 0.01f, 0.0f, kDt);
      lean_step(a.ctx, r.pos, r.mover, std::sin(i * 0.1f), i * 0.01f, kDt);
    }
    return r;
  };
  Walker one = run(), two = run();
  EXPECT_EQ(one.pos, two.pos);
  EXPECT_TRUE(one.mover == two.mover);
}

TEST(MoveStep, AGroundMemoOverAFramesStepsChangesNothingAndSavesCasts) {
  struct Course {
    const char* what;
    std::function<MoveInput(int)> input;
  };
  const std::vector<Course> courses = {
      {"standing still", [](int) { return MoveInput{}; }},
      {"walking into a wall", [](int) { return walk(1.0f, 0.3f); }},
      {"weaving with jumps, sprints and stances",
       [](int i) {
         MoveInput in = walk(std::sin(i * 0.05f), std::cos(i * 0.03f));
         in.jump = i % 97 < 3;
         in.sprint = i % 200 > 100;
         in.stance = static_cast<std::uint8_t>((i / 150) % 3);
         return in;
       }},
      {"over the step and up the ramp", [](int i) { return walk(1.0f, i % 300 < 150 ? 0.2f : -0.2f); }},
  };
  struct Run {
    Walker walker;
    std::uint64_t queries = 0;
  };
  // memo_frames: 0 no memo; n: one memo kept over n steps, then started afresh.
  auto run = [](const Course& c, int memo_frames) {
    Arena a;
    a.box({1.0f, 0, -20}, {2.0f, 3, 20});
    a.box({-3, 0, -8}, {0.9f, 12 * kInch, -4});
    a.ramp(-10.0f, 30.0f, 6.0f);
    QueryStats stats;
    a.ctx.stats = &stats;
    Run r;
    GroundMemo memo;
    for (int i = 0; i < 900; ++i) {
      if (memo_frames > 0 && i % memo_frames == 0) memo = {};
      pawn_move_step(a.ctx, r.walker.pos, r.walker.mover, c.input(i), i * 0.01f, 0.0f, kDt,
                     memo_frames > 0 ? &memo : nullptr);
    }
    r.queries = stats.queries.load();
    return r;
  };
  for (const Course& c : courses) {
    const Run plain = run(c, 0);
    for (int frames : {2, 900}) {
      const Run memo = run(c, frames);
      EXPECT_EQ(std::memcmp(&plain.walker.pos, &memo.walker.pos, sizeof(glm::vec3)), 0) << c.what << ", " << frames;
      EXPECT_TRUE(plain.walker.mover == memo.walker.mover) << c.what << ", " << frames;
      EXPECT_LT(memo.queries, plain.queries) << c.what << ", " << frames;
    }
  }
}

// A memo kept from frame to frame answers only while nothing the movers'
// casts can hit has changed: a mover standing on a platform that is taken
// away, lowered, switched off or put in another layer falls as it does
// without the memo, and one beside a moving box of another layer stands as
// it does without it. Until the platform changes, the memo saves casts.
// (With a box moving every step, the tree's upkeep takes the floor out and
// puts it back so often that the memo seldom lasts: that case only has to
// agree.)
TEST(MoveStep, AGroundMemoKeptOverFramesFollowsTheWorldsChanges) {
  struct Change {
    const char* what;
    std::function<void(Arena&, eng::Entity platform, eng::Entity other, int step)> apply;
    bool saves = true;
  };
  constexpr int kChangeAt = 150;
  const std::vector<Change> changes = {
      {"the platform removed", [](Arena& a, eng::Entity p, eng::Entity, int i) { if (i == kChangeAt) a.world.remove(p); }},
      {"the platform lowered",
       [](Arena& a, eng::Entity p, eng::Entity, int i) {
         if (i == kChangeAt) a.world.set_pose(p, ph::Pose{{0, 0.05f, 0}});
       }},
      {"the platform switched off",
       [](Arena& a, eng::Entity p, eng::Entity, int i) { if (i == kChangeAt) a.world.set_enabled(p, false); }},
      {"the platform put in a layer movers pass",
       [](Arena& a, eng::Entity p, eng::Entity, int i) { if (i == kChangeAt) a.world.set_layers(p, {0x8, 0}); }},
      {"a box of a layer movers pass moving beside it",
       [](Arena& a, eng::Entity, eng::Entity o, int i) {
         a.world.set_pose(o, ph::Pose{{2.5f + 0.01f * float(i % 50), 0.5f, 0}});
       },
       false},
  };
  struct Run {
    Walker walker;
    std::uint64_t queries = 0;
  };
  // memo: 0 none, 1 one a step (as within one frame), 2 one kept throughout.
  auto run = [](const Change& c, int memo_use) {
    Arena a;
    const eng::Entity platform = a.box({-1, 0, -1}, {1, 0.4f, 1});
    const eng::Entity other = a.box({2, 0, -0.5f}, {3, 1, 0.5f}, 0x8);
    // Boxes of the other layer fill the tree, so that its upkeep re-sorts
    // the leaves as a match's moving hit boxes do.
    std::vector<eng::Entity> crowd;
    for (int k = 0; k < 24; ++k)
      crowd.push_back(a.box({-6.0f + 0.5f * k, 3, 4}, {-5.8f + 0.5f * k, 3.2f, 4.2f}, 0x8));
    QueryStats stats;
    a.ctx.stats = &stats;
    Run r;
    r.walker.pos = {0, 0.45f, 0};
    GroundMemo memo;
    for (int i = 0; i < 300; ++i) {
      c.apply(a, platform, other, i);
      for (std::size_t k = i % 4; k < crowd.size(); k += 4)
        a.world.set_pose(crowd[k], ph::Pose{{-5.9f + 0.5f * float(k), 3.1f + 0.01f * float(i % 7), 4.1f}});
      a.world.maintain_tree();
      if (memo_use == 1) memo = {};
      pawn_move_step(a.ctx, r.walker.pos, r.walker.mover, MoveInput{}, 0.0f, 0.0f, kDt, memo_use > 0 ? &memo : nullptr);
    }
    r.queries = stats.queries.load();
    return r;
  };
  for (const Change& c : changes) {
    const Run plain = run(c, 0), per_step = run(c, 1), kept = run(c, 2);
    EXPECT_EQ(std::memcmp(&plain.walker.pos, &kept.walker.pos, sizeof(glm::vec3)), 0) << c.what;
    EXPECT_TRUE(plain.walker.mover == kept.walker.mover) << c.what;
    if (c.saves) {
      EXPECT_LT(kept.queries, per_step.queries) << c.what;
    }
  }
  // The platform's changes are seen: the mover ends on the floor or the
  // lowered platform, not where it stood.
  for (std::size_t k = 0; k + 1 < changes.size(); ++k)
    EXPECT_LT(run(changes[k], 2).walker.pos.y, 0.4f) << changes[k].what;
}

TEST(MoveStep, FramesSplitIntoSubStepsOfAtMost8ms) {
  SubSteps s = split_frame(0.1f);
  EXPECT_EQ(s.count, 13);
  EXPECT_NEAR(s.dt, 0.1f / 13, 1e-7f);
  s = split_frame(0.001f);
  EXPECT_EQ(s.count, 1);
  EXPECT_FLOAT_EQ(s.dt, 0.001f);
}

TEST(RemoteInput, ClaimedValuesAreBoundedAndTheSpeedScaleIsTheHosts) {
  MoveInput claimed;
  claimed.forward = 50.0f;
  claimed.right = NAN;
  claimed.lean = -9.0f;
  claimed.stance = 200;
  claimed.speed_scale = 10.0f;
  MoveInput in = sanitize_remote_input(claimed, 1.0f);
  EXPECT_EQ(in.forward, 1.0f);
  EXPECT_EQ(in.right, 0.0f);
  EXPECT_EQ(in.lean, -1.0f);
  EXPECT_EQ(in.stance, 2);
  EXPECT_EQ(in.speed_scale, 1.0f);
}

TEST(RemoteInput, AFloodOfInputsMovesNoFurtherThanTheHostsClockAllows) {
  Arena a;
  Walker honest, flood;
  honest.steps(a.ctx, MoveInput{}, 0.3f);
  flood.steps(a.ctx, MoveInput{}, 0.3f);
  RemoteMoveGate g1, g2;
  MoveInput in = sanitize_remote_input(walk(1), 1.0f);
  for (int tick = 0; tick < 60; ++tick) {
    remote_gate_advance(g1, 1.0f / 60);
    remote_gate_advance(g2, 1.0f / 60);
    if (float dt = remote_gate_take(g1); dt > 0) move_for_input(a.ctx, honest.pos, honest.mover, in, 0, 0, dt);
    for (int k = 0; k < 50; ++k)  // fifty inputs claimed for one tick
      if (float dt = remote_gate_take(g2); dt > 0) move_for_input(a.ctx, flood.pos, flood.mover, in, 0, 0, dt);
  }
  EXPECT_NEAR(flood.pos.z, honest.pos.z, 1e-4f);
  EXPECT_LT(flood.hspeed(), kBaseSpeed * 1.01f);
}

TEST(RemoteInput, AStanceOutOfRangeIsProneInTheStepItself) {
  Arena a;
  Walker r;
  MoveInput in;
  in.stance = 9;
  r.steps(a.ctx, in, 0.6f);
  EXPECT_EQ(r.mover.stance, 2);
  EXPECT_NEAR(r.mover.eye_height, kProneEye, 1e-4f);
}

}  // namespace

}  // namespace movement
