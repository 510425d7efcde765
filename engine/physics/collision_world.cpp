/*
 * Keeps a set of collidable bodies in a Bullet dynamics world and answers ray, sweep, overlap and
 * point queries over them, next to stepping the simulation and holding joints. Queries gather
 * candidates from the broadphase's bounding volume trees and hand each leaf to a policy object,
 * which filters the body and runs the exact shape test. Changes to bodies go through attach,
 * detach and touch, which keep the broadphase, the joints' enabled state and the change counters
 * in agreement. Those counters drive maintain_tree, which repairs the trees once enough has
 * changed, and change_count, which tells a caller whether colliders on given layers may have
 * changed.
 */
#include "engine/physics/collision_world.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>

#include "engine/physics/distance_constraint.hpp"
#include "engine/physics/narrow.hpp"
#include "engine/physics/tree_upkeep.hpp"

namespace eng::physics {

using detail::to_bt;
using detail::to_glm;

namespace {

// The record behind one entity. Bullet holds raw pointers to the motion state and the object, and
// the object's user pointer leads back here, so a Body lives behind a unique_ptr and must not
// change its address while it is in the world.
struct Body {
  BodyEntity entity{};
  Shape shape;
  CollisionLayers layers;
  BodyKind kind = BodyKind::Static;
  // What the caller asked for, while in_world says whether Bullet currently has the object. attach
  // and detach bring the second in line with the first.
  bool enabled = true;
  bool in_world = false;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCollisionObject> object;
  btTransform reported;  // last pose handed out by take_moved_bodies
  std::uint64_t moved_in_step = 0;  // the step its last move was counted in
};

// Bullet's filter masks are ints. The conversion keeps all 32 bits, so layer 31 becomes the sign
// bit and still matches in a bitwise AND.
int filter_bits(std::uint32_t v) { return static_cast<int>(v); }

// Margin around ray and sweep paths when gathering candidates (metres).
constexpr btScalar kCandidatePad = 1e-3f;

// Follows leaf to proxy to collision object to Body. The last hop relies on add() having set the
// user pointer before the object entered the world.
const Body* body_of(const btDbvtNode* leaf) {
  auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
  auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return static_cast<const Body*>(object->getUserPointer());
}

// Tests run from cheap to costly: the layer mask, the exclusion list, then the caller's predicate.
// With memberships 0x2, a mask of 0x3 passes and 0x1 fails; a body with no memberships is
// invisible to every query. The body's own layers.filters play no part here, as they concern only
// contacts in the simulation.
bool accepts(const Body& b, const QueryFilter& f) {
  if ((b.layers.memberships & f.mask) == 0) return false;
  for (BodyEntity e : f.excluded)
    if (e == b.entity) return false;
  return !f.predicate || f.predicate(b.entity);
}

// Per-thread traversal stack: queries run on many threads at once.
btAlignedObjectArray<const btDbvtNode*>& traversal_stack() {
  // A thread has one stack for all its walks, so only one walk may run on it at a time. A filter
  // predicate is called in the middle of a walk and must not start another tree query.
  thread_local btAlignedObjectArray<const btDbvtNode*> stack;
  return stack;
}

bool unit_direction(glm::vec3 d, glm::vec3& out) {
  float len = glm::length(d);
  // Written as a negated comparison so that a NaN length fails too. On failure the output is left
  // untouched.
  if (!(len > 1e-12f) || !std::isfinite(len)) return false;
  out = d / len;
  return true;
}

// Callers' rotations are normalized here before they reach Bullet. A zero or non-finite quaternion
// has no direction to keep and becomes the identity, so a zeroed rotation means unrotated.
glm::quat unit(const glm::quat& q) {
  float len = glm::length(q);
  return len > 1e-12f && std::isfinite(len) ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

// Owns the Bullet world and everything it points at. Member order matters: the world takes the
// addresses of the dispatcher, broadphase, solver and configuration, so they come first and are
// destroyed after it.
struct CollisionWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unordered_map<BodyEntity, std::unique_ptr<Body>> bodies;
  std::unordered_map<JointId, std::unique_ptr<btTypedConstraint>> joints;
  JointId next_joint = 1;
  TreeSettings tree;
  // Tree changes since the last rebuild or reinsertion. One body may count several times;
  // maintain_tree weighs the total against the number of leaves.
  std::size_t changed = 0;
  std::uint64_t pose_writes = 0;
  ColliderTreeCounts counts;
  // Starts at 1 while a body's moved_in_step starts at 0, so a move before the first maintain_tree
  // call is counted.
  std::uint64_t tree_step = 1;
  // change_count's parts: one count per membership bit, and one for changes
  // that may reorder every collider.
  std::array<std::uint64_t, 32> layer_changes{};
  std::uint64_t reorders = 0;

  Impl() {
    // Leaves the search for overlapping pairs to the broadphase's collide pass, so inserting or
    // moving a proxy does not start one each time.
    broadphase.m_deferedcollide = true;
    world.setGravity(btVector3(0, -9.81f, 0));
  }
  // Bullet keeps raw pointers, so everything is taken out before it is freed. Joints go first:
  // detach ends in update_joints_of, which would otherwise read through them, and the map has to
  // be empty by then. Bodies follow because the world is destroyed after the map that owns them.
  ~Impl() {
    for (auto& [id, joint] : joints) world.removeConstraint(joint.get());
    joints.clear();
    for (auto& [e, body] : bodies) detach(*body);
  }

  // Does nothing if the body is already in the world or is disabled, so callers need not check.
  // Rigid bodies need addRigidBody to take part in the simulation; static and query-only ones are
  // plain collision objects, for which upcast gives null.
  void attach(Body& b) {
    if (b.in_world || !b.enabled) return;
    if (auto* rb = btRigidBody::upcast(b.object.get()))
      world.addRigidBody(rb, filter_bits(b.layers.memberships), filter_bits(b.layers.filters));
    else
      world.addCollisionObject(b.object.get(), filter_bits(b.layers.memberships), filter_bits(b.layers.filters));
    b.in_world = true;
    ++changed;
    touch(b.layers.memberships);
    ++counts.total[collider_tree_index(b.kind)];
    update_joints_of(b);
  }
  void detach(Body& b) {
    if (!b.in_world) return;
    // One call serves both kinds of object: the dynamics world recognizes a rigid body here and
    // removes it as one.
    world.removeCollisionObject(b.object.get());
    b.in_world = false;
    ++changed;
    touch(b.layers.memberships);
    --counts.total[collider_tree_index(b.kind)];
    update_joints_of(b);
  }
  void touch(std::uint32_t memberships) {
    // Visits the set bits from lowest to highest, clearing one each turn. Memberships 0b1010 raise
    // the counts of layers 1 and 3.
    for (; memberships != 0; memberships &= memberships - 1) ++layer_changes[std::countr_zero(memberships)];
  }
  // Each pass reinserts one leaf, chosen by the world's own walk of the
  // set's path bits: only that leaf takes another place in the order the
  // set offers leaves, so its collider counts as changed.
  void optimize_incremental(btDbvt& set, int passes) {
    detail::reinsert_incrementally(set, passes,
                                   [&](const btDbvtNode& leaf) { touch(body_of(&leaf)->layers.memberships); });
  }
  void count_move(Body& b) {
    // A body written several times between two maintain_tree calls counts as one moved collider.
    if (b.moved_in_step == tree_step) return;
    b.moved_in_step = tree_step;
    ++counts.moved[collider_tree_index(b.kind)];
  }
  // A joint works only while both its bodies are in the world: Bullet's
  // solver and island builder read the bodies of every enabled joint.
  void update_joints_of(const Body& b) {
    const btCollisionObject* obj = b.object.get();
    auto present = [](const btRigidBody& rb) {
      // A broadphase handle exists only while an object is in the world. The shared fixed body,
      // which stands for the world in one-body joints, never has one and counts as present.
      return &rb == &btTypedConstraint::getFixedBody() || rb.getBroadphaseHandle() != nullptr;
    };
    // Goes through every joint, so attaching or detaching a body costs time in proportion to the
    // number of joints.
    for (auto& [id, joint] : joints) {
      const btRigidBody& ra = joint->getRigidBodyA();
      const btRigidBody& rb = joint->getRigidBodyB();
      if (&ra != obj && &rb != obj) continue;
      joint->setEnabled(present(ra) && present(rb));
    }
  }
  Body* find(BodyEntity e) const {
    auto it = bodies.find(e);
    return it == bodies.end() ? nullptr : it->second.get();
  }

  template <class Policy>
  void ray_candidates(const btVector3& from, const btVector3& to, const btVector3& box_min, const btVector3& box_max,
                      Policy& policy) const {
    btVector3 dir = to - from;
    // With a unit direction, the distances in the slab tests are in the same unit as the policy's
    // reach. A path of length 0 keeps a zero direction and gets the large inverse on all three
    // axes.
    btScalar len = dir.length();
    if (len > 0) dir /= len;
    btVector3 inv(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                  dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                  dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
    unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    // The slab test drops a path that lies exactly in a face plane of a
    // leaf's bounds along an axis it does not move on; the pad keeps such
    // touching and grazing candidates for the exact test.
    const btVector3 pad(kCandidatePad, kCandidatePad, kCandidatePad);
    // box_min and box_max are the moving shape's extents around its own origin. A ray passes
    // zeros, which leaves just the pad.
    const btVector3 padded_min = box_min - pad, padded_max = box_max + pad;
    auto& stack = traversal_stack();
    // The broadphase keeps two trees. The same policy goes through both, so a hit in the first
    // already shortens the walk through the second.
    for (const btDbvt& set : broadphase.m_sets) {
      if (!set.m_root) continue;
      walk_path(set.m_root, from, inv, signs, len, padded_min, padded_max, stack, policy);
      if (policy.finished()) return;
    }
  }

  // Bullet's own walk tests every node against the path's full length; this
  // one tests it against the policy's reach, which shrinks to the nearest
  // hit found so far (a node the path enters beyond it cannot hold a nearer
  // one), and stops once the policy has what it needs. Children are visited
  // in Bullet's order, so the hit kept among equally near ones is the same.
  template <class Policy>
  static void walk_path(const btDbvtNode* root, const btVector3& from, const btVector3& inv, unsigned signs[3],
                        btScalar len, const btVector3& box_min, const btVector3& box_max,
                        btAlignedObjectArray<const btDbvtNode*>& stack, Policy& policy) {
    if (stack.size() < 128) stack.resize(128);
    int depth = 1;
    stack[0] = root;
    btVector3 bounds[2];
    do {
      const btDbvtNode* node = stack[--depth];
      // Grows the node by the moving box instead of sweeping the box, which turns the sweep into a
      // ray test. A node spanning 2 to 3 on an axis and a box of -0.5 to 0.5 give bounds of 1.5 to
      // 3.5.
      bounds[0] = node->volume.Mins() - box_max;
      bounds[1] = node->volume.Maxs() - box_min;
      btScalar tmin = 1.0f;
      // Read again for each node, because the policy's reach may have shrunk since this node was
      // pushed.
      const btScalar reach = std::min(len, policy.reach());
      if (!btRayAabb2(from, inv, signs, bounds, tmin, 0.0f, reach)) continue;
      if (node->isinternal()) {
        // Makes room for both children before either is written. Resizing may move the storage,
        // which is harmless as the stack is used by index.
        if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
        stack[depth++] = node->childs[0];
        stack[depth++] = node->childs[1];
      } else {
        policy.Process(node);
        if (policy.finished()) return;
      }
    } while (depth);
  }

  // Hands the policy each leaf whose volume meets the box. Leaf volumes may be larger than the
  // body's own bounds, so the policy has to test again.
  template <class Policy>
  void box_candidates(const btVector3& mn, const btVector3& mx, Policy& policy) const {
    btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
    auto& stack = traversal_stack();
    for (const btDbvt& set : broadphase.m_sets)
      if (set.m_root) set.collideTVNoStackAlloc(set.m_root, volume, stack, policy);
  }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

// Adds the body or replaces the entity's current one. The checks come before the removal, so a
// failed call leaves the old body and its joints in place, while a successful replacement drops
// the old joints.
base::Result<void> CollisionWorld::add(BodyEntity entity, const BodyDesc& desc) {
  const Shape& shape = desc.shape;
  if (desc.kind == BodyKind::Dynamic) {
    if (shape.kind() == ShapeKind::TriangleMesh || shape.data().has_mesh_child)
      return base::fail("a simulated body cannot use a triangle mesh");
    // The negated comparison also turns away a NaN mass.
    if (!(desc.mass > 0.0f) || !std::isfinite(desc.mass)) return base::fail("a simulated body needs a mass above 0");
  }
  remove(entity);
  auto b = std::make_unique<Body>();
  b->entity = entity;
  b->shape = shape;
  b->layers = desc.layers;
  b->kind = desc.kind;
  Pose pose{desc.pose.position, unit(desc.pose.rotation)};
  btTransform tf = to_bt(pose);
  auto* bt_shape = const_cast<btCollisionShape*>(shape.data().shape.get());
  if (desc.kind == BodyKind::Dynamic || desc.kind == BodyKind::Kinematic) {
    b->motion = std::make_unique<btDefaultMotionState>(tf);
    // Bullet treats mass 0 as immovable by forces. A kinematic body gets 0 whatever the
    // description says and therefore keeps zero inertia.
    float mass = desc.kind == BodyKind::Dynamic ? desc.mass : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) bt_shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, b->motion.get(), bt_shape, inertia);
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = desc.linear_damping;
    info.m_angularDamping = desc.angular_damping;
    auto rb = std::make_unique<btRigidBody>(info);
    if (desc.kind == BodyKind::Kinematic) {
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // A sleeping kinematic body would be passed over when the step reads poses from motion
      // states, so it is never allowed to sleep.
      rb->setActivationState(DISABLE_DEACTIVATION);
    }
    b->object = std::move(rb);
  } else {
    // No rigid body is made for static and query-only kinds. For that reason velocity calls and
    // add_joint refuse them.
    b->object = std::make_unique<btCollisionObject>();
    b->object->setCollisionShape(bt_shape);
    b->object->setWorldTransform(tf);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Queries still find such a body, but contacts with it push nothing.
    if (desc.kind == BodyKind::QueryOnly) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b->object->setCollisionFlags(flags);
    b->object->setFriction(desc.friction);
    b->object->setRestitution(desc.restitution);
  }
  b->object->setUserPointer(b.get());
  // take_moved_bodies compares with this, so a new body is not reported until it leaves its
  // starting pose.
  b->reported = tf;
  // The reference stays valid after the move into the map because only the unique_ptr moves, not
  // the Body.
  Body& ref = *b;
  impl_->bodies.emplace(entity, std::move(b));
  impl_->attach(ref);
  return {};
}

bool CollisionWorld::remove(BodyEntity entity) {
  auto it = impl_->bodies.find(entity);
  if (it == impl_->bodies.end()) return false;
  // Joints on the body go with it.
  for (auto j = impl_->joints.begin(); j != impl_->joints.end();) {
    btTypedConstraint* c = j->second.get();
    if (&c->getRigidBodyA() == it->second->object.get() || &c->getRigidBodyB() == it->second->object.get()) {
      impl_->world.removeConstraint(c);
      j = impl_->joints.erase(j);
    } else {
      ++j;
    }
  }
  // The world must let go of the object before erase frees it.
  impl_->detach(*it->second);
  impl_->bodies.erase(it);
  return true;
}

bool CollisionWorld::contains(BodyEntity entity) const { return impl_->find(entity) != nullptr; }
std::size_t CollisionWorld::size() const { return impl_->bodies.size(); }

const Shape* CollisionWorld::shape(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  return b ? &b->shape : nullptr;
}

std::optional<BodyKind> CollisionWorld::kind(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  if (!b) return std::nullopt;
  return b->kind;
}

bool CollisionWorld::set_pose(BodyEntity entity, const Pose& pose) {
  Body* b = impl_->find(entity);
  if (!b) return false;
  btTransform tf = to_bt(Pose{pose.position, unit(pose.rotation)});
  const btTransform& cur = b->object->getWorldTransform();
  // An exact comparison, with no tolerance. Writing the same pose again wakes nothing, raises no
  // counter and leaves cached query results valid.
  if (cur.getOrigin() == tf.getOrigin() && cur.getRotation() == tf.getRotation()) return true;
  b->object->setWorldTransform(tf);
  if (auto* rb = btRigidBody::upcast(b->object.get())) {
    // The pose is held in several places. The step reads a kinematic body's pose from its motion
    // state and derives a dynamic body's motion state from the interpolation transform, so a stale
    // copy could bring the old pose back.
    rb->setInterpolationWorldTransform(tf);
    if (b->motion) b->motion->setWorldTransform(tf);
    if (b->kind == BodyKind::Dynamic) rb->activate(true);
  }
  ++impl_->pose_writes;
  // A disabled body only stores the pose. Its bounds are computed when attach puts it back.
  if (b->in_world) {
    impl_->touch(b->layers.memberships);
    impl_->world.updateSingleAabb(b->object.get());
    ++impl_->changed;
    impl_->count_move(*b);
  }
  return true;
}

std::optional<Pose> CollisionWorld::pose(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  if (!b) return std::nullopt;
  return detail::to_pose(b->object->getWorldTransform());
}

bool CollisionWorld::set_layers(BodyEntity entity, CollisionLayers layers) {
  Body* b = impl_->find(entity);
  if (!b) return false;
  if (b->layers == layers) return true;
  // Counts the change for the old layers while they are still known. detach and attach run after
  // the assignment and touch only the new ones. Going from 0x2 to 0x4 raises layer 1 once and
  // layer 2 twice.
  if (b->in_world) impl_->touch(b->layers.memberships);
  b->layers = layers;
  if (b->in_world) {
    // Re-adding refreshes the broadphase filters and drops stale pairs.
    impl_->detach(*b);
    impl_->attach(*b);
  }
  return true;
}

std::optional<CollisionLayers> CollisionWorld::layers(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  if (!b) return std::nullopt;
  return b->layers;
}

bool CollisionWorld::set_enabled(BodyEntity entity, bool enabled) {
  Body* b = impl_->find(entity);
  if (!b) return false;
  // Set before attach, which refuses a disabled body. Repeating a call changes nothing, since
  // attach and detach check in_world. A disabled body keeps its entry, pose and joints, but the
  // joints rest until it returns.
  b->enabled = enabled;
  if (enabled)
    impl_->attach(*b);
  else
    impl_->detach(*b);
  return true;
}

bool CollisionWorld::enabled(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  return b && b->enabled;
}

std::uint64_t CollisionWorld::pose_writes() const { return impl_->pose_writes; }

void CollisionWorld::set_tree_settings(const TreeSettings& settings) { impl_->tree = settings; }
const TreeSettings& CollisionWorld::tree_settings() const { return impl_->tree; }

// Gives each body kind its slot in the arrays of ColliderTreeCounts. attach, detach and count_move
// all go through it, so the totals stay in step.
std::size_t collider_tree_index(BodyKind kind) {
  switch (kind) {
    case BodyKind::Dynamic: return 0;
    case BodyKind::Kinematic: return 1;
    case BodyKind::Static: return 2;
    case BodyKind::QueryOnly: return 3;
  }
  return 3;
}

const ColliderTreeCounts& CollisionWorld::tree_counts() const { return impl_->counts; }

// Adds up the counters of the layers in the mask plus the reorders, which concern every layer. A
// body on two of the asked layers counts twice, so compare two results for equality rather than
// reading the difference as a number of changes.
std::uint64_t CollisionWorld::change_count(std::uint32_t mask) const {
  std::uint64_t sum = impl_->reorders;
  for (; mask != 0; mask &= mask - 1) sum += impl_->layer_changes[std::countr_zero(mask)];
  return sum;
}

namespace {
// The largest group of leaves a whole rebuild joins bottom-up.
constexpr int kRebuildBottomUpLeaves = 8;
}  // namespace

void CollisionWorld::maintain_tree() {
  // Both lines run before the early return, so the per-step move counts start afresh even when the
  // trees need no work. Raising tree_step lets every body be counted again.
  impl_->counts.moved.fill(0);
  ++impl_->tree_step;
  // Changes accumulate over frames until they reach a threshold's share of
  // the tree's leaves.
  std::size_t leaves = 0;
  for (const btDbvt& set : impl_->broadphase.m_sets) leaves += static_cast<std::size_t>(set.m_leaves);
  if (!impl_->tree.adaptive || leaves == 0 || impl_->changed == 0) return;
  // With 30 changes and 100 leaves the share is 0.3. Under thresholds of, say, 0.1 and 0.5 that
  // means reinsertion; 60 changes would mean a rebuild. Below both, the count is kept and grows
  // until a later call. The share can exceed 1.
  float share = static_cast<float>(impl_->changed) / static_cast<float>(leaves);
  if (share >= impl_->tree.rebuild_threshold) {
    // Top-down splits down to small groups: Bullet's default finishes groups
    // of up to 128 leaves bottom-up, which is cubic in the group's size and
    // cost about a millisecond a step for a few hundred moving hit boxes.
    for (btDbvt& set : impl_->broadphase.m_sets)
      if (set.m_root) set.optimizeTopDown(kRebuildBottomUpLeaves);
    impl_->changed = 0;
    // A rebuild may change the order in which any leaf is offered, and so which of several equally
    // near hits is kept. It therefore counts as a change on all layers.
    ++impl_->reorders;
    ++impl_->counts.rebuilds;
  } else if (share >= impl_->tree.reinsert_threshold) {
    for (btDbvt& set : impl_->broadphase.m_sets)
      if (set.m_root) impl_->optimize_incremental(set, static_cast<int>(impl_->changed));
    impl_->changed = 0;
    ++impl_->counts.reinsertions;
  }
}

// --- queries ---------------------------------------------------------------

namespace {

// Collects ray hits in one of three ways: the nearest, all of them, or whichever comes first when
// the any flag is set. It refers to the caller's filter, so it must not outlive the query.
struct RayPolicy : btDbvt::ICollide {
  const QueryFilter& filter;
  glm::vec3 origin, dir;
  float best;
  bool solid;
  bool all;
  bool any = false;  // stop at the first hit
  std::optional<RayHit> hit;
  std::vector<RayHit> hits;
  RayPolicy(const QueryFilter& f, glm::vec3 o, glm::vec3 d, float max, bool s, bool a)
      : filter(f), origin(o), dir(d), best(max), solid(s), all(a) {}
  // In nearest mode the pad lets a leaf through whose bounds begin a hair past the best hit, so
  // rounding in the box test does not decide. With all set, best never shrinks.
  float reach() const { return all ? best : best + kCandidatePad; }
  bool finished() const { return any && hit.has_value(); }
  void Process(const btDbvtNode* leaf) override {
    const Body* b = body_of(leaf);
    if (!accepts(*b, filter)) return;
    // Passing best as the limit spares the exact test from looking beyond the nearest hit so far.
    auto h = detail::ray_shape(b->shape.data(), b->object->getWorldTransform(), origin, dir, best, solid);
    if (!h) return;
    RayHit r{b->entity, h->t, origin + dir * h->t, h->normal};
    if (all) {
      hits.push_back(r);
    } else if (!hit || h->t < hit->distance) {
      hit = r;
      best = h->t;
    }
  }
};

// Keeps the nearest hit of a moving convex shape. SlideFromStart has its own path in slide; the
// other modes go straight to the exact cast. The filter, moving shape and start transform are
// references to the caller's objects.
struct CastPolicy : btDbvt::ICollide {
  const QueryFilter& filter;
  const detail::ShapeData& moving;
  const btTransform& from;
  btVector3 dir;
  float best;
  CastMode mode;
  std::optional<ShapeHit> hit;
  CastPolicy(const QueryFilter& f, const detail::ShapeData& m, const btTransform& fr, btVector3 d, float max,
             CastMode md)
      : filter(f), moving(m), from(fr), dir(d), best(max), mode(md) {}
  float reach() const { return best + kCandidatePad; }
  bool finished() const { return false; }
  void Process(const btDbvtNode* leaf) override {
    const Body* b = body_of(leaf);
    if (!accepts(*b, filter)) return;
    if (mode == CastMode::SlideFromStart) return slide(*b);
    auto h = detail::cast_shape(moving, from, dir, best, mode, b->shape.data(), b->object->getWorldTransform());
    keep(*b, h);
  }
  // Takes a hit only if it is strictly nearer, then shortens best, which cuts both the later exact
  // casts and the tree walk.
  void keep(const Body& b, const std::optional<detail::ShapeCastHit>& h) {
    if (!h || (hit && h->t >= hit->distance)) return;
    hit = ShapeHit{b.entity, h->t, h->point, h->normal, -h->normal};
    best = h->t;
  }
  // The two casts' walks agree up to the first collider the StopAtStart cast
  // hits at distance 0: bodies before it give both modes the same result.
  // That collider decides: a graze carries on as IgnoreStartContacts, any
  // other touch is the StopAtStart cast's answer and nothing after it is
  // nearer. One exact test a body gives both modes' results for a convex
  // target; a compound or mesh touched at the start is cast again.
  glm::vec3 caller_dir{0.0f};
  // start_decided means a collider touched at distance 0 has been judged; settled means that
  // judgement ended the query, so slide ignores every later body.
  bool start_decided = false, settled = false;
  void slide(const Body& b) {
    if (settled) return;
    const detail::ShapeData& target = b.shape.data();
    const btTransform& tf = b.object->getWorldTransform();
    auto stop = detail::cast_shape(moving, from, dir, best, CastMode::StopAtStart, target, tf);
    // The ordinary case: no hit, a hit further along, or a start contact already judged as a
    // graze. In the last case a later body touched at distance 0 is treated as in
    // IgnoreStartContacts: compounds and meshes are cast again, and a convex contact that exists
    // only at the start is dropped.
    if (!stop || stop->t > 0.0f || start_decided) {
      if (start_decided && stop && stop->t == 0.0f) {
        if (target.kind == ShapeKind::Compound || target.kind == ShapeKind::TriangleMesh)
          stop = detail::cast_shape(moving, from, dir, best, CastMode::IgnoreStartContacts, target, tf);
        else if (stop->start_only)
          stop.reset();
      }
      keep(b, stop);
      return;
    }
    start_decided = true;
    const glm::vec3 n = stop->normal;
    // Asks whether the motion runs into the surface. For direction (1, 0, 0), a normal of (0, 1,
    // 0) gives 0 and one of (1, 0, 0) gives 1, so sliding along or moving away carries on; (-1, 0,
    // 0) gives -1 and stops. caller_dir is not normalized, so the 0.05 is relative to the length
    // the caller passed.
    if (!(glm::dot(n, caller_dir) >= -0.05f && glm::dot(-n, caller_dir) <= 0.05f)) {
      keep(b, stop);
      settled = true;
      return;
    }
    if (target.kind == ShapeKind::Compound || target.kind == ShapeKind::TriangleMesh)
      stop = detail::cast_shape(moving, from, dir, best, CastMode::IgnoreStartContacts, target, tf);
    else if (stop->start_only)
      stop.reset();
    keep(b, stop);
  }
};

// Collects bodies whose bounds meet a box and which pass an optional exact test. With
// stop_at_first set, Process turns away all leaves after the first find.
struct BoxPolicy : btDbvt::ICollide {
  const QueryFilter& filter;
  btVector3 mn, mx;
  std::function<bool(const Body&)> test;
  bool stop_at_first;
  std::vector<BodyEntity> found;
  BoxPolicy(const QueryFilter& f, btVector3 a, btVector3 b, std::function<bool(const Body&)> t, bool first)
      : filter(f), mn(a), mx(b), test(std::move(t)), stop_at_first(first) {}
  bool Descent(const btDbvtNode*) override { return !(stop_at_first && !found.empty()); }
  void Process(const btDbvtNode* leaf) override {
    if (stop_at_first && !found.empty()) return;
    const Body* b = body_of(leaf);
    if (!accepts(*b, filter)) return;
    btVector3 bmin, bmax;
    // Recomputes tight bounds from the current pose, because the leaf's volume may be looser. When
    // there is no exact test, this comparison is the whole answer.
    b->object->getCollisionShape()->getAabb(b->object->getWorldTransform(), bmin, bmax);
    if (!TestAabbAgainstAabb2(mn, mx, bmin, bmax)) return;
    if (test && !test(*b)) return;
    found.push_back(b->entity);
  }
};

bool valid_ray(const Ray& ray, glm::vec3& dir) {
  if (!std::isfinite(ray.origin.x) || !std::isfinite(ray.origin.y) || !std::isfinite(ray.origin.z)) return false;
  // Rejects negative and NaN distances. Zero and infinity pass, and finite_max cuts infinity down
  // afterwards.
  if (!(ray.max_distance >= 0.0f)) return false;
  return unit_direction(ray.direction, dir);
}

// NaN would also come out as the large limit, so callers reject it beforehand.
float finite_max(float max_distance) {
  // Unbounded queries are cut at a distance no map reaches.
  return std::isfinite(max_distance) ? max_distance : 1e6f;
}

}  // namespace

// An invalid ray gives the same empty result as a miss.
std::optional<RayHit> CollisionWorld::cast_ray(const Ray& ray, const QueryFilter& filter) const {
  glm::vec3 dir;
  if (!valid_ray(ray, dir)) return std::nullopt;
  float max = finite_max(ray.max_distance);
  RayPolicy policy(filter, ray.origin, dir, max, ray.solid, false);
  btVector3 zero(0, 0, 0);
  // The zero box makes the path a plain ray. Its end is a finite point even for an unbounded ray.
  impl_->ray_candidates(to_bt(ray.origin), to_bt(ray.origin + dir * max), zero, zero, policy);
  return policy.hit;
}

bool CollisionWorld::ray_blocked(const Ray& ray, const QueryFilter& filter) const {
  return ray_blocker(ray, filter).has_value();
}

// Stops at the first body the walk finds to be hit, so the entity returned is some blocker and not
// necessarily the nearest.
std::optional<BodyEntity> CollisionWorld::ray_blocker(const Ray& ray, const QueryFilter& filter) const {
  glm::vec3 dir;
  if (!valid_ray(ray, dir)) return std::nullopt;
  float max = finite_max(ray.max_distance);
  RayPolicy policy(filter, ray.origin, dir, max, ray.solid, false);
  policy.any = true;
  btVector3 zero(0, 0, 0);
  impl_->ray_candidates(to_bt(ray.origin), to_bt(ray.origin + dir * max), zero, zero, policy);
  if (!policy.hit) return std::nullopt;
  return policy.hit->entity;
}

// Tests one body directly without walking the trees. A disabled body or one the filter rejects
// never blocks, which matches the tree queries.
bool CollisionWorld::ray_blocked_by(BodyEntity entity, const Ray& ray, const QueryFilter& filter) const {
  const Body* b = impl_->find(entity);
  glm::vec3 dir;
  if (!b || !b->in_world || !accepts(*b, filter) || !valid_ray(ray, dir)) return false;
  const float max = finite_max(ray.max_distance);
  return detail::ray_shape(b->shape.data(), b->object->getWorldTransform(), ray.origin, dir, max, ray.solid)
      .has_value();
}

std::vector<RayHit> CollisionWorld::cast_ray_all(const Ray& ray, const QueryFilter& filter,
                                                 std::size_t max_hits) const {
  glm::vec3 dir;
  if (!valid_ray(ray, dir) || max_hits == 0) return {};
  float max = finite_max(ray.max_distance);
  RayPolicy policy(filter, ray.origin, dir, max, ray.solid, true);
  btVector3 zero(0, 0, 0);
  impl_->ray_candidates(to_bt(ray.origin), to_bt(ray.origin + dir * max), zero, zero, policy);
  // Hits arrive in tree order. Sorting by distance, with the entity breaking ties, makes the list
  // independent of the tree's shape, and it has to happen before the cut so that the nearest hits
  // are kept.
  std::sort(policy.hits.begin(), policy.hits.end(), [](const RayHit& a, const RayHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.entity < b.entity;
  });
  if (policy.hits.size() > max_hits) policy.hits.resize(max_hits);
  return std::move(policy.hits);
}

// Only convex shapes can be swept; others give no hit, as do a zero direction and a negative
// distance.
std::optional<ShapeHit> CollisionWorld::cast_shape(const Shape& shape, const Pose& start, glm::vec3 direction,
                                                   float max_distance, CastMode mode,
                                                   const QueryFilter& filter) const {
  glm::vec3 dir;
  if (!shape.is_convex() || !unit_direction(direction, dir) || !(max_distance >= 0.0f)) return std::nullopt;
  float max = finite_max(max_distance);
  btTransform from = to_bt(Pose{start.position, unit(start.rotation)});
  // The bounds are taken with the start rotation but at the origin, because walk_path adds them
  // around points of the path.
  btTransform rot(from.getBasis(), btVector3(0, 0, 0));
  btVector3 box_min, box_max;
  shape.data().shape->getAabb(rot, box_min, box_max);
  CastPolicy policy(filter, shape.data(), from, to_bt(dir), max, mode);
  // The graze test needs the direction as the caller gave it, not the unit vector.
  policy.caller_dir = direction;
  impl_->ray_candidates(from.getOrigin(), from.getOrigin() + to_bt(dir) * max, box_min, box_max, policy);
  return policy.hit;
}

// The moving shape has to be convex, while the bodies it meets may be meshes or compounds. The
// result follows tree order and is not sorted.
std::vector<BodyEntity> CollisionWorld::overlap_shape(const Shape& shape, const Pose& pose,
                                                      const QueryFilter& filter) const {
  if (!shape.is_convex()) return {};
  btTransform at = to_bt(Pose{pose.position, unit(pose.rotation)});
  btVector3 mn, mx;
  shape.data().shape->getAabb(at, mn, mx);
  const detail::ShapeData& moving = shape.data();
  BoxPolicy policy(
      filter, mn, mx,
      [&](const Body& b) { return detail::overlap_shape(moving, at, b.shape.data(), b.object->getWorldTransform()); },
      false);
  impl_->box_candidates(mn, mx, policy);
  return std::move(policy.found);
}

// The same test as overlap_shape, but one overlapping body is enough, so no exact test runs after
// the first success.
bool CollisionWorld::any_overlap(const Shape& shape, const Pose& pose, const QueryFilter& filter) const {
  if (!shape.is_convex()) return false;
  btTransform at = to_bt(Pose{pose.position, unit(pose.rotation)});
  btVector3 mn, mx;
  shape.data().shape->getAabb(at, mn, mx);
  const detail::ShapeData& moving = shape.data();
  BoxPolicy policy(
      filter, mn, mx,
      [&](const Body& b) { return detail::overlap_shape(moving, at, b.shape.data(), b.object->getWorldTransform()); },
      true);
  impl_->box_candidates(mn, mx, policy);
  return !policy.found.empty();
}

std::vector<BodyEntity> CollisionWorld::overlap_aabb(glm::vec3 min, glm::vec3 max, const QueryFilter& filter) const {
  // Sorts the corners per axis, so any two opposite corners will do.
  btVector3 mn = to_bt(glm::min(min, max)), mx = to_bt(glm::max(min, max));
  BoxPolicy policy(filter, mn, mx, {}, false);
  impl_->box_candidates(mn, mx, policy);
  return std::move(policy.found);
}

std::vector<BodyEntity> CollisionWorld::point_inside(glm::vec3 point, const QueryFilter& filter) const {
  btVector3 p = to_bt(point);
  // A box of zero size picks the bodies whose bounds contain the point, and the exact test then
  // decides.
  BoxPolicy policy(
      filter, p, p,
      [&](const Body& b) { return detail::point_inside(b.shape.data(), b.object->getWorldTransform(), point); },
      false);
  impl_->box_candidates(p, p, policy);
  return std::move(policy.found);
}

// --- simulation --------------------------------------------------------------

void CollisionWorld::set_gravity(glm::vec3 gravity) { impl_->world.setGravity(to_bt(gravity)); }
glm::vec3 CollisionWorld::gravity() const { return to_glm(impl_->world.getGravity()); }

void CollisionWorld::step(float dt, int max_substeps, float fixed_dt) {
  // A zero, negative or NaN time step leaves the world as it is.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  // Simulated bodies that the step moves count as moved colliders.
  struct Before {
    Body* body;
    btTransform pose;
  };
  std::vector<Before> before;
  // Poses are copied before the step, as the only way to tell afterwards which bodies moved.
  for (auto& [e, b] : impl_->bodies)
    if (b->kind == BodyKind::Dynamic && b->in_world) before.push_back({b.get(), b->object->getWorldTransform()});
  // At least one substep is allowed because Bullet reads 0 as a request for a variable time step.
  // With dt 0.11, fixed_dt 0.02 and at most 3 substeps, 5 are due, 3 run and the time of the other
  // 2 is lost.
  impl_->world.stepSimulation(dt, std::max(max_substeps, 1), fixed_dt);
  // The step moves bodies and lets the broadphase move and re-balance its
  // leaves.
  ++impl_->reorders;
  for (const Before& x : before) {
    const btTransform& now = x.body->object->getWorldTransform();
    if (now.getOrigin() != x.pose.getOrigin() || now.getRotation() != x.pose.getRotation()) impl_->count_move(*x.body);
  }
}

// Works for dynamic and kinematic bodies; static and query-only ones return false.
bool CollisionWorld::set_velocity(BodyEntity entity, glm::vec3 linear, glm::vec3 angular) {
  Body* b = impl_->find(entity);
  auto* rb = b ? btRigidBody::upcast(b->object.get()) : nullptr;
  if (!rb) return false;
  rb->setLinearVelocity(to_bt(linear));
  rb->setAngularVelocity(to_bt(angular));
  // A sleeping body would ignore its new velocity until something else woke it.
  rb->activate(true);
  return true;
}

std::optional<glm::vec3> CollisionWorld::linear_velocity(BodyEntity entity) const {
  const Body* b = impl_->find(entity);
  auto* rb = b ? btRigidBody::upcast(b->object.get()) : nullptr;
  if (!rb) return std::nullopt;
  return to_glm(rb->getLinearVelocity());
}

bool CollisionWorld::apply_impulse(BodyEntity entity, glm::vec3 impulse, glm::vec3 world_point) {
  Body* b = impl_->find(entity);
  auto* rb = b ? btRigidBody::upcast(b->object.get()) : nullptr;
  if (!rb || b->kind != BodyKind::Dynamic) return false;
  // Bullet wants the point relative to the centre of mass. An impulse through the centre only
  // pushes; one beside it also spins the body.
  rb->applyImpulse(to_bt(impulse), to_bt(world_point) - rb->getCenterOfMassPosition());
  rb->activate(true);
  return true;
}

// Returns the dynamic bodies whose pose differs from the last one handed out, so each change is
// reported once. Poses written by set_pose count too, since only this function updates reported.
std::vector<std::pair<BodyEntity, Pose>> CollisionWorld::take_moved_bodies() {
  std::vector<std::pair<BodyEntity, Pose>> moved;
  for (auto& [e, b] : impl_->bodies) {
    if (b->kind != BodyKind::Dynamic) continue;
    const btTransform& tf = b->object->getWorldTransform();
    if (tf.getOrigin() == b->reported.getOrigin() && tf.getRotation() == b->reported.getRotation()) continue;
    b->reported = tf;
    moved.emplace_back(e, detail::to_pose(tf));
  }
  // The hash map has no fixed order, so sorting by entity makes the result repeatable.
  std::sort(moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return moved;
}

base::Result<JointId> CollisionWorld::add_joint(const JointDesc& desc) {
  auto rigid = [&](BodyEntity e) -> btRigidBody* {
    Body* b = impl_->find(e);
    return b ? btRigidBody::upcast(b->object.get()) : nullptr;
  };
  btRigidBody* a = rigid(desc.a);
  if (!a) return base::fail("joint body is not a rigid body");
  // A null second entity ties the joint to the world. The fixed body sits at the origin, so
  // frame_b is then in world space.
  btRigidBody* b = desc.b.is_null() ? &btTypedConstraint::getFixedBody() : rigid(desc.b);
  if (!b) return base::fail("joint body is not a rigid body");
  btTransform fa = to_bt(Pose{desc.frame_a.position, unit(desc.frame_a.rotation)});
  btTransform fb = to_bt(Pose{desc.frame_b.position, unit(desc.frame_b.rotation)});
  std::unique_ptr<btTypedConstraint> c;
  // A lower limit above the upper one means no limits. NaN fails the comparison too, which is why
  // distance joints check for it separately.
  bool limited = desc.lower <= desc.upper;
  if (desc.kind == JointKind::Distance && (std::isnan(desc.lower) || std::isnan(desc.upper)))
    return base::fail("distance joint limits are not numbers");
  switch (desc.kind) {
    case JointKind::Fixed: c = std::make_unique<btFixedConstraint>(*a, *b, fa, fb); break;
    case JointKind::Spherical:
      c = std::make_unique<btPoint2PointConstraint>(*a, *b, fa.getOrigin(), fb.getOrigin());
      break;
    case JointKind::Revolute: {
      auto h = std::make_unique<btHingeConstraint>(*a, *b, fa, fb);
      if (limited) h->setLimit(desc.lower, desc.upper);
      c = std::move(h);
      break;
    }
    case JointKind::Prismatic: {
      auto s = std::make_unique<btSliderConstraint>(*a, *b, fa, fb, true);
      if (limited) {
        s->setLowerLinLimit(desc.lower);
        s->setUpperLinLimit(desc.upper);
      } else {
        // In Bullet's slider a lower limit above the upper one frees the axis. The equal angular
        // limits further down lock rotation, so only sliding remains.
        s->setLowerLinLimit(1.0f);
        s->setUpperLinLimit(-1.0f);
      }
      s->setLowerAngLimit(0.0f);
      s->setUpperAngLimit(0.0f);
      c = std::move(s);
      break;
    }
    case JointKind::Distance: {
      btScalar min = 0, max = 0;
      if (limited) {
        // Lengths cannot be negative, so limits of -1 and 2 become 0 and 2.
        min = std::max(desc.lower, 0.0f);
        max = std::max(desc.upper, 0.0f);
      } else {
        // Without limits the joint holds the anchors at their present distance, measured in world
        // space from both bodies' current poses.
        min = max = (b->getCenterOfMassTransform() * fb.getOrigin() - a->getCenterOfMassTransform() * fa.getOrigin())
                        .length();
      }
      // Only the lower limit has to be finite. An infinite upper limit is allowed and leaves the
      // joint with a minimum length alone.
      if (!std::isfinite(min)) return base::fail("distance joint has no finite lower limit");
      // A length of 0 has no direction to hold: the anchors are pinned together.
      if (max < 1e-6f)
        c = std::make_unique<btPoint2PointConstraint>(*a, *b, fa.getOrigin(), fb.getOrigin());
      else
        c = std::make_unique<detail::DistanceConstraint>(*a, *b, fa.getOrigin(), fb.getOrigin(), min, max);
      break;
    }
  }
  // The flag turns off collisions between the two joined bodies.
  impl_->world.addConstraint(c.get(), true);
  // Ids only count up from 1, so the id of a removed joint does not come to mean another one.
  JointId id = impl_->next_joint++;
  impl_->joints.emplace(id, std::move(c));
  return id;
}

bool CollisionWorld::remove_joint(JointId id) {
  auto it = impl_->joints.find(id);
  if (it == impl_->joints.end()) return false;
  // The world's pointer is dropped before erase destroys the constraint.
  impl_->world.removeConstraint(it->second.get());
  impl_->joints.erase(it);
  return true;
}

// --- single-shape tests -------------------------------------------------------

std::optional<RayHit> ray_against_shape(const Shape& shape, const Pose& pose, const Ray& ray) {
  glm::vec3 dir;
  // Applies the same ray checks as the world queries, so both reject the same input.
  if (!valid_ray(ray, dir)) return std::nullopt;
  auto h = detail::ray_shape(shape.data(), to_bt(Pose{pose.position, unit(pose.rotation)}), ray.origin, dir,
                             finite_max(ray.max_distance), ray.solid);
  if (!h) return std::nullopt;
  // There is no body behind the shape, so the entity stays default.
  return RayHit{BodyEntity{}, h->t, ray.origin + dir * h->t, h->normal};
}

std::optional<ShapeHit> cast_against_shape(const Shape& moving, const Pose& start, glm::vec3 direction,
                                           float max_distance, CastMode mode, const Shape& target,
                                           const Pose& target_pose) {
  glm::vec3 dir;
  if (!moving.is_convex() || !unit_direction(direction, dir) || !(max_distance >= 0.0f)) return std::nullopt;
  // SlideFromStart takes two casts here: the first stops at a start contact, and only if that
  // contact is a graze does a second one ignore start contacts. This is the single-target form of
  // CastPolicy::slide, and the 0.05 limits must stay equal in both.
  const CastMode first = mode == CastMode::SlideFromStart ? CastMode::StopAtStart : mode;
  auto h = detail::cast_shape(moving.data(), to_bt(Pose{start.position, unit(start.rotation)}), to_bt(dir),
                              finite_max(max_distance), first, target.data(),
                              to_bt(Pose{target_pose.position, unit(target_pose.rotation)}));
  if (h && mode == CastMode::SlideFromStart && h->t == 0.0f && glm::dot(h->normal, direction) >= -0.05f &&
      glm::dot(-h->normal, direction) <= 0.05f)
    h = detail::cast_shape(moving.data(), to_bt(Pose{start.position, unit(start.rotation)}), to_bt(dir),
                           finite_max(max_distance), CastMode::IgnoreStartContacts, target.data(),
                           to_bt(Pose{target_pose.position, unit(target_pose.rotation)}));
  if (!h) return std::nullopt;
  return ShapeHit{BodyEntity{}, h->t, h->point, h->normal, -h->normal};
}

bool shapes_overlap(const Shape& a, const Pose& pose_a, const Shape& b, const Pose& pose_b) {
  // Only the first shape has to be convex. A mesh passed first gives false even when the two
  // shapes overlap, so argument order matters.
  if (!a.is_convex()) return false;
  return detail::overlap_shape(a.data(), to_bt(Pose{pose_a.position, unit(pose_a.rotation)}), b.data(),
                               to_bt(Pose{pose_b.position, unit(pose_b.rotation)}));
}

}  // namespace eng::physics
