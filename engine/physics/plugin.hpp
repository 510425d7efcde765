#pragma once
// The collision module in the ECS: collider components, the spatial query
// resource and the systems that keep Bullet's poses following the game's
// transforms (and, when simulation is on, the game's transforms following
// simulated bodies).
//
//   world.spawn(eng::Transform::from_xyz(0, 1, 0),
//               eng::physics::Collider{eng::physics::Shape::box({1, 1, 1})},
//               eng::physics::CollisionLayers{0x2, 0}, eng::physics::RigidBody{});
//   const auto& spatial = world.resource<const eng::physics::SpatialQuery>();
//   auto hit = spatial.cast_ray({origin, dir, 10.0f}, eng::physics::QueryFilter::layers(0x2));
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"

namespace eng::physics {

struct Position;
struct Rotation;

// The collision shape of an entity (one per entity; use a compound for more).
// Without a RigidBody the collider is query-only: found by queries, no
// contact response.
struct Collider {
  Shape shape;
  using required_components = eng::Requires<Position, Rotation, CollisionLayers>;
  friend bool operator==(const Collider&, const Collider&) = default;
};

// The collider's pose as Bullet sees it, kept apart from the transform.
struct Position {
  glm::vec3 value{0.0f};
  friend bool operator==(const Position&, const Position&) = default;
};
struct Rotation {
  glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};
  friend bool operator==(const Rotation&, const Rotation&) = default;
};

struct RigidBody {
  BodyKind kind = BodyKind::Static;
  float mass = 1.0f;
  float friction = 0.5f;
  float restitution = 0.0f;
  friend bool operator==(const RigidBody&, const RigidBody&) = default;
};

// Marker: the entity's collider is left out of every query and of simulation.
struct ColliderDisabled {};

// Resources.
struct Gravity {
  glm::vec3 value{0.0f, -9.81f, 0.0f};
  friend bool operator==(const Gravity&, const Gravity&) = default;
};

struct TransformSyncSettings {
  bool propagate_before_physics = true;  // physics runs after transform propagation
  bool transform_to_position = true;     // sync_collider_poses runs
  bool position_to_transform = true;     // simulated bodies write their transforms
  bool transform_to_collider_scale = false;  // scale never reaches colliders
};

struct ColliderTreeSettings {
  TreeSettings tree;
};

// The entry of the TARNWICK_PERFOLD list that moves the collider tree's
// optimisation to background tasks (as does "all").
inline constexpr std::string_view kPerfOldPhysicsEntry = "physics";
// Adaptive optimisation with thresholds 0.15 and 0.45, in place; on
// background tasks instead when the list holds "all" or the physics entry.
ColliderTreeSettings collider_tree_settings(std::span<const std::string> perfold_entries);

// Rigid-body simulation: off unless a feature switches it on.
struct SimulationSettings {
  bool enabled = false;
  int max_substeps = 4;
  float fixed_dt = 1.0f / 120.0f;

  // Simulation on when TARNWICK_FULL_PHYSICS is present (any value).
  static SimulationSettings from_env();
};

// The schedule the physics systems run in (PostUpdate, their sets) with the
// engine's default build settings; with TARNWICK_PHYSICS_STRICT present (any
// value) two of its systems with conflicting declared access and no order
// between them stop the build instead of keeping the order of addition.
void configure_physics_schedule(App& app);

// The collision world as a resource. Its query methods are const and safe
// to call from several threads at once inside one system.
class SpatialQuery {
 public:
  SpatialQuery() : world_(std::make_unique<CollisionWorld>()) {}

  std::optional<RayHit> cast_ray(const Ray& ray, const QueryFilter& filter = {}) const {
    return world_->cast_ray(ray, filter);
  }
  bool ray_blocked(const Ray& ray, const QueryFilter& filter = {}) const { return world_->ray_blocked(ray, filter); }
  std::vector<RayHit> cast_ray_all(const Ray& ray, const QueryFilter& filter = {},
                                   std::size_t max_hits = SIZE_MAX) const {
    return world_->cast_ray_all(ray, filter, max_hits);
  }
  std::optional<ShapeHit> cast_shape(const Shape& shape, const Pose& start, glm::vec3 direction, float max_distance,
                                     CastMode mode, const QueryFilter& filter = {}) const {
    return world_->cast_shape(shape, start, direction, max_distance, mode, filter);
  }
  std::vector<Entity> overlap_shape(const Shape& shape, const Pose& pose, const QueryFilter& filter = {}) const {
    return world_->overlap_shape(shape, pose, filter);
  }
  bool any_overlap(const Shape& shape, const Pose& pose, const QueryFilter& filter = {}) const {
    return world_->any_overlap(shape, pose, filter);
  }
  std::vector<Entity> overlap_aabb(glm::vec3 min, glm::vec3 max, const QueryFilter& filter = {}) const {
    return world_->overlap_aabb(min, max, filter);
  }
  std::vector<Entity> point_inside(glm::vec3 point, const QueryFilter& filter = {}) const {
    return world_->point_inside(point, filter);
  }

  CollisionWorld& world() { return *world_; }
  const CollisionWorld& world() const { return *world_; }

 private:
  std::unique_ptr<CollisionWorld> world_;
};

// The module's PostUpdate steps, in this order, after transform propagation.
enum class PhysicsSet { SyncPoses, UpdateWorld, Step, MaintainTree };

// Copies each changed GlobalTransform into Position and Rotation (scale is
// dropped; values that are equal are not written).
void sync_collider_poses(World& world);
// Brings Bullet up to date with new and changed colliders, poses and layers.
void update_collision_world(World& world);
// Makes colliders spawned since its last run queryable at once, placed by
// their transforms before those are propagated (runs after the state
// transition, so what a match's start-up spawns is there for the first Update).
void admit_new_colliders(World& world);
// Steps the simulation when it is on, then writes simulated poses back.
void step_simulation(World& world);
// Re-balances the query tree after the frame's changes.
void maintain_collider_tree(World& world);

// The rotation and translation of a world matrix, its scale removed: each
// axis' scale is its column's length, x taking the sign of the determinant.
Pose pose_of_matrix(const glm::mat4& m);

struct PhysicsPlugin : EnginePlugin {
  void build(App& app) override;
};

}  // namespace eng::physics
