/*
 * Casts a ray against one placed sphere, box or capsule and gives the distance and world normal of
 * the first hit. ray_shape_at moves the ray into the shape's own frame, where the helpers work on
 * centred, unrotated shapes, and turns the normal back; distances need no change. The direction
 * must be of unit length, since ray_sphere leaves its square out of the quadratic. A ray that
 * starts inside hits at distance 0, with the normal facing back along it.
 */
#include "game/weapons/box_ray.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace weapons {
namespace {

using eng::physics::ShapeKind;

std::optional<ShapeRayHit> ray_sphere(glm::vec3 centre, float radius, glm::vec3 o, glm::vec3 d, float max_t) {
  const glm::vec3 m = o - centre;
  const float c = glm::dot(m, m) - radius * radius;
  if (c <= 0.0f) return ShapeRayHit{0.0f, -d};
  const float b = glm::dot(m, d);
  if (b > 0.0f) return std::nullopt;
  const float disc = b * b - c;
  if (disc < 0.0f) return std::nullopt;
  // The smaller root is the entry point. Radius 1 at the origin, from x = -3 along +x: b = -3, c =
  // 8, disc = 1, so t = 2.
  const float t = -b - std::sqrt(disc);
  if (t > max_t) return std::nullopt;
  return ShapeRayHit{t, glm::normalize(o + d * t - centre)};
}

// In the box's frame (centred, axis-aligned).
std::optional<ShapeRayHit> ray_box(glm::vec3 half, glm::vec3 o, glm::vec3 d, float max_t) {
  float t_near = 0.0f, t_far = max_t;
  int axis = -1;
  float sign = 0.0f;
  bool inside = true;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(o[k]) > half[k]) inside = false;
    // A ray parallel to this pair of faces would divide by nearly zero; it misses if it starts
    // outside them and is otherwise unconstrained.
    if (std::fabs(d[k]) < 1e-12f) {
      if (std::fabs(o[k]) > half[k]) return std::nullopt;
      continue;
    }
    float t0 = (-half[k] - o[k]) / d[k], t1 = (half[k] - o[k]) / d[k];
    float s = -1.0f;
    // Travelling towards negative k, the ray enters by the positive face, so the normal's sign
    // flips.
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.0f;
    }
    if (t0 > t_near) {
      t_near = t0;
      axis = k;
      sign = s;
    }
    if (t1 < t_far) t_far = t1;
    if (t_near > t_far) return std::nullopt;
  }
  if (inside) return ShapeRayHit{0.0f, -d};
  if (axis < 0) return std::nullopt;
  glm::vec3 n(0.0f);
  n[axis] = sign;
  return ShapeRayHit{t_near, n};
}

std::optional<ShapeRayHit> ray_capsule(float radius, float half_segment, glm::vec3 o, glm::vec3 d, float max_t) {
  // The nearest of the two end spheres and the side cylinder.
  std::optional<ShapeRayHit> best;
  auto keep = [&](std::optional<ShapeRayHit> h) {
    if (h && (!best || h->distance < best->distance)) best = h;
  };
  keep(ray_sphere({0, half_segment, 0}, radius, o, d, max_t));
  keep(ray_sphere({0, -half_segment, 0}, radius, o, d, max_t));
  const float a = d.x * d.x + d.z * d.z;
  const float b = o.x * d.x + o.z * d.z;
  const float c = o.x * o.x + o.z * o.z - radius * radius;
  if (c <= 0.0f && std::fabs(o.y) <= half_segment) return ShapeRayHit{0.0f, -d};
  if (a > 1e-12f) {
    const float disc = b * b - a * c;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / a;
      const glm::vec3 p = o + d * t;
      // Entries beyond the straight part belong to the end spheres, already tried above.
      if (t >= 0.0f && t <= max_t && std::fabs(p.y) <= half_segment)
        keep(ShapeRayHit{t, glm::normalize(glm::vec3(p.x, 0.0f, p.z))});
    }
  }
  return best;
}

}  // namespace

std::optional<ShapeRayHit> ray_shape_at(const eng::physics::Shape& shape, glm::vec3 position, glm::quat rotation,
                                        glm::vec3 origin, glm::vec3 direction, float max_distance) {
  // Written as a negation so that NaN is turned away along with negative distances.
  if (!(max_distance >= 0.0f)) return std::nullopt;
  // The conjugate is the inverse for unit quaternions, which `rotation` must therefore be.
  const glm::quat inv = glm::conjugate(rotation);
  const glm::vec3 o = inv * (origin - position), d = inv * direction;
  std::optional<ShapeRayHit> hit;
  switch (shape.kind()) {
    case ShapeKind::Sphere:
      hit = ray_sphere(glm::vec3(0.0f), shape.radius(), o, d, max_distance);
      break;
    case ShapeKind::Box:
      hit = ray_box(shape.half_extents(), o, d, max_distance);
      break;
    case ShapeKind::Capsule:
      hit = ray_capsule(shape.radius(), shape.half_height(), o, d, max_distance);
      break;
    default:
      return std::nullopt;
  }
  if (hit) hit->normal = rotation * hit->normal;
  return hit;
}

}  // namespace weapons
