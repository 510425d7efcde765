#pragma once
// A bounding-volume hierarchy over triangles: built once with binned
// surface-area splits, then traversed for the closest hit or for any hit.
// The traversals call back a per-primitive test with the primitive's index
// in the hierarchy's own order (`order`: primitive index -> input index).
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace bake {

struct BvhNode {
  glm::vec3 lo{0.0f};
  std::uint32_t first = 0;  // leaf: first primitive; inner: left child (right = left + 1)
  glm::vec3 hi{0.0f};
  std::uint32_t count = 0;  // 0 for an inner node
};

struct Bvh {
  std::vector<BvhNode> nodes;
  std::vector<std::uint32_t> order;
};

// Builds over triangle corner triples.
Bvh bvh_build(std::span<const std::array<glm::vec3, 3>> triangles);

// The ray as the traversals see it: origin, inverse direction, [tmin, tmax).
struct BvhRay {
  glm::vec3 origin{0.0f}, inv_dir{0.0f};
  float tmin = 0.0f, tmax = std::numeric_limits<float>::infinity();
};

// Nearest t over all primitives the test accepts (test returns +inf for a
// miss); the primitive index through `hit`. False when nothing was hit.
template <class Test>
bool bvh_closest(const Bvh& bvh, const BvhRay& ray, Test&& test, std::uint32_t& hit, float& best);
// True as soon as the predicate accepts a primitive.
template <class Test>
bool bvh_any(const Bvh& bvh, const BvhRay& ray, Test&& test);

// ---- traversal ----

inline bool bvh_box_hit(const BvhNode& n, const BvhRay& r, float tmax, float& tnear) {
  float t0 = r.tmin, t1 = tmax;
  for (int a = 0; a < 3; ++a) {
    float ta = (n.lo[a] - r.origin[a]) * r.inv_dir[a];
    float tb = (n.hi[a] - r.origin[a]) * r.inv_dir[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = ta > t0 ? ta : t0;
    t1 = tb < t1 ? tb : t1;
    if (t0 > t1) return false;
  }
  tnear = t0;
  return true;
}

template <class Test>
bool bvh_closest(const Bvh& bvh, const BvhRay& ray, Test&& test, std::uint32_t& hit, float& best) {
  best = std::numeric_limits<float>::infinity();
  if (bvh.nodes.empty()) return false;
  bool found = false;
  float limit = ray.tmax;
  std::uint32_t stack[96];
  int sp = 0;
  float tn;
  if (!bvh_box_hit(bvh.nodes[0], ray, limit, tn)) return false;
  stack[sp++] = 0;
  while (sp > 0) {
    const BvhNode& n = bvh.nodes[stack[--sp]];
    if (n.count > 0) {
      for (std::uint32_t p = n.first; p < n.first + n.count; ++p) {
        const float t = test(p);
        if (t < best) {
          best = t;
          hit = p;
          found = true;
          limit = std::min(limit, t);
        }
      }
      continue;
    }
    float ta, tb;
    const bool ha = bvh_box_hit(bvh.nodes[n.first], ray, limit, ta);
    const bool hb = bvh_box_hit(bvh.nodes[n.first + 1], ray, limit, tb);
    if (ha && hb) {
      // Near child on top.
      if (ta <= tb) {
        stack[sp++] = n.first + 1;
        stack[sp++] = n.first;
      } else {
        stack[sp++] = n.first;
        stack[sp++] = n.first + 1;
      }
    } else if (ha) {
      stack[sp++] = n.first;
    } else if (hb) {
      stack[sp++] = n.first + 1;
    }
  }
  return found;
}

template <class Test>
bool bvh_any(const Bvh& bvh, const BvhRay& ray, Test&& test) {
  if (bvh.nodes.empty()) return false;
  std::uint32_t stack[96];
  int sp = 0;
  float tn;
  if (!bvh_box_hit(bvh.nodes[0], ray, ray.tmax, tn)) return false;
  stack[sp++] = 0;
  while (sp > 0) {
    const BvhNode& n = bvh.nodes[stack[--sp]];
    if (n.count > 0) {
      for (std::uint32_t p = n.first; p < n.first + n.count; ++p)
        if (test(p)) return true;
      continue;
    }
    if (bvh_box_hit(bvh.nodes[n.first], ray, ray.tmax, tn)) stack[sp++] = n.first;
    if (bvh_box_hit(bvh.nodes[n.first + 1], ray, ray.tmax, tn)) stack[sp++] = n.first + 1;
  }
  return false;
}

}  // namespace bake
