/*
 * Answers ray, sweep, overlap and point queries against one placed shape. Rays and point tests
 * move a line into the shape's local space and work out where it enters and leaves; triangle
 * meshes instead hand their rays to Bullet's own mesh raycast. Sweeps and overlaps ask Bullet's
 * GJK solver for the gap between two convex shapes, and mesh targets feed it one triangle at a
 * time through callbacks. Compounds recurse into their children with the poses multiplied
 * together. Working state lives on the stack of each call, and distances are world units along a
 * unit direction.
 */
#include "engine/physics/narrow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <glm/geometric.hpp>

namespace eng::physics::detail {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Shapes closer than this count as touching.
constexpr float kTouch = 1e-4f;
// Shapes must sink deeper than this into each other to overlap.
constexpr float kOverlapSlop = 1e-5f;
// Closing speed (per unit of travel) below which a motion does not go into a contact.
constexpr float kIntoContact = 1e-3f;
// Caps the solver calls spent on one pair. A sweep that uses them all up while still closing in is
// reported as a hit, not a miss.
constexpr int kMaxAdvanceSteps = 48;
// How far past a touch a sweep looks to tell a hit from a graze.
constexpr float kGrazeProbe = 1e-3f;

// Where a line o + t d (d unit, local space) is inside a convex shape, with the
// outward normals at both ends.
struct Interval {
  // Starts as the whole line, so that slabs and planes can only narrow it. A side that nothing
  // clips keeps a zero normal, which safe_normal later replaces.
  float tin = -kInf, tout = kInf;
  glm::vec3 nin{0.0f}, nout{0.0f};
};

// Solves t² + 2bt + (|oc|² - r²) = 0; the leading factor is 1 only because d is a unit vector.
// From (0,0,-3) along +z with r = 1 at the origin, b = -3 and disc = 9 - 8 = 1, so the line is
// inside from t = 2 to t = 4. A tangent line has disc = 0 and a zero-length interval.
std::optional<Interval> sphere_interval(const glm::vec3& o, const glm::vec3& d, const glm::vec3& c, float r) {
  glm::vec3 oc = o - c;
  float b = glm::dot(oc, d);
  float disc = b * b - (glm::dot(oc, oc) - r * r);
  if (disc < 0.0f) return std::nullopt;
  float s = std::sqrt(disc);
  Interval iv;
  iv.tin = -b - s;
  iv.tout = -b + s;
  iv.nin = (oc + d * iv.tin) / r;
  iv.nout = (oc + d * iv.tout) / r;
  return iv;
}

// Clips the interval by the slab |p[axis]| <= h.
bool clip_slab(Interval& iv, const glm::vec3& o, const glm::vec3& d, int axis, float h) {
  // A line parallel to the slab has no crossing to divide for: it is either between the faces all
  // along, leaving the interval as it was, or outside for good.
  if (std::abs(d[axis]) < 1e-12f) return std::abs(o[axis]) <= h;
  float inv = 1.0f / d[axis];
  float t1 = (-h - o[axis]) * inv, t2 = (h - o[axis]) * inv;
  glm::vec3 n1(0.0f), n2(0.0f);
  n1[axis] = -1.0f;
  n2[axis] = 1.0f;
  // Travelling in the negative direction meets the +h face first, so the normals must swap along
  // with the parameters. With h = 1, o = 3 and d = -1, t1 = 4 and t2 = 2; after the swap the line
  // enters at 2 through the + face and leaves at 4 through the - face.
  if (t1 > t2) {
    std::swap(t1, t2);
    std::swap(n1, n2);
  }
  // The latest entry and the earliest exit win. On a tie the strict comparison keeps the normal
  // found first.
  if (t1 > iv.tin) {
    iv.tin = t1;
    iv.nin = n1;
  }
  if (t2 < iv.tout) {
    iv.tout = t2;
    iv.nout = n2;
  }
  // Equality passes, so a line that only grazes an edge yields a zero-length interval instead of a
  // miss.
  return iv.tin <= iv.tout;
}

std::optional<Interval> box_interval(const glm::vec3& o, const glm::vec3& d, const glm::vec3& h) {
  Interval iv;
  for (int axis = 0; axis < 3; ++axis)
    if (!clip_slab(iv, o, d, axis, h[axis])) return std::nullopt;
  return iv;
}

// Infinite cylinder of radius r around the y axis, then the slab |y| <= h.
std::optional<Interval> cylinder_interval(const glm::vec3& o, const glm::vec3& d, float r, float h) {
  Interval iv;
  float a = d.x * d.x + d.z * d.z;
  float c = o.x * o.x + o.z * o.z - r * r;
  // a is the squared length of d across the axis. Near zero the line runs along the axis, so the
  // radius either rules it out or leaves the interval unbounded for the slab below to cap.
  if (a < 1e-12f) {
    if (c > 0.0f) return std::nullopt;
  } else {
    float b = o.x * d.x + o.z * d.z;
    float disc = b * b - a * c;
    if (disc < 0.0f) return std::nullopt;
    float s = std::sqrt(disc);
    // The part of d across the axis is usually shorter than 1, hence the division by a. With o =
    // (-3,0,0), d = (0.6,0.8,0) and r = 1: a = 0.36, b = -1.8, c = 8 and s = 0.6, so tin = 1.2 /
    // 0.36 = 3.33, where x is -1.
    iv.tin = (-b - s) / a;
    iv.tout = (-b + s) / a;
    glm::vec3 pin = o + d * iv.tin, pout = o + d * iv.tout;
    iv.nin = glm::vec3(pin.x, 0.0f, pin.z) / r;
    iv.nout = glm::vec3(pout.x, 0.0f, pout.z) / r;
  }
  // Clipping by the end caps comes last, so a cap normal replaces the side normal where the cap is
  // the later entry or the earlier exit.
  if (!clip_slab(iv, o, d, 1, h)) return std::nullopt;
  return iv;
}

// Takes the union of a cylinder and two end spheres. A capsule is convex, so the pieces along a
// line join into one interval and the smallest tin and largest tout describe it. With r = h = 1, a
// line up the axis from y = -5 gives [4,6], [5,7] and [3,5], which merge to [3,7]. At h = 0 the
// cylinder is left out and the two spheres coincide.
std::optional<Interval> capsule_interval(const glm::vec3& o, const glm::vec3& d, float r, float h) {
  std::optional<Interval> parts[3] = {
      h > 0.0f ? cylinder_interval(o, d, r, h) : std::nullopt,
      sphere_interval(o, d, glm::vec3(0.0f, h, 0.0f), r),
      sphere_interval(o, d, glm::vec3(0.0f, -h, 0.0f), r),
  };
  std::optional<Interval> out;
  for (const auto& p : parts) {
    if (!p) continue;
    if (!out) {
      out = p;
      continue;
    }
    if (p->tin < out->tin) {
      out->tin = p->tin;
      out->nin = p->nin;
    }
    if (p->tout > out->tout) {
      out->tout = p->tout;
      out->nout = p->nout;
    }
  }
  return out;
}

// Each plane holds an outward normal in xyz and its offset in w; inside means dot(n, p) <= w. A
// plane facing against the line bounds the entry, one facing along it bounds the exit. For n =
// (1,0,0), w = 2, o = (5,0,0) and d = (-1,0,0), dist = 3 and nd = -1, so the line enters at t = 3.
std::optional<Interval> hull_interval(const glm::vec3& o, const glm::vec3& d, const std::vector<glm::vec4>& planes) {
  Interval iv;
  for (const glm::vec4& p : planes) {
    glm::vec3 n(p);
    float nd = glm::dot(n, d);
    float dist = glm::dot(n, o) - p.w;
    if (std::abs(nd) < 1e-12f) {
      if (dist > 0.0f) return std::nullopt;
      continue;
    }
    float t = -dist / nd;
    if (nd < 0.0f) {
      if (t > iv.tin) {
        iv.tin = t;
        iv.nin = n;
      }
    } else if (t < iv.tout) {
      iv.tout = t;
      iv.nout = n;
    }
    if (iv.tin > iv.tout) return std::nullopt;
  }
  return iv;
}

// Handles the convex kinds only. ray_shape and point_inside deal with compounds and meshes before
// they call this.
std::optional<Interval> convex_interval(const ShapeData& s, const glm::vec3& o, const glm::vec3& d) {
  switch (s.kind) {
    case ShapeKind::Box: return box_interval(o, d, s.half_extents);
    case ShapeKind::Sphere: return sphere_interval(o, d, glm::vec3(0.0f), s.radius);
    case ShapeKind::Capsule: return capsule_interval(o, d, s.radius, s.half_height);
    case ShapeKind::Cylinder: return cylinder_interval(o, d, s.radius, s.half_height);
    case ShapeKind::ConvexHull: return hull_interval(o, d, s.planes);
    default: return std::nullopt;
  }
}

// A zero or NaN length fails the first comparison and an infinite one the second, so the fallback
// also covers normals that were never set or were divided by zero.
glm::vec3 safe_normal(const glm::vec3& n, const glm::vec3& fallback) {
  float len = glm::length(n);
  return len > 1e-12f && std::isfinite(len) ? n / len : fallback;
}

// Keeps the nearest triangle hit. Bullet stores the returned fraction as the new m_hitFraction,
// which shortens the ray for the triangles that follow. Flags of 0 leave back-face culling off, so
// triangles are hit from both sides.
struct MeshRay : btTriangleRaycastCallback {
  bool hit = false;
  btVector3 normal{0, 1, 0};
  MeshRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
  btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
    if (fraction <= m_hitFraction) {
      hit = true;
      normal = n;
    }
    return fraction;
  }
};

// A negative distance is a penetration depth. The other fields mean nothing while ok is false.
struct Closest {
  bool ok = false;
  float distance = 0.0f;
  btVector3 normal{0, 1, 0};  // on b, pointing from b towards a
  btVector3 point{0, 0, 0};   // on b
};

// The simplex solver carries state while it iterates, so each call gets its own. The input's
// default maximum distance is huge, which lets shapes far apart still report their gap.
Closest closest_points(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver penetration;
  btGjkPairDetector gjk(a, b, &simplex, &penetration);
  btDiscreteCollisionDetectorInterface::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr, false);
  Closest c;
  if (!out.m_hasResult) return c;
  c.ok = true;
  c.distance = out.m_distance;
  c.normal = out.m_normalOnBInWorld;
  c.point = out.m_pointInWorld;
  return c;
}

// Conservative advancement of `a` along `dir` against the convex `b`.
std::optional<ShapeCastHit> cast_pair(const btConvexShape* a, const btTransform& from, const btVector3& dir,
                                      float max_t, CastMode mode, const btConvexShape* b, const btTransform& tb) {
  float t = 0.0f;
  btTransform at = from;
  Closest c;
  for (int step = 0; step < kMaxAdvanceSteps; ++step) {
    at.setOrigin(from.getOrigin() + dir * t);
    c = closest_points(a, at, b, tb);
    if (!c.ok) {
      // The solver gives up only on deep, degenerate overlaps: treat as touching.
      if (step > 0 || mode == CastMode::IgnoreStartContacts) return std::nullopt;
      // There is no contact to report here, so the hit uses the shape's own origin and a normal
      // facing back along the motion.
      return ShapeCastHit{0.0f, to_glm(from.getOrigin()), to_glm(-dir), true};
    }
    // How much of the gap one unit of travel closes. The normal points from b towards a, so the
    // sign is flipped to make an approach positive.
    float closing = -dir.dot(c.normal);
    if (c.distance <= kTouch) {
      if (step == 0 && mode == CastMode::IgnoreStartContacts && closing <= kIntoContact) return std::nullopt;
      if (step > 0) {
        // A touch reached on the way counts only when the motion goes on
        // into the target; a tangent graze (a coplanar neighbour triangle's
        // edge under a shape sliding over a floor) is passed. Sliding along
        // a convex target never enters it later.
        if (closing <= kIntoContact) return std::nullopt;
        // Covers the sliver of gap still left under kTouch; a shape already sunk in adds nothing.
        float contact = t + (c.distance > 0.0f && closing > 1e-3f ? c.distance / closing : 0.0f);
        float beyond = contact + kGrazeProbe;
        at.setOrigin(from.getOrigin() + dir * beyond);
        Closest past = closest_points(a, at, b, tb);
        // At the probe point a real hit should be about closing * kGrazeProbe deep, and a quarter
        // of that is enough. Head on, that means 2.5e-4; at closing = 0.01 the quarter would be
        // 2.5e-6, so kOverlapSlop takes over. Anything shallower is a graze, and the sweep resumes
        // from the probe point. A solver failure there counts as a hit.
        if (past.ok && past.distance >= -std::max(kOverlapSlop, 0.25f * closing * kGrazeProbe)) {
          t = beyond;
          if (t > max_t) return std::nullopt;
          continue;
        }
        // The last sliver of gap may reach just past the range, and hits must stay within max_t.
        t = std::min(max_t, contact);
      }
      return ShapeCastHit{t, to_glm(c.point), safe_normal(to_glm(c.normal), to_glm(-dir)),
                          step == 0 && closing <= kIntoContact};
    }
    // The plane through the closest point separates two convex shapes. Motion that does not
    // approach it can never bring them together, so the sweep ends as a miss.
    if (closing <= 1e-6f) return std::nullopt;
    // The step that would bring the shape up to that plane, so it cannot jump past the target. A
    // gap of 2 with closing = 0.5 advances t by 4.
    t += c.distance / closing;
    if (t > max_t) return std::nullopt;
  }
  // Still closing in after every step (a slow, grazing approach): the shapes
  // are nearly touching here, so this is the contact.
  return ShapeCastHit{t, to_glm(c.point), safe_normal(to_glm(c.normal), to_glm(-dir))};
}

// True when the convex `moving` shape, placed at `at` in the triangle's own
// space and swept along `dir` for `length`, stays more than kPlaneClear to
// one side of the triangle's plane all the way: it can then neither touch
// nor enter the triangle, and the closest-point solver need not be asked.
// Degenerate triangles have no plane and are never passed over.
constexpr float kPlaneClear = 1e-2f;

bool sweep_clears_plane(const btConvexShape* moving, const btTransform& at, const btVector3& dir, float length,
                        const btVector3* tri) {
  btVector3 n = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
  const btScalar len2 = n.length2();
  // Written as a negated comparison so that a NaN area is refused along with a tiny one.
  if (!(len2 > btScalar(1e-12))) return false;
  n /= std::sqrt(len2);
  const btScalar plane = n.dot(tri[0]);
  // Support points are looked up in the shape's own frame. The transpose undoes the rotation,
  // which holds because the basis carries no scale.
  const btVector3 n_shape = at.getBasis().transpose() * n;
  const btScalar high = n.dot(at * moving->localGetSupportingVertex(n_shape)) - plane;
  const btScalar low = n.dot(at * moving->localGetSupportingVertex(-n_shape)) - plane;
  const btScalar travel = n.dot(dir) * length;
  if (!std::isfinite(high) || !std::isfinite(low) || !std::isfinite(travel)) return false;
  // Heights change linearly along the sweep, so checking the start and the end is enough. With low
  // = 0.5, a travel of -0.4 leaves 0.1 and the triangle is skipped; a travel of -0.495 leaves
  // 0.005 and it must be tested.
  return low + std::min(btScalar(0), travel) > kPlaneClear || high + std::max(btScalar(0), travel) < -kPlaneClear;
}

// Sweeps against each triangle the mesh query delivers. The plane check works in mesh space and
// cast_pair in world space, so both forms of the start and direction are kept. best shrinks with
// each nearer hit, which makes later triangles cheaper to reject. The world-space members are
// references and must outlive the callback.
struct MeshCast : btTriangleCallback {
  const btConvexShape* moving;
  const btTransform& from;
  const btVector3& dir;
  float best;
  CastMode mode;
  const btTransform& mesh_tf;
  // The moving shape and its direction in the mesh's own space, where the
  // triangles come.
  btTransform local_from;
  btVector3 local_dir;
  std::optional<ShapeCastHit> hit;
  MeshCast(const btConvexShape* m, const btTransform& f, const btVector3& d, float max_t, CastMode md,
           const btTransform& tf, const btTransform& lf, const btVector3& ld)
      : moving(m), from(f), dir(d), best(max_t), mode(md), mesh_tf(tf), local_from(lf), local_dir(ld) {}
  void processTriangle(btVector3* tri, int, int) override {
    if (sweep_clears_plane(moving, local_from, local_dir, best, tri)) return;
    btTriangleShape shape(tri[0], tri[1], tri[2]);
    // Bullet gives triangles a collision margin by default. Zero makes the gap measured to the
    // triangle itself.
    shape.setMargin(0.0f);
    auto h = cast_pair(moving, from, dir, best, mode, &shape, mesh_tf);
    if (h && (!hit || h->t < hit->t)) {
      hit = h;
      best = h->t;
    }
  }
};

struct MeshOverlap : btTriangleCallback {
  const btConvexShape* moving;
  const btTransform& at;
  const btTransform& mesh_tf;
  bool found = false;
  MeshOverlap(const btConvexShape* m, const btTransform& a, const btTransform& tf) : moving(m), at(a), mesh_tf(tf) {}
  void processTriangle(btVector3* tri, int, int) override {
    // Bullet goes on delivering triangles after a match, so the remaining ones are dropped here
    // without a solver call.
    if (found) return;
    btTriangleShape shape(tri[0], tri[1], tri[2]);
    shape.setMargin(0.0f);
    Closest c = closest_points(moving, at, &shape, mesh_tf);
    found = !c.ok || c.distance < -kOverlapSlop;
  }
};

}  // namespace

std::optional<ShapeRayHit> ray_shape(const ShapeData& shape, const btTransform& tf, const glm::vec3& origin,
                                     const glm::vec3& dir, float max_t, bool solid) {
  // The negated form also turns away a NaN range.
  if (!(max_t >= 0.0f)) return std::nullopt;
  const btMatrix3x3& basis = tf.getBasis();
  if (shape.kind == ShapeKind::Compound) {
    std::optional<ShapeRayHit> best;
    for (const auto& [pose, child] : shape.children) {
      // The best hit so far becomes the range for the next child, so farther children drop out
      // early. On equal distances the first child keeps the hit.
      auto h = ray_shape(child.data(), tf * to_bt(pose), origin, dir, best ? best->t : max_t, solid);
      if (h && (!best || h->t < best->t)) best = h;
    }
    return best;
  }
  // The pose only rotates and translates, so distances found in local space hold in world space
  // unchanged.
  glm::vec3 o = to_glm(tf.invXform(to_bt(origin)));
  glm::vec3 d = to_glm(basis.transpose() * to_bt(dir));
  if (shape.kind == ShapeKind::TriangleMesh) {
    // A zero-length ray would give the mesh raycast two equal end points and no direction.
    if (!(max_t > 0.0f)) return std::nullopt;
    btVector3 from = to_bt(o), to = to_bt(o + d * max_t);
    MeshRay cb(from, to);
    const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape.shape.get()))
        ->performRaycast(&cb, from, to);
    if (!cb.hit) return std::nullopt;
    // The callback reports a fraction of the segment, so 0.25 of a range of 8 is a distance of 2.
    return ShapeRayHit{cb.m_hitFraction * max_t, safe_normal(to_glm(basis * cb.normal), -dir)};
  }
  auto iv = convex_interval(shape, o, d);
  if (!iv || iv->tout < 0.0f) return std::nullopt;
  if (iv->tin >= 0.0f) {
    if (iv->tin > max_t) return std::nullopt;
    return ShapeRayHit{iv->tin, safe_normal(to_glm(basis * to_bt(iv->nin)), -dir)};
  }
  // From here on the origin is inside the shape. A solid shape is hit at once; otherwise the ray
  // runs on to the far wall, whose outward normal is negated to face back along the ray.
  if (solid) return ShapeRayHit{0.0f, -dir};
  if (iv->tout > max_t) return std::nullopt;
  return ShapeRayHit{iv->tout, -safe_normal(to_glm(basis * to_bt(iv->nout)), dir)};
}

std::optional<ShapeCastHit> cast_shape(const ShapeData& moving, const btTransform& from, const btVector3& dir,
                                       float max_t, CastMode mode, const ShapeData& target, const btTransform& tf) {
  if (!(max_t >= 0.0f)) return std::nullopt;
  switch (target.kind) {
    case ShapeKind::Compound: {
      std::optional<ShapeCastHit> best;
      for (const auto& [pose, child] : target.children) {
        auto h = cast_shape(moving, from, dir, best ? best->t : max_t, mode, child.data(), tf * to_bt(pose));
        if (h && (!best || h->t < best->t)) best = h;
      }
      return best;
    }
    case ShapeKind::TriangleMesh: {
      btTransform inv = tf.inverse();
      btTransform local_from = inv * from;
      btVector3 local_dir = tf.getBasis().transpose() * dir;
      // The sweep's end points are passed separately, so the box must be relative to the shape's
      // origin. Keeping the translation would count the position twice.
      btTransform rot(local_from.getBasis(), btVector3(0, 0, 0));
      btVector3 box_min, box_max;
      moving.shape->getAabb(rot, box_min, box_max);
      MeshCast cb(moving.convex(), from, dir, max_t, mode, tf, local_from, local_dir);
      const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(target.shape.get()))
          ->performConvexcast(&cb, local_from.getOrigin(), local_from.getOrigin() + local_dir * max_t, box_min,
                              box_max);
      return cb.hit;
    }
    default: return cast_pair(moving.convex(), from, dir, max_t, mode, target.convex(), tf);
  }
}

bool overlap_shape(const ShapeData& moving, const btTransform& at, const ShapeData& target, const btTransform& tf) {
  switch (target.kind) {
    case ShapeKind::Compound:
      for (const auto& [pose, child] : target.children)
        if (overlap_shape(moving, at, child.data(), tf * to_bt(pose))) return true;
      return false;
    case ShapeKind::TriangleMesh: {
      // Unlike the box in cast_shape, this one keeps the translation, because processAllTriangles
      // expects its bounds placed in mesh space.
      btTransform local = tf.inverse() * at;
      btVector3 mn, mx;
      moving.shape->getAabb(local, mn, mx);
      MeshOverlap cb(moving.convex(), at, tf);
      static_cast<const btConcaveShape*>(target.shape.get())->processAllTriangles(&cb, mn, mx);
      return cb.found;
    }
    default: {
      Closest c = closest_points(moving.convex(), at, target.convex(), tf);
      // A solver failure counts as an overlap, as it does for mesh triangles. Shapes that merely
      // touch do not.
      return !c.ok || c.distance < -kOverlapSlop;
    }
  }
}

bool point_inside(const ShapeData& target, const btTransform& tf, const glm::vec3& point) {
  if (target.kind == ShapeKind::TriangleMesh) return false;
  if (target.kind == ShapeKind::Compound) {
    for (const auto& [pose, child] : target.children)
      if (point_inside(child.data(), tf * to_bt(pose), point)) return true;
    return false;
  }
  glm::vec3 o = to_glm(tf.invXform(to_bt(point)));
  // Any direction would do: the point sits at t = 0 and is inside when the interval contains 0. In
  // a box of half height 1, a point at y = 0.25 gives [-1.25, 0.75] and is inside; at y = 2 it
  // gives [-3, -1] and is not. Points on the surface count as inside.
  auto iv = convex_interval(target, o, glm::vec3(0.0f, 1.0f, 0.0f));
  return iv && iv->tin <= 0.0f && iv->tout >= 0.0f;
}

}  // namespace eng::physics::detail
