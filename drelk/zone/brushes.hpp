#pragma once
// Brush models of a clip map: the brushes its sub-models reach through their
// leaf brush trees, and each brush as a convex list of planes.
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "drelk/zone/kinds.hpp"

namespace drelk {

// A plane of a brush: points p inside satisfy normal . p <= dist.
struct BrushPlane {
  Vec3f normal{};
  float dist = 0;
  friend bool operator==(const BrushPlane&, const BrushPlane&) = default;
};
using Brush = std::vector<BrushPlane>;

// Brush indices reached from the given sub-model's root, in traversal order
// (second child before the first, depth first, inner nodes expanded to depth 63).
std::vector<std::uint16_t> submodel_brush_indices(const ClipMapAsset& clip, std::size_t submodel);
// Every brush reached from sub-models 1 and up (sub-model 0 is the world).
std::unordered_set<std::uint32_t> submodel_brush_set(const ClipMapAsset& clip);
// Planes kept per brush. Real brushes have a few dozen; finding a brush's
// corners tests plane triples against every plane, so a brush with thousands
// of sides would make that explode. Past the cap the remaining side planes are
// dropped: the bounds come first, so the hull can only grow within them.
inline constexpr std::size_t kMaxBrushPlanes = 256;

// The brushes of one sub-model: six bound planes, then the side planes (at
// most kMaxBrushPlanes in all).
std::vector<Brush> submodel_brushes(const ClipMapAsset& clip, std::size_t submodel);

}  // namespace drelk
