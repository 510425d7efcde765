// Draw lists: resolving the frame's draws against their meshes and
// materials, the kept orders, and recording draws with the fewest binds.
#include "engine/render/vulkan/culling.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <spdlog/spdlog.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace eng::render::vulkan {

namespace {

// Past this many entries of an order changed, its views cull afresh: that costs less than looking at each again.
constexpr std::size_t kMaxLoggedEntries = 1024;

VkCullModeFlags to_vk(CullMode c) {
  switch (c) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_BACK_BIT;
}

bool same_draw(const DrawItem& a, const DrawItem& b) {
  return a.mesh == b.mesh && a.material == b.material && a.world_from_local == b.world_from_local &&
         a.render_layers == b.render_layers && a.skin_offset == b.skin_offset && a.skin_joints == b.skin_joints &&
         a.casts_shadows == b.casts_shadows && a.receives_shadows == b.receives_shadows &&
         a.previous_world_from_local == b.previous_world_from_local && a.frustum_culled == b.frustum_culled &&
         a.visible_range == b.visible_range && a.range_to_bounds == b.range_to_bounds && a.tag == b.tag;
}

// Whether `a` differs from `b` in its placement alone (neither skinned).
bool moved_only(const DrawItem& a, const DrawItem& b) {
  return a.mesh == b.mesh && a.material == b.material && a.render_layers == b.render_layers && a.skin_joints == 0 &&
         b.skin_joints == 0 && a.skin_offset == b.skin_offset && a.casts_shadows == b.casts_shadows &&
         a.receives_shadows == b.receives_shadows && a.frustum_culled == b.frustum_culled &&
         a.visible_range == b.visible_range && a.range_to_bounds == b.range_to_bounds && a.tag == b.tag;
}

}  // namespace

void VulkanRenderer::write_probe_bindings(std::span<const ReflectionProbe> probes) {
  std::array<ImageId, kMaxReflectionProbes> ids;
  for (std::uint32_t i = 0; i < kMaxReflectionProbes; ++i) {
    const GpuImage* img = i < probes.size() ? image(probes[i].cube) : nullptr;
    ids[i] = img != nullptr && img->cube ? probes[i].cube : black_cube_;
  }
  if (ids == probe_images_) return;
  probe_images_ = ids;
  VkDescriptorImageInfo infos[kMaxReflectionProbes];
  for (std::uint32_t i = 0; i < kMaxReflectionProbes; ++i) {
    const GpuImage* img = image(ids[i]);
    infos[i] = {img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  }
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = view_set_;
  w.dstBinding = 7;
  w.descriptorCount = kMaxReflectionProbes;
  w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = infos;
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}

void VulkanRenderer::write_volume_bindings(std::span<const IrradianceVolume> volumes) {
  std::array<ImageId, kMaxIrradianceVolumes> ids;
  for (std::uint32_t i = 0; i < kMaxIrradianceVolumes; ++i) {
    const GpuImage* img = i < volumes.size() ? image(volumes[i].volume) : nullptr;
    ids[i] = img != nullptr && img->depth > 1 ? volumes[i].volume : black_volume_;
  }
  if (ids == volume_images_) return;
  volume_images_ = ids;
  VkDescriptorImageInfo infos[kMaxIrradianceVolumes];
  // Clamped whatever the image's own sampler says: the box's edge cells must not blend with the far side.
  const VkSampler clamp = sampler_for(ImageSampler::linear_clamp());
  for (std::uint32_t i = 0; i < kMaxIrradianceVolumes; ++i)
    infos[i] = {clamp, image(ids[i])->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = view_set_;
  w.dstBinding = 8;
  w.descriptorCount = kMaxIrradianceVolumes;
  w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = infos;
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}


// Static draws (equal to last frame's, with no mesh or material made,
// changed or destroyed since) keep what was worked out for them; skinned
// ones follow their joints every frame.
void VulkanRenderer::resolve_draws(const Frame& frame) {
  const auto same_probe = [](const ReflectionProbe& a, const ReflectionProbe& b) {
    return a.cube == b.cube && a.world_from_local == b.world_from_local && a.intensity == b.intensity &&
           a.box_projection == b.box_projection;
  };
  if (!std::equal(frame.reflection_probes.begin(), frame.reflection_probes.end(), resolved_probes_.begin(),
                  resolved_probes_.end(), same_probe)) {
    resolved_probes_ = frame.reflection_probes;
    resolve_all_ = true;  // every draw looks for its probe again
  }
  const auto same_volume = [](const IrradianceVolume& a, const IrradianceVolume& b) {
    return a.volume == b.volume && a.world_from_local == b.world_from_local && a.intensity == b.intensity;
  };
  if (!std::equal(frame.irradiance_volumes.begin(), frame.irradiance_volumes.end(), resolved_volumes_.begin(),
                  resolved_volumes_.end(), same_volume)) {
    resolved_volumes_ = frame.irradiance_volumes;
    resolve_all_ = true;
  }
  const bool fresh = !resolve_all_;
  const std::size_t kept = fresh ? std::min(resolved_draws_.size(), frame.draws.size()) : 0;
  // The caller's list of changed draws stands in for comparing them all
  // while the draws resolved last are the previous call's.
  const bool listed = frame.draws_listed && previous_call_resolved_ && fresh &&
                      frame.draws.size() == resolved_draws_.size();
  resolved_this_call_ = true;
  resolve_all_ = false;
  // Past this many draws changing what the orders are sorted by, building them afresh costs less.
  constexpr std::size_t kMaxReordered = 256;
  std::size_t reordered = 0;
  const std::size_t count = frame.draws.size();
  // Draws added at the end or gone from it join or leave the orders one by
  // one, unless that is most of them.
  const std::size_t had = infos_.size();
  const std::size_t added_or_gone = count > had ? count - had : had - count;
  if (order_at_.size() != had || added_or_gone > std::min(kMaxReordered, had / 2)) orders_dirty_ = true;
  if (!orders_dirty_ && count < had) {
    reordered = had - count;
    for (std::size_t i = count; i < had; ++i) {
      infos_[i].mesh = nullptr;
      reorder(static_cast<std::uint32_t>(i));
    }
  }
  infos_.resize(count);
  draw_cells_.resize(count);
  draw_flags_.resize(count);
  resolved_draws_.resize(count);
  if (!orders_dirty_) order_at_.resize(count, {~0u, ~0u, ~0u});
  auto* records = static_cast<InstanceRecord*>(records_.mapped);
  // Whether a draw names (or named) a mesh or material that changed since the last call.
  const auto names_changed = [&](std::size_t i) {
    const DrawItem& now = frame.draws[i];
    const DrawItem& was = resolved_draws_[i];
    return changed_assets_.contains(now.mesh.value) || changed_assets_.contains(now.material.value) ||
           changed_assets_.contains(was.mesh.value) || changed_assets_.contains(was.material.value);
  };
  // Without probes, volumes or cells to look up again, a draw that only
  // moved keeps its mesh, material, sort key and flags: its bounds, record
  // and order entries are rewritten in place.
  const bool moves_in_place = frame.reflection_probes.empty() && frame.irradiance_volumes.empty() && !cells_;
  std::vector<OrderedDraw>* const order_lists[3] = {&opaque_order_, &transparent_order_, &caster_order_};
  // What a draw needs this call: nothing (as last call), its placement
  // alone rewritten, or resolving afresh. The first two touch only the
  // draw's own info, record and kept copy, so they may run for many draws at once.
  enum class Need : std::uint8_t { Nothing, Moved, Resolve };
  const auto place_in = [&](std::size_t i) {
    const DrawItem& d = frame.draws[i];
    const bool unchanged_assets = changed_assets_.empty() || !names_changed(i);
    if (i < kept && d.skin_joints == 0 && same_draw(d, resolved_draws_[i]) && unchanged_assets) return Need::Nothing;
    if (!(moves_in_place && i < kept && infos_[i].mesh != nullptr && unchanged_assets &&
          moved_only(d, resolved_draws_[i])))
      return Need::Resolve;
    DrawInfo& info = infos_[i];
    const GpuMesh& mesh = *info.mesh;
    info.center = glm::vec3(d.world_from_local * glm::vec4(mesh.center, 1));
    const glm::mat3 basis(d.world_from_local);
    // One root of the longest axis' square: the same value as the longest of the three lengths.
    info.radius =
        mesh.radius *
        std::sqrt(std::max({glm::dot(basis[0], basis[0]), glm::dot(basis[1], basis[1]), glm::dot(basis[2], basis[2])}));
    InstanceRecord& record = records[i];
    record.world_from_local = d.world_from_local;
    const glm::mat3 nm = glm::inverseTranspose(basis);
    for (int c = 0; c < 3; ++c) record.normal_matrix[c] = glm::vec4(nm[c], 0);
    record.previous_world_from_local = d.previous_world_from_local.value_or(d.world_from_local);
    resolved_draws_[i].world_from_local = d.world_from_local;
    resolved_draws_[i].previous_world_from_local = d.previous_world_from_local;
    return Need::Moved;
  };
  // A moved draw's entries in the orders take its new bounds.
  const auto moved_entries = [&](std::size_t i) {
    if (orders_dirty_ || i >= order_at_.size()) return;
    for (int k = 0; k < 3; ++k)
      if (order_at_[i][k] != ~0u) {
        OrderedDraw& entry = (*order_lists[k])[order_at_[i][k]];
        entry.center = infos_[i].center;
        entry.radius = infos_[i].radius;
        log_order_entry(k, static_cast<std::uint32_t>(i));
      }
  };
  const auto resolve_afresh = [&](std::size_t i) {
    const DrawItem& d = frame.draws[i];
    resolved_draws_[i] = d;
    DrawInfo& info = infos_[i];
    // What the views' orders depend on; a change rebuilds them.
    const GpuMesh* old_mesh = info.mesh;
    const GpuMaterial* old_material = info.material;
    const std::uint64_t old_key = info.sort_key;
    const std::uint32_t old_flags = draw_flags_[i];
    info = DrawInfo{};
    draw_flags_[i] = 0;
    draw_cells_[i].clear();
    // A change of what the orders are sorted by moves the draw's entries to
    // their new places (many such changes rebuild the orders); other changes
    // rewrite them in place.
    auto note_order = [&] {
      if (info.mesh != old_mesh || info.material != old_material || info.sort_key != old_key ||
          (draw_flags_[i] & kCastsShadows) != (old_flags & kCastsShadows)) {
        if (!orders_dirty_ && ++reordered > kMaxReordered) orders_dirty_ = true;
        if (!orders_dirty_) reorder(static_cast<std::uint32_t>(i));
      } else if (!orders_dirty_ && i < order_at_.size() && info.mesh != nullptr) {
        const OrderedDraw entry = ordered(static_cast<std::uint32_t>(i));
        std::vector<OrderedDraw>* lists[3] = {&opaque_order_, &transparent_order_, &caster_order_};
        for (int k = 0; k < 3; ++k)
          if (order_at_[i][k] != ~0u) {
            (*lists[k])[order_at_[i][k]] = entry;
            log_order_entry(k, static_cast<std::uint32_t>(i));
          }
      }
    };
    auto mi = meshes_.find(d.mesh.value);
    auto ma = materials_.find(d.material.value);
    if (mi == meshes_.end() || ma == materials_.end()) {
      note_order();
      return;
    }
    const bool skinned = d.skin_joints > 0;
    if (skinned && !skin_fits(frame, d, mi->second)) {
      note_order();
      return;
    }
    info.mesh = &mi->second;
    info.material = &ma->second;
    // Skinned draws sort by where their first joint puts the bounds' centre.
    const glm::mat4& placed = skinned ? frame.joint_matrices[d.skin_offset] : d.world_from_local;
    info.center = glm::vec3(placed * glm::vec4(mi->second.center, 1));
    const glm::mat3 basis(d.world_from_local);
    info.radius =
        mi->second.radius * std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
    info.cull = d.frustum_culled && !skinned && programs_[ma->second.program].standard_vertex;
    InstanceRecord record;
    record.world_from_local = d.world_from_local;
    const glm::mat3 nm = glm::inverseTranspose(basis);
    for (int c = 0; c < 3; ++c) record.normal_matrix[c] = glm::vec4(nm[c], 0);
    const int probe = probe_at(frame.reflection_probes, info.center);
    const int volume = volume_at(frame.irradiance_volumes, info.center);
    info.mesh_flags =
        (d.receives_shadows ? 1u : 0u) | (std::uint32_t(probe + 1) << 8) | (std::uint32_t(volume + 1) << 16) |
        (mi->second.has_uv1 ? 1u << 24 : 0u);
    record.skin = {d.skin_offset, d.skin_joints, info.mesh_flags, d.tag};
    record.previous_world_from_local = d.previous_world_from_local.value_or(d.world_from_local);
    record.material = {ma->second.slot == ~0u ? 0u : ma->second.slot, 0, 0, 0};
    // Ids are below 2^24 in any run that matters; past that the order only groups less well.
    info.sort_key = (std::uint64_t(ma->second.program & 0xfff) << 52) |
                    (std::uint64_t(int(ma->second.alpha.kind)) << 48) |
                    (std::uint64_t(ma->second.batch & 0xffffff) << 24) | (std::uint64_t(probe + 1) << 20) |
                    std::uint64_t(d.mesh.value & 0xfffff);
    if (cells_ && info.cull) cells_touched(*cells_, info.center, info.radius, draw_cells_[i]);
    draw_flags_[i] = (info.cull ? kCullBySphere : 0u) | (d.visible_range ? kHasRange : 0u) |
                     (d.casts_shadows ? kCastsShadows : 0u) | (d.frustum_culled && !skinned ? kShadowSphere : 0u);
    note_order();
    records[i] = record;
  };
  const auto resolve_one = [&](std::size_t i) {
    switch (place_in(i)) {
      case Need::Nothing: break;
      case Need::Moved: moved_entries(i); break;
      case Need::Resolve: resolve_afresh(i); break;
    }
  };
  // Past this many listed draws, their placements are worked out on the
  // task pool's threads (each draw once, however often it is listed); so
  // many moved draws rewrite the orders' bounds in one pass over each list
  // and make the views cull afresh, fewer have their entries rewritten one
  // by one. The draws to resolve afresh are seen to here.
  constexpr std::size_t kSpreadFrom = 1024;
  if (listed && frame.changed_draws.size() >= kSpreadFrom) {
    ++listed_serial_;
    listed_seen_.resize(count, 0);
    unique_listed_.clear();
    for (const std::uint32_t i : frame.changed_draws)
      if (i < count && listed_seen_[i] != listed_serial_) {
        listed_seen_[i] = listed_serial_;
        unique_listed_.push_back(i);
      }
    listed_needs_.resize(unique_listed_.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, unique_listed_.size(), 256),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t k = r.begin(); k != r.end(); ++k)
                          listed_needs_[k] = static_cast<std::uint8_t>(place_in(unique_listed_[k]));
                      });
    const auto moved = static_cast<std::size_t>(
        std::count(listed_needs_.begin(), listed_needs_.end(), static_cast<std::uint8_t>(Need::Moved)));
    if (moved >= kMaxLoggedEntries) {
      // Every entry takes its draw's bounds, list by list in order (an
      // unmoved draw's are what its entry holds already).
      if (!orders_dirty_)
        for (std::vector<OrderedDraw>* list : order_lists)
          tbb::parallel_for(tbb::blocked_range<std::size_t>(0, list->size(), 1024),
                            [&](const tbb::blocked_range<std::size_t>& r) {
                              for (std::size_t p = r.begin(); p != r.end(); ++p) {
                                OrderedDraw& entry = (*list)[p];
                                entry.center = infos_[entry.index].center;
                                entry.radius = infos_[entry.index].radius;
                              }
                            });
      for (int k = 0; k < 3; ++k) {
        ++order_epochs_[k];
        order_logs_[k].clear();
      }
    } else {
      for (std::size_t k = 0; k < unique_listed_.size(); ++k)
        if (static_cast<Need>(listed_needs_[k]) == Need::Moved) moved_entries(unique_listed_[k]);
    }
    for (std::size_t k = 0; k < unique_listed_.size(); ++k)
      if (static_cast<Need>(listed_needs_[k]) == Need::Resolve) resolve_afresh(unique_listed_[k]);
    if (!changed_assets_.empty())
      for (std::size_t i = 0; i < frame.draws.size(); ++i)
        if (names_changed(i)) resolve_one(i);
  } else if (listed) {
    for (const std::uint32_t i : frame.changed_draws)
      if (i < frame.draws.size()) resolve_one(i);
    if (!changed_assets_.empty())
      for (std::size_t i = 0; i < frame.draws.size(); ++i)
        if (names_changed(i)) resolve_one(i);
  } else {
    for (std::size_t i = 0; i < frame.draws.size(); ++i) resolve_one(i);
  }
  changed_assets_.clear();
  if (orders_dirty_) build_orders();
}

// Room for every draw's record (made before resolving, which writes them);
// a grown buffer starts empty, so every draw is resolved and written again.
base::Result<void> VulkanRenderer::reserve_records(std::size_t count) {
  const VkDeviceSize bytes = std::max<std::size_t>(count, 1) * sizeof(InstanceRecord);
  if (bytes <= records_.size) return {};
  Buffer grown = TW_TRY(make_buffer(std::max(bytes, 2 * records_.size), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  free_buffer(records_);
  records_ = grown;
  write_records_binding();
  resolve_all_ = true;
  return {};
}

OrderedDraw VulkanRenderer::ordered(std::uint32_t i) const {
  const DrawInfo& info = infos_[i];
  return {info.center,    info.radius,    resolved_draws_[i].render_layers, info.mesh, info.material, i,
          draw_flags_[i], info.mesh_flags};
}

void VulkanRenderer::log_order_entry(int k, std::uint32_t draw) {
  if (order_logs_[k].size() >= kMaxLoggedEntries) {
    ++order_epochs_[k];
    order_logs_[k].clear();
    return;
  }
  order_logs_[k].push_back(draw);
}

// Whether entry `a` of order `k` goes before entry `b`: opaque draws by sort
// key, casters by mesh, then each by place in the frame's draws (blended
// draws by place alone).
bool VulkanRenderer::order_before(int k, const OrderedDraw& a, const OrderedDraw& b) const {
  if (k == 0 && infos_[a.index].sort_key != infos_[b.index].sort_key)
    return infos_[a.index].sort_key < infos_[b.index].sort_key;
  if (k == 2 && a.mesh != b.mesh)
    return a.mesh->block != b.mesh->block ? a.mesh->block < b.mesh->block : a.mesh < b.mesh;
  return a.index < b.index;
}

// Moves draw `i`'s entries to where its info (already worked out) puts them
// in the three orders, taking it out of those it no longer belongs to; the
// entries between its old and new places shift by one and their places are
// written again. Each order's log gets the draw.
void VulkanRenderer::reorder(std::uint32_t i) {
  const DrawInfo& info = infos_[i];
  const bool drawn = i < infos_.size() && info.mesh != nullptr;
  const bool blended = drawn && info.material->alpha.transparent();
  const bool member[3] = {drawn && !blended, blended, drawn && !blended && (draw_flags_[i] & kCastsShadows) != 0};
  std::vector<OrderedDraw>* lists[3] = {&opaque_order_, &transparent_order_, &caster_order_};
  const OrderedDraw entry = drawn ? ordered(i) : OrderedDraw{};
  for (int k = 0; k < 3; ++k) {
    std::vector<OrderedDraw>& list = *lists[k];
    const std::uint32_t was = order_at_[i][k];
    if (was == ~0u && !member[k]) continue;
    std::size_t lo = list.size(), hi = 0;  // the places to write again, [lo, hi)
    if (was != ~0u) {
      list.erase(list.begin() + was);
      lo = was;
      hi = list.size();
      order_at_[i][k] = ~0u;
    }
    if (member[k]) {
      const auto at = std::lower_bound(list.begin(), list.end(), entry,
                                       [&](const OrderedDraw& a, const OrderedDraw& b) { return order_before(k, a, b); });
      const auto place = static_cast<std::size_t>(at - list.begin());
      list.insert(at, entry);
      if (was != ~0u) {
        lo = std::min<std::size_t>(was, place);
        hi = std::max<std::size_t>(was, place) + 1;
      } else {
        lo = place;
        hi = list.size();
      }
    }
    for (std::size_t p = lo; p < hi && p < list.size(); ++p) order_at_[list[p].index][k] = static_cast<std::uint32_t>(p);
    log_order_entry(k, i);
  }
}

void VulkanRenderer::build_orders() {
  orders_dirty_ = false;
  for (std::uint64_t& e : order_epochs_) ++e;
  for (auto& log : order_logs_) log.clear();
  std::vector<std::uint32_t> opaque, transparent, casters;
  for (std::uint32_t i = 0; i < infos_.size(); ++i) {
    const DrawInfo& info = infos_[i];
    if (info.mesh == nullptr) continue;
    if (info.material->alpha.transparent()) {
      transparent.push_back(i);
      continue;
    }
    opaque.push_back(i);
    if (draw_flags_[i] & kCastsShadows) casters.push_back(i);
  }
  std::sort(opaque.begin(), opaque.end(), [&](std::uint32_t a, std::uint32_t b) {
    return infos_[a].sort_key != infos_[b].sort_key ? infos_[a].sort_key < infos_[b].sort_key : a < b;
  });
  std::stable_sort(casters.begin(), casters.end(), [&](std::uint32_t a, std::uint32_t b) {
    const GpuMesh* ma = infos_[a].mesh;
    const GpuMesh* mb = infos_[b].mesh;
    return ma->block != mb->block ? ma->block < mb->block : ma < mb;
  });
  order_at_.assign(infos_.size(), {~0u, ~0u, ~0u});
  const std::vector<std::uint32_t>* sources[3] = {&opaque, &transparent, &casters};
  std::vector<OrderedDraw>* lists[3] = {&opaque_order_, &transparent_order_, &caster_order_};
  for (int k = 0; k < 3; ++k) {
    lists[k]->clear();
    for (std::uint32_t i : *sources[k]) {
      order_at_[i][k] = static_cast<std::uint32_t>(lists[k]->size());
      lists[k]->push_back(ordered(i));
    }
  }
}

// Walks the kept orders, so opaque draws come out grouped without sorting.
void VulkanRenderer::collect_draws(const Frame& frame, const CameraView& cam, const ViewBlock& vb,
                                   std::vector<DrawRef>* opaque, std::vector<DrawRef>* transparent) {
  const culling::CameraSees visible = culling::camera_sees(frame, infos_, cam, vb, camera_cells_, draw_cells_);
  if (opaque)
    for (const OrderedDraw& o : opaque_order_)
      if (visible(o)) opaque->push_back({o.mesh, o.material, 0.0f, o.index, o.mesh_flags});
  if (!transparent) return;
  for (const OrderedDraw& o : transparent_order_) {
    if (!visible(o)) continue;
    const float z = (vb.view_from_world * glm::vec4(o.center, 1)).z;  // negative in front
    transparent->push_back({o.mesh, o.material, z, o.index, o.mesh_flags});
  }
  std::stable_sort(transparent->begin(), transparent->end(),
                   [](const DrawRef& a, const DrawRef& b) { return a.depth < b.depth; });
}

void VulkanRenderer::count_run(const DrawRef& first, std::size_t run, bool standard_vertex, VkPipeline pipeline) {
  if (camera_view_ >= recording_views_.size()) return;
  ViewDraws& v = recording_views_[camera_view_];
  const auto n = static_cast<std::uint32_t>(run);
  if (counting_ == Counting::Transparent) {
    v.transparent = v.transparent.value_or(0) + n;
    return;
  }
  const bool masked = first.material->alpha.kind == AlphaModeKind::Mask;
  const DrawPass pass = counting_ == Counting::Prepass ? (masked ? DrawPass::PrepassAlpha : DrawPass::Prepass)
                                                       : (masked ? DrawPass::Alpha : DrawPass::Opaque);
  auto& slot = v.passes[static_cast<std::size_t>(pass)];
  if (!slot) slot.emplace();
  PassDraws& p = *slot;
  if (standard_vertex) {
    ++p.sets;
    p.bins += n;
  } else {
    p.unbatchable += n;
  }
  if (pass != DrawPass::Opaque) return;
  distinct_.pipelines.insert(pipeline);
  // A run of one batch may hold several materials.
  for (const DrawRef* d = &first; d != &first + run; ++d) distinct_.materials.insert(d->material);
  distinct_.meshes.insert(first.mesh);
  const auto& tex = first.material->textures;
  distinct_.lightmaps.insert(!first.material->custom && tex.size() > 5 ? tex[5].value : 0u);
}

void VulkanRenderer::bind_mesh_block(VkCommandBuffer cmd, std::uint32_t block, BoundState& bound) {
  if (block == bound.block) return;
  const MeshBlock& b = mesh_blocks_[block];
  const VkDeviceSize zero = 0;
  vkCmdBindVertexBuffers(cmd, 0, 1, &b.vertices.buffer, &zero);
  vkCmdBindIndexBuffer(cmd, b.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
  bound.block = block;
}

// Adds a run of one mesh to the multi-draw being gathered (its commands are
// consecutive in the indirect buffer).
void VulkanRenderer::queue_draw(PendingDraws& pending, const GpuMesh& mesh, std::uint32_t instances,
                                std::uint32_t first_instance) {
  auto* commands = static_cast<VkDrawIndexedIndirectCommand*>(indirect_.mapped);
  if (pending.count == 0) pending.first = indirect_cursor_;
  commands[indirect_cursor_++] = {mesh.count, instances, mesh.first_index, static_cast<std::int32_t>(mesh.first_vertex),
                                  first_instance};
  ++pending.count;
  ++stats_.draw_commands;
  stats_.instances += instances;
}

// Sends the gathered runs: one indirect call for them all, or one draw each
// on a device without multi-draw.
void VulkanRenderer::flush_draws(VkCommandBuffer cmd, PendingDraws& pending) {
  if (pending.count == 0) return;
  if (multi_draw_) {
    vkCmdDrawIndexedIndirect(cmd, indirect_.buffer, VkDeviceSize(pending.first) * sizeof(VkDrawIndexedIndirectCommand),
                             pending.count, sizeof(VkDrawIndexedIndirectCommand));
    ++stats_.draws;
  } else {
    const auto* commands = static_cast<const VkDrawIndexedIndirectCommand*>(indirect_.mapped);
    for (std::uint32_t c = pending.first; c < pending.first + pending.count; ++c) {
      const VkDrawIndexedIndirectCommand& d = commands[c];
      vkCmdDrawIndexed(cmd, d.indexCount, d.instanceCount, d.firstIndex, d.vertexOffset, d.firstInstance);
      ++stats_.draws;
    }
  }
  pending.count = 0;
}

// Records draws, binding only what changes from one to the next. Runs of
// one mesh with one material are instanced when the material uses the
// standard vertex stage (which reads the instance records), and the runs
// of one material (so one pipeline) in one mesh block go out as one
// multi-draw; a material's own vertex stage gets push constants, one call
// per draw.
base::Result<void> VulkanRenderer::record_draws(VkCommandBuffer cmd, std::span<const DrawRef> items,
                                                VkFormat color_format, const ViewOffsets& offsets,
                                                BoundState& bound, bool prepass, bool depth_loaded, DrawTape* tape) {
  auto* indices = static_cast<std::uint32_t*>(instances_.mapped);
  PendingDraws pending;
  // The calls as they are made, for `tape`; settled while every lookup gives what it will give next frame.
  bool settled = tape != nullptr && multi_draw_ && !view_stats_;
  const std::uint32_t first_instance = instance_cursor_, first_command = indirect_cursor_;
  const std::uint32_t drawn_before = stats_.instances;
  if (tape) {
    tape->valid = false;
    tape->steps.clear();
  }
  const auto note = [&](DrawTape::Step step) {
    if (settled) tape->steps.push_back(step);
  };
  const auto flush = [&] {
    if (pending.count > 0) note({DrawTape::Op::Draws, VK_NULL_HANDLE, VK_NULL_HANDLE, nullptr, pending.first, pending.count});
    flush_draws(cmd, pending);
  };
  // The program of the material before, looked up once a run of materials.
  const GpuMaterial* looked_up = nullptr;
  std::uint32_t program = 0;
  for (std::size_t i = 0; i < items.size();) {
    const DrawRef& it = items[i];
    if (it.material != looked_up) {
      program = prepass ? it.material->prepass_program : program_variant(it.material->program, camera_features_, hidden_);
      looked_up = it.material;
      // A variant still being compiled (its program stands in) is not the program to stay.
      if (!prepass && camera_features_ != kAllLighting && !programs_[it.material->program].frag_path.empty() &&
          !variants_.contains({it.material->program, camera_features_}))
        settled = false;
    }
    if (program == ~0u) {  // not in the prepass
      ++i;
      continue;
    }
    const Program& prog = programs_[program];
    std::size_t run = 1;
    if (prog.standard_vertex)
      while (i + run < items.size() && same_batch(items[i + run].material, it.material) &&
             items[i + run].mesh == it.mesh && items[i + run].mesh_flags == it.mesh_flags)
        ++run;
    // Materials of one batch differ only in the table entries their records
    // name: what the first of them bound serves them all.
    const bool rebind = !same_batch(it.material, bound.material);
    // Anything bound anew ends the multi-draw gathered so far.
    if (rebind || bound.pipeline == VK_NULL_HANDLE || it.mesh->block != bound.block || !prog.standard_vertex) flush();
    if (!prog.standard_vertex) settled = false;
    if (rebind || bound.pipeline == VK_NULL_HANDLE) {
      PipelineKey key{program,      it.material->alpha.kind, color_format, false, false, prepass,
                      depth_loaded, camera_samples_};
      // A variant's pipeline is made on a worker; the whole program draws
      // meanwhile while it was compiled from the sources as they stand.
      if (!hidden_ && !prepass && program != it.material->program && !pipeline_ready(key) &&
          whole_module_current(programs_[it.material->program])) {
        key.program = it.material->program;
        settled = false;
      }
      VkPipeline pipeline = TW_TRY(pipeline_for(key));
      if (pipeline != bound.pipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        bound.pipeline = pipeline;
        note({DrawTape::Op::Pipeline, pipeline});
      }
    }
    if (!bound.view) {
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3, offsets.data());
      bound.view = true;
      note({DrawTape::Op::View, VK_NULL_HANDLE, prog.layout});
    }
    if (rebind) {
      // `count` 1: the extension's set was bound too.
      note({DrawTape::Op::Material, VK_NULL_HANDLE, prog.layout, it.material, 0,
            it.material->ext_set != VK_NULL_HANDLE && prog.ext_layout != VK_NULL_HANDLE ? 1u : 0u});
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &it.material->set, 0, nullptr);
      if (it.material->ext_set != VK_NULL_HANDLE && prog.ext_layout != VK_NULL_HANDLE)
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 2, 1, &it.material->ext_set, 0,
                                nullptr);
      vkCmdSetCullMode(cmd, to_vk(it.material->cull));
      vkCmdSetDepthBias(cmd, it.material->depth_bias, 0.0f, 0.0f);
      bound.material = it.material;
    }
    if (it.mesh->block != bound.block) note({DrawTape::Op::Block, VK_NULL_HANDLE, VK_NULL_HANDLE, nullptr, it.mesh->block});
    bind_mesh_block(cmd, it.mesh->block, bound);
    if (view_stats_ && counting_ != Counting::None) count_run(it, run, prog.standard_vertex, bound.pipeline);
    const std::uint32_t first = instance_cursor_;
    for (std::size_t k = 0; k < run; ++k) indices[instance_cursor_++] = items[i + k].index;
    const auto count = static_cast<std::uint32_t>(run);
    if (prog.standard_vertex) {
      queue_draw(pending, *it.mesh, count, first);
    } else {
      // The push block is the record's first part.
      const auto* records = static_cast<const InstanceRecord*>(records_.mapped);
      vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                         sizeof(MeshPush), &records[it.index]);
      vkCmdDrawIndexed(cmd, it.mesh->count, count, it.mesh->first_index,
                       static_cast<std::int32_t>(it.mesh->first_vertex), first);
      ++stats_.draws;
      ++stats_.draw_commands;
      stats_.instances += count;
    }
    i += run;
  }
  flush();
  if (settled) {
    tape->valid = true;
    tape->call = recording_call_;
    tape->buffers = recording_buffers_;
    tape->format = color_format;
    tape->prepass = prepass;
    tape->depth_loaded = depth_loaded;
    tape->samples = camera_samples_;
    tape->features = camera_features_;
    tape->first_instance = first_instance;
    tape->first_command = first_command;
    tape->instances = instance_cursor_ - first_instance;
    tape->commands = indirect_cursor_ - first_command;
    tape->drawn = stats_.instances - drawn_before;
  }
  return {};
}

bool VulkanRenderer::tape_replays(const DrawTape& tape, VkFormat color_format, bool prepass, bool depth_loaded) const {
  return tape.valid && tape.call + 1 == recording_call_ && tape.buffers == recording_buffers_ &&
         tape.first_instance == instance_cursor_ && tape.first_command == indirect_cursor_ &&
         tape.format == color_format && tape.prepass == prepass && tape.depth_loaded == depth_loaded &&
         tape.samples == camera_samples_ && tape.features == camera_features_ && multi_draw_ && !view_stats_;
}

// The calls of `tape` made again, binding what record_draws bound; the
// record indices and commands they read were written when it was recorded.
void VulkanRenderer::replay_draws(VkCommandBuffer cmd, DrawTape& tape, const ViewOffsets& offsets, BoundState& bound) {
  std::uint32_t draws = 0;
  for (const DrawTape::Step& step : tape.steps) switch (step.op) {
      case DrawTape::Op::Pipeline:
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, step.pipeline);
        bound.pipeline = step.pipeline;
        break;
      case DrawTape::Op::View:
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, step.layout, 0, 1, &view_set_, 3, offsets.data());
        bound.view = true;
        break;
      case DrawTape::Op::Material: {
        const GpuMaterial& m = *step.material;
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, step.layout, 1, 1, &m.set, 0, nullptr);
        if (step.count == 1)
          vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, step.layout, 2, 1, &m.ext_set, 0, nullptr);
        vkCmdSetCullMode(cmd, to_vk(m.cull));
        vkCmdSetDepthBias(cmd, m.depth_bias, 0.0f, 0.0f);
        bound.material = &m;
        break;
      }
      case DrawTape::Op::Block: bind_mesh_block(cmd, step.first, bound); break;
      case DrawTape::Op::Draws:
        vkCmdDrawIndexedIndirect(cmd, indirect_.buffer, VkDeviceSize(step.first) * sizeof(VkDrawIndexedIndirectCommand),
                                 step.count, sizeof(VkDrawIndexedIndirectCommand));
        ++draws;
        break;
    }
  instance_cursor_ += tape.instances;
  indirect_cursor_ += tape.commands;
  stats_.draws += draws;
  stats_.draw_commands += tape.commands;
  stats_.instances += tape.drawn;
  tape.call = recording_call_;
}

}  // namespace eng::render::vulkan
