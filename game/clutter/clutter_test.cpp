/*
 * Checks the clutter simulation in two ways. The step, push, impulse, ray and number tests call
 * the functions directly on a hand-built body and transform, with a cast callback in place of
 * physics, so their results follow from arithmetic alone. The shot tests build a small world, send
 * shot messages, run clutter_shots once and apply its queued commands before looking at
 * components. Neither kind registers the plugin or loads map content.
 */
#include "game/clutter/clutter.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/stats.hpp"

namespace clutter {
namespace {

// A box cast against the floor plane y = 0 for an unrotated box: the hit
// where the box's bottom face meets the plane.
BoxCast floor_cast() {
  // The plane is endless and faces up, so c.x and c.z never decide a hit. The last argument,
  // ignoring overlaps at the start, is left unused: a box touching or below the plane reports
  // distance 0.
  return [](glm::vec3 c, glm::quat rot, glm::vec3 half, glm::vec3 dir, float dist,
            bool) -> std::optional<CastHit> {
    // Lowest point of the rotated box.
    float reach = 0.0f;
    for (int a = 0; a < 3; ++a) {
      glm::vec3 axis(0.0f);
      axis[a] = 1.0f;
      // Sums the height each half axis contributes. The unrotated crate gives 0.1; turned 45
      // degrees about z it gives 0.1 x 0.707 x 2 = 0.141.
      reach += std::abs((rot * axis).y) * half[a];
    }
    const float gap = c.y - reach;
    if (gap <= 0.0f) return CastHit{0.0f, {c.x, 0, c.z}, {0, 1, 0}, {}};
    if (dir.y >= 0.0f) return std::nullopt;
    const float t = gap / -dir.y;
    if (t > dist) return std::nullopt;
    return CastHit{t, c + dir * t, {0, 1, 0}, {}};
  };
}

Body crate() {
  Body b;
  b.half_extents = {0.1f, 0.1f, 0.1f};
  return b;
}

TEST(ClutterStep, LandingBouncesOnlyWhenHardEnough) {
  struct Case {
    float speed, bounce, expect_up, tolerance;
  };
  // Gentle touch-downs lose their normal velocity; a hard one bounces with the restitution.
  for (const Case c : {Case{0.4f, 0.5f, 0.0f, 1e-4f}, Case{2.0f, 0.5f, 1.0f, 0.05f}}) {
    Body b = crate();
    b.bounce = c.bounce;
    b.friction = 0.0f;
    Moving m;
    m.linear_velocity = {0, -c.speed, 0};
    eng::Transform tf;
    // The box hangs 0.2 mm above the plane, less than the 0.4 mm the slow case travels in 1 ms, so
    // both cases make contact in this one step.
    tf.translation = {0, 0.1002f, 0};
    clutter_step(tf, b, m, 0.001f, 1.0f, floor_cast());  // a short step: gravity adds 2 cm/s
    // The fast case arrives at about 2.02 m/s and leaves at 0.5 x 2.02 = 1.01. The slow one
    // arrives under 0.5 m/s, where the step takes the rebound away.
    EXPECT_NEAR(m.linear_velocity.y, c.expect_up, c.tolerance) << "speed " << c.speed;
    EXPECT_EQ(m.grounded, 1u);
  }
}

TEST(ClutterStep, KnocksAboveTheThresholdAndNotTwiceWithinAnEighthOfASecond) {
  struct Case {
    float speed;
    bool knock;
  };
  // 5 kg: 1 m/s is 39.4 in/s x 5 = 197 (quiet); 1.3 m/s is 256 (a knock).
  for (const Case c : {Case{1.0f, false}, Case{1.3f, true}}) {
    Body b = crate();
    Moving m;
    m.linear_velocity = {0, -c.speed, 0};
    eng::Transform tf;
    tf.translation = {0, 0.1005f, 0};
    // Gravity adds 0.2 m/s before contact, so the quiet case really lands at 1.2 m/s, about 237,
    // still under the limit of 250.
    const auto out = clutter_step(tf, b, m, 0.01f, 5.0f, floor_cast());
    EXPECT_EQ(!out.knocks.empty(), c.knock) << c.speed;
    if (!c.knock) continue;
    m.linear_velocity = {0, -c.speed, 0};
    tf.translation = {0, 0.1005f, 0};
    EXPECT_TRUE(clutter_step(tf, b, m, 0.01f, 5.1f, floor_cast()).knocks.empty());
    m.linear_velocity = {0, -c.speed, 0};
    tf.translation = {0, 0.1005f, 0};
    EXPECT_FALSE(clutter_step(tf, b, m, 0.01f, 5.2f, floor_cast()).knocks.empty());
  }
}

TEST(ClutterStep, RestingBodySleepsAfterFourTenthsAndRockingOneNever) {
  for (const float spin : {0.0f, 0.35f}) {
    Body b = crate();
    Moving m;
    m.grounded = 1;
    m.ground_normal = {0, 1, 0};
    eng::Transform tf;
    tf.translation = {0, 0.1f, 0};
    bool slept = false;
    int frames = 0;
    for (; frames < 200 && !slept; ++frames) {
      // Set again before each step because the step damps it: 0.35 x 0.995 x 0.92 leaves 0.32
      // rad/s, just above the 0.3 below which a body counts as resting.
      m.angular_velocity = {0, spin, 0};  // about the vertical: no tilting
      slept = clutter_step(tf, b, m, 0.01f, 1.0f + frames * 0.01f, floor_cast()).sleep;
    }
    if (spin == 0.0f) {
      EXPECT_TRUE(slept);
      EXPECT_GE(frames, 40);
      EXPECT_LE(frames, 43);
    } else {
      EXPECT_FALSE(slept);
      EXPECT_EQ(m.rest_time, 0.0f);
    }
  }
}

TEST(ClutterStep, ThinBodyLandingOnItsEndTurnsOntoASide) {
  Body b;
  b.half_extents = {0.03f, 0.15f, 0.03f};  // long axis standing up
  Moving m;
  m.grounded = 1;
  m.ground_normal = {0, 1, 0};
  eng::Transform tf;
  tf.translation = {0, 0.15f, 0};
  // The slight tilt decides which long side is lowest. Half extents 0.03 and 0.15 give atan(0.2) =
  // 11.3 degrees, under the 15 at which the step refuses to settle on the end.
  tf.rotation = glm::angleAxis(0.05f, glm::vec3(0, 0, 1));
  for (int i = 0; i < 200; ++i) {
    clutter_step(tf, b, m, 0.01f, 1.0f + i * 0.01f, floor_cast());
    // Contact is restored by hand so that the settling turn, which needs a grounded body, is not
    // switched off by a step that ends without contact.
    m.grounded = 1;
    m.ground_normal = {0, 1, 0};
  }
  // The long axis ends up level with the floor.
  EXPECT_LT(std::abs((tf.rotation * glm::vec3(0, 1, 0)).y), 0.05f);
}

TEST(ClutterStep, FallingOutOfTheWorldIsReported) {
  Body b = crate();
  Moving m;
  eng::Transform tf;
  tf.translation = {0, -507.99f, 0};
  const BoxCast nothing = [](glm::vec3, glm::quat, glm::vec3, glm::vec3, float, bool) -> std::optional<CastHit> {
    return std::nullopt;
  };
  EXPECT_TRUE(clutter_step(tf, b, m, 0.05f, 1.0f, nothing).fell_out);
}

TEST(ClutterPush, AddsOnlyTheMissingSpeedAlongTheLiftedDirection) {
  Body b = crate();
  b.mass = 5.0f;
  eng::Transform tf;
  Moving m;
  // Pushed at the centre: no spin, speed along normalise(1, 0.5, 0).
  clutter_push(m, tf, b, box_centre(tf, b), {1, 0, 0}, 1000.0f);
  const glm::vec3 lifted = glm::normalize(glm::vec3(1, 0.5f, 0));
  // The push scales the impulse by mass / (mass + 0.5): 909 kilogram-inches per second here, or
  // 182 in/s, which is 4.6 m/s.
  const float j = 1000.0f * 5.0f / 5.5f;
  EXPECT_NEAR(glm::length(m.linear_velocity), j / 5.0f * 0.0254f, 1e-4f);
  EXPECT_NEAR(glm::dot(glm::normalize(m.linear_velocity), lifted), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(m.angular_velocity), 0.0f, 1e-6f);
  // Already faster than the push along that direction: nothing more.
  const glm::vec3 before = m.linear_velocity;
  m.linear_velocity = lifted * 30.0f;
  const glm::vec3 fast = m.linear_velocity;
  clutter_push(m, tf, b, box_centre(tf, b), {1, 0, 0}, 1000.0f);
  EXPECT_EQ(m.linear_velocity, fast);
  (void)before;
}

TEST(ClutterImpulse, OffCentreImpulseSpinsWithinTheLimit) {
  Body b = crate();
  b.mass = 0.1f;
  eng::Transform tf;
  Moving m;
  m.rest_time = 0.3f;
  // Uncapped, this gives 254 m/s at a 0.1 m lever over an inertia of 0.12 / 18, or 3810 rad/s; the
  // spin limit brings it to 40.
  clutter_apply_impulse(m, tf, b, {0, 0.1f, 0}, {1000.0f, 0, 0});
  EXPECT_NEAR(glm::length(m.angular_velocity), 40.0f, 1e-3f);
  EXPECT_EQ(m.rest_time, 0.0f);
}

TEST(RayBoxEntry, Cases) {
  struct Case {
    glm::vec3 origin, dir;
    float reach;
    std::optional<float> expect;
  };
  Body b = crate();
  eng::Transform tf;
  tf.translation = {5, 0, 0};
  // The box spans x 4.9 to 5.1, so the fourth case stops 0.9 m short. In the last the slab
  // interval is -5.1 to -4.9, wholly behind the origin.
  for (const Case& c : {
           Case{{0, 0, 0}, {1, 0, 0}, 10.0f, 4.9f},          // enters the near face
           Case{{5, 0, 0}, {1, 0, 0}, 10.0f, 0.0f},          // from inside
           Case{{0, 0.2f, 0}, {1, 0, 0}, 10.0f, std::nullopt},  // parallel, outside the slab
           Case{{0, 0, 0}, {1, 0, 0}, 4.0f, std::nullopt},   // short of the box
           Case{{0, 0, 0}, {-1, 0, 0}, 10.0f, std::nullopt},  // away from it
       }) {
    const auto t = ray_box_entry(c.origin, c.dir, c.reach, tf, b);
    ASSERT_EQ(t.has_value(), c.expect.has_value());
    if (t) {
      EXPECT_NEAR(*t, *c.expect, 1e-5f);
    }
  }
}

TEST(ClutterNumbers, WholeDamageBlastDamageAndCandidates) {
  struct Case {
    float in;
    std::int32_t out;
  };
  for (const Case c : {Case{0.3f, 1}, Case{40.0f, 40}, Case{40.9f, 40}, Case{std::nanf(""), 0},
                       Case{1e12f, std::numeric_limits<std::int32_t>::max()}})
    EXPECT_EQ(whole_damage(c.in), c.out) << c.in;
  EXPECT_FLOAT_EQ(blast_damage(0.0f, 6.5f, 130.0f, 50.0f), 130.0f);
  EXPECT_FLOAT_EQ(blast_damage(6.5f, 6.5f, 130.0f, 50.0f), 50.0f);
  EXPECT_EQ(knock_candidates("", "wood"), (std::vector<std::string>{"collision_default"}));
  EXPECT_EQ(knock_candidates("phys_can", "metal"), (std::vector<std::string>{"phys_can_metal", "phys_can_default"}));
}

TEST(ClutterNumbers, DrawsFollowTheThreeStates) {
  const std::uint32_t x = 12345;
  std::uint32_t s = x;
  const float a = lcg_draw(s), b = lcg_draw(s), c = lcg_draw(s);
  auto value = [](std::uint32_t st) { return static_cast<float>(st >> 8) / 8388608.0f - 1.0f; };
  // Each expected state is the recurrence expanded from x, so the second multiplier is 1664525
  // squared modulo 2^32. The draws must be taken in order and must write the state back.
  EXPECT_FLOAT_EQ(a, value(x * 1664525u + 1013904223u));
  EXPECT_FLOAT_EQ(b, value(x * 389569705u + 1196435762u));
  EXPECT_FLOAT_EQ(c, value(x * 2940799637u - 775096599u));
  EXPECT_EQ(s, x * 2940799637u - 775096599u);
  for (float v : {a, b, c}) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LT(v, 1.0f);
  }
}

// Shots in a world: a breakable jar loses health per hit and breaks once;
// the nearer of two objects on one path is the one hit.
struct ShotWorld {
  eng::World world;
  weapons::WeaponRef weapon;
  ShotWorld(float damage) {
    world.add_message<weapons::ShotFired>();
    world.init_resource<Pieces>();
    auto stats = std::make_shared<weapons::WeaponStats>();
    stats->damage = damage;
    weapon = stats;
  }
  eng::Entity object(glm::vec3 at, bool breakable, std::int32_t health) {
    Body b = crate();
    b.breakable = breakable ? 1u : 0u;
    b.health = health;
    eng::Transform tf;
    tf.translation = at;
    return world.spawn(Clutter{0}, b, tf);
  }
  void shoot(int count) {
    for (int i = 0; i < count; ++i) {
      weapons::ShotFired shot;
      shot.weapon = weapon;
      shot.origin = {0, 0, 0};
      shot.impact = {10, 0, 0};
      world.send(shot);
    }
    // Health drops while the system runs, but pushes and breaks are queued and show up once
    // apply_commands has run.
    world.run_system(clutter_shots);
    world.apply_commands();
    world.update_messages();
  }
};

TEST(ClutterShots, JarBreaksOnTheThirdHitOfFortyAndOnlyOnce) {
  ShotWorld w(40.0f);
  const eng::Entity jar = w.object({5, 0, 0}, true, 100);
  w.shoot(1);
  EXPECT_EQ(w.world.get<Body>(jar)->health, 60);
  w.shoot(1);
  EXPECT_EQ(w.world.get<Body>(jar)->health, 20);
  // Two shots in one frame: the first breaks it, the second finds it gone.
  w.shoot(2);
  // Health went from 20 to -20 to -60, so two breaks were queued and the second returned at its
  // is_alive check.
  EXPECT_FALSE(w.world.is_alive(jar));
  EXPECT_TRUE(w.world.resource<Pieces>().entities.empty());  // no piece models
}

TEST(ClutterShots, OnlyTheNearerObjectMovesAndSleepingOnesWake) {
  ShotWorld w(10.0f);
  // Both boxes lie on the path from x = 0 to 10, entered at 2.9 and 5.9, and start without Moving,
  // that is asleep.
  const eng::Entity near = w.object({3, 0, 0}, false, 0);
  const eng::Entity far = w.object({6, 0, 0}, false, 0);
  w.shoot(1);
  ASSERT_NE(w.world.get<Moving>(near), nullptr);
  EXPECT_GT(w.world.get<Moving>(near)->linear_velocity.x, 0.0f);
  EXPECT_EQ(w.world.get<Moving>(far), nullptr);
}

}  // namespace
}  // namespace clutter
