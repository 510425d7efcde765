/*
 * Runs a real App with the transform and physics plugins frame by frame and checks the results
 * through layer-filtered rays and component values. Tests built on the fixture share a floor, then
 * edit the world and call app.update() wherever a change has to travel from Transform through
 * propagation into the collision world. Edits checked without an update in between must take
 * effect at once. The tests after those exercise settings parsing, matrix decomposition and the
 * schedule's strict mode without the fixture.
 */
#include "engine/physics/plugin.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"

namespace eng::physics {
namespace {

// Separate bits, so a ray masked for one layer passes through colliders on the other.
constexpr std::uint32_t kWorld = 0x2, kHitbox = 0x8;

class PhysicsApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed 16 ms frame makes the simulated time depend on the number of updates alone, not on
    // the machine's speed.
    app.insert_resource(TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<TransformPlugin>();
    app.add_plugin<PhysicsPlugin>();
    // Centred at y = -0.5 with half height 0.5, the floor has its top at y = 0, so a downward
    // ray's hit distance equals its starting height.
    floor = app.world().spawn(Transform::from_xyz(0, -0.5f, 0), Collider{Shape::box({20, 0.5f, 20})},
                              CollisionLayers{kWorld, 0}, RigidBody{});
  }
  World& w() { return app.world(); }
  const SpatialQuery& spatial() { return w().resource<const SpatialQuery>(); }
  // The ray is 20 long; start points must lie within that reach of the surface they are meant to
  // hit.
  std::optional<RayHit> down_from(glm::vec3 p, std::uint32_t mask) {
    return spatial().cast_ray(Ray{p, {0, -1, 0}, 20}, QueryFilter::layers(mask));
  }

  App app;
  Entity floor;
};

TEST_F(PhysicsApp, CollidersFollowTheirGlobalTransform) {
  app.update();
  auto hit = down_from({3, 5, 3}, kWorld);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, floor);
  EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);

  // A hit box under a pawn: query-only, placed by the parent's transform.
  Entity pawn = w().spawn(Transform::from_xyz(2, 0, 0));
  // The local y of 1.651 under a pawn at x = 2 propagates to (2, 1.651, 0), so the ray meets the
  // sphere's top at 1.778.
  Entity head = w().spawn(Transform::from_xyz(0, 1.651f, 0), ChildOf{pawn}, Collider{Shape::sphere(0.127f)},
                          CollisionLayers{kHitbox, 0});
  app.update();
  hit = down_from({2, 5, 0}, kHitbox);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, head);
  EXPECT_NEAR(hit->point.y, 1.651f + 0.127f, 1e-4f);

  // Only the parent moves. The child's own Transform stays unchanged, so the collider can follow
  // only through its propagated GlobalTransform.
  w().get_mut<Transform>(pawn)->translation = {-4, 0, 1};
  app.update();
  // The old place must be empty as well: a stale pose in the query tree would still give a hit
  // here.
  EXPECT_FALSE(down_from({2, 5, 0}, kHitbox).has_value());
  hit = down_from({-4, 5, 1}, kHitbox);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, head);
  EXPECT_NEAR(w().get<Position>(head)->value.x, -4.0f, 1e-5f);
}

enum class Phase { Menu, Match };
// Keeps the result of a query made during Update, before that frame's PostUpdate physics systems
// have run.
struct Probe {
  std::optional<RayHit> hit;
};

void spawn_map(World& world) {
  // The box ends up at (10, 1, 0) only if the parent's offset is applied, although propagation has
  // not yet run for these entities when the probe casts its ray.
  Entity base = world.spawn(Transform::from_xyz(10, 0, 0));
  world.spawn(Transform::from_xyz(0, 1, 0), ChildOf{base}, Collider{Shape::box({1, 1, 1})},
              CollisionLayers{0x40, 0}, RigidBody{});
}
void probe_map(World& world) {
  world.resource_mut<Probe>().hit =
      world.resource<SpatialQuery>().cast_ray(Ray{{10, 5, 0}, {0, -1, 0}, 10}, QueryFilter::layers(0x40));
}

TEST_F(PhysicsApp, CollidersSpawnedOnEnteringAStateAreThereForThatFramesUpdate) {
  app.init_state(Phase::Menu);
  app.init_resource<Probe>();
  app.add_systems(OnEnter(Phase::Match), spawn_map);
  app.add_systems(Update, probe_map);
  // A frame in Menu finds nothing, which ties the later hit to the state change.
  app.update();
  EXPECT_FALSE(w().resource<Probe>().hit.has_value());
  // The request is applied within the next update: OnEnter spawns the map, then Update probes it
  // in the same frame.
  w().resource_mut<NextState<Phase>>().set(Phase::Match);
  app.update();
  ASSERT_TRUE(w().resource<Probe>().hit.has_value());
  EXPECT_NEAR(w().resource<Probe>().hit->distance, 3.0f, 1e-4f);  // top of the box at y = 2
}

TEST_F(PhysicsApp, UnchangedTransformsLeaveBulletUntouched) {
  w().spawn(Transform::from_xyz(0, 3, 0), Collider{Shape::box({1, 1, 1})}, RigidBody{});
  app.update();
  // Read after the first frame, which has to place the new bodies; from here on any increase is a
  // needless write.
  std::uint64_t writes = spatial().world().pose_writes();
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(spatial().world().pose_writes(), writes);
}

TEST_F(PhysicsApp, ScaleNeverReachesTheCollider) {
  Entity box = w().spawn(Transform::from_xyz(0, 3, 0).with_scale({2, 2, 2}), Collider{Shape::box({1, 1, 1})},
                         CollisionLayers{0x10, 0});
  app.update();
  auto hit = down_from({0, 10, 0}, 0x10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, box);
  // Centre 3 plus the unscaled half height 1 gives 4; had the scale of 2 been applied, the top
  // would be at 5.
  EXPECT_NEAR(hit->point.y, 4.0f, 1e-4f);
}

TEST_F(PhysicsApp, DisableRemoveLayersAndDespawn) {
  app.update();
  ASSERT_TRUE(down_from({0, 5, 0}, kWorld).has_value());
  // Disabling and enabling are checked without an update in between, so queries must see both at
  // once.
  w().insert(floor, ColliderDisabled{});
  EXPECT_FALSE(down_from({0, 5, 0}, kWorld).has_value());
  w().remove<ColliderDisabled>(floor);
  EXPECT_TRUE(down_from({0, 5, 0}, kWorld).has_value());

  // Changed layers, in contrast, are looked up only after an update has carried them over.
  w().insert(floor, CollisionLayers{0x20, 0});
  app.update();
  EXPECT_FALSE(down_from({0, 5, 0}, kWorld).has_value());
  EXPECT_TRUE(down_from({0, 5, 0}, 0x20).has_value());

  w().remove<Collider>(floor);
  EXPECT_FALSE(spatial().world().contains(floor));
  // A collider put back on the same entity must be admitted again like a new one.
  w().insert(floor, Collider{Shape::box({20, 0.5f, 20})});
  app.update();
  EXPECT_TRUE(spatial().world().contains(floor));
  w().despawn(floor);
  EXPECT_FALSE(spatial().world().contains(floor));
}

TEST_F(PhysicsApp, SimulatedBodiesWriteTheirTransforms) {
  w().resource_mut<SimulationSettings>().enabled = true;
  // Contacts need both sides' filters to name the other's layers.
  w().insert(floor, CollisionLayers{kWorld, kAllLayers});
  Entity ball = w().spawn(Transform::from_xyz(0, 2, 0), Collider{Shape::sphere(0.25f)},
                          RigidBody{BodyKind::Dynamic, 1.0f});
  // 150 frames of 16 ms are 2.4 s. Falling 1.75 m takes about 0.6 s, which leaves the rest for the
  // ball to settle with its centre one radius above the floor.
  for (int i = 0; i < 150; ++i) app.update();
  EXPECT_NEAR(w().get<Transform>(ball)->translation.y, 0.25f, 0.03f);
  // The simulated pose has to arrive in the local, global and physics components alike, or the
  // next sync would work from disagreeing values.
  EXPECT_NEAR(w().get<GlobalTransform>(ball)->translation().y, 0.25f, 0.03f);
  EXPECT_NEAR(w().get<Position>(ball)->value.y, 0.25f, 0.03f);
}

TEST_F(PhysicsApp, SimulationOffLeavesDynamicBodiesWhereTheyAre) {
  Entity ball = w().spawn(Transform::from_xyz(0, 2, 0), Collider{Shape::sphere(0.25f)},
                          RigidBody{BodyKind::Dynamic, 1.0f});
  for (int i = 0; i < 20; ++i) app.update();
  // Exact equality is intended: with no simulation the value 2.0 must come through without even a
  // rounding change.
  EXPECT_EQ(w().get<Transform>(ball)->translation.y, 2.0f);
}

TEST(PhysicsSettings, TreeSettingsFollowThePerfOldList) {
  // Entries must match whole: " physics" with its leading space does not count, and an empty entry
  // does not disturb the match after it.
  std::vector<std::string> none = {"ui", " physics"}, all = {"ui", "all"}, physics = {"", "physics"};
  EXPECT_TRUE(collider_tree_settings(none).tree.in_place);
  EXPECT_FALSE(collider_tree_settings(all).tree.in_place);
  EXPECT_FALSE(collider_tree_settings(physics).tree.in_place);
  ColliderTreeSettings d = collider_tree_settings({});
  EXPECT_TRUE(d.tree.adaptive);
  EXPECT_FLOAT_EQ(d.tree.reinsert_threshold, 0.15f);
  EXPECT_FLOAT_EQ(d.tree.rebuild_threshold, 0.45f);
}

TEST(PoseOfMatrix, DropsScaleAndKeepsRotation) {
  glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  Transform t = Transform::from_xyz(1, 2, 3).with_rotation(q).with_scale({2, 3, 4});
  Pose p = pose_of_matrix(t.to_matrix());
  EXPECT_NEAR(glm::length(p.position - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  // q and -q describe the same rotation, so the absolute dot product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(p.rotation, q)), 1.0f, 1e-5f);
  // A mirrored matrix gives its sign to the x scale: the rotation stays proper.
  Transform m = Transform::from_xyz(0, 0, 0).with_rotation(q).with_scale({-2, 3, 4});
  Pose pm = pose_of_matrix(m.to_matrix());
  // The negative scale sits on x, where the decomposition puts the sign, so q itself comes back. A
  // mirror on y would return q combined with a half turn about z.
  EXPECT_NEAR(std::abs(glm::dot(pm.rotation, q)), 1.0f, 1e-5f);
}

// TARNWICK_PHYSICS_STRICT: a system in the physics sets that writes the
// collision world with no order against the physics step stops the build;
// without the switch the schedule runs it in the order of addition.
void stray_collision_writer(World&) {}
TEST(PhysicsSchedule, StrictRefusesUnorderedConflicts) {
  // Unset, empty and "1" show that presence alone switches strict mode on.
  for (const char* value : {static_cast<const char*>(nullptr), "", "1"}) {
    if (value) ::setenv("TARNWICK_PHYSICS_STRICT", value, 1);
    else ::unsetenv("TARNWICK_PHYSICS_STRICT");
    // Each run builds its own App after the variable is set; with a value set, EXPECT_DEATH
    // executes it in a child process, so the abort does not end the test program.
    auto run = [] {
      App app;
      app.insert_resource(TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
      app.add_plugin<TransformPlugin>();
      app.add_plugin<PhysicsPlugin>();
      configure_physics_schedule(app);
      // The first update passes before the stray writer is added, showing that the plugin's own
      // systems have no unordered conflict.
      app.update();
      // After the collision world's update but unordered against the step, which writes it too.
      app.add_systems(PostUpdate, stray_collision_writer)
          .after(PhysicsSet::UpdateWorld)
          .writes<SpatialQuery>();
      app.update();
    };
    if (value)
      EXPECT_DEATH(run(), "conflicting access and no order in PostUpdate:\n  .*step_simulation.* and .*stray_collision_writer.*SpatialQuery")
          << value;
    else
      run();
    ::unsetenv("TARNWICK_PHYSICS_STRICT");
  }
}

}  // namespace
}  // namespace eng::physics
