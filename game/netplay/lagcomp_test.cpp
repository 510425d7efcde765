#include "game/netplay/lagcomp.hpp"

#include <gtest/gtest.h>

namespace netplay::lagcomp {
namespace {

namespace ph = eng::physics;

constexpr eng::Entity kTarget{10, 0};
constexpr eng::Entity kTargetBox{11, 0};
constexpr eng::Entity kWall{20, 0};

// A target crossing the shooter's view at 6 m/s along x: at tick t it
// stands at x = (t - 540) / 10, so 100 ms (6 ticks) before tick 600 it was
// at x = 5.4 and now it is at x = 6.0. Its one hit box is 0.6 m wide.
struct Range {
  ph::CollisionWorld world;
  PoseHistory history;
  ph::Shape box = ph::Shape::box({0.3f, 0.9f, 0.3f});
  HitboxShape hitbox{kTargetBox, &box, {0, 0.9f, 0}, {1, 0, 0, 0}};
  explicit Range(bool wall = false) {
    for (int t = 540; t <= 600; ++t) record(history, {float(t), {(t - 540) / 10.0f, 0, 0}, 0, 0, 0});
    // The present hit box stands in the world where the target is now.
    ph::BodyDesc d;
    d.shape = box;
    d.pose.position = {6.0f, 0.9f, 0};
    (void)world.add(kTargetBox, d);
    if (wall) {
      ph::BodyDesc w;
      w.shape = ph::Shape::box({10, 3, 0.2f});
      w.pose.position = {0, 1, 5};
      (void)world.add(kWall, w);
    }
  }
  std::optional<ph::RayHit> shoot(float x, float t, bool dead = false) {
    RecordedPawn pawn{kTarget, &history, dead, std::span(&hitbox, 1)};
    ph::Ray ray{{x, 1.0f, 10.0f}, {0, 0, -1}, 100.0f, true};
    return trace_rewound(world, ray, {}, std::span(&pawn, 1), t);
  }
};

TEST(LagCompensation, HitsWhereTheShooterSawTheTargetNotWhereItIsNow) {
  struct Case {
    const char* what;
    float aim_x;
    float view_tick;
    bool hit;
  };
  const Case cases[] = {
      {"where it was 100 ms ago, rewound", 5.4f, 594, true},
      {"where it was 100 ms ago, judged now", 5.4f, 600, false},
      {"where it is now, rewound", 6.0f, 594, false},
      {"where it is now, judged now", 6.0f, 600, true},
  };
  for (const Case& c : cases) {
    Range r;
    auto hit = r.shoot(c.aim_x, c.view_tick);
    EXPECT_EQ(hit.has_value(), c.hit) << c.what;
    if (hit) {
      EXPECT_EQ(hit->entity, kTargetBox) << c.what;
      EXPECT_NEAR(hit->distance, 9.7f, 1e-3f) << c.what;
    }
  }
}

TEST(LagCompensation, AWallStopsTheShotAndTheDeadCannotBeHit) {
  Range walled(true);
  auto hit = walled.shoot(5.4f, 594);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->entity, kWall);
  Range r;
  EXPECT_FALSE(r.shoot(5.4f, 594, true));
  EXPECT_FALSE(r.shoot(6.0f, 600, true));  // nor through its present box
}

TEST(LagCompensation, ViewTicksAreClampedToFifteenBack) {
  EXPECT_EQ(rewind_tick(560, 600), 585.0f);
  EXPECT_EQ(rewind_tick(595, 600), 595.0f);
  EXPECT_EQ(rewind_tick(700, 600), 600.0f);
  EXPECT_EQ(rewind_tick(560, 600, false), 600.0f);
  Range r;
  // A shot 40 ticks old is judged 15 back: the target at x = 4.5.
  EXPECT_TRUE(r.shoot(4.5f, rewind_tick(560, 600)));
  EXPECT_FALSE(r.shoot(2.0f, rewind_tick(560, 600)));
}

TEST(PoseHistory, KeepsOneSecondAndTreatsAJumpAsABreak) {
  PoseHistory h;
  record(h, {10, {0, 0, 0}, 0, 0, 0});
  record(h, {10, {5, 0, 0}, 0, 0, 0});  // clock not advanced: no sample
  EXPECT_EQ(h.samples.size(), 1u);
  for (int t = 11; t <= 100; ++t) record(h, {float(t), {0, 0, 0}, 0, 0, 1});
  EXPECT_EQ(h.samples.front().time, 40.0f);
  EXPECT_EQ(history_at(h, 0).time, 40.0f);
  EXPECT_EQ(history_at(h, 500).time, 100.0f);

  PoseHistory jump;
  record(jump, {0, {0, 0, 0}, 3.0f, 0.0f, 0});
  record(jump, {1, {1, 0, 0}, -3.0f, 1.0f, 1});
  record(jump, {2, {40, 0, 0}, 0, 0, 0});
  const PoseSample mid = history_at(jump, 0.5f);
  EXPECT_NEAR(mid.position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(mid.lean, 0.5f, 1e-5f);
  EXPECT_GT(std::abs(mid.yaw), 3.0f);  // the short way round
  EXPECT_EQ(history_at(jump, 1.4f).position.x, 1.0f);  // nearer the death place
  EXPECT_EQ(history_at(jump, 1.6f).position.x, 40.0f);  // nearer the spawn
  EXPECT_EQ(history_at(PoseHistory{}, 3).stance, 255);
}

}  // namespace
}  // namespace netplay::lagcomp

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/hitbox.hpp"

namespace netplay::lagcomp {
namespace {

// The fire system's entry point over a world: a shooter with a view tick
// is judged against rewound hit boxes, any other shooter by a plain cast.
TEST(LagCompensation, TheShotTraceRewindsOnlyForRemoteShooters) {
  eng::App app;
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  auto& w = app.world();
  PoseHistory history;
  for (int t = 540; t <= 600; ++t) record(history, {float(t), {(t - 540) / 10.0f, 0, 0}, 0, 0, 0});
  const eng::Entity target = w.spawn(eng::Transform::from_xyz(6.0f, 0, 0), std::move(history));
  const eng::Entity box = w.spawn(eng::Transform::from_xyz(0, 0.9f, 0), eng::ChildOf{target},
                                  eng::physics::Collider{eng::physics::Shape::box({0.3f, 0.9f, 0.3f})},
                                  eng::physics::CollisionLayers{0x8u, 0}, combat::Hitbox{});
  const eng::Entity remote = w.spawn(eng::Transform{}, Rewind{594});
  const eng::Entity local = w.spawn(eng::Transform{});
  app.update();
  const auto filter = eng::physics::QueryFilter::layers(0x8u);
  auto rewound = lagcomp_trace_shot(w, remote, {5.4f, 1, 10}, {0, 0, -1}, 100, filter);
  ASSERT_TRUE(rewound);
  EXPECT_EQ(rewound->entity, box);
  EXPECT_FALSE(lagcomp_trace_shot(w, local, {5.4f, 1, 10}, {0, 0, -1}, 100, filter));
  auto now = lagcomp_trace_shot(w, local, {6.0f, 1, 10}, {0, 0, -1}, 100, filter);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->entity, box);
  EXPECT_FALSE(lagcomp_trace_shot(w, remote, {6.0f, 1, 10}, {0, 0, -1}, 100, filter));
}

}  // namespace
}  // namespace netplay::lagcomp
