/*
 * Checks the pure steps of the scripted weapons and then the camera they fire from. The fire
 * decision, the building of an impact and the split of pending impacts run on plain values with
 * times passed in, so no clock or level is needed. The last test builds a small world for each row
 * and asks campaign_camera where a shot would start.
 */
#include "game/campaign/scripted_fire.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

// A shot moves next to now plus the fire time, 2.0 + 1.5 = 3.5, and takes one round; a zero or NaN
// fire time falls back to 0.05 s, giving 2.05. A next equal to now already fires. A refused shot
// hands next and clip back unchanged, even a clip of -4.
TEST(ScriptedFire, ShotsNeedTheTriggerTheirTimeAndARound) {
  struct Case {
    const char* name;
    bool held;
    double now, next;
    std::int32_t clip;
    float fire_time;
    ScriptedShot want;
  };
  const Case cases[] = {
      {"fires and spends a round", true, 2.0, 1.0, 3, 1.5f, {true, 3.5, 2}},
      {"no fire time waits the shortest", true, 2.0, 2.0, 3, 0.0f, {true, 2.05, 2}},
      {"a NaN fire time waits the shortest", true, 2.0, 0.0, 3, std::nanf(""), {true, 2.05, 2}},
      {"the last round", true, 2.0, 0.0, 1, 0.1f, {true, 2.1, 0}},
      {"an empty clip", true, 2.0, 0.0, 0, 0.1f, {false, 0.0, 0}},
      {"a negative clip", true, 2.0, 0.0, -4, 0.1f, {false, 0.0, -4}},
      {"too soon", true, 1.99, 2.0, 3, 0.1f, {false, 2.0, 3}},
      {"trigger not held", false, 5.0, 0.0, 3, 0.1f, {false, 0.0, 3}},
  };
  for (const Case& c : cases) {
    const ScriptedShot got = scripted_shot_step(c.held, c.now, c.next, c.clip, c.fire_time);
    EXPECT_EQ(got.fire, c.want.fire) << c.name;
    // Near, not equal: the fire time is a float, and 0.1f widened to double is not exactly 0.1.
    EXPECT_NEAR(got.next, c.want.next, 1e-6) << c.name;
    EXPECT_EQ(got.clip, c.want.clip) << c.name;
  }
}

TEST(ScriptedFire, ImpactsLandAfterTheirFlight) {
  lvl::WeaponDef launcher;
  launcher.projectile_speed = 1000;  // 25.4 m/s
  launcher.explosion = lvl::Explosion{"explosions/big", "blast", 96, 150, 50};
  const PendingImpact p = launched_impact("rpg", launcher, {1, 2, 3}, {0, 0, -1}, 50.8f, 10.0);
  // 1000 inches a second is 25.4 m/s, so 50.8 m takes 2 s and a shot at 10.0 lands at 12.0.
  EXPECT_NEAR(p.due, 12.0, 1e-4);
  EXPECT_EQ(p.point, (glm::vec3{1, 2, 3 - 50.8f}));
  EXPECT_EQ(p.effect, "explosions/big");
  EXPECT_EQ(p.sound, "blast");
  EXPECT_EQ(p.radius, 96.0f);
  EXPECT_EQ(p.inner, 150.0f);
  EXPECT_EQ(p.outer, 50.0f);

  // Without a speed or an explosion: at once, the default effect, no sound and no radius.
  const PendingImpact plain = launched_impact("flare", lvl::WeaponDef{}, {0, 0, 0}, {1, 0, 0}, 1524.0f, 3.0);
  EXPECT_EQ(plain.due, 3.0);
  EXPECT_EQ(plain.effect, "explosions/grenadeexp_default");
  EXPECT_FALSE(plain.sound);
  EXPECT_EQ(plain.radius, 0.0f);
}

TEST(ScriptedFire, DueImpactsLeaveInFiringOrder) {
  auto at = [](const char* w, double due) {
    PendingImpact p;
    p.weapon = w;
    p.due = due;
    return p;
  };
  // With now at 2.0, a and c leave while b and d stay; neither list is sorted by time, so b (3.0)
  // stays ahead of d (2.5).
  const auto [due, kept] = pending_impacts_split({at("a", 1.0), at("b", 3.0), at("c", 2.0), at("d", 2.5)}, 2.0);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].weapon, "a");
  EXPECT_EQ(due[1].weapon, "c");  // due exactly now
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].weapon, "b");
  EXPECT_EQ(kept[1].weapon, "d");
}

}  // namespace
}  // namespace campaign::script

namespace campaign::script {
namespace {

// Scripted shots leave from the camera; before the camera has been placed
// (the level's first frame) they leave from the player's eye along his view,
// never from the map's origin; without a camera nothing is fired.
TEST(ScriptedFire, ShotsLeaveFromTheEyeUntilTheCameraIsPlaced) {
  struct Case {
    const char* what;
    bool camera;
    std::optional<glm::vec3> camera_at;  // none: not placed yet
    std::optional<glm::vec3> want;
  };
  const Case cases[] = {
      {"a placed camera", true, glm::vec3(1, 2, 3), glm::vec3(1, 2, 3)},
      {"a camera not placed yet", true, std::nullopt, glm::vec3(5, 1.6f, -3)},
      {"no camera", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh world for each row, so a camera spawned for one case cannot be found by the next.
    eng::World world;
    movement::Mover mover;
    mover.eye_height = 1.6f;
    // Feet at (5, 0, -3) and an eye height of 1.6 put the eye at (5, 1.6, -3), the point the
    // unplaced row expects.
    world.spawn(movement::LocalPlayer{}, eng::Transform::from_xyz(5, 0, -3), mover,
                movement::ViewAngles{1.5707964f, 0.0f});
    // A default GlobalTransform stands for a camera whose transform has not been computed yet.
    if (c.camera)
      world.spawn(player::MainCamera{}, c.camera_at ? eng::GlobalTransform::from(eng::Transform::from_translation(*c.camera_at))
                                                    : eng::GlobalTransform{});
    const std::optional<eng::GlobalTransform> got = campaign_camera(world);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_NEAR(glm::length(got->translation() - *c.want), 0.0f, 1e-5f);
    if (!c.camera_at) {
      // Yaw a quarter turn left: the view looks down -x.
      EXPECT_NEAR(glm::length(got->forward() - glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);
    }
  }
}

}  // namespace
}  // namespace campaign::script
