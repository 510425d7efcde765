/*
 * Builds a bounding-volume hierarchy top down over a triangle list. bvh_build gives each triangle
 * a box and a centre and starts `order` as the identity; split then partitions ranges of `order`
 * in place, recursively, and appends child nodes in pairs. Triangles are sorted into sides by
 * centre but measured by their full boxes, so sibling boxes may overlap. A leaf names a range of
 * `order`, not of the input.
 */
#include "game/bake/bvh.hpp"

#include <algorithm>

#include <glm/common.hpp>

namespace bake {
namespace {

constexpr int kBins = 12;
constexpr std::uint32_t kLeafSize = 4;
// Depth limit keeps the traversal stack bounded (two entries per level).
constexpr int kMaxDepth = 40;

struct Box {
  // Starts inverted, so the first grow sets both corners and merging an empty box changes nothing.
  glm::vec3 lo{std::numeric_limits<float>::infinity()}, hi{-std::numeric_limits<float>::infinity()};
  void grow(glm::vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  void grow(const Box& b) {
    lo = glm::min(lo, b.lo);
    hi = glm::max(hi, b.hi);
  }
  float area() const {
    const glm::vec3 d = hi - lo;
    if (d.x < 0 || d.y < 0 || d.z < 0) return 0.0f;
    // Half the surface area: a 1 by 2 by 3 box gives 2 + 6 + 3 = 11. The missing factor of two
    // cancels, as areas are only compared with each other.
    return d.x * d.y + d.y * d.z + d.z * d.x;
  }
};

struct Builder {
  std::span<const std::array<glm::vec3, 3>> tris;
  std::vector<Box> boxes;
  std::vector<glm::vec3> centres;
  Bvh bvh;

  void make_leaf(std::uint32_t node, std::uint32_t first, std::uint32_t count) {
    bvh.nodes[node].first = first;
    bvh.nodes[node].count = count;
  }

  void split(std::uint32_t node, std::uint32_t first, std::uint32_t count, int depth) {
    Box bounds, cbounds;
    for (std::uint32_t i = first; i < first + count; ++i) {
      bounds.grow(boxes[bvh.order[i]]);
      cbounds.grow(centres[bvh.order[i]]);
    }
    bvh.nodes[node].lo = bounds.lo;
    bvh.nodes[node].hi = bounds.hi;
    if (count <= kLeafSize || depth >= kMaxDepth) return make_leaf(node, first, count);
    // Best binned split over the three axes.
    float best_cost = std::numeric_limits<float>::infinity();
    int best_axis = -1, best_bin = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float lo = cbounds.lo[axis], extent = cbounds.hi[axis] - lo;
      // With all centres equal on this axis there is nothing to split, and the binning would
      // divide by zero.
      if (!(extent > 0.0f)) continue;
      Box bin_box[kBins];
      std::uint32_t bin_count[kBins] = {};
      for (std::uint32_t i = first; i < first + count; ++i) {
        const std::uint32_t p = bvh.order[i];
        int b = static_cast<int>((centres[p][axis] - lo) / extent * kBins);
        // The centre at the upper end lands on 12 and has to come back to bin 11.
        b = std::clamp(b, 0, kBins - 1);
        ++bin_count[b];
        bin_box[b].grow(boxes[p]);
      }
      float right_area[kBins];
      std::uint32_t right_count[kBins];
      Box acc;
      std::uint32_t n = 0;
      for (int b = kBins - 1; b > 0; --b) {
        acc.grow(bin_box[b]);
        n += bin_count[b];
        // Entry b covers bins b to 11, so the forward sweep prices a cut after bin b with entry b
        // + 1.
        right_area[b] = acc.area();
        right_count[b] = n;
      }
      acc = Box{};
      n = 0;
      for (int b = 0; b < kBins - 1; ++b) {
        acc.grow(bin_box[b]);
        n += bin_count[b];
        if (n == 0 || right_count[b + 1] == 0) continue;
        const float cost = acc.area() * float(n) + right_area[b + 1] * float(right_count[b + 1]);
        if (cost < best_cost) {
          best_cost = cost;
          best_axis = axis;
          best_bin = b;
        }
      }
    }
    // Without a usable axis the range becomes a leaf of any size. A split that saves nothing gives
    // a leaf only up to 16 triangles; larger ranges are split anyway.
    if (best_axis < 0 || best_cost >= bounds.area() * float(count)) {
      if (best_axis < 0) return make_leaf(node, first, count);
      if (count <= 16) return make_leaf(node, first, count);
    }
    const float lo = cbounds.lo[best_axis], extent = cbounds.hi[best_axis] - lo;
    // Has to repeat the binning formula above, or the two sides would not match the cut that was
    // priced.
    auto mid_it = std::stable_partition(bvh.order.begin() + first, bvh.order.begin() + first + count, [&](std::uint32_t p) {
      int b = static_cast<int>((centres[p][best_axis] - lo) / extent * kBins);
      return std::clamp(b, 0, kBins - 1) <= best_bin;
    });
    const auto left_count = static_cast<std::uint32_t>(mid_it - (bvh.order.begin() + first));
    if (left_count == 0 || left_count == count) return make_leaf(node, first, count);
    // Nodes are addressed by index because emplace_back may move them. Both children are added
    // before recursing so that they stay adjacent.
    const auto left = static_cast<std::uint32_t>(bvh.nodes.size());
    bvh.nodes.emplace_back();
    bvh.nodes.emplace_back();
    bvh.nodes[node].first = left;
    bvh.nodes[node].count = 0;
    split(left, first, left_count, depth + 1);
    split(left + 1, first + left_count, count - left_count, depth + 1);
  }
};

}  // namespace

Bvh bvh_build(std::span<const std::array<glm::vec3, 3>> triangles) {
  Builder b{triangles, {}, {}, {}};
  const auto n = static_cast<std::uint32_t>(triangles.size());
  b.boxes.resize(n);
  b.centres.resize(n);
  b.bvh.order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (const auto& p : triangles[i]) b.boxes[i].grow(p);
    b.centres[i] = (b.boxes[i].lo + b.boxes[i].hi) * 0.5f;
    b.bvh.order[i] = i;
  }
  if (n == 0) return {};
  // Both sides of a split are non-empty, so n triangles give at most n leaves and n - 1 inner
  // nodes.
  b.bvh.nodes.reserve(2 * n);
  b.bvh.nodes.emplace_back();
  b.split(0, 0, n, 0);
  return std::move(b.bvh);
}

}  // namespace bake
