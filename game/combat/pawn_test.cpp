/*
 * Spawn tests queue commands on real worlds and apply them by hand before reading components,
 * while the pure helpers are checked with tables of cases. Expected lengths are written as inches
 * times a local factor, so they can be compared with the numbers in the code under test. Serial
 * numbers come from a counter shared by the whole process, so the tests compare them with one
 * another and not with fixed values.
 */
#include "game/combat/pawn.hpp"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/default_weapon.hpp"
#include "game/combat/match_rules.hpp"
#include "game/movement/mover.hpp"

namespace combat {
namespace {

constexpr float kIn = 0.0254f;

// The tolerance is in metres for positions, a hundredth of a millimetre; the text names the
// failing case.
void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(SpawnPawn, QueuesTheBundleAndFiveHitLocationsRaisedAnInch) {
  eng::World world;
  eng::Commands commands = world.commands();
  // Earlier tests in the same process may have taken serials, so the expected id is read from the
  // counter first.
  const std::uint32_t first_id = peek_next_pawn_id();
  const eng::Entity e = spawn_pawn(commands, "Mira", Team::Axis, {3.0f, 0.0f, -2.0f, 1.5f});
  // The serial is taken by the call, before the commands run.
  EXPECT_EQ(peek_next_pawn_id(), first_id + 1);
  world.apply_commands();

  const Pawn* pawn = world.get<Pawn>(e);
  ASSERT_NE(pawn, nullptr);
  EXPECT_EQ(*pawn, (Pawn{"Mira", 0, 0, 0, first_id, Team::Axis}));
  EXPECT_EQ(world.get<eng::Name>(e)->value, "Mira");
  EXPECT_EQ(*world.get<Health>(e), (Health{100.0f, -100.0f}));
  EXPECT_EQ(*world.get<movement::ViewAngles>(e), (movement::ViewAngles{1.5f, 0.0f}));
  EXPECT_EQ(*world.get<movement::Mover>(e), movement::Mover{});
  const eng::Transform* tf = world.get<eng::Transform>(e);
  expect_near(tf->translation, {3.0f, kIn, -2.0f}, "raised by an inch");
  // Turning the forward vector -z by yaw about y gives (-sin yaw, 0, -cos yaw); yaw 0 would leave
  // it facing -z.
  expect_near(tf->rotation * glm::vec3(0, 0, -1), {-std::sin(1.5f), 0, -std::cos(1.5f)}, "faces its yaw");

  const eng::Children* children = world.get<eng::Children>(e);
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->list.size(), 5u);
  struct Want {
    HitLocation location;
    eng::physics::ShapeKind kind;
    glm::vec3 size;  // radius in x, or half edges
  };
  // Compared with the children by index, so the order in which the hit locations are spawned is
  // part of what is checked. Box sizes are half edges: the torso's 20 by 12 by 14 inches appear as
  // 10, 6 and 7.
  const Want want[] = {
      {HitLocation::Head, eng::physics::ShapeKind::Sphere, {5 * kIn, 0, 0}},
      {HitLocation::Neck, eng::physics::ShapeKind::Sphere, {3.5f * kIn, 0, 0}},
      {HitLocation::Torso, eng::physics::ShapeKind::Box, {10 * kIn, 6 * kIn, 7 * kIn}},
      {HitLocation::TorsoLower, eng::physics::ShapeKind::Box, {9 * kIn, 5 * kIn, 6.5f * kIn}},
      {HitLocation::Legs, eng::physics::ShapeKind::Box, {8 * kIn, 17 * kIn, 6 * kIn}},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    const eng::Entity c = children->list[i];
    EXPECT_EQ(*world.get<Hitbox>(c), (Hitbox{e, want[i].location})) << i;
    // The layer is written as a number, so a change to the constant behind it shows up here.
    EXPECT_EQ(*world.get<eng::physics::CollisionLayers>(c), (eng::physics::CollisionLayers{0x8, 0})) << i;
    const eng::physics::Shape& shape = world.get<eng::physics::Collider>(c)->shape;
    ASSERT_EQ(shape.kind(), want[i].kind) << i;
    if (want[i].kind == eng::physics::ShapeKind::Sphere)
      EXPECT_NEAR(shape.radius(), want[i].size.x, 1e-6f) << i;
    else
      expect_near(shape.half_extents(), want[i].size, "half edges");
    // Spawning leaves the children unposed; their places come later from hitbox_pose.
    EXPECT_EQ(*world.get<eng::Transform>(c), eng::Transform{}) << i;
  }
}

// Full health follows the rules of the world the pawn is spawned in: a
// hardcore match beside another does not change the other's pawns.
TEST(SpawnPawn, HardcoreHealthAndSerialsThatNeverRepeat) {
  eng::World world, hardcore_world;
  hardcore_world.insert_resource(MatchRules{0, true});
  // Each world has its own command buffer, and the rules are looked up in the world that applies
  // it. Both spawns are called before either buffer is applied, so the serials follow the order of
  // the calls.
  eng::Commands commands = world.commands(), hardcore_commands = hardcore_world.commands();
  const eng::Entity soft = spawn_pawn(commands, "a", Team::Allies, {0, 0, 0, 0});
  const eng::Entity hard = spawn_pawn(hardcore_commands, "b", Team::Allies, {0, 0, 0, 0});
  world.apply_commands();
  hardcore_world.apply_commands();
  EXPECT_EQ(world.get<Health>(soft)->hp, 100.0f);
  EXPECT_EQ(hardcore_world.get<Health>(hard)->hp, 30.0f);
  EXPECT_EQ(hardcore_world.get<Pawn>(hard)->id, world.get<Pawn>(soft)->id + 1);
  EXPECT_GT(world.get<Pawn>(soft)->id, 0u);
}

TEST(SpawnPawn, StartingReserveIsThreeMagazinesAtMostTheMaximum) {
  struct Case {
    std::int32_t magazine, max_ammo, reserve;
  };
  // Three magazines of 30 make 90, which fits under 120 but is cut to 60 by the second maximum. A
  // negative magazine or maximum gives 0. In the last case three times the magazine does not fit
  // in 32 bits, and the result must still be the maximum and not a wrapped number.
  const Case cases[] = {{30, 120, 90}, {30, 60, 60}, {1, 0, 0}, {-5, 10, 0}, {10, -1, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(starting_reserve(c.magazine, c.max_ammo), c.reserve) << c.magazine << " " << c.max_ammo;
}

TEST(Sides, FreeForAllComparesIdsEveryOtherModeTeams) {
  const Pawn a{"a", 0, 0, 0, 1, Team::Allies}, b{"b", 0, 0, 0, 2, Team::Allies}, c{"c", 0, 0, 0, 3, Team::Axis};
  struct Case {
    const Pawn *x, *y;
    std::uint8_t mode;
    bool same;
  };
  // The first two pawns share a team, so they are on the same side in modes 0 and 2 but not in
  // mode 1, where a pawn matches only itself. Mode 6 shows that a higher number still compares
  // teams.
  const Case cases[] = {{&a, &b, 0, true}, {&a, &c, 0, false}, {&a, &b, 1, false},
                        {&a, &a, 1, true}, {&a, &b, 2, true},  {&a, &c, 6, false}};
  for (const Case& k : cases) EXPECT_EQ(same_side(*k.x, *k.y, k.mode), k.same) << k.x->name << k.y->name << +k.mode;
}

TEST(HitboxPose, PlacesLocationsByStanceAndLean) {
  const glm::quat flat(1, 0, 0, 0), laid(0.70710677f, 0.70710677f, 0, 0);
  struct Case {
    const char* what;
    HitLocation location;
    std::uint8_t stance;
    float lean;
    glm::vec3 at;
    glm::quat rotation;
  };
  // Standing, lean +1: head (16, 63, 0) in, body (6.4, 43, 0) in.
  const glm::vec3 head(16 * kIn, 63 * kIn, 0), body(6.4f * kIn, 43 * kIn, 0);
  // The torso boxes are expected 5 inches along this direction from the body point and 6 inches
  // against it, so they tilt with the lean.
  const glm::vec3 up = glm::normalize(head - body);
  // The leaning head is given in metres: 16 * 0.0254 = 0.4064 and 63 * 0.0254 = 1.6002. The
  // crouching torso is the body point's 28 inches plus 5.
  const Case cases[] = {
      {"standing head", HitLocation::Head, 0, 0, {0, 65 * kIn, 0}, flat},
      {"standing neck", HitLocation::Neck, 0, 0, {0, (0.64f * 65 + 0.36f * 43) * kIn, 0}, flat},
      {"standing legs", HitLocation::Legs, 0, 0, {0, 17 * kIn, 0}, flat},
      {"leaning head", HitLocation::Head, 0, 1, {0.4064f, 1.6002f, 0}, flat},
      {"leaning torso", HitLocation::Torso, 0, 1, body + 5 * kIn * up, flat},
      {"leaning lower torso", HitLocation::TorsoLower, 0, 1, body - 6 * kIn * up, flat},
      {"leaning the other way", HitLocation::Head, 0, -0.5f, {-8 * kIn, 64 * kIn, 0}, flat},
      {"leaning legs stay", HitLocation::Legs, 0, 1, {0, 17 * kIn, 0}, flat},
      {"crouching torso", HitLocation::Torso, 1, 0, {0, 33 * kIn, 0}, flat},
      {"prone legs lie along z", HitLocation::Legs, 2, 0, {0, 6 * kIn, 20 * kIn}, laid},
      {"prone head is not turned", HitLocation::Head, 2, 0, {0, 10 * kIn, -30 * kIn}, flat},
      {"stance 7 poses prone", HitLocation::Legs, 7, 0, {0, 6 * kIn, 20 * kIn}, laid},
  };
  for (const Case& c : cases) {
    const eng::Transform tf = hitbox_pose(c.location, c.stance, c.lean);
    expect_near(tf.translation, c.at, c.what);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(tf.rotation, c.rotation)), 1.0f, 1e-6f) << c.what;
    EXPECT_EQ(tf.scale, glm::vec3(1.0f)) << c.what;
  }
  // Laid down, the legs box's 34 inches run from front to back.
  expect_near(hitbox_pose(HitLocation::Legs, 2, 0).rotation * glm::vec3(0, 1, 0), {0, 0, 1}, "legs along z");
}

}  // namespace
}  // namespace combat
