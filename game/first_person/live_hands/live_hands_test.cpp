/*
 * Checks the helpers behind the live hands one at a time, from weapon tuning, random draws and
 * switches to the arm solver, bone transforms and ground probes. Most tests walk a table of cases
 * and name the current one with SCOPED_TRACE, so a failure tells which row broke. The draw
 * functions advance the state passed to them, so the random checks depend on the order of their
 * calls. The geometry tests build their own small world or collision space, so no test relies on
 * what another left behind.
 */
#include "game/first_person/live_hands/live_hands.hpp"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/first_person/options.hpp"

namespace first_person::live_hands {
namespace {

// Sets only the fields these tuning cases vary and leaves the rest at their defaults. The view
// kick is a pair whose lower end stays 0, so kick_max alone decides how strong the kick is.
weapons::WeaponStats weapon(std::int32_t cls, bool scope, float raise, float ads_in, float kick_max) {
  weapons::WeaponStats w;
  w.weapon_class = cls;
  if (scope) w.overlay = weapons::AdsOverlay{"scope_overlay", 480, 480};
  w.raise_time = raise;
  w.ads_in_time = ads_in;
  w.ads_view_kick_pitch = {0.0f, kick_max};
  return w;
}

TEST(HandTuning, ClassRowsAndDerivedFields) {
  struct Case {
    const char* name;
    weapons::WeaponStats w;
    std::string_view cls;
    float heft, kick, lift, omega;
  };
  // The rows probe the edges of each derived value. Zero raise and aim times give the lowest heft
  // seen here, 0.5, and 5 seconds each stop at 1.8. A kick of 9 stops at 1.4 and a kick of 0 at
  // 0.7. The scoped row uses class 4, which is a pistol without the scope, so it shows that the
  // overlay is looked at before the class number.
  const Case cases[] = {
      {"class 0 is a rifle", weapon(0, false, 0, 0, 0.8f), "rifle", 0.5f, 1.0f, 2.5f, 50.0f},
      {"class 5 is a rifle", weapon(5, false, 0, 0, 0.8f), "rifle", 0.5f, 1.0f, 2.5f, 50.0f},
      {"a scope makes a sniper whatever the class", weapon(4, true, 0, 0, 2.0f), "sniper", 0.5f, 1.0f, 5.0f, 50.0f},
      {"pistol kick clamps high", weapon(4, false, 0, 0, 9.0f), "pistol", 0.5f, 1.4f, 7.5f, 50.0f},
      {"no kick counts as 0.01", weapon(2, false, 0, 0, 0.0f), "smg", 0.5f, 0.7f, 1.8f, 50.0f},
      {"long raise and aim times cap the heft", weapon(1, false, 5, 5, 0.7f), "lmg", 1.8f, 1.0f, 1.2f, 50.0f},
      {"a mid heft", weapon(3, false, 0.75f, 0.25f, 3.0f), "shotgun", 0.22f + 0.35f + 0.45f, 1.0f, 5.5f, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hand_class(c.w), c.cls);
    const HandTuning t = hand_class_tuning(c.w);
    EXPECT_NEAR(t.heft, c.heft, 1e-5f);
    EXPECT_NEAR(t.kick, c.kick, 1e-5f);
    EXPECT_FLOAT_EQ(t.lift, c.lift);
    EXPECT_FLOAT_EQ(t.omega, c.omega);
  }
}

TEST(LiveHandsRandom, XorshiftDrawsAndSeeds) {
  std::uint32_t s = 1;
  // 1 -> 270369 after one step of (13, 17, 5).
  EXPECT_FLOAT_EQ(draw(s), 369 / 10000.0f);
  // The state is changed through the reference: 1 becomes 8193 after the left shift by 13, stays
  // there after the right shift by 17, and becomes 8193 ^ 262176 = 270369 after the left shift by
  // 5. The draw is that state modulo 10000, over 10000.
  EXPECT_EQ(s, 270369u);
  // Two equal states take the same step, so the signed draw must be the plain draw moved down by
  // one half.
  std::uint32_t a = 7, b = 7;
  const float u = draw(a);
  EXPECT_FLOAT_EQ(draw_signed(b), u - 0.5f);
  std::uint32_t n = 99;
  for (int i = 0; i < 100; ++i) {
    const float v = draw_normal(n);
    EXPECT_GE(v, -3.0f);
    EXPECT_LT(v, 3.0f);
  }

  struct Case {
    std::optional<std::string_view> env;
    std::uint32_t seed;
  };
  // The fallback mixes the entity id with the time in milliseconds, here 1.5 s as 1500, and a
  // fixed constant.
  const std::uint32_t fallback = 5u ^ 1500u ^ 0x9E3779B9u;
  // A seed of 0 becomes 1, because xorshift never leaves the zero state. The largest 32-bit value
  // is still accepted, while one more, a negative number, plain text or an unset variable all take
  // the fallback.
  const Case cases[] = {
      {"0", 1u},           {"+42", 42u},         {"4294967295", 4294967295u}, {"-1", fallback},
      {"4294967296", fallback}, {"seed", fallback}, {std::nullopt, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env ? std::string(*c.env) : "unset");
    EXPECT_EQ(live_hands_seed(c.env, 5, 1.5f), c.seed);
  }
  // Two pawns seeded in the same frame differ by their entity ids.
  EXPECT_NE(live_hands_seed(std::nullopt, 5, 1.5f), live_hands_seed(std::nullopt, 6, 1.5f));
}

TEST(LiveHandsSwitch, OverrideThenEnvironmentThenSetting) {
  EXPECT_TRUE(env_switch_value(std::nullopt, true));
  EXPECT_FALSE(env_switch_value(std::nullopt, false));
  EXPECT_FALSE(env_switch_value("0", true));
  // Text other than "0" switches on, even a word such as "no".
  EXPECT_TRUE(env_switch_value("no", false));
  // In an override 1 means off and 2 means on. The pose tests use 0 for having no override at all.
  const LiveHandsOverride off{1}, on{2};
  EXPECT_FALSE(live_hands_enabled(&off));
  EXPECT_TRUE(live_hands_enabled(&on));
  // The weight is held to 0 through 2. Text that gives no usable number, "nan" included, yields
  // the neutral weight 1.
  EXPECT_FLOAT_EQ(fp_weight_from("3"), 2.0f);
  EXPECT_FLOAT_EQ(fp_weight_from("-1"), 0.0f);
  EXPECT_FLOAT_EQ(fp_weight_from("x"), 1.0f);
  EXPECT_FLOAT_EQ(fp_weight_from("nan"), 1.0f);
}

TEST(ArmSolve, ReachesTargetsAndStraightensTowardFarOnes) {
  // Both bones are 0.3 long with a right angle at the elbow, so the arm can reach at most 0.6 from
  // the shoulder.
  const glm::vec3 s(0), e(0.3f, 0, 0), w(0.3f, -0.3f, 0);
  struct Case {
    const char* name;
    glm::vec3 target;
    // The gap that should remain after solving. For the target at 1.0 the arm stops 0.0001 short
    // of its full 0.6, which leaves 0.4001.
    float wrist_to_target;
  };
  const Case cases[] = {
      {"as animated", w, 0.0f},
      {"a nearer target", glm::vec3(0.2f, -0.2f, 0.1f), 0.0f},
      {"beyond reach", glm::vec3(1.0f, 0, 0), 1.0f - (0.6f - 0.0001f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = solve_arm(s, e, w, c.target);
    ASSERT_TRUE(r);
    EXPECT_NEAR(glm::distance(r->elbow, s), 0.3f, 1e-5f);  // bones keep their lengths
    // The turns are applied in this order: the shoulder turn carries the whole arm about the
    // shoulder, then the elbow turn moves the wrist about the new elbow. live_hands_pose repeats
    // the same two steps.
    const glm::vec3 w1 = s + r->shoulder_turn * (w - s);
    const glm::vec3 wrist = r->elbow + r->elbow_turn * (w1 - r->elbow);
    EXPECT_NEAR(glm::distance(wrist, c.target), c.wrist_to_target, 2e-4f);
  }
  EXPECT_FALSE(solve_arm(s, e, w, s));  // no direction to the target
  // A lower arm of no length leaves no reach range.
  EXPECT_FALSE(solve_arm(s, e, e, glm::vec3(0.1f, 0.1f, 0)));
}

TEST(ArmSolve, ShortestArcAndOffsets) {
  const glm::quat same = shortest_arc(glm::vec3(1, 0, 0), glm::vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(same.w, 1.0f);
  // Opposite vectors have a zero cross product and so no unique turning axis. The half turn must
  // still come out finite and land on -x.
  const glm::quat half = shortest_arc(glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0));
  const glm::vec3 turned = half * glm::vec3(1, 0, 0);
  EXPECT_NEAR(turned.x, -1.0f, 1e-5f);
  const glm::vec3 up = shortest_arc(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)) * glm::vec3(1, 0, 0);
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  // Positive pitch turns the muzzle (+x of the gun tag) down.
  const glm::vec3 muzzle = offset_rotation(10, 0, 0) * glm::vec3(1, 0, 0);
  EXPECT_LT(muzzle.y, 0.0f);
  // Compared exactly, so a spring at rest adds no rounding error to the pose.
  EXPECT_EQ(offset_rotation(0, 0, 0), glm::quat(1, 0, 0, 0));
}

TEST(BoneTransformIn, ChainsUpToTheAncestor) {
  eng::World world;
  const eng::Entity root = world.spawn(eng::Transform::from_xyz(100, 0, 0));
  const eng::Entity a = world.spawn(eng::Transform::from_xyz(1, 0, 0), eng::ChildOf{root});
  const eng::Entity b = world.spawn(eng::Transform::from_xyz(0, 2, 0), eng::ChildOf{a});
  const eng::Entity loose = world.spawn(eng::Transform::from_xyz(0, 0, 3));
  auto m = bone_transform_in(world, b, root);
  ASSERT_TRUE(m);
  // The root sits at x = 100, yet the result is (1, 2, 0): the ancestor's own transform is left
  // out, and only the links below it are multiplied.
  EXPECT_FLOAT_EQ((*m)[3][0], 1.0f);
  EXPECT_FLOAT_EQ((*m)[3][1], 2.0f);
  EXPECT_FALSE(bone_transform_in(world, loose, root));
  auto self = bone_transform_in(world, root, root);
  ASSERT_TRUE(self);
  EXPECT_EQ(*self, glm::mat4(1.0f));
}

TEST(GroundHeightsAlong, StairsAndMisses) {
  eng::physics::CollisionWorld space;
  // Takes two opposite corners and turns them into the centre and half extents that a body needs.
  // The layer 0x2 matches the filter of the query below, so the boxes are found.
  auto box = [&](std::uint32_t id, glm::vec3 lo, glm::vec3 hi) {
    eng::physics::BodyDesc d;
    d.shape = eng::physics::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {0x2, 0};
    ASSERT_TRUE(space.add(eng::Entity{id, 0}, d).has_value());
  };
  box(1, {-1, -1, -1}, {1, 0, 0.5f});          // floor under steps 0 and 1
  box(2, {-1, -1, -1.0f}, {1, 0.2f, -0.5f});  // a step 0.2 up under step 2 and 3 (z -0.61, -0.91)
  const auto heights = ground_heights_along(glm::vec3(0), glm::vec3(0, 0, -1), 0, 5, 0.0f, space,
                                            eng::physics::QueryFilter::layers(0x2));
  ASSERT_EQ(heights.size(), 4u);  // step 4 (z -1.22) misses
  EXPECT_NEAR(heights[0], 0.0f, 1e-4f);
  // Step 2 has both boxes beneath it, with tops at 0 and 0.2, and the higher one is the ground.
  EXPECT_NEAR(heights[2], 0.2f, 1e-4f);
}

}  // namespace
}  // namespace first_person::live_hands
