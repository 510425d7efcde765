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

// Whether a camera sees a draw of the kept orders: in its view, and (when
// the camera is in one of the world's cells) through the cells it sees.
struct CameraSees {
  const Frame& frame;
  const std::vector<DrawInfo>& infos;
  Frustum planes;
  glm::vec3 eye;
  std::uint64_t layers;
  const CellVisibility* cells = nullptr;  // null: by the view alone
  const std::vector<std::vector<std::uint32_t>>* touched = nullptr;  // each draw's cells
  bool operator()(const OrderedDraw& o) const {
    if ((o.layers & layers) == 0) return false;
    if (o.flags & kCullBySphere) {
      if (sphere_outside(planes, o.center, o.radius)) return false;
      if (cells && !cells->sees((*touched)[o.index], o.center, o.radius)) return false;
    }
    return !(o.flags & kHasRange) || !out_of_range(frame.draws[o.index], infos[o.index], eye);
  }
};
// What a camera sees by: its view's planes, its place, layers and what it sees of the world's cells.
inline CameraSees camera_sees(const Frame& frame, const std::vector<DrawInfo>& infos, const CameraView& cam,
                              const ViewBlock& vb, const CellVisibility& cells,
                              const std::vector<std::vector<std::uint32_t>>& touched) {
  return {frame, infos, frustum_planes(vb.clip_from_world), glm::vec3(cam.world_from_view[3]), cam.render_layers,
          cells.active() ? &cells : nullptr, &touched};
}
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

// The log names the draws whose entries were rewritten, moved, added or
// taken out since the epoch began; every other entry kept its place relative
// to the rest, so the list keeps those of its draws and merges in, by place,
// the logged draws the view now takes.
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
  const auto logged = [&](std::uint32_t draw) {
    return std::binary_search(patch_places_.begin(), patch_places_.end(), draw);
  };
  const std::vector<OrderedDraw>& order = k == 0 ? opaque_order_ : caster_order_;
  // The logged draws still in the order that the view takes, by place.
  patch_taken_.clear();
  for (const std::uint32_t draw : patch_places_) {
    if (draw >= order_at_.size() || order_at_[draw][k] == ~0u) continue;
    const std::uint32_t place = order_at_[draw][k];
    if (visible(order[place])) patch_taken_.push_back(place);
  }
  std::sort(patch_taken_.begin(), patch_taken_.end());
  patched_.clear();
  auto next = patch_taken_.begin();
  const auto take = [&](std::uint32_t place) {
    const OrderedDraw& o = order[place];
    patched_.push_back({o.mesh, o.material, 0.0f, o.index, o.mesh_flags});
  };
  for (const DrawRef& r : list) {
    if (logged(r.index)) continue;
    const std::uint32_t place = order_at_[r.index][k];
    while (next != patch_taken_.end() && *next < place) take(*next++);
    patched_.push_back(r);
  }
  while (next != patch_taken_.end()) take(*next++);
  list.swap(patched_);
  return true;
}

}  // namespace eng::render::vulkan
