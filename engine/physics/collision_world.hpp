#pragma once
// The collision world: colliders on Bullet, keyed by the entity that owns
// them, with the spatial queries the game asks of them and, where a feature
// switches it on, rigid-body simulation.
//
// Queries are const and may run on several threads at once; nothing may
// change the world (add, remove, move, step) while any query runs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/shape.hpp"
#include "engine/physics/types.hpp"

namespace eng::physics {

enum class BodyKind : std::uint8_t {
  Static,     // world geometry: never moves in simulation, may be re-posed
  QueryOnly,  // found by queries, takes part in no contact response
  Kinematic,  // moved by its pose; pushes simulated bodies
  Dynamic,    // simulated (needs a convex or compound shape and a mass)
};

struct BodyDesc {
  Shape shape;
  Pose pose{};
  CollisionLayers layers{};
  BodyKind kind = BodyKind::Static;
  float mass = 1.0f;  // Dynamic only
  float friction = 0.5f;
  float restitution = 0.0f;
  float linear_damping = 0.0f;
  float angular_damping = 0.0f;
};

// Settings of the tree that answers spatial queries. Changes (added, removed
// and moved colliders) accumulate until their share of the tree's leaves
// reaches a threshold: past the first the tree reinserts that many leaves,
// past the second it is rebuilt whole.
struct TreeSettings {
  bool adaptive = true;
  float reinsert_threshold = 0.15f;
  float rebuild_threshold = 0.45f;
  // Whether the optimisation runs in place (during maintain_tree) or is left
  // for a background pass. Bullet's tree cannot be rebuilt beside readers,
  // so the background pass also runs in maintain_tree, after the frame's
  // changes, and never during queries.
  bool in_place = true;
};

// Distance joints keep the distance between the two frames' origins within
// [lower, upper] and leave both bodies free to turn about them.
enum class JointKind : std::uint8_t { Fixed, Spherical, Revolute, Prismatic, Distance };

struct JointDesc {
  JointKind kind = JointKind::Spherical;
  BodyEntity a{};
  BodyEntity b{};  // a body, or null for the world
  // Anchor frames in each body's local space (in world space when b is null);
  // revolute joints turn about the frame's z axis, prismatic joints slide
  // along its x axis.
  Pose frame_a{};
  Pose frame_b{};
  // Revolute: angle limits (radians); prismatic: travel limits (metres);
  // distance: the range of the anchors' distance (metres; lower == upper
  // holds it exactly, upper may be infinite, a negative lower counts as 0).
  float lower = 1.0f;
  float upper = -1.0f;  // lower > upper: no limit; a distance joint keeps
                        // the distance its anchors have when it is added
};

using JointId = std::uint32_t;

// The colliders of the world by body kind, in the order dynamic, kinematic,
// static, query-only (colliders that belong to no body): how many are in the
// world and how many of those moved in the current step (the changes since
// the last maintain_tree, which starts the next step). A collider moved
// twice in one step counts once.
// Beside them, what the tree's upkeep did since the world was made: whole
// rebuilds and partial reinsertions (as TreeSettings' thresholds decide).
struct ColliderTreeCounts {
  std::array<std::size_t, 4> total{};
  std::array<std::uint64_t, 4> moved{};
  std::uint64_t rebuilds = 0;
  std::uint64_t reinsertions = 0;
};
// The index of a body kind in ColliderTreeCounts.
std::size_t collider_tree_index(BodyKind kind);

class CollisionWorld {
 public:
  CollisionWorld();
  ~CollisionWorld();
  CollisionWorld(const CollisionWorld&) = delete;
  CollisionWorld& operator=(const CollisionWorld&) = delete;

  // One collision object per entity: adding again replaces the old one.
  // Fails for a dynamic body with a triangle mesh or a mass not above 0.
  base::Result<void> add(BodyEntity entity, const BodyDesc& desc);
  bool remove(BodyEntity entity);
  bool contains(BodyEntity entity) const;
  std::size_t size() const;
  // The entity's collider shape and body kind, when it has a collider.
  const Shape* shape(BodyEntity entity) const;
  std::optional<BodyKind> kind(BodyEntity entity) const;

  // Moves a collider; returns false when the entity has none. An equal pose
  // leaves the collider untouched.
  bool set_pose(BodyEntity entity, const Pose& pose);
  std::optional<Pose> pose(BodyEntity entity) const;
  bool set_layers(BodyEntity entity, CollisionLayers layers);
  std::optional<CollisionLayers> layers(BodyEntity entity) const;
  // A disabled collider stays registered but no query or simulation sees it.
  bool set_enabled(BodyEntity entity, bool enabled);
  bool enabled(BodyEntity entity) const;
  // Counts pose writes that reached Bullet (for tests of change tracking).
  std::uint64_t pose_writes() const;

  void set_tree_settings(const TreeSettings& settings);
  const TreeSettings& tree_settings() const;
  // Re-balances the query tree after changes, as the settings say, and
  // starts a new step of ColliderTreeCounts' moved counts.
  void maintain_tree();
  const ColliderTreeCounts& tree_counts() const;
  // A count that grows whenever a query asking with `mask` could come to a
  // different answer: a collider with a membership in the mask is added,
  // removed, moved (by its pose or the simulation), enabled, disabled or
  // given other layers, or takes another place in the order the query tree
  // offers colliders (which decides the hit kept among equally near ones).
  // While it stays the same, such a query asked again gives the same answer
  // bit for bit.
  std::uint64_t change_count(std::uint32_t mask) const;

  // --- queries -----------------------------------------------------------
  std::optional<RayHit> cast_ray(const Ray& ray, const QueryFilter& filter = {}) const;
  // Whether anything the filter accepts lies on the ray: cast_ray(...)
  // has a value, without finding which hit is nearest.
  bool ray_blocked(const Ray& ray, const QueryFilter& filter = {}) const;
  // The same answer, naming a collider that blocks the ray (the first one
  // the walk meets, not the nearest); none when nothing does.
  std::optional<BodyEntity> ray_blocker(const Ray& ray, const QueryFilter& filter = {}) const;
  // Whether this one collider, as it is now, blocks the ray as ray_blocked
  // would count it (in the world, enabled, accepted by the filter, hit within
  // the ray's length). When it does, ray_blocked gives true without a walk.
  bool ray_blocked_by(BodyEntity entity, const Ray& ray, const QueryFilter& filter = {}) const;
  // Every collider along the ray (its nearest hit), nearest first.
  std::vector<RayHit> cast_ray_all(const Ray& ray, const QueryFilter& filter = {},
                                   std::size_t max_hits = SIZE_MAX) const;
  // Sweeps a convex shape from `start` along `direction` (normalised here).
  std::optional<ShapeHit> cast_shape(const Shape& shape, const Pose& start, glm::vec3 direction,
                                     float max_distance, CastMode mode, const QueryFilter& filter = {}) const;
  // Colliders the convex shape overlaps, in no particular order.
  std::vector<BodyEntity> overlap_shape(const Shape& shape, const Pose& pose, const QueryFilter& filter = {}) const;
  bool any_overlap(const Shape& shape, const Pose& pose, const QueryFilter& filter = {}) const;
  // Colliders whose bounds intersect the axis-aligned box.
  std::vector<BodyEntity> overlap_aabb(glm::vec3 min, glm::vec3 max, const QueryFilter& filter = {}) const;
  // Colliders with a convex part containing the point.
  std::vector<BodyEntity> point_inside(glm::vec3 point, const QueryFilter& filter = {}) const;

  // --- simulation ---------------------------------------------------------
  void set_gravity(glm::vec3 gravity);
  glm::vec3 gravity() const;
  // Advances dynamic bodies by dt in fixed sub-steps.
  void step(float dt, int max_substeps = 4, float fixed_dt = 1.0f / 120.0f);
  bool set_velocity(BodyEntity entity, glm::vec3 linear, glm::vec3 angular = glm::vec3(0.0f));
  std::optional<glm::vec3> linear_velocity(BodyEntity entity) const;
  bool apply_impulse(BodyEntity entity, glm::vec3 impulse, glm::vec3 world_point);
  // Dynamic bodies whose pose simulation changed since the last call.
  std::vector<std::pair<BodyEntity, Pose>> take_moved_bodies();
  base::Result<JointId> add_joint(const JointDesc& desc);
  bool remove_joint(JointId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Tests against one given shape at a given pose, outside any world; the hit's
// entity is null.
std::optional<RayHit> ray_against_shape(const Shape& shape, const Pose& pose, const Ray& ray);
std::optional<ShapeHit> cast_against_shape(const Shape& moving, const Pose& start, glm::vec3 direction,
                                           float max_distance, CastMode mode, const Shape& target,
                                           const Pose& target_pose);
bool shapes_overlap(const Shape& a, const Pose& pose_a, const Shape& b, const Pose& pose_b);

}  // namespace eng::physics
