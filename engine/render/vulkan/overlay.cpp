// The 2-D overlay pass.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include "engine/render/overlay_damage.hpp"

#include <algorithm>
#include <cstring>

namespace eng::render::vulkan {

// Draws 2-D overlays into an image as batches of triangles, re-using pipelines, descriptor sets
// and one shared vertex buffer between frames. upload_overlay_vertices has to run first for a
// frame, because it fills overlay_offsets_, which draw_window_overlays reads by the same overlay
// index and passes to draw_overlay. draw_overlay then asks overlay_pipeline_for for the pipeline
// of a batch it draws. When one overlay alone covers the window, window_overlay_ remembers it, so
// the next frame may redraw just the part that changed.
base::Result<VkPipeline> VulkanRenderer::overlay_pipeline_for(std::uint32_t program, VkFormat format, bool additive) {
  const auto key = std::make_tuple(program, format, additive);
  if (auto it = overlay_pipelines_.find(key); it != overlay_pipelines_.end()) return it->second;
  const Program& p = programs_[program];
  GraphicsPipelineDesc desc;
  desc.layout = p.layout;
  desc.vert = p.vert;
  desc.frag = p.frag;
  desc.vertices = PipelineVertices::Overlay;
  // Additive: source one, destination one; the target's alpha is kept.
  desc.blend = additive ? blend_added(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE)
                        : blend_added(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                      VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  desc.color_formats = {&format, 1};
  VkPipeline pipeline;
  TW_VK(make_graphics_pipeline(device_, desc, pipeline));
  // Stored after a successful build, so a failed one is tried again on the next request.
  overlay_pipelines_[key] = pipeline;
  return pipeline;
}

base::Result<void> VulkanRenderer::upload_overlay_vertices(const Frame& frame) {
  overlay_offsets_.assign(frame.overlays.size(), 0);
  VkDeviceSize total = 0;
  for (std::size_t i = 0; i < frame.overlays.size(); ++i) {
    // Byte offset of this overlay in the shared buffer: with 6, 0 and 4 vertices the offsets are
    // 0, 6 and 6 times sizeof(OverlayVertex), and an empty overlay takes no room.
    overlay_offsets_[i] = total;
    total += frame.overlays[i].vertices.size() * sizeof(OverlayVertex);
  }
  if (total == 0) return {};
  if (total > overlay_vertices_.size) {
    free_buffer(overlay_vertices_);  // the previous frame has finished (wait_frame)
    // Doubling leaves headroom so that slow growth does not reallocate every frame: 50 KiB needed
    // gives 100 KiB, while 10 KiB gives the 64 KiB floor.
    overlay_vertices_ = TW_TRY(make_buffer(std::max<VkDeviceSize>(total * 2, 64 << 10),
                                           VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true));
  }
  for (std::size_t i = 0; i < frame.overlays.size(); ++i) {
    const auto& v = frame.overlays[i].vertices;
    if (!v.empty())
      std::memcpy(static_cast<char*>(overlay_vertices_.mapped) + overlay_offsets_[i], v.data(),
                  v.size() * sizeof(OverlayVertex));
  }
  return {};
}

base::Result<void> VulkanRenderer::draw_overlay(VkCommandBuffer cmd, const Overlay& overlay, VkDeviceSize vertex_offset,
                                                GpuImage& target, std::optional<glm::ivec4> damage) {
  if (target.width == 0 || target.height == 0) return {};
  // The part drawn: the whole target, or the damage within it.
  glm::ivec4 area{0, 0, int(target.width), int(target.height)};
  if (damage) {
    // Damage is x, y, width, height and may stick out of the target: x -10 and width 50 on an 800
    // wide target give x0 0 and x1 40. A negative width counts as zero, and x0 as the lower bound
    // keeps x1 - x0 from going negative.
    const int x0 = std::clamp(damage->x, 0, int(target.width)), y0 = std::clamp(damage->y, 0, int(target.height));
    const int x1 = std::clamp(damage->x + std::max(damage->z, 0), x0, int(target.width));
    const int y1 = std::clamp(damage->y + std::max(damage->w, 0), y0, int(target.height));
    area = {x0, y0, x1 - x0, y1 - y0};
    if (area.z == 0 || area.w == 0) return {};
  }
  stats_.overlay_pixels += std::uint64_t(area.z) * std::uint64_t(area.w);
  if (!overlay_program_)
    overlay_program_ =
        TW_TRY(program_for("embedded://eng/render/overlay.vert", "embedded://eng/render/overlay.frag", false, 1));
  // Has to come before vkCmdBeginRendering, since an attachment cannot change layout inside
  // dynamic rendering.
  transition(cmd, target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = target.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = overlay.clear_color ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (overlay.clear_color) {
    const glm::vec4 c = *overlay.clear_color;
    ca.clearValue.color = {{c.r, c.g, c.b, c.a}};
  }
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  // Outside the render area the target keeps what it held (and a clear
  // clears only inside it).
  ri.renderArea = {{area.x, area.y}, {std::uint32_t(area.z), std::uint32_t(area.w)}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  vkCmdBeginRendering(cmd, &ri);
  // The viewport spans the whole target even for partial damage, so vertices land on the same
  // pixels as in a full draw; the render area and the scissors do the cutting.
  VkViewport viewport{0, 0, float(target.width), float(target.height), 0, 1};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  const glm::vec4 push{float(target.width), float(target.height), 1.0f / float(target.width),
                       1.0f / float(target.height)};
  const std::uint32_t vertex_count = static_cast<std::uint32_t>(overlay.vertices.size());
  // Binding at the overlay's offset keeps first_vertex relative to the overlay's own vertices.
  if (vertex_count > 0) vkCmdBindVertexBuffers(cmd, 0, 1, &overlay_vertices_.buffer, &vertex_offset);
  VkPipeline bound = VK_NULL_HANDLE;
  for (const OverlayBatch& b : overlay.batches) {
    // Subtracting avoids the 32-bit wrap-around that first_vertex + vertex_count could hit: with
    // 10 vertices, first 4 and count 7, 7 > 6 skips the batch.
    if (b.vertex_count == 0 || b.first_vertex >= vertex_count || b.vertex_count > vertex_count - b.first_vertex)
      continue;
    // Scissor clipped to the area drawn; an empty one draws nothing.
    glm::ivec4 clip = area;
    if (b.scissor) {
      const int x0 = std::clamp(b.scissor->x, area.x, area.x + area.z);
      const int y0 = std::clamp(b.scissor->y, area.y, area.y + area.w);
      const int x1 = std::clamp(b.scissor->x + std::max(b.scissor->z, 0), x0, area.x + area.z);
      const int y1 = std::clamp(b.scissor->y + std::max(b.scissor->w, 0), y0, area.y + area.w);
      clip = {x0, y0, x1 - x0, y1 - y0};
    }
    if (clip.z == 0 || clip.w == 0) continue;
    std::uint32_t program = *overlay_program_;
    VkDescriptorSet set = VK_NULL_HANDLE;
    bool additive = false;
    // A batch with a material takes program, set and blending from it; one whose material is
    // missing or not custom is skipped.
    if (b.material) {
      auto m = materials_.find(b.material.value);
      if (m == materials_.end() || !m->second.custom) continue;
      program = m->second.program;
      set = m->second.set;
      additive = m->second.alpha.kind == AlphaModeKind::Add;
    } else {
      const ImageId tex = b.texture ? b.texture : white_;
      GpuImage* img = image(tex);
      // Sampling the image being drawn to would be a feedback loop, and an image in another layout
      // cannot be transitioned here because rendering is open, so such batches are skipped.
      if (img == nullptr || img->cube || img->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL || img == &target) continue;
      auto it = overlay_sets_.find(tex.value);
      if (it == overlay_sets_.end()) {
        VkDescriptorPool pool;
        VkDescriptorSet s = TW_TRY(allocate_material_set(programs_[program].set_layout, pool));
        VkDescriptorImageInfo info{img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkWriteDescriptorSet w = descriptor_write(s, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &info);
        vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
        it = overlay_sets_.emplace(tex.value, std::make_pair(s, pool)).first;
      }
      set = it->second.first;
    }
    const Program& prog = programs_[program];
    VkPipeline pipeline = TW_TRY(overlay_pipeline_for(program, target.format, additive));
    if (pipeline != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
      bound = pipeline;
    }
    // Pushed again for each batch drawn, because the program, and with it the pipeline layout, can
    // change from one batch to the next.
    vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push,
                       &push);
    if (set != VK_NULL_HANDLE)
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
    VkRect2D scissor{{clip.x, clip.y}, {std::uint32_t(clip.z), std::uint32_t(clip.w)}};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdDraw(cmd, b.vertex_count, 1, b.first_vertex, 0);
    ++stats_.draws;
  }
  vkCmdEndRendering(cmd);
  return {};
}

base::Result<void> VulkanRenderer::draw_window_overlays(VkCommandBuffer cmd, const Frame& frame, bool cameras_drew) {
  std::size_t count = 0;
  for (const Overlay& o : frame.overlays) count += o.window_target ? 1 : 0;
  const glm::uvec2 size{window_color_.width, window_color_.height};
  // Only one overlay alone over a covered window can be compared with the last.
  const auto opaque = [this](ImageId id) {
    const GpuImage* img = image(id);
    return img != nullptr && img->opaque;
  };
  const Overlay* alone = nullptr;
  if (count == 1 && !cameras_drew)
    for (const Overlay& o : frame.overlays)
      if (o.window_target && overlay_covers(o, size, opaque)) alone = &o;
  // Images whose pixels can change while the overlay's own data stays equal: render targets,
  // storage images, and ids with no image behind them.
  const auto live = [this](ImageId id) {
    const GpuImage* img = image(id);
    return img == nullptr || img->render_target || img->storage;
  };
  for (std::size_t i = 0; i < frame.overlays.size(); ++i) {
    const Overlay& o = frame.overlays[i];
    if (!o.window_target) continue;
    std::optional<glm::ivec4> damage;
    if (&o == alone && window_overlay_) damage = overlay_damage(*window_overlay_, o, size, live);
    TW_TRY_VOID(draw_overlay(cmd, o, overlay_offsets_[i], window_color_, damage));
  }
  // Saved after drawing, since overlay_damage needs the previous frame's overlay. Any other frame
  // clears it, as the window then no longer holds one known overlay's picture.
  if (alone) window_overlay_ = *alone;
  else window_overlay_.reset();
  return {};
}

}  // namespace eng::render::vulkan
