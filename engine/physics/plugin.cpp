/*
 * Mirrors collider components into the collision world held by SpatialQuery and writes simulated
 * poses back to the entities. In PostUpdate, once transforms are propagated, four chained stages
 * run: global transforms become Position and Rotation, changed components update the bodies, the
 * simulation steps, and the collider tree is maintained. New colliders are also admitted during
 * StateTransition. Observers apply collider removal and disabling immediately, while a lost
 * RigidBody or CollisionLayers is queued in PendingRebuild for the next update stage. The step
 * does nothing unless SimulationSettings enables it.
 */
#include "engine/physics/plugin.hpp"
#include "engine/physics/pending_rebuild.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"

namespace eng::physics {

namespace {

// Components the entity lacks leave the BodyDesc defaults in place. Without a RigidBody the
// collider becomes QueryOnly.
BodyDesc desc_of(const World& world, Entity e, const Collider& c) {
  BodyDesc d;
  d.shape = c.shape;
  if (const auto* p = world.get<const Position>(e)) d.pose.position = p->value;
  if (const auto* r = world.get<const Rotation>(e)) d.pose.rotation = r->value;
  if (const auto* l = world.get<const CollisionLayers>(e)) d.layers = *l;
  if (const auto* rb = world.get<const RigidBody>(e)) {
    d.kind = rb->kind;
    d.mass = rb->mass;
    d.friction = rb->friction;
    d.restitution = rb->restitution;
  } else {
    d.kind = BodyKind::QueryOnly;
  }
  return d;
}

// Brings the entity's body in line with its components. Unless forced, a
// body that already has this shape and kind is only re-posed and re-layered.
void rebuild(World& world, CollisionWorld& cw, Entity e, bool force) {
  const Collider* c = world.get<const Collider>(e);
  if (!c) return;
  BodyDesc d = desc_of(world, e, *c);
  const Shape* current = cw.shape(e);
  // This shortcut does not carry over mass, friction or restitution, so callers must force a
  // rebuild when those may have changed.
  if (!force && current && *current == c->shape && cw.kind(e) == d.kind) {
    cw.set_layers(e, d.layers);
    cw.set_pose(e, d.pose);
    return;
  }
  // A body that cannot be simulated stays a static collider.
  if (!cw.add(e, d)) {
    d.kind = BodyKind::Static;
    (void)cw.add(e, d);
  }
  // BodyDesc has no disabled flag, so the state has to be applied again after the body is added.
  if (world.has<ColliderDisabled>(e)) cw.set_enabled(e, false);
}

// World matrix of an entity from its own and its ancestors' transforms, for
// entities whose GlobalTransform has not been propagated yet.
glm::mat4 chain_matrix(const World& world, Entity e) {
  glm::mat4 m(1.0f);
  // The depth limit also ends the walk if the parent links form a loop. An ancestor without a
  // Transform stops it too, and anything above that one is ignored.
  for (int depth = 0; depth < 64 && !e.is_null(); ++depth) {
    const Transform* t = world.get<const Transform>(e);
    if (!t) break;
    // Parents multiply from the left: a child at x = 2 under a parent at x = 10 ends up at x = 12.
    m = t->to_matrix() * m;
    const ChildOf* link = world.get<const ChildOf>(e);
    e = link ? link->parent : Entity{};
  }
  return m;
}

// A missing settings resource counts as switched off.
bool simulating(const World& world) {
  const auto* s = world.try_resource<SimulationSettings>();
  return s && s->enabled;
}

}  // namespace

Pose pose_of_matrix(const glm::mat4& m) {
  glm::vec3 cols[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
  glm::vec3 scale(glm::length(cols[0]), glm::length(cols[1]), glm::length(cols[2]));
  // A mirrored matrix is not a rotation and has no quaternion. Flipping the sign of one scale
  // restores a proper basis: for a scale of (-2,1,1), scale.x becomes -2, the first column becomes
  // (1,0,0) and the rotation is the identity.
  if (glm::determinant(glm::mat3(m)) < 0.0f) scale.x = -scale.x;
  glm::mat3 r(1.0f);
  // An axis with zero or non-finite scale keeps its identity column, which avoids a division that
  // would spread NaN into the rotation.
  for (int i = 0; i < 3; ++i)
    if (scale[i] != 0.0f && std::isfinite(scale[i])) r[i] = cols[i] / scale[i];
  return Pose{glm::vec3(m[3]), glm::normalize(glm::quat_cast(r))};
}

ColliderTreeSettings collider_tree_settings(std::span<const std::string> perfold_entries) {
  ColliderTreeSettings s;
  for (const std::string& entry : perfold_entries)
    if (entry == "all" || entry == kPerfOldPhysicsEntry) s.tree.in_place = false;
  return s;
}

SimulationSettings SimulationSettings::from_env() {
  SimulationSettings s;
  s.enabled = base::env_present("TARNWICK_FULL_PHYSICS");
  return s;
}

void configure_physics_schedule(App& app) {
  app.schedule(PostUpdate).set_ambiguity_is_error(base::env_present("TARNWICK_PHYSICS_STRICT"));
}

void sync_collider_poses(World& world) {
  // While the simulation runs it owns the poses of dynamic bodies. step_simulation writes their
  // GlobalTransform, and without this skip that change would be read back as if it were a new
  // placement.
  bool skip_dynamic = simulating(world);
  // Poses are collected first and written after the loop, so the queried components are not
  // modified during iteration.
  std::vector<std::pair<Entity, Pose>> writes;
  for (auto [e, gt, pos, rot] :
       world.query<const GlobalTransform, const Position, const Rotation>(Changed<GlobalTransform>{})) {
    if (skip_dynamic) {
      const auto* rb = world.get<const RigidBody>(e);
      if (rb && rb->kind == BodyKind::Dynamic) continue;
    }
    writes.emplace_back(e, pose_of_matrix(gt.matrix));
  }
  for (const auto& [e, pose] : writes) {
    // update_collision_world reacts to changes of Position and Rotation, so an equal pose should
    // not be written as a new one.
    world.set_if_changed(e, Position{pose.position});
    world.set_if_changed(e, Rotation{pose.rotation});
  }
}

void update_collision_world(World& world) {
  CollisionWorld& cw = world.resource_mut<SpatialQuery>().world();
  std::vector<Entity> pending = std::move(world.resource<PendingRebuild>().entities);
  // Cleared explicitly, because the queue is not certain to be empty after the line above.
  // Entities left in it would be force-rebuilt on every run.
  world.resource_mut<PendingRebuild>().entities.clear();
  std::vector<Entity> rebuilt = pending;
  for (auto [e, c] : world.query<const Collider>(Changed<Collider>{})) rebuilt.push_back(e);
  for (auto [e, rb] : world.query<const RigidBody>(Changed<RigidBody>{}, With<Collider>{})) rebuilt.push_back(e);
  // An entity can arrive from the queue and from both queries. Sorting and removing duplicates
  // rebuilds it once.
  std::sort(rebuilt.begin(), rebuilt.end());
  rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
  // New settings of a body that already existed need a new Bullet body.
  std::vector<Entity> forced = pending;
  // A RigidBody that was only just added is not forced. If it turns a query-only collider into
  // another kind, rebuild notices the difference itself; if admit_new_colliders has already built
  // the body, it is not built twice.
  for (auto [e, rb] : world.query<const RigidBody>(Changed<RigidBody>{}, With<Collider>{}))
    if (!world.is_added<RigidBody>(e)) forced.push_back(e);
  // The binary search below needs sorted input; duplicates do no harm to it.
  std::sort(forced.begin(), forced.end());
  for (Entity e : rebuilt)
    if (world.is_alive(e)) rebuild(world, cw, e, std::binary_search(forced.begin(), forced.end(), e));

  // Poses and layers are applied after the rebuilds, so they go to the current bodies. An entity
  // whose position and rotation both changed gets the same pose twice.
  auto moved = [&](Entity e, const Position& p, const Rotation& r) { cw.set_pose(e, Pose{p.value, r.value}); };
  for (auto [e, p, r] : world.query<const Position, const Rotation>(Changed<Position>{}, With<Collider>{})) moved(e, p, r);
  for (auto [e, p, r] : world.query<const Position, const Rotation>(Changed<Rotation>{}, With<Collider>{})) moved(e, p, r);
  for (auto [e, l] : world.query<const CollisionLayers>(Changed<CollisionLayers>{}, With<Collider>{}))
    cw.set_layers(e, l);
}

void admit_new_colliders(World& world) {
  // Entities are gathered first because the loop below writes components.
  std::vector<Entity> added;
  for (auto [e, c] : world.query<const Collider>(Added<Collider>{})) added.push_back(e);
  if (added.empty()) return;
  CollisionWorld& cw = world.resource_mut<SpatialQuery>().world();
  for (Entity e : added) {
    // An entity without a Transform keeps the Position and Rotation it was given.
    if (world.has<Transform>(e)) {
      Pose pose = pose_of_matrix(chain_matrix(world, e));
      world.set_if_changed(e, Position{pose.position});
      world.set_if_changed(e, Rotation{pose.rotation});
    }
    // Not forced, so a body that already matches is only re-posed. The later update stage can meet
    // the same collider again and takes the same short path.
    rebuild(world, cw, e, false);
  }
}

void step_simulation(World& world) {
  const auto& settings = world.resource<SimulationSettings>();
  if (!settings.enabled) return;
  CollisionWorld& cw = world.resource_mut<SpatialQuery>().world();
  if (const auto* g = world.try_resource<Gravity>()) cw.set_gravity(g->value);
  float dt = 0.0f;
  // Without a Time resource the world is stepped by zero seconds.
  if (const auto* time = world.try_resource<Time>()) dt = time->delta_secs();
  cw.step(dt, settings.max_substeps, settings.fixed_dt);

  const auto* sync = world.try_resource<TransformSyncSettings>();
  bool to_transform = !sync || sync->position_to_transform;
  for (const auto& [e, pose] : cw.take_moved_bodies()) {
    // A moved body may belong to an entity that has died in the meantime.
    if (!world.is_alive(e)) continue;
    world.set_if_changed(e, Position{pose.position});
    world.set_if_changed(e, Rotation{pose.rotation});
    if (!to_transform) continue;
    const Transform* tf = world.get<const Transform>(e);
    if (!tf) continue;
    glm::mat4 global = glm::translate(glm::mat4(1.0f), pose.position) * glm::mat4_cast(pose.rotation);
    glm::mat4 local = global;
    // Transform is relative to the parent, so the parent's matrix is divided out: a body at x = 12
    // under an unrotated parent at x = 10 gets a local x of 2. With no parent, or one without a
    // GlobalTransform, the world pose is used directly.
    if (const auto* link = world.get<const ChildOf>(e))
      if (const auto* parent = world.get<const GlobalTransform>(link->parent)) local = glm::inverse(parent->matrix) * global;
    Pose lp = pose_of_matrix(local);
    // Starting from the existing Transform preserves its scale, which a physics pose does not
    // carry.
    Transform next = *tf;
    next.translation = lp.position;
    next.rotation = lp.rotation;
    world.set_if_changed(e, next);
    // Propagation has already run by this stage, so the new global matrix is written here for
    // readers later in the same frame.
    world.set_if_changed(e, GlobalTransform{global * glm::scale(glm::mat4(1.0f), tf->scale)});
  }
}

void maintain_collider_tree(World& world) {
  CollisionWorld& cw = world.resource_mut<SpatialQuery>().world();
  // Settings go in before the maintenance call, so a change takes effect in the same run.
  if (const auto* s = world.try_resource<ColliderTreeSettings>()) cw.set_tree_settings(s->tree);
  cw.maintain_tree();
}

void PhysicsPlugin::build(App& app) {
  app.init_resource<SpatialQuery>();
  app.init_resource<PendingRebuild>();
  app.init_resource<Gravity>();
  app.init_resource<TransformSyncSettings>();
  app.init_resource<ColliderTreeSettings>();
  app.init_resource<SimulationSettings>();

  // Removals and disabling reach Bullet at once, so no query sees a collider
  // whose entity is gone. The resource may already be gone at teardown.
  app.add_observer([](World& w, const OnRemove<Collider>& ev) {
    if (auto* sq = w.try_resource_mut<SpatialQuery>()) sq->world().remove(ev.entity);
  });
  app.add_observer([](World& w, const OnAdd<ColliderDisabled>& ev) {
    if (auto* sq = w.try_resource_mut<SpatialQuery>()) sq->world().set_enabled(ev.entity, false);
  });
  app.add_observer([](World& w, const OnRemove<ColliderDisabled>& ev) {
    if (auto* sq = w.try_resource_mut<SpatialQuery>()) sq->world().set_enabled(ev.entity, true);
  });
  // The rebuild is deferred to update_collision_world. With no RigidBody left by then, desc_of
  // describes the collider as QueryOnly.
  app.add_observer([](World& w, const OnRemove<RigidBody>& ev) {
    if (auto* p = w.try_resource_mut<PendingRebuild>()) p->entities.push_back(ev.entity);
  });
  // A Changed query cannot match a component that is gone, so the removal has to be recorded here.
  // The rebuild then falls back to the default layers.
  app.add_observer([](World& w, const OnRemove<CollisionLayers>& ev) {
    if (auto* p = w.try_resource_mut<PendingRebuild>()) p->entities.push_back(ev.entity);
  });

  // The order matters: bodies need the synced poses before they are updated, the step needs the
  // updated bodies, and tree maintenance must see where the step left them.
  app.configure_sets(PostUpdate, {PhysicsSet::SyncPoses, PhysicsSet::UpdateWorld, PhysicsSet::Step,
                                  PhysicsSet::MaintainTree})
      .chain()
      .after(TransformSystems::Propagate);
  // Runs after the transition is applied, so colliders spawned by it get their bodies without
  // waiting for update_collision_world.
  app.add_systems(StateTransition, admit_new_colliders)
      .after(App::StateTransitionSet::Apply)
      .reads<Collider, RigidBody, CollisionLayers, Transform, ChildOf>()
      .writes<Position, Rotation, SpatialQuery>();
  // Each system declares what it touches, for schedules that refuse
  // unordered conflicting access.
  app.add_systems(PostUpdate, sync_collider_poses)
      .in_set(PhysicsSet::SyncPoses)
      .run_if([](const World& w) {
        // Missing settings count as enabled, matching the default step_simulation uses for the
        // opposite direction.
        const auto* s = w.try_resource<TransformSyncSettings>();
        return !s || s->transform_to_position;
      })
      .reads<GlobalTransform, RigidBody, SimulationSettings, TransformSyncSettings>()
      .writes<Position, Rotation>();
  app.add_systems(PostUpdate, update_collision_world)
      .in_set(PhysicsSet::UpdateWorld)
      .reads<Collider, RigidBody, Position, Rotation, CollisionLayers>()
      .writes<SpatialQuery, PendingRebuild>();
  app.add_systems(PostUpdate, step_simulation)
      .in_set(PhysicsSet::Step)
      .reads<SimulationSettings, Gravity, Time, TransformSyncSettings, ChildOf>()
      .writes<SpatialQuery, Position, Rotation, Transform, GlobalTransform>();
  app.add_systems(PostUpdate, maintain_collider_tree)
      .in_set(PhysicsSet::MaintainTree)
      .reads<ColliderTreeSettings>()
      .writes<SpatialQuery>();
}

}  // namespace eng::physics
