/*
 * Walks the leaf brush trees of a clip map and turns the brushes found into plane lists. The
 * public functions share traverse, which hands each brush index to a callback: one keeps order and
 * repeats, another collects a set. Bad node, brush and plane indices are skipped, so damaged data
 * gives fewer results rather than an error.
 */
#include "drelk/zone/brushes.hpp"

#include <utility>

namespace drelk {

namespace {
constexpr std::uint32_t kMaxInnerDepth = 63;

// A tree visits each node once; nodes that share children could make the
// walk grow exponentially with the depth, so visits are capped.
std::size_t visit_budget(const ClipMapAsset& clip) { return 4 * clip.leaf_brush_nodes.size() + 64; }

// Uses its own stack, so deep trees can't exhaust the call stack. Nodes popped with a bad index
// also use up the visit budget.
template <class F>
void traverse(const ClipMapAsset& clip, std::int64_t root, F&& yield) {
  std::vector<std::pair<std::int64_t, std::uint32_t>> stack{{root, 0}};
  const auto count = static_cast<std::int64_t>(clip.leaf_brush_nodes.size());
  std::size_t budget = visit_budget(clip);
  while (!stack.empty() && budget-- > 0) {
    auto [index, depth] = stack.back();
    stack.pop_back();
    if (index < 0 || index >= count) continue;
    const LeafBrushNode& node = clip.leaf_brush_nodes[static_cast<std::size_t>(index)];
    if (node.inner()) {
      if (depth > kMaxInnerDepth) continue;
      // Children are offsets from their parent: node 5 with child 3 leads to node 8. Being
      // unsigned and nonzero, they lead only forward.
      for (std::uint16_t child : node.children)
        if (child != 0) stack.emplace_back(index + child, depth + 1);
    } else {
      for (std::uint16_t b : node.brushes) yield(b);
    }
  }
}
}  // namespace

std::vector<std::uint16_t> submodel_brush_indices(const ClipMapAsset& clip, std::size_t submodel) {
  std::vector<std::uint16_t> out;
  if (submodel >= clip.submodels.size()) return out;
  traverse(clip, clip.submodels[submodel].leaf_brush_node, [&](std::uint16_t b) { out.push_back(b); });
  return out;
}

std::unordered_set<std::uint32_t> submodel_brush_set(const ClipMapAsset& clip) {
  std::unordered_set<std::uint32_t> out;
  for (std::size_t i = 1; i < clip.submodels.size(); ++i)
    traverse(clip, clip.submodels[i].leaf_brush_node, [&](std::uint16_t b) { out.insert(b); });
  return out;
}

std::vector<Brush> submodel_brushes(const ClipMapAsset& clip, std::size_t submodel) {
  std::vector<Brush> out;
  for (std::uint16_t b : submodel_brush_indices(clip, submodel)) {
    if (b >= clip.brushes.size()) continue;
    const ClipBrush& brush = clip.brushes[b];
    // The box is written as normal . p <= dist, so minimums are negated: a lower x bound of -8
    // becomes -x <= 8.
    Brush planes = {
        {{1, 0, 0}, brush.maxs[0]},  {{-1, 0, 0}, -brush.mins[0]}, {{0, 1, 0}, brush.maxs[1]},
        {{0, -1, 0}, -brush.mins[1]}, {{0, 0, 1}, brush.maxs[2]},  {{0, 0, -1}, -brush.mins[2]},
    };
    for (std::uint32_t p : brush.side_planes) {
      if (planes.size() >= kMaxBrushPlanes) break;
      if (p < clip.planes.size()) planes.push_back({clip.planes[p].normal, clip.planes[p].dist});
    }
    out.push_back(std::move(planes));
  }
  return out;
}

}  // namespace drelk
