#include "game/camera_shake/camera_shake.hpp"

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/grenades/exploded.hpp"
#include "game/splitscreen/slot_camera.hpp"

namespace camera_shake {
namespace {

// The rotation's angle (radians).
float angle_of(const glm::quat& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

Quakes one_c4_at_origin(float start) {
  Quakes q;
  track(q, std::vector<Quake>{*quake_for_weapon("c4_mp", {0, 0, 0})}, start);
  q.phase = 0.3f;
  return q;
}

TEST(CameraShake, FallsOffWithDistanceAndAge) {
  const Quakes q = one_c4_at_origin(0.0f);
  const float now = 0.1f;  // 20 % into the half second
  // At the explosion: h = s = 0.4 x 0.8, and the oscillators' peaks are
  // scaled by k = s x h.
  auto full = shake_rotation(q, {0, 0, 0}, now);
  ASSERT_TRUE(full);
  const float s = 0.4f * 0.8f, k = s * s, rad = 0.017453292f;
  const glm::quat expect = glm::angleAxis(std::sin(78.5f * now + 0.3f) * 16 * rad * k, glm::vec3(0, 1, 0)) *
                           glm::angleAxis(std::sin(41.9f * now + 0.3f) * 18 * rad * k, glm::vec3(1, 0, 0)) *
                           glm::angleAxis(std::sin(62.8f * now + 0.3f) * 10 * rad * k, glm::vec3(0, 0, 1));
  EXPECT_NEAR(glm::dot(*full, expect), 1.0f, 1e-6f);
  // Halfway out the amount is (1 - 0.5) x s; a smaller turn.
  auto half = shake_rotation(q, {13.0048f / 2, 0, 0}, now);
  ASSERT_TRUE(half);
  EXPECT_LT(angle_of(*half), angle_of(*full));
  // At exactly the reach (512 inches) and beyond: left alone.
  EXPECT_FALSE(shake_rotation(q, {13.0048f, 0, 0}, now));
  EXPECT_FALSE(shake_rotation(q, {20, 0, 0}, now));
  // It stops exactly when its age reaches the duration.
  EXPECT_TRUE(shake_rotation(q, {0, 0, 0}, 0.499f));
  EXPECT_FALSE(shake_rotation(q, {0, 0, 0}, 0.5f));
}

TEST(CameraShake, TheStrongestReachWinsAndAFifthReplacesTheWeakest) {
  Quakes q;
  // A strong shake far away and a weak one close by: the close one wins.
  track(q, std::vector<Quake>{{{12, 0, 0}, 0.4f, 0.5f, 512}, {{0, 0, 1}, 0.1f, 0.5f, 512}}, 0.0f);
  q.phase = 1.0f;
  auto both = shake_rotation(q, {0, 0, 0}, 0.0f);
  Quakes near_only;
  track(near_only, std::vector<Quake>{{{0, 0, 1}, 0.1f, 0.5f, 512}}, 0.0f);
  near_only.phase = 1.0f;
  ASSERT_TRUE(both);
  EXPECT_NEAR(glm::dot(*both, *shake_rotation(near_only, {0, 0, 0}, 0.0f)), 1.0f, 1e-6f);

  // Requests without strength, duration or reach are ignored.
  track(q, std::vector<Quake>{{{}, 0.0f, 1, 1}, {{}, 1, -1, 1}, {{}, 1, 1, 0}}, 0.0f);
  EXPECT_EQ(q.active.size(), 2u);
  // Four running shakes; a fifth replaces the one with the least strength left.
  track(q, std::vector<Quake>{{{}, 0.3f, 1.0f, 100}, {{}, 0.2f, 1.0f, 100}}, 0.1f);
  ASSERT_EQ(q.active.size(), 4u);
  track(q, std::vector<Quake>{{{5, 5, 5}, 0.9f, 1.0f, 100}}, 0.2f);
  ASSERT_EQ(q.active.size(), 4u);
  // Left now: 0.4 x 0.6, 0.1 x 0.6 (the weakest, at index 1), 0.3 x 0.9, 0.2 x 0.9.
  EXPECT_FLOAT_EQ(q.active[1].quake.strength, 0.2f);  // the last took its place
  EXPECT_FLOAT_EQ(q.active[3].quake.strength, 0.9f);
  // Expired shakes go first.
  track(q, {}, 0.55f);
  EXPECT_EQ(q.active.size(), 3u);
}

// What a system of the update stage sees of slot 0's camera.
glm::quat seen;
void record_slot_zero(eng::World& w) {
  for (auto [e, cam, tf] : w.query<const splitscreen::SlotCamera, const eng::Transform>())
    if (cam.slot == 0) seen = tf.rotation;
}

TEST(CameraShake, ExplosionWeaponsAndTheFrameRoundTrip) {
  EXPECT_TRUE(quake_for_weapon("frag_grenade_mp", {}));
  EXPECT_FALSE(quake_for_weapon("C4_mp", {}));
  EXPECT_FALSE(quake_for_weapon("rpg_mp", {}));

  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<CameraShakePlugin>();
  app.add_systems(eng::Update, record_slot_zero);
  const glm::quat look = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
  eng::Transform at;
  at.rotation = look;
  const eng::Entity near = app.world().spawn(at, splitscreen::SlotCamera{0});
  at.translation = {30, 0, 0};
  const eng::Entity far = app.world().spawn(at, splitscreen::SlotCamera{1});
  app.update();
  app.world().send(grenades::Exploded{"c4_mp", "", "", {}, {0, 0, 0}, 0, 0, 0});
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    app.update();
    ASSERT_EQ(app.world().resource<Quakes>().active.size(), 1u);
    // The update stage never sees the shake; after the frame the near slot
    // camera is shaken in its own frame and the far one is not.
    EXPECT_NEAR(std::fabs(glm::dot(seen, look)), 1.0f, 1e-6f);
    const glm::quat shaken = app.world().get<eng::Transform>(near)->rotation;
    EXPECT_LT(std::fabs(glm::dot(shaken, look)), 1.0f - 1e-7f);
    EXPECT_EQ(app.world().get<eng::Transform>(far)->rotation, look);
    ASSERT_EQ(app.world().resource<Quakes>().applied.size(), 1u);
    const glm::quat q = app.world().resource<Quakes>().applied[0].second;
    EXPECT_NEAR(std::fabs(glm::dot(shaken, look * q)), 1.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace camera_shake
