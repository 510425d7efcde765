// The prepass: depth, normals and motion of a camera's opaque draws.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

GpuImage* VulkanRenderer::prepass_scratch(std::uint32_t w, std::uint32_t h, int which, base::Result<void>& err) {
  auto key = std::make_tuple(w, h, which);
  if (auto it = prepass_scratch_.find(key); it != prepass_scratch_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  account_as(*img, GpuMemoryKind::Prepass);
  return &(prepass_scratch_[key] = *img);
}

// The prepass: the camera's opaque and masked draws lay down depth and
// write normals and motion into the camera's prepass targets (scratch
// images for the ones it did not ask for). A target of the wrong kind or
// size is not written (warned once).
base::Result<void> VulkanRenderer::run_prepass(VkCommandBuffer cmd, const CameraView& cam, GpuImage& target,
                                               const ViewRect& rect, const ViewOffsets& offsets) {
  base::Result<void> err;
  GpuImage* depth = depth_for(target.width, target.height, err);
  if (!depth) return err;
  const ImageId ids[2] = {cam.normal_prepass_target, cam.motion_prepass_target};
  GpuImage* outs[2] = {};
  bool requested[2] = {};
  for (int k = 0; k < 2; ++k) {
    GpuImage* img = ids[k] ? image(ids[k]) : nullptr;
    if (img && (!img->render_target || img->format != kHdrFormat || img->width != target.width ||
                img->height != target.height || img == &target)) {
      if (!std::exchange(prepass_size_warned_[ids[k].value], true))
        spdlog::warn("render: prepass target {} is not an HDR render target of the camera's target size",
                     ids[k].value);
      img = nullptr;
    }
    requested[k] = img != nullptr;
    if (!img) img = prepass_scratch(target.width, target.height, k, err);
    if (!img) return err;
    outs[k] = img;
  }
  prepass_normal_ = outs[0];
  prepass_motion_ = outs[1];
  // Multisampled, the prepass draws into images of the camera's samples:
  // normals and motion are resolved (averaged) into `outs` at its end, and
  // the depth stays multisampled for the main pass to load, its first
  // sample resolved into the single-sampled depth that the contact march
  // and the depth-reading materials read.
  const std::uint32_t samples = camera_samples_;
  GpuImage* draws[2] = {outs[0], outs[1]};
  GpuImage* resolved = nullptr;
  if (samples > 1) {
    resolved = depth;
    attachment_barrier(cmd, *resolved, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    depth = msaa_image(target.width, target.height, kDepthFormat, samples, MsaaUse::Depth, err);
    if (!depth) return err;
    for (int k = 0; k < 2; ++k) {
      draws[k] = msaa_image(target.width, target.height, kHdrFormat, samples,
                            k == 0 ? MsaaUse::PrepassNormal : MsaaUse::PrepassMotion, err);
      if (!draws[k]) return err;
      attachment_barrier(cmd, *draws[k], VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }
  }
  VkRenderingAttachmentInfo ca[2]{};
  for (int k = 0; k < 2; ++k) {
    attachment_barrier(cmd, *outs[k], VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    ca[k] = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    ca[k].imageView = draws[k]->view;
    ca[k].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    ca[k].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    ca[k].storeOp = samples > 1 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
    if (samples > 1) {
      ca[k].resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
      ca[k].resolveImageView = outs[k]->view;
      ca[k].resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
  }
  attachment_barrier(cmd, *depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = depth->view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  da.clearValue.depthStencil = {1.0f, 0};
  if (resolved) {
    da.resolveMode = VK_RESOLVE_MODE_SAMPLE_ZERO_BIT;
    da.resolveImageView = resolved->view;
    da.resolveImageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  }
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 2;
  ri.pColorAttachments = ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  set_camera_viewport(cmd, rect);
  BoundState bound;
  TW_TRY_VOID(record_draws(cmd, *opaque_, kHdrFormat, offsets, bound, true, false));
  vkCmdEndRendering(cmd);
  // The main pass reads the depth just written.
  VkMemoryBarrier2 mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  mb.srcStageMask = VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
  mb.srcAccessMask = VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  mb.dstStageMask = VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
  mb.dstAccessMask = VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.memoryBarrierCount = 1;
  di.pMemoryBarriers = &mb;
  vkCmdPipelineBarrier2(cmd, &di);
  for (int k = 0; k < 2; ++k)
    if (requested[k]) transition(cmd, *outs[k], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return {};
}

}  // namespace eng::render::vulkan
