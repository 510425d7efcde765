// What each view keeps of the kept draw orders: the visibility tests of a
// camera and of a shadow map's view, and the patching of last frame's
// culled lists when only a few draws moved. Shared by the draw collection,
// the shadow pass and the camera pass.
#pragma once

#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>

namespace eng::render::vulkan {

namespace culling {
// Whether a draw with a visibility range is outside it as seen from `eye`.
inline bool out_of_range(const DrawItem& d, const DrawInfo& info, glm::vec3 eye) {
  if (!d.visible_range) return false;
  const float distance = d.range_to_bounds ? std::max(glm::length(info.center - eye) - info.radius, 0.0f)
                                           : glm::length(glm::vec3(d.world_from_local[3]) - eye);
  return !(distance >= d.visible_range->x && distance < d.visible_range->y);
}

// Whether a camera sees a draw of the kept orders.
struct CameraSees {
  const Frame& frame;
  const std::vector<DrawInfo>& infos;
  Frustum planes;
  glm::vec3 eye;
  std::uint64_t layers;
  bool operator()(const OrderedDraw& o) const {
    if ((o.layers & layers) == 0) return false;
    if ((o.flags & kCullBySphere) && sphere_outside(planes, o.center, o.radius)) return false;
    return !(o.flags & kHasRange) || !out_of_range(frame.draws[o.index], infos[o.index], eye);
  }
};
// Whether a shadow map's view takes a caster; notes when a visibility range was measured from the eye.
struct MapTakes {
  const Frame& frame;
  const std::vector<DrawInfo>& infos;
  Frustum planes;
  glm::vec3 eye;
  std::uint64_t layers;
  bool* uses_eye;
  bool operator()(const OrderedDraw& o) const {
    if ((o.layers & layers) == 0) return false;
    if (o.flags & kHasRange) {
      *uses_eye = true;
      if (out_of_range(frame.draws[o.index], infos[o.index], eye)) return false;
    }
    return !(o.flags & kShadowSphere) || !sphere_outside(planes, o.center, o.radius);
  }
};
}  // namespace culling

template <class Visible>
bool VulkanRenderer::patch_culled(std::vector<DrawRef>& list, int k, std::uint64_t epoch, std::size_t seen,
                                  const Visible& visible) {
  if (epoch != order_epochs_[k]) return false;
  const std::vector<std::uint32_t>& log = order_logs_[k];
  if (seen == log.size()) return true;
  if (seen > log.size() || log.size() - seen > 256) return false;
  patch_places_.assign(log.begin() + static_cast<std::ptrdiff_t>(seen), log.end());
  std::sort(patch_places_.begin(), patch_places_.end());
  patch_places_.erase(std::unique(patch_places_.begin(), patch_places_.end()), patch_places_.end());
  // One merge: the list is in order of place, as culling walks the order.
  const std::vector<OrderedDraw>& order = k == 0 ? opaque_order_ : caster_order_;
  patched_.clear();
  auto take = [&](std::uint32_t place) {
    const OrderedDraw& o = order[place];
    if (visible(o)) patched_.push_back({o.mesh, o.material, 0.0f, o.index, o.mesh_flags});
  };
  auto next = patch_places_.begin();
  for (const DrawRef& r : list) {
    const std::uint32_t place = order_at_[r.index][k];
    while (next != patch_places_.end() && *next < place) take(*next++);
    if (next != patch_places_.end() && *next == place) {
      take(*next++);
      continue;
    }
    patched_.push_back(r);
  }
  while (next != patch_places_.end()) take(*next++);
  list.swap(patched_);
  return true;
}

}  // namespace eng::render::vulkan
