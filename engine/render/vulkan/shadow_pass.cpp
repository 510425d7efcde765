// The shadow pass: each shadowed light's views drawn into its shadow maps.
#include "engine/render/vulkan/culling.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>
#include <tbb/parallel_for.h>

namespace eng::render::vulkan {

// The shadow maps of a camera's shadowed lights: each view draws the
// opaque and masked meshes that cast shadows, on the light's layers and
// inside its view, grouped by mesh into instanced calls.
base::Result<void> VulkanRenderer::draw_shadow_maps(VkCommandBuffer cmd, const Frame& frame,
                                                    const ViewOffsets& camera_offsets, ViewCache& cache) {
  // With no views the call returns before any layout change, so neither shadow array is touched.
  if (shadow_views_.empty()) return {};
  bool any_directional = false, any_local = false;
  for (const ShadowView& v : shadow_views_) (v.directional ? any_directional : any_local) = true;
  if (any_directional) transition(cmd, directional_shadow_maps_.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  if (any_local) transition(cmd, local_shadow_maps_.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  const Program& prog = programs_[shadow_program_];
  const VkPipeline pipeline =
      TW_TRY(pipeline_for({shadow_program_, AlphaModeKind::Opaque, VK_FORMAT_UNDEFINED, false, true}));
  auto* indices = static_cast<std::uint32_t*>(instances_.mapped);
  // A cache entry belongs to a position in `shadow_views_`, not to a light. When a view moves to
  // another position, the matrix and layer comparison below finds the mismatch and the map is
  // culled again. Resizing here, before the loops, keeps references into the vector steady while
  // maps are culled in parallel.
  cache.casters.resize(shadow_views_.size());
  // The casters culled last for each map, while the map's view, the light's
  // layers and the caster order are as then (and the eye, when a visibility
  // range was measured from it); casters moved since are looked at again.
  // The maps culled afresh are culled side by side on the task pool's threads.
  std::vector<std::size_t>& afresh = shadow_afresh_;
  afresh.clear();
  for (std::size_t sv_index = 0; sv_index < shadow_views_.size(); ++sv_index) {
    const ShadowView& v = shadow_views_[sv_index];
    const ShadowArray& array = v.directional ? directional_shadow_maps_ : local_shadow_maps_;
    if (v.layer >= array.layers) continue;
    CasterCache& kept = cache.casters[sv_index];
    // The matrix and eye are compared byte by byte, so the smallest change counts as another view.
    // The eye matters only if the kept result used it.
    const bool same_map = kept.valid && kept.light_layers == v.light_layers &&
                          std::memcmp(&kept.clip_from_world, &v.clip_from_world, sizeof(glm::mat4)) == 0 &&
                          (!kept.uses_eye || std::memcmp(&kept.eye, &shadow_eye_, sizeof(glm::vec3)) == 0);
    const culling::MapTakes takes{frame,       infos_,         frustum_planes(v.clip_from_world),
                                  shadow_eye_, v.light_layers, &kept.uses_eye};
    // Untouched: the casters are last frame's as they stand.
    const bool untouched = same_map && kept.epoch == order_epochs_[2] && kept.seen == order_logs_[2].size();
    // The recorded draws describe the old caster list, so they are dropped before `patch_culled`
    // may edit it. For example, with the same epoch but `seen` at 10 and a log of 12 entries, the
    // map may still be patched, but its draws are recorded again.
    if (!untouched) kept.recorded.valid = false;
    // Patching is tried only when the map's view still matches; if it is not tried or returns
    // false, the map is culled from the full caster order.
    if (!(same_map && patch_culled(kept.casters, 2, kept.epoch, kept.seen, takes))) afresh.push_back(sv_index);
  }
  // Each call writes to the cache entry of its own index, and an index enters `afresh` at most
  // once, so parallel calls never share an entry.
  const auto cull_afresh = [&](std::size_t sv_index) {
    const ShadowView& v = shadow_views_[sv_index];
    CasterCache& kept = cache.casters[sv_index];
    // The entry stays invalid until its list and key are complete.
    kept.valid = false;
    kept.casters.clear();
    // Cleared before `takes` is given its address, so the flag describes this cull and not an
    // earlier one.
    kept.uses_eye = false;
    const culling::MapTakes takes{frame,       infos_,         frustum_planes(v.clip_from_world),
                                  shadow_eye_, v.light_layers, &kept.uses_eye};
    // The kept caster order is grouped by mesh already.
    for (const OrderedDraw& o : caster_order_)
      if (takes(o)) kept.casters.push_back({o.mesh, o.material, 0.0f, o.index, o.mesh_flags});
    kept.clip_from_world = v.clip_from_world;
    kept.light_layers = v.light_layers;
    kept.valid = true;
  };
  // Spread only when there is enough to cull.
  if (afresh.size() > 1 && caster_order_.size() >= 2048)
    tbb::parallel_for(std::size_t(0), afresh.size(), [&](std::size_t k) { cull_afresh(afresh[k]); });
  else
    for (const std::size_t sv_index : afresh) cull_afresh(sv_index);
  // Drawing stays serial and in view order: the maps share one command buffer, and each starts at
  // the instance and indirect cursors the previous one left.
  for (std::size_t sv_index = 0; sv_index < shadow_views_.size(); ++sv_index) {
    const ShadowView& v = shadow_views_[sv_index];
    ShadowArray& array = v.directional ? directional_shadow_maps_ : local_shadow_maps_;
    if (v.layer >= array.layers) continue;
    ViewBlock vb{};
    vb.view_from_world = glm::mat4(1);
    vb.clip_from_view = glm::mat4(1);
    vb.clip_from_world = v.clip_from_world;
    vb.world_from_clip = glm::inverse(v.clip_from_world);
    vb.misc = {1, 1, float(array.size), float(array.size)};
    const VkDeviceSize view_offset = TW_TRY(push_uniform(&vb, sizeof vb));
    const ViewOffsets offsets = {static_cast<std::uint32_t>(view_offset), camera_offsets[1], camera_offsets[2]};
    CasterCache& kept = cache.casters[sv_index];
    // Stored for patched and freshly culled maps alike, so the next call compares against the
    // state this list now reflects.
    kept.eye = shadow_eye_;
    kept.epoch = order_epochs_[2];
    kept.seen = order_logs_[2].size();
    const std::vector<DrawRef>& casters = kept.casters;
    PassDraws* counted = nullptr;
    if (view_stats_ && camera_view_ < recording_views_.size()) {
      ViewDraws sv;
      sv.camera = recording_views_[camera_view_].camera;
      sv.shadow = true;
      sv.shadow_layer = v.layer;
      sv.directional = v.directional;
      sv.size = {array.size, array.size};
      sv.format = "Depth32Float";
      sv.passes[static_cast<std::size_t>(DrawPass::Shadow)].emplace();
      recording_views_.push_back(std::move(sv));
      // The pointer is taken after the push because growing the vector may move its elements; it
      // is used only within this view's turn.
      counted = &*recording_views_.back().passes[static_cast<std::size_t>(DrawPass::Shadow)];
    }

    VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    da.imageView = array.layer_views[v.layer];
    da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    da.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = {{0, 0}, {array.size, array.size}};
    ri.layerCount = 1;
    ri.pDepthAttachment = &da;
    vkCmdBeginRendering(cmd, &ri);
    // Negative height as in the camera passes, so the maps read with the same v direction.
    VkViewport viewport{0, float(array.size), float(array.size), -float(array.size), 0, 1};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &ri.renderArea);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3, offsets.data());
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    vkCmdSetDepthBias(cmd, 0.0f, 0.0f, 0.0f);
    // Casters come grouped by mesh block, then mesh: one multi-draw a block.
    BoundState bound;
    CasterCache::Recorded& rec = kept.recorded;
    // The recorded draws can be replayed only if they date from the call just before, in the same
    // buffers and at the same cursors. If an earlier map now takes 41 instances instead of 40,
    // this one starts one slot later and must be written again. Counted views also take the long
    // way, since their counts are gathered there.
    if (rec.valid && rec.call + 1 == recording_call_ && rec.buffers == recording_buffers_ &&
        rec.first_instance == instance_cursor_ && rec.first_command == indirect_cursor_ && multi_draw_ && !counted) {
      for (const CasterCache::Recorded::Block& b : rec.blocks) {
        bind_mesh_block(cmd, b.block, bound);
        vkCmdDrawIndexedIndirect(cmd, indirect_.buffer, VkDeviceSize(b.first) * sizeof(VkDrawIndexedIndirectCommand),
                                 b.count, sizeof(VkDrawIndexedIndirectCommand));
      }
      // The cursors advance as if the data had been written, so nothing overwrites the reused
      // entries and later maps can find their own starting points unchanged.
      instance_cursor_ += rec.instances;
      indirect_cursor_ += rec.commands;
      stats_.draws += static_cast<std::uint32_t>(rec.blocks.size());
      stats_.draw_commands += rec.commands;
      stats_.instances += rec.drawn;
      // Renewing the call number lets the next call replay these draws too.
      rec.call = recording_call_;
      vkCmdEndRendering(cmd);
      continue;
    }
    rec = {};
    rec.first_instance = instance_cursor_;
    rec.first_command = indirect_cursor_;
    const auto drawn_before = stats_.instances;
    PendingDraws pending;
    // The block is noted before `flush_draws` receives `pending`, and `bound` must still name the
    // block those draws belong to.
    const auto flush = [&] {
      if (pending.count > 0) rec.blocks.push_back({bound.block, pending.first, pending.count});
      flush_draws(cmd, pending);
    };
    for (std::size_t i = 0; i < casters.size();) {
      const GpuMesh* mesh = casters[i].mesh;
      // Neighbours with the same mesh become one instanced draw. Casters A, A, A, B with the
      // cursor at 100 give a run of 3 starting at 100 and a run of 1 starting at 103.
      std::size_t run = 1;
      while (i + run < casters.size() && casters[i + run].mesh == mesh) ++run;
      if (counted) {
        ++counted->sets;
        counted->bins += static_cast<std::uint32_t>(run);
      }
      // Flushing comes before binding, since the queued draws need the buffers of the old block.
      if (mesh->block != bound.block) flush();
      bind_mesh_block(cmd, mesh->block, bound);
      const std::uint32_t first = instance_cursor_;
      for (std::size_t k = 0; k < run; ++k) indices[instance_cursor_++] = casters[i + k].index;
      queue_draw(pending, *mesh, static_cast<std::uint32_t>(run), first);
      i += run;
    }
    // The last block has no successor to trigger its flush.
    flush();
    // These totals are taken after the last flush, so they cover everything the map wrote.
    rec.instances = instance_cursor_ - rec.first_instance;
    rec.commands = indirect_cursor_ - rec.first_command;
    rec.drawn = static_cast<std::uint32_t>(stats_.instances - drawn_before);
    rec.call = recording_call_;
    rec.buffers = recording_buffers_;
    // Replay issues multi-draw calls, so a recording made without them is not reused.
    rec.valid = multi_draw_;
    vkCmdEndRendering(cmd);
  }
  if (any_directional) transition(cmd, directional_shadow_maps_.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (any_local) transition(cmd, local_shadow_maps_.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return {};
}

}  // namespace eng::render::vulkan
