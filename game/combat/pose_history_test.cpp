/*
 * Checks the history lookup with a table of times around and between samples, then rewound shots
 * against a real pawn's head, then the two text-based helpers. The ray test uses a fixture whose
 * collider stands 10 m away from the recorded poses, so one ray can meet only the past place and
 * another only the present one.
 */
#include "game/combat/pose_history.hpp"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/pawn.hpp"

namespace combat {
namespace {

// The parameter order differs from the field order of the sample: yaw and stance come before lean
// here, so that most cases can leave the tail out.
PoseSample at(float t, glm::vec3 p, float yaw = 0, std::uint8_t stance = 0, float lean = 0) {
  return {t, p, yaw, lean, stance};
}

TEST(PoseHistory, SamplesBetweenAndAroundTheHistory) {
  // The yaws lie on either side of pi, so a plain average would give 0 instead of pi.
  const std::vector<PoseSample> yaw_wrap = {at(1, {0, 0, 0}, 3.0f), at(2, {1, 0, 0}, -3.0f)};
  const std::vector<PoseSample> jump = {at(1, {0, 0, 0}, 0, 0), at(2, {4, 0, 0}, 1, 2)};
  // Two samples share time 1. At 2.5 the second and third are blended with a fraction of 0.75,
  // which gives z 1.5, lean 0.25 and the last sample's stance.
  const std::vector<PoseSample> three = {at(1, {0, 0, 0}, 0, 0, 0), at(1, {2, 0, 0}, 0, 1, 1), at(3, {2, 0, 2})};
  struct Case {
    std::string what;
    const std::vector<PoseSample>* history;
    float t;
    PoseSample want;
  };
  const std::vector<Case> cases = {
      {"yaw takes the shorter way through pi", &yaw_wrap, 1.5f, at(1.5f, {0.5f, 0, 0}, 3.14159265f)},
      {"before the oldest", &yaw_wrap, 0.0f, yaw_wrap[0]},
      {"after the newest", &yaw_wrap, 9.0f, yaw_wrap[1]},
      {"a jump of 4 m below the midpoint gives the earlier sample", &jump, 1.49f, jump[0]},
      {"a jump of 4 m from the midpoint gives the later sample", &jump, 1.5f, jump[1]},
      {"at the oldest time, the oldest of equal times", &three, 1.0f, three[0]},
      {"lean and position interpolate, stance is the nearer one's", &three, 2.5f, at(2.5f, {2, 0, 1.5f}, 0, 0, 0.25f)},
  };
  for (const Case& c : cases) {
    const PoseSample got = lagcomp_history_at(*c.history, c.t);
    EXPECT_NEAR(got.pos.x, c.want.pos.x, 1e-5f) << c.what;
    EXPECT_NEAR(got.pos.z, c.want.pos.z, 1e-5f) << c.what;
    EXPECT_NEAR(got.yaw, c.want.yaw, 1e-4f) << c.what;
    EXPECT_NEAR(got.lean, c.want.lean, 1e-5f) << c.what;
    EXPECT_EQ(got.stance, c.want.stance) << c.what;
  }
  EXPECT_TRUE(lagcomp_history_at({}, 1.0f).missing());
}

// A world with one pawn and its head collider, registered by hand because no physics step runs
// here.
struct Range {
  eng::World world;
  eng::Entity pawn, head;
  Range() {
    // The query resource must exist before the collider is added to its collision world below.
    world.insert_resource(eng::physics::SpatialQuery{});
    eng::Commands c = world.commands();
    pawn = spawn_pawn(c, "Target", Team::Axis, {10, 0, 0, 0});
    // The pawn's child list can be read only after the queued spawn has been applied. The tests
    // take its first child as the head.
    world.apply_commands();
    head = world.get<eng::Children>(pawn)->list[0];
    // The head where the pawn stands now: 10 m along x.
    auto& cw = world.resource_mut<eng::physics::SpatialQuery>().world();
    EXPECT_TRUE(cw.add(head, {world.get<eng::physics::Collider>(head)->shape,
                              {{10, kInch + 65 * kInch, 0}, {1, 0, 0, 0}},
                              {kHitboxLayer, 0},
                              eng::physics::BodyKind::QueryOnly})
                    .has_value());
  }
};

TEST(PoseHistory, RewoundShotsMeetThePastPoseOthersTheCurrentOne) {
  Range r;
  const auto& spatial = r.world.resource<eng::physics::SpatialQuery>();
  // At time 5 the pawn crouched at the origin, facing along x.
  const std::vector<PoseSample> history = {at(4, {0, 0, 0}, 0, 1), at(6, {0, 0, 0}, 0, 1)};
  // The crouched head's height differs from the 66 inches of the current collider, so stance
  // matters as well as position.
  const float crouched_head = 45 * kInch;
  const eng::physics::Ray at_past{{0, crouched_head, 5}, {0, 0, -1}, 10};
  const eng::physics::Ray at_now{{10, kInch + 65 * kInch, 5}, {0, 0, -1}, 10};
  const auto filter = eng::physics::QueryFilter::layers(kHitboxLayer);

  auto past = rewound_ray_hit(r.world, spatial, at_past, filter, r.head, 5.0f, history);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->entity, r.head);
  // The ray starts 5 m from the head's centre plane and meets the surface 5 inches before it.
  EXPECT_NEAR(past->distance, 5 - 5 * kInch, 1e-3f);
  // The collider does stand on this ray now, so a hit here would mean that a rewound miss fell
  // back to the current pose.
  EXPECT_FALSE(rewound_ray_hit(r.world, spatial, at_now, filter, r.head, 5.0f, history));
  // Without a rewind time, or without a sample, the target is where it is now.
  EXPECT_TRUE(rewound_ray_hit(r.world, spatial, at_now, filter, r.head, std::nullopt, history));
  EXPECT_FALSE(rewound_ray_hit(r.world, spatial, at_past, filter, r.head, std::nullopt, history));
  EXPECT_TRUE(rewound_ray_hit(r.world, spatial, at_now, filter, r.head, 5.0f, {}));
  // Another target's collider is never reported.
  EXPECT_FALSE(rewound_ray_hit(r.world, spatial, at_now, filter, r.pawn, std::nullopt, history));
}

TEST(PoseHistory, LocationMultipliersAndPickupLine) {
  // The transparent comparator lets the map be searched with a string_view. Index 12 is left out
  // on purpose, so the fifth multiplier must read 0.
  const std::map<std::string, float, std::less<>> def = {
      {"locationDamageMultipliers[2]", 1.5f}, {"locationDamageMultipliers[3]", 1.2f},
      {"locationDamageMultipliers[4]", 1.0f}, {"locationDamageMultipliers[5]", 0.9f}};
  auto get = [&](std::string_view name) {
    auto it = def.find(name);
    return it == def.end() ? 0.0f : it->second;
  };
  EXPECT_EQ(weapon_location_multipliers(kLocationMultiplierIndices, get), (std::array<float, 5>{1.5f, 1.2f, 1.0f, 0.9f, 0.0f}));
  // The eye is 36 inches above the pickup and 50 inches away level, so the distance is the root of
  // 3796, about 61.61, printed as 61.6.
  const PickupHint hint{"m16_mp", "weapon_m16", 30, 90, {0, 12 * kInch, -50 * kInch}};
  EXPECT_EQ(pickup_hint_line({0, 0, 0}, 48 * kInch, hint),
            "m16_mp (model weapon_m16) 30+90 at 61.6 u from the eye, 12 u above the feet");
}

}  // namespace
}  // namespace combat
