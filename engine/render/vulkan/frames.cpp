// The frame loop: cameras, the swapchain, GPU timing and read-back.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/packing.hpp>
#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

namespace {

VkCullModeFlags to_vk(CullMode c) {
  switch (c) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_BACK_BIT;
}

}  // namespace

void VulkanRenderer::wait_frame() {
  if (!frame_pending_ || lost_) return;
  if (vkWaitForFences(device_, 1, &frame_fence_, VK_TRUE, UINT64_MAX) == VK_ERROR_DEVICE_LOST) lost_ = true;
  vkResetFences(device_, 1, &frame_fence_);
  frame_pending_ = false;
  if (!pending_spans_.empty() && !lost_) {
    std::vector<std::uint64_t> ticks(pending_spans_.size() * 2);
    if (vkGetQueryPoolResults(device_, query_pool_, 0, static_cast<std::uint32_t>(ticks.size()),
                              ticks.size() * sizeof(std::uint64_t), ticks.data(), sizeof(std::uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT) == VK_SUCCESS) {
      stats_.gpu_spans.clear();
      for (std::size_t i = 0; i < pending_spans_.size(); ++i) {
        const std::uint64_t elapsed = (ticks[2 * i + 1] - ticks[2 * i]) & timestamp_mask_;
        stats_.gpu_spans.push_back({pending_spans_[i], double(elapsed) * timestamp_period_ / 1e6});
      }
    }
    pending_spans_.clear();
  }
}

GpuImage* VulkanRenderer::depth_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  auto key = std::make_pair(w, h);
  if (auto it = depth_images_.find(key); it != depth_images_.end()) return &it->second;
  auto img = make_image(kDepthFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_IMAGE_ASPECT_DEPTH_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(depth_images_[key] = *img);
}

GpuImage* VulkanRenderer::hdr_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  auto key = std::make_pair(w, h);
  if (auto it = hdr_images_.find(key); it != hdr_images_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                            VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(hdr_images_[key] = *img);
}

// The samples a camera asking for `asked` draws with: the most up to it (2,
// 4 or 8) that colour and depth attachments both take on this device, else
// the fewest above it that they take (a device without 2 samples gives 4),
// else 1.
std::uint32_t VulkanRenderer::supported_samples(std::uint32_t asked) const {
  if (asked < 2) return 1;
  const VkSampleCountFlags both = props_.limits.framebufferColorSampleCounts & props_.limits.framebufferDepthSampleCounts;
  for (std::uint32_t s = 8; s > 1; s /= 2)
    if (asked >= s && (both & s) != 0) return s;
  for (std::uint32_t s = 2; s <= 8; s *= 2)
    if ((both & s) != 0) return s;
  return 1;
}

GpuImage* VulkanRenderer::msaa_image(std::uint32_t w, std::uint32_t h, VkFormat format, std::uint32_t samples,
                                     MsaaUse use, base::Result<void>& err) {
  auto key = std::make_tuple(w, h, format, samples, int(use));
  if (auto it = msaa_images_.find(key); it != msaa_images_.end()) return &it->second;
  const bool depth = use == MsaaUse::Depth;
  const VkImageUsageFlags usage = depth                      ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                  : use == MsaaUse::LoadCopy ? VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT
                                                             : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  auto img = make_image(format, w, h, 1, 1, false, usage, depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT,
                        1, samples);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(msaa_images_[key] = *img);
}

base::Result<VkDeviceSize> VulkanRenderer::push_uniform(const void* data, std::size_t size) {
  const VkDeviceSize align = std::max<VkDeviceSize>(props_.limits.minUniformBufferOffsetAlignment, 16);
  const VkDeviceSize at = (ring_cursor_ + align - 1) / align * align;
  if (at + size > ring_.size) return base::fail("render: too many cameras in one frame");
  std::memcpy(static_cast<char*>(ring_.mapped) + at, data, size);
  ring_cursor_ = at + size;
  return at;
}

// Room for each camera's clustered lights this frame: one region a camera,
// made before recording since set 0 is bound while recording.
base::Result<void> VulkanRenderer::reserve_clusters(std::size_t cameras) {
  cluster_cursor_ = 0;
  const VkDeviceSize align = std::max<VkDeviceSize>(props_.limits.minStorageBufferOffsetAlignment, 16);
  const VkDeviceSize region = (32 + kMaxLocal * sizeof(LocalBlock) + kClusters * sizeof(glm::uvec2) +
                               kMaxClusterIndices * sizeof(std::uint32_t) + align - 1) / align * align;
  const VkDeviceSize bytes = region * std::max<std::size_t>(cameras, 1);
  if (bytes <= clusters_.size && region == cluster_region_) return {};
  Buffer grown = TW_TRY(make_buffer(bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  free_buffer(clusters_);
  clusters_ = grown;
  cluster_region_ = region;
  ++cluster_epoch_;  // every camera's region is written again
  VkDescriptorBufferInfo info{clusters_.buffer, 0, region};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 6, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
  return {};
}

// Writes a camera's local lights and their clusters into its region (unless
// the region `kept` them from last frame); the offset of the region.
base::Result<std::uint32_t> VulkanRenderer::push_clusters(const PackedLights& lights, const ViewBlock& vb,
                                                          const CameraView& cam, const ViewRect& rect, bool kept) {
  if (VkDeviceSize{cluster_cursor_ + 1} * cluster_region_ > clusters_.size)
    return base::fail("render: too many cameras in one frame");
  if (kept) return static_cast<std::uint32_t>(VkDeviceSize{cluster_cursor_++} * cluster_region_);
  cluster_lights(lights.local, vb.view_from_world, vb.clip_from_view, cam.near, cam.far, rect.position, rect.size,
                 grid_);
  if (grid_.overflowed && !std::exchange(cluster_overflow_warned_, true))
    spdlog::warn("render: more lights in view than the clusters hold; some are left out");
  const VkDeviceSize offset = VkDeviceSize{cluster_cursor_++} * cluster_region_;
  auto* base = static_cast<char*>(clusters_.mapped) + offset;
  std::memcpy(base, &grid_.params, 16);
  std::memcpy(base + 16, &grid_.depth, 16);
  std::memcpy(base + 32, lights.local.data(), lights.local.size() * sizeof(LocalBlock));
  char* cluster_at = base + 32 + kMaxLocal * sizeof(LocalBlock);
  std::memcpy(cluster_at, grid_.clusters.data(), grid_.clusters.size() * sizeof(glm::uvec2));
  std::memcpy(cluster_at + kClusters * sizeof(glm::uvec2), grid_.indices.data(),
              grid_.indices.size() * sizeof(std::uint32_t));
  return static_cast<std::uint32_t>(offset);
}

void VulkanRenderer::write_instances_binding() {
  VkDescriptorBufferInfo info{instances_.buffer, 0, VK_WHOLE_SIZE};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 9, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}

void VulkanRenderer::write_records_binding() {
  VkDescriptorBufferInfo info{records_.buffer, 0, VK_WHOLE_SIZE};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}

// Room for `count` record indices this frame (every view may draw every
// mesh once), made before recording since the set is bound while recording.
base::Result<void> VulkanRenderer::reserve_instances(std::size_t count) {
  instance_cursor_ = 0;
  const VkDeviceSize bytes = std::max<std::size_t>(count, 1) * sizeof(std::uint32_t);
  if (bytes <= instances_.size) return {};
  Buffer grown = TW_TRY(make_buffer(std::max(bytes, 2 * instances_.size), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  free_buffer(instances_);
  instances_ = grown;
  write_instances_binding();
  return {};
}

void VulkanRenderer::write_joints_binding() {
  VkDescriptorBufferInfo info{joints_.buffer, 0, VK_WHOLE_SIZE};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}

// Copies the frame's joint matrices for the vertex stage (the previous frame
// has finished: wait_frame).
base::Result<void> VulkanRenderer::upload_joints(const Frame& frame) {
  const VkDeviceSize bytes = frame.joint_matrices.size() * sizeof(glm::mat4);
  if (bytes == 0) return {};
  if (bytes > joints_.size) {
    Buffer grown = TW_TRY(make_buffer(std::max(bytes, 2 * joints_.size), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
    free_buffer(joints_);
    joints_ = grown;
    write_joints_binding();
  }
  std::memcpy(joints_.mapped, frame.joint_matrices.data(), bytes);
  return {};
}

bool VulkanRenderer::skin_fits(const Frame& frame, const DrawItem& d, const GpuMesh& mesh) {
  const char* why = nullptr;
  if (d.skin_joints > kMaxJoints)
    why = "more joints than a skin may have";
  else if (d.skin_offset > frame.joint_matrices.size() || d.skin_joints > frame.joint_matrices.size() - d.skin_offset)
    why = "a joint range past the frame's joint matrices";
  else if (mesh.joint_limit == 0)
    why = "a mesh without joints";
  else if (mesh.joint_limit > d.skin_joints)
    why = "a mesh naming a joint past its skin";
  if (why == nullptr) return true;
  if (!std::exchange(skin_warned_[d.mesh.value], true))
    spdlog::warn("render: a skinned draw of mesh {} is skipped: {}", d.mesh.value, why);
  return false;
}

base::Result<void> VulkanRenderer::ensure_swapchain() {
  if (!swapchain_dirty_ && swapchain_ != VK_NULL_HANDLE) return {};
  vkDeviceWaitIdle(device_);
  VkSurfaceCapabilitiesKHR caps;
  TW_VK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps));
  VkExtent2D extent = caps.currentExtent;
  if (extent.width == UINT32_MAX) extent = {window_width_, window_height_};
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  if (extent.width == 0 || extent.height == 0) return {};  // minimised: keep the old one

  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, formats.data());
  if (formats.empty()) return base::fail("render: the window surface has no formats");
  VkSurfaceFormatKHR chosen = formats[0];
  for (const auto& f : formats)
    if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
        f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      chosen = f;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, modes.data());
  auto has = [&](VkPresentModeKHR m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
  switch (present_mode_) {
    case PresentMode::AutoVsync:
      if (has(VK_PRESENT_MODE_FIFO_RELAXED_KHR)) mode = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
      break;
    case PresentMode::AutoNoVsync:
      if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
      else if (has(VK_PRESENT_MODE_MAILBOX_KHR)) mode = VK_PRESENT_MODE_MAILBOX_KHR;
      break;
    case PresentMode::Fifo: break;
    case PresentMode::FifoRelaxed:
      if (has(VK_PRESENT_MODE_FIFO_RELAXED_KHR)) mode = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
      break;
    case PresentMode::Immediate:
      if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) mode = VK_PRESENT_MODE_IMMEDIATE_KHR;
      break;
    case PresentMode::Mailbox:
      if (has(VK_PRESENT_MODE_MAILBOX_KHR)) mode = VK_PRESENT_MODE_MAILBOX_KHR;
      break;
  }
  VkSwapchainCreateInfoKHR sci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  sci.surface = surface_;
  // One image on screen plus the frames that may queue behind it.
  const std::uint32_t latency = frame_latency_ ? frame_latency_ : 2;
  sci.minImageCount = std::max(caps.minImageCount, latency + 1);
  if (caps.maxImageCount) sci.minImageCount = std::min(sci.minImageCount, caps.maxImageCount);
  sci.imageFormat = chosen.format;
  sci.imageColorSpace = chosen.colorSpace;
  sci.imageExtent = extent;
  sci.imageArrayLayers = 1;
  sci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  sci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  sci.preTransform = caps.currentTransform;
  sci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  sci.presentMode = mode;
  sci.clipped = VK_TRUE;
  sci.oldSwapchain = swapchain_;
  VkSwapchainKHR next;
  TW_VK(vkCreateSwapchainKHR(device_, &sci, nullptr, &next));
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  swapchain_ = next;
  swapchain_extent_ = extent;
  vkGetSwapchainImagesKHR(device_, swapchain_, &count, nullptr);
  swapchain_images_.resize(count);
  vkGetSwapchainImagesKHR(device_, swapchain_, &count, swapchain_images_.data());
  swapchain_layouts_.assign(count, VK_IMAGE_LAYOUT_UNDEFINED);
  if (window_color_.image) free_image(window_color_);
  window_color_ = TW_TRY(make_image(kTargetFormat, extent.width, extent.height, 1, 1, false,
                                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                        VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                    VK_IMAGE_ASPECT_COLOR_BIT));
  window_drawn_ = false;
  swapchain_dirty_ = false;
  return {};
}

void VulkanRenderer::destroy_swapchain() {
  if (window_color_.image) free_image(window_color_);
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  swapchain_ = VK_NULL_HANDLE;
}

// Copies the camera's rectangle from one colour image to another of the same size.
void VulkanRenderer::blit_rect(VkCommandBuffer cmd, GpuImage& from, GpuImage& to, const ViewRect& rect) {
  transition(cmd, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  transition(cmd, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageBlit blit{};
  blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[0] = blit.dstOffsets[0] = {int(rect.position.x), int(rect.position.y), 0};
  blit.srcOffsets[1] = blit.dstOffsets[1] = {int(rect.position.x + rect.size.x), int(rect.position.y + rect.size.y), 1};
  vkCmdBlitImage(cmd, from.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 1, &blit, VK_FILTER_NEAREST);
}

// Starts dynamic rendering for a camera: its colour attachment is the target,
// or the HDR intermediate for HDR cameras (holding the target's pixels when
// the camera does not clear); depth is always cleared.
base::Result<GpuImage*> VulkanRenderer::begin_camera_pass(VkCommandBuffer cmd, const CameraView& cam,
                                                          GpuImage& target, const ViewRect& rect, bool depth_loaded) {
  base::Result<void> err;
  GpuImage* color = &target;
  // Camera effects read the lit colour from the intermediate.
  const bool intermediate = (cam.hdr && target.format != kHdrFormat) || cam.post.any();
  if (intermediate) {
    color = hdr_for(target.width, target.height, err);
    if (!color) return std::unexpected(err.error());
    if (!cam.clear_color) blit_rect(cmd, target, *color, rect);
  }
  GpuImage* depth = depth_for(target.width, target.height, err);
  if (!depth) return std::unexpected(err.error());
  // Multisampled, the pass draws into images of the camera's samples and
  // resolves them at its end: the colour averaged into `color`, the depth
  // (first sample) into `depth` when the effects read it.
  const std::uint32_t samples = camera_samples_;
  GpuImage* draw_color = color;
  GpuImage* draw_depth = depth;
  GpuImage* load_from = nullptr;
  if (samples > 1) {
    draw_color = msaa_image(target.width, target.height, color->format, samples, MsaaUse::Color, err);
    draw_depth = draw_color ? msaa_image(target.width, target.height, kDepthFormat, samples, MsaaUse::Depth, err)
                            : nullptr;
    if (!draw_color || !draw_depth) return std::unexpected(err.error());
    // A camera drawing over what is there starts from a copy of it.
    if (!cam.clear_color) {
      load_from = msaa_image(target.width, target.height, color->format, 1, MsaaUse::LoadCopy, err);
      if (!load_from) return std::unexpected(err.error());
      blit_rect(cmd, *color, *load_from, rect);
      transition(cmd, *load_from, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    attachment_barrier(cmd, *draw_color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    attachment_barrier(cmd, *draw_depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  }
  attachment_barrier(cmd, *color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  attachment_barrier(cmd, *depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);

  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = draw_color->view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = cam.clear_color ? VK_ATTACHMENT_LOAD_OP_CLEAR
              : samples > 1   ? VK_ATTACHMENT_LOAD_OP_DONT_CARE
                              : VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = samples > 1 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
  if (samples > 1) {
    ca.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
    ca.resolveImageView = color->view;
    ca.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  }
  if (cam.clear_color) {
    const glm::vec4 c = *cam.clear_color;
    ca.clearValue.color = {{c.r, c.g, c.b, c.a}};
  }
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = draw_depth->view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = depth_loaded ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = cam.post.needs_depth() && samples == 1 ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
  if (samples > 1 && cam.post.needs_depth()) {
    da.resolveMode = VK_RESOLVE_MODE_SAMPLE_ZERO_BIT;
    da.resolveImageView = depth->view;
    da.resolveImageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  }
  da.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  if (load_from) TW_TRY_VOID(load_into_msaa(cmd, *load_from, color->format, rect));

  // Negative height keeps y up in clip space and counter-clockwise front faces.
  VkViewport viewport{float(rect.position.x), float(rect.position.y + rect.size.y), float(rect.size.x),
                      -float(rect.size.y), rect.min_depth, rect.max_depth};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  VkRect2D scissor = ri.renderArea;
  vkCmdSetScissor(cmd, 0, 1, &scissor);
  return color;
}

// The draws a camera sees: on its render layers, with a known mesh and
// material, and (for materials with the standard vertex stage) a bounding
// sphere inside the frustum. Opaque draws are grouped by program and
// material, transparent ones sorted back to front.
namespace {
bool same_draw(const DrawItem& a, const DrawItem& b) {
  return a.mesh == b.mesh && a.material == b.material && a.world_from_local == b.world_from_local &&
         a.render_layers == b.render_layers && a.skin_offset == b.skin_offset && a.skin_joints == b.skin_joints &&
         a.casts_shadows == b.casts_shadows && a.receives_shadows == b.receives_shadows &&
         a.previous_world_from_local == b.previous_world_from_local && a.frustum_culled == b.frustum_culled &&
         a.visible_range == b.visible_range && a.range_to_bounds == b.range_to_bounds && a.tag == b.tag;
}

// The names of the colour formats cameras draw into.
std::string format_name(VkFormat f) {
  switch (f) {
    case VK_FORMAT_R8G8B8A8_SRGB: return "Rgba8UnormSrgb";
    case VK_FORMAT_R8G8B8A8_UNORM: return "Rgba8Unorm";
    case VK_FORMAT_B8G8R8A8_SRGB: return "Bgra8UnormSrgb";
    case VK_FORMAT_B8G8R8A8_UNORM: return "Bgra8Unorm";
    case VK_FORMAT_R16G16B16A16_SFLOAT: return "Rgba16Float";
    default: return fmt::format("VkFormat({})", static_cast<int>(f));
  }
}

// Whether a draw with a visibility range is outside it as seen from `eye`.
bool out_of_range(const DrawItem& d, const DrawInfo& info, glm::vec3 eye) {
  if (!d.visible_range) return false;
  const float distance = d.range_to_bounds ? std::max(glm::length(info.center - eye) - info.radius, 0.0f)
                                           : glm::length(glm::vec3(d.world_from_local[3]) - eye);
  return !(distance >= d.visible_range->x && distance < d.visible_range->y);
}
}  // namespace

// Static draws (equal to last frame's, with no mesh or material made,
// changed or destroyed since) keep what was worked out for them; skinned
// ones follow their joints every frame.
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
  if (frame.draws.size() != infos_.size()) orders_dirty_ = true;
  infos_.resize(frame.draws.size());
  draw_flags_.resize(frame.draws.size());
  resolved_draws_.resize(frame.draws.size());
  auto* records = static_cast<InstanceRecord*>(records_.mapped);
  // Whether a draw names (or named) a mesh or material that changed since the last call.
  const auto names_changed = [&](std::size_t i) {
    const DrawItem& now = frame.draws[i];
    const DrawItem& was = resolved_draws_[i];
    return changed_assets_.contains(now.mesh.value) || changed_assets_.contains(now.material.value) ||
           changed_assets_.contains(was.mesh.value) || changed_assets_.contains(was.material.value);
  };
  const auto resolve_one = [&](std::size_t i) {
    const DrawItem& d = frame.draws[i];
    if (i < kept && d.skin_joints == 0 && same_draw(d, resolved_draws_[i]) &&
        (changed_assets_.empty() || !names_changed(i)))
      return;
    resolved_draws_[i] = d;
    DrawInfo& info = infos_[i];
    // What the views' orders depend on; a change rebuilds them.
    const GpuMesh* old_mesh = info.mesh;
    const GpuMaterial* old_material = info.material;
    const std::uint64_t old_key = info.sort_key;
    const std::uint32_t old_flags = draw_flags_[i];
    info = DrawInfo{};
    draw_flags_[i] = 0;
    // A change of what the orders hold rebuilds them; other changes rewrite the draw's entries.
    auto note_order = [&] {
      if (info.mesh != old_mesh || info.material != old_material || info.sort_key != old_key ||
          (draw_flags_[i] & kCastsShadows) != (old_flags & kCastsShadows)) {
        orders_dirty_ = true;
      } else if (!orders_dirty_ && i < order_at_.size() && info.mesh != nullptr) {
        const OrderedDraw entry = ordered(static_cast<std::uint32_t>(i));
        std::vector<OrderedDraw>* lists[3] = {&opaque_order_, &transparent_order_, &caster_order_};
        for (int k = 0; k < 3; ++k)
          if (order_at_[i][k] != ~0u) {
            (*lists[k])[order_at_[i][k]] = entry;
            log_order_entry(k, order_at_[i][k]);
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
    info.record.world_from_local = d.world_from_local;
    const glm::mat3 nm = glm::inverseTranspose(basis);
    for (int c = 0; c < 3; ++c) info.record.normal_matrix[c] = glm::vec4(nm[c], 0);
    const int probe = probe_at(frame.reflection_probes, info.center);
    const int volume = volume_at(frame.irradiance_volumes, info.center);
    info.record.skin = {d.skin_offset, d.skin_joints,
                        (d.receives_shadows ? 1u : 0u) | (std::uint32_t(probe + 1) << 8) |
                            (std::uint32_t(volume + 1) << 16),
                        d.tag};
    info.record.previous_world_from_local = d.previous_world_from_local.value_or(d.world_from_local);
    // Ids are below 2^24 in any run that matters; past that the order only groups less well.
    info.sort_key = (std::uint64_t(ma->second.program & 0xfff) << 52) |
                    (std::uint64_t(int(ma->second.alpha.kind)) << 48) |
                    (std::uint64_t(d.material.value & 0xffffff) << 24) | (std::uint64_t(probe + 1) << 20) |
                    std::uint64_t(d.mesh.value & 0xfffff);
    draw_flags_[i] = (info.cull ? kCullBySphere : 0u) | (d.visible_range ? kHasRange : 0u) |
                     (d.casts_shadows ? kCastsShadows : 0u) | (d.frustum_culled && !skinned ? kShadowSphere : 0u);
    note_order();
    records[i] = info.record;
  };
  if (listed) {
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
  return {info.center, info.radius, resolved_draws_[i].render_layers, info.mesh, info.material, i, draw_flags_[i],
          info.record.skin.z};
}

void VulkanRenderer::log_order_entry(int k, std::uint32_t place) {
  // Past this many, culling afresh costs less than looking at each again.
  constexpr std::size_t kMaxLogged = 1024;
  if (order_logs_[k].size() >= kMaxLogged) {
    ++order_epochs_[k];
    order_logs_[k].clear();
    return;
  }
  order_logs_[k].push_back(place);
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
  std::stable_sort(casters.begin(), casters.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return infos_[a].mesh < infos_[b].mesh; });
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

namespace {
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
}  // namespace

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

// Walks the kept orders, so opaque draws come out grouped without sorting.
void VulkanRenderer::collect_draws(const Frame& frame, const CameraView& cam, const ViewBlock& vb,
                                   std::vector<DrawRef>* opaque, std::vector<DrawRef>* transparent) {
  const CameraSees visible{frame, infos_, frustum_planes(vb.clip_from_world), glm::vec3(cam.world_from_view[3]),
                           cam.render_layers};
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
  distinct_.materials.insert(first.material);
  distinct_.meshes.insert(first.mesh);
  const auto& tex = first.material->textures;
  distinct_.lightmaps.insert(!first.material->custom && tex.size() > 5 ? tex[5].value : 0u);
}

// Records draws, binding only what changes from one to the next. Runs of
// one mesh with one material become one instanced call when the material
// uses the standard vertex stage (which reads the instance records); a
// material's own vertex stage gets push constants, one call per draw.
base::Result<void> VulkanRenderer::record_draws(VkCommandBuffer cmd, std::span<const DrawRef> items,
                                                VkFormat color_format, const ViewOffsets& offsets,
                                                BoundState& bound, bool prepass, bool depth_loaded) {
  auto* indices = static_cast<std::uint32_t*>(instances_.mapped);
  for (std::size_t i = 0; i < items.size();) {
    const DrawRef& it = items[i];
    const std::uint32_t program =
        prepass ? it.material->prepass_program : program_variant(it.material->program, camera_features_);
    if (program == ~0u) {  // not in the prepass
      ++i;
      continue;
    }
    const Program& prog = programs_[program];
    std::size_t run = 1;
    if (prog.standard_vertex)
      while (i + run < items.size() && items[i + run].material == it.material && items[i + run].mesh == it.mesh &&
             items[i + run].mesh_flags == it.mesh_flags)
        ++run;
    if (it.material != bound.material || bound.pipeline == VK_NULL_HANDLE) {
      VkPipeline pipeline = TW_TRY(pipeline_for(
          {program, it.material->alpha.kind, color_format, false, false, prepass, depth_loaded, camera_samples_}));
      if (pipeline != bound.pipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        bound.pipeline = pipeline;
      }
    }
    if (!bound.view) {
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3, offsets.data());
      bound.view = true;
    }
    if (it.material != bound.material) {
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &it.material->set, 0, nullptr);
      if (it.material->ext_set != VK_NULL_HANDLE && prog.ext_layout != VK_NULL_HANDLE)
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 2, 1, &it.material->ext_set, 0,
                                nullptr);
      vkCmdSetCullMode(cmd, to_vk(it.material->cull));
      vkCmdSetDepthBias(cmd, it.material->depth_bias, 0.0f, 0.0f);
      bound.material = it.material;
    }
    if (it.mesh != bound.mesh) {
      VkDeviceSize zero = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &it.mesh->buffer.buffer, &zero);
      if (it.mesh->indexed) vkCmdBindIndexBuffer(cmd, it.mesh->buffer.buffer, it.mesh->index_offset, it.mesh->index_type);
      bound.mesh = it.mesh;
    }
    if (view_stats_ && counting_ != Counting::None) count_run(it, run, prog.standard_vertex, bound.pipeline);
    const std::uint32_t first = instance_cursor_;
    for (std::size_t k = 0; k < run; ++k) indices[instance_cursor_++] = items[i + k].index;
    if (!prog.standard_vertex)
      vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                         sizeof(MeshPush), &infos_[it.index].record);
    const auto count = static_cast<std::uint32_t>(run);
    if (it.mesh->indexed)
      vkCmdDrawIndexed(cmd, it.mesh->count, count, 0, 0, first);
    else
      vkCmdDraw(cmd, it.mesh->count, count, 0, first);
    ++stats_.draws;
    stats_.instances += count;
    i += run;
  }
  return {};
}

// The shadow maps of a camera's shadowed lights: each view draws the
// opaque and masked meshes that cast shadows, on the light's layers and
// inside its view, grouped by mesh into instanced calls.
base::Result<void> VulkanRenderer::draw_shadow_maps(VkCommandBuffer cmd, const Frame& frame,
                                                    const ViewOffsets& camera_offsets, ViewCache& cache) {
  if (shadow_views_.empty()) return {};
  bool any_directional = false, any_local = false;
  for (const ShadowView& v : shadow_views_) (v.directional ? any_directional : any_local) = true;
  if (any_directional) transition(cmd, directional_shadow_maps_.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  if (any_local) transition(cmd, local_shadow_maps_.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  const Program& prog = programs_[shadow_program_];
  const VkPipeline pipeline =
      TW_TRY(pipeline_for({shadow_program_, AlphaModeKind::Opaque, VK_FORMAT_UNDEFINED, false, true}));
  auto* indices = static_cast<std::uint32_t*>(instances_.mapped);
  cache.casters.resize(shadow_views_.size());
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
    // The casters culled last for this map, while the map's view, the
    // light's layers and the caster order are as then (and the eye, when a
    // visibility range was measured from it).
    // Casters moved since are looked at again.
    CasterCache& kept = cache.casters[sv_index];
    const bool same_map = kept.valid && kept.light_layers == v.light_layers &&
                          std::memcmp(&kept.clip_from_world, &v.clip_from_world, sizeof(glm::mat4)) == 0 &&
                          (!kept.uses_eye || std::memcmp(&kept.eye, &shadow_eye_, sizeof(glm::vec3)) == 0);
    const MapTakes takes{frame, infos_, frustum_planes(v.clip_from_world), shadow_eye_, v.light_layers,
                         &kept.uses_eye};
    if (!(same_map && patch_culled(kept.casters, 2, kept.epoch, kept.seen, takes))) {
      kept.valid = false;
      kept.casters.clear();
      kept.uses_eye = false;
      // The kept caster order is grouped by mesh already.
      for (const OrderedDraw& o : caster_order_)
        if (takes(o)) kept.casters.push_back({o.mesh, o.material, 0.0f, o.index, o.mesh_flags});
      kept.clip_from_world = v.clip_from_world;
      kept.light_layers = v.light_layers;
      kept.valid = true;
    }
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
    for (std::size_t i = 0; i < casters.size();) {
      const GpuMesh* mesh = casters[i].mesh;
      std::size_t run = 1;
      while (i + run < casters.size() && casters[i + run].mesh == mesh) ++run;
      if (counted) {
        ++counted->sets;
        counted->bins += static_cast<std::uint32_t>(run);
      }
      VkDeviceSize zero = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &mesh->buffer.buffer, &zero);
      if (mesh->indexed) vkCmdBindIndexBuffer(cmd, mesh->buffer.buffer, mesh->index_offset, mesh->index_type);
      const std::uint32_t first = instance_cursor_;
      for (std::size_t k = 0; k < run; ++k) indices[instance_cursor_++] = casters[i + k].index;
      const auto count = static_cast<std::uint32_t>(run);
      if (mesh->indexed)
        vkCmdDrawIndexed(cmd, mesh->count, count, 0, 0, first);
      else
        vkCmdDraw(cmd, mesh->count, count, 0, first);
      ++stats_.draws;
      stats_.instances += count;
      i += run;
    }
    vkCmdEndRendering(cmd);
  }
  if (any_directional) transition(cmd, directional_shadow_maps_.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (any_local) transition(cmd, local_shadow_maps_.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return {};
}

GpuImage* VulkanRenderer::prepass_scratch(std::uint32_t w, std::uint32_t h, int which, base::Result<void>& err) {
  auto key = std::make_tuple(w, h, which);
  if (auto it = prepass_scratch_.find(key); it != prepass_scratch_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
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
  // the depth stays multisampled for the main pass to load.
  const std::uint32_t samples = camera_samples_;
  GpuImage* draws[2] = {outs[0], outs[1]};
  if (samples > 1) {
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
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 2;
  ri.pColorAttachments = ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  VkViewport viewport{float(rect.position.x), float(rect.position.y + rect.size.y), float(rect.size.x),
                      -float(rect.size.y), rect.min_depth, rect.max_depth};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  vkCmdSetScissor(cmd, 0, 1, &ri.renderArea);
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

// The cube-map sky behind the opaque draws, when the camera has one.
base::Result<void> VulkanRenderer::draw_skybox(VkCommandBuffer cmd, const CameraView& cam, VkFormat color_format,
                                               const ViewOffsets& offsets, BoundState& bound) {
  if (!cam.skybox) return {};
  GpuImage* sky = image(cam.skybox);
  if (sky == nullptr || !sky->cube) return {};
  const Program& prog = programs_[skybox_program_];
  VkPipeline pipeline = TW_TRY(
      pipeline_for({skybox_program_, AlphaModeKind::Opaque, color_format, true, false, false, false, camera_samples_}));
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = frame_pool_;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &prog.set_layout;
  VkDescriptorSet set;
  TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
  VkDescriptorImageInfo info{sky->sampler, sky->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet w = descriptor_write(set, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  bound.pipeline = pipeline;
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3, offsets.data());
  bound.view = true;
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
  bound.material = nullptr;
  vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
  vkCmdDraw(cmd, 3, 1, 0, 0);
  return {};
}

base::Result<void> VulkanRenderer::draw_camera(VkCommandBuffer cmd, const Frame& frame, const CameraView& cam,
                                               GpuImage& target) {
  const ViewRect full = camera_rect(cam, {target.width, target.height});
  if (full.size.x == 0 || full.size.y == 0) return {};
  // Under a render scale the passes draw the rectangle's top-left share; the effects stretch it back.
  ViewRect rect = full;
  rect.size = scaled_size(full.size, cam.post.render_scale);

  ViewBlock vb = pack_view(cam, rect.size);
  camera_samples_ = supported_samples(cam.msaa_samples);
  camera_view_ = recording_views_.size();
  if (view_stats_) {
    ViewDraws v;
    std::uint32_t cameras = 0;
    for (const ViewDraws& o : recording_views_) cameras += o.shadow ? 0 : 1;
    v.camera = cameras;
    v.camera_order = cam.order;
    v.size = rect.size;
    v.passes[static_cast<std::size_t>(DrawPass::Opaque)].emplace();
    v.passes[static_cast<std::size_t>(DrawPass::Alpha)].emplace();
    v.transparent = 0;
    recording_views_.push_back(std::move(v));
    distinct_ = {};
  }
  // Temporal anti-aliasing moves the projection by a sub-pixel step each frame.
  if (cam.post.taa) jitter_view(vb, taa_jitter(stats_.frames), rect.size);
  const VkDeviceSize view_offset = TW_TRY(push_uniform(&vb, sizeof vb));
  // What this camera slot worked out last frame is reused while the camera,
  // its view and the frame's lights are as then.
  const std::uint32_t slot = cluster_cursor_;
  if (view_caches_.size() <= slot) view_caches_.resize(slot + 1);
  ViewCache& cache = view_caches_[slot];
  ViewKey key;
  key.layers = cam.render_layers;
  key.lights_version = lights_version_;
  key.vb = vb;
  key.world_from_view = cam.world_from_view;
  key.fov_y = cam.fov_y;
  key.near = cam.near;
  key.far = cam.far;
  key.max_cascades = cam.max_cascades;
  key.shadow_map_size = directional_shadow_maps_.size;
  key.rect_position = rect.position;
  key.rect_size = rect.size;
  key.min_depth = rect.min_depth;
  key.max_depth = rect.max_depth;
  const bool same_view = cache.lights_valid && std::memcmp(&cache.key, &key, sizeof key) == 0;
  const bool lights_kept = same_view && cache.cluster_epoch == cluster_epoch_;
  if (!lights_kept) {
    cache.lights_valid = false;
    cache.shadow_views.clear();
    const ShadowContext shadows{&cam, float(rect.size.x) / float(rect.size.y), directional_shadow_maps_.size,
                                cam.max_cascades};
    cache.lights = pack_lights(frame.lights, cam.render_layers, glm::vec3(vb.camera_position),
                               frame.ambient_color * frame.ambient_brightness, &shadows, &cache.shadow_views);
  }
  shadow_views_ = cache.shadow_views;
  LightsBlock& block = block_scratch_;
  block = cache.lights.block;
  for (std::uint32_t i = 0; i < kMaxReflectionProbes && i < frame.reflection_probes.size(); ++i) {
    const ReflectionProbe& p = frame.reflection_probes[i];
    const GpuImage* img = image(probe_images_[i]);
    block.probes[i] = {glm::inverse(p.world_from_local), glm::vec4(glm::vec3(p.world_from_local[3]), 1),
                       glm::vec4(p.intensity, float(img->mips - 1), p.box_projection ? 1 : 0, 0)};
    block.counts.z = i + 1;
  }
  for (std::uint32_t i = 0; i < kMaxIrradianceVolumes && i < frame.irradiance_volumes.size(); ++i) {
    const IrradianceVolume& v = frame.irradiance_volumes[i];
    block.volumes[i] = {glm::inverse(v.world_from_local), glm::vec4(v.intensity, v.ambient_cube ? 1 : 0, 0, 0)};
    block.counts.w = i + 1;
  }
  const VkDeviceSize lights_offset = TW_TRY(push_uniform(&block, sizeof block));
  const std::uint32_t clusters_offset = TW_TRY(push_clusters(cache.lights, vb, cam, rect, lights_kept));
  if (!lights_kept) {
    cache.key = key;
    cache.cluster_epoch = cluster_epoch_;
    cache.lights_valid = true;
  }
  const ViewOffsets offsets = {static_cast<std::uint32_t>(view_offset), static_cast<std::uint32_t>(lights_offset),
                               clusters_offset};
  // The shadow passes, timed as a span inside the camera's own ("cam0/shadows").
  const bool timed = gpu_timing_ && !shadow_views_.empty() && pending_spans_.size() < kMaxSpans;
  const auto span = static_cast<std::uint32_t>(pending_spans_.size());
  if (timed) {
    vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span);
    pending_spans_.push_back(fmt::format("cam{}/shadows", cam.order));
  }
  shadow_eye_ = glm::vec3(cam.world_from_view[3]);
  TW_TRY_VOID(draw_shadow_maps(cmd, frame, offsets, cache));
  if (timed) vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span + 1);
  camera_features_ = (cache.lights.local.empty() ? 0u : kLocalLighting) |
                     (shadow_views_.empty() ? 0u : kShadowLighting) | (block.counts.z ? kProbeLighting : 0u) |
                     (block.counts.w ? kVolumeLighting : 0u);
  // The draws culled last, while the view and the kept orders are as then.
  ViewKey cull_key = key;
  cull_key.lights_version = 0;
  cull_key.shadow_map_size = 0;
  // Opaque draws moved since are looked at again; blended ones, sorted by
  // depth, are culled afresh when any of them changed.
  const bool same_cull = cache.culled && std::memcmp(&cache.cull_key, &cull_key, sizeof cull_key) == 0;
  const CameraSees sees{frame, infos_, frustum_planes(vb.clip_from_world), glm::vec3(cam.world_from_view[3]),
                        cam.render_layers};
  const bool opaque_kept = same_cull && patch_culled(cache.opaque, 0, cache.opaque_epoch, cache.opaque_seen, sees);
  const bool transparent_kept = same_cull && cache.transparent_epoch == order_epochs_[1] &&
                                cache.transparent_seen == order_logs_[1].size();
  if (!opaque_kept || !transparent_kept) {
    cache.culled = false;
    if (!opaque_kept) cache.opaque.clear();
    if (!transparent_kept) cache.transparent.clear();
    collect_draws(frame, cam, vb, opaque_kept ? nullptr : &cache.opaque,
                  transparent_kept ? nullptr : &cache.transparent);
    cache.cull_key = cull_key;
    cache.culled = true;
  }
  cache.opaque_epoch = order_epochs_[0];
  cache.opaque_seen = order_logs_[0].size();
  cache.transparent_epoch = order_epochs_[1];
  cache.transparent_seen = order_logs_[1].size();
  opaque_ = &cache.opaque;
  transparent_ = &cache.transparent;
  // Motion blur and temporal anti-aliasing read the prepass's motion vectors.
  const bool prepass =
      cam.depth_prepass || cam.normal_prepass_target || cam.motion_prepass_target || cam.post.needs_motion() ||
      cam.post.needs_normals();
  prepass_motion_ = prepass_normal_ = nullptr;
  if (prepass && view_stats_ && camera_view_ < recording_views_.size()) {
    recording_views_[camera_view_].passes[static_cast<std::size_t>(DrawPass::Prepass)].emplace();
    recording_views_[camera_view_].passes[static_cast<std::size_t>(DrawPass::PrepassAlpha)].emplace();
  }
  counting_ = Counting::Prepass;
  if (prepass) TW_TRY_VOID(run_prepass(cmd, cam, target, rect, offsets));
  GpuImage* color = TW_TRY(begin_camera_pass(cmd, cam, target, rect, prepass));
  BoundState bound;
  counting_ = Counting::Main;
  TW_TRY_VOID(record_draws(cmd, *opaque_, color->format, offsets, bound, false, prepass));
  counting_ = Counting::None;
  TW_TRY_VOID(draw_skybox(cmd, cam, color->format, offsets, bound));
  counting_ = Counting::Transparent;
  TW_TRY_VOID(record_draws(cmd, *transparent_, color->format, offsets, bound, false, prepass));
  counting_ = Counting::None;
  if (view_stats_ && camera_view_ < recording_views_.size()) {
    ViewDraws& v = recording_views_[camera_view_];
    v.format = format_name(color->format);
    v.pipelines = static_cast<std::uint32_t>(distinct_.pipelines.size());
    v.materials = static_cast<std::uint32_t>(distinct_.materials.size());
    v.meshes = static_cast<std::uint32_t>(distinct_.meshes.size());
    v.lightmaps = static_cast<std::uint32_t>(distinct_.lightmaps.size());
  }
  vkCmdEndRendering(cmd);
  if (color != &target) {
    if (cam.post.any()) {
      post_sun_direction_.reset();
      for (const LightData& l : frame.lights) {
        if (l.kind != LightKind::Directional || !(l.render_layers & cam.render_layers)) continue;
        if (!post_sun_direction_ || l.shadows) post_sun_direction_ = -glm::normalize(l.direction);
        if (l.shadows) break;
      }
      post_view_offsets_ = offsets;
      post_fog_volumes_ = frame.fog_volumes;
      TW_TRY_VOID(run_post(cmd, cam, *color, target, full, rect));
    }
    else
      blit_rect(cmd, *color, target, rect);
  }
  return {};
}

namespace {
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Bit for bit (so what is packed from them is too); LightData has padding.
bool same_light(const LightData& a, const LightData& b) {
  const CascadeSettings &ca = a.cascades, &cb = b.cascades;
  return a.kind == b.kind && same_bits(a.color, b.color) && same_bits(a.intensity, b.intensity) &&
         same_bits(a.position, b.position) && same_bits(a.direction, b.direction) && same_bits(a.range, b.range) &&
         same_bits(a.inner_angle, b.inner_angle) && same_bits(a.outer_angle, b.outer_angle) &&
         a.render_layers == b.render_layers && a.shadows == b.shadows &&
         same_bits(a.shadow_depth_bias, b.shadow_depth_bias) && same_bits(a.shadow_normal_bias, b.shadow_normal_bias) &&
         ca.count == cb.count && same_bits(ca.min_distance, cb.min_distance) &&
         same_bits(ca.max_distance, cb.max_distance) && same_bits(ca.first_cascade_far_bound, cb.first_cascade_far_bound) &&
         same_bits(ca.overlap_proportion, cb.overlap_proportion) && a.volumetric == b.volumetric;
}
}  // namespace

// A change of the frame's lights or ambient light makes every camera pack its lights again.
void VulkanRenderer::note_lights(const Frame& frame) {
  const glm::vec3 ambient = frame.ambient_color * frame.ambient_brightness;
  if (same_bits(ambient, kept_ambient_) &&
      std::equal(frame.lights.begin(), frame.lights.end(), kept_lights_.begin(), kept_lights_.end(), same_light))
    return;
  kept_lights_ = frame.lights;
  kept_ambient_ = ambient;
  ++lights_version_;
}

base::Result<void> VulkanRenderer::render(const Frame& frame) {
  previous_call_resolved_ = resolved_this_call_;
  resolved_this_call_ = false;
  if (lost_) return fail_lost();
  wait_frame();
  const auto start = std::chrono::steady_clock::now();
  ring_cursor_ = 0;
  vkResetDescriptorPool(device_, frame_pool_, 0);
  stats_.draws = 0;
  stats_.instances = 0;
  recording_views_.clear();
  counting_ = Counting::None;
  frame_delta_seconds_ = frame.delta_seconds;
  prune_post_states();

  std::vector<const CameraView*> cameras;
  for (const CameraView& c : frame.cameras) cameras.push_back(&c);
  std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) { return a->order < b->order; });

  bool wants_window = false;
  for (auto* c : cameras) wants_window |= c->window_target;
  for (const Overlay& o : frame.overlays) wants_window |= o.window_target;
  TW_TRY_VOID(upload_overlay_vertices(frame));
  TW_TRY_VOID(upload_joints(frame));
  TW_TRY_VOID(reserve_clusters(frame.cameras.size()));
  note_lights(frame);
  // Shadow maps: what this frame's shadowed lights need, made before recording.
  std::uint32_t shadowed_directional = 0, shadow_views = 0;
  bool shadowed_local = false;
  for (const LightData& l : frame.lights) {
    if (!l.shadows) continue;
    if (l.kind == LightKind::Directional) {
      if (shadowed_directional < kMaxShadowedDirectional) ++shadowed_directional;
    } else {
      shadowed_local = true;
    }
  }
  shadow_views = shadowed_directional * kMaxCascades + (shadowed_local ? kLocalShadowLayers : 0);
  if (shadowed_directional > 0)
    TW_TRY_VOID(ensure_shadow_array(directional_shadow_maps_,
                                    std::clamp<std::uint32_t>(frame.directional_shadow_map_size, 64, 8192),
                                    shadowed_directional * kMaxCascades, 4));
  if (shadowed_local) TW_TRY_VOID(ensure_shadow_array(local_shadow_maps_, kLocalShadowMapSize, kLocalShadowLayers, 5));
  write_probe_bindings(frame.reflection_probes);
  write_volume_bindings(frame.irradiance_volumes);
  TW_TRY_VOID(reserve_records(frame.draws.size()));
  resolve_draws(frame);
  TW_TRY_VOID(reserve_instances(frame.draws.size() * frame.cameras.size() * (2 + shadow_views)));
  // A render-target overlay is drawn right after the last camera drawing
  // into the same image (before every camera when none does).
  std::vector<std::ptrdiff_t> overlay_after(frame.overlays.size(), -1);
  for (std::size_t o = 0; o < frame.overlays.size(); ++o)
    for (std::size_t c = 0; c < cameras.size(); ++c)
      if (!frame.overlays[o].window_target && !cameras[c]->window_target &&
          cameras[c]->target_image == frame.overlays[o].target_image)
        overlay_after[o] = static_cast<std::ptrdiff_t>(c);
  std::optional<std::uint32_t> swap_index;
  if (wants_window && surface_ != VK_NULL_HANDLE) {
    TW_TRY_VOID(ensure_swapchain());
    if (swapchain_ != VK_NULL_HANDLE) {
      std::uint32_t index = 0;
      VkResult r = vkAcquireNextImageKHR(device_, swapchain_, UINT64_MAX, acquire_semaphore_, VK_NULL_HANDLE, &index);
      if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        swapchain_dirty_ = true;
      } else if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR) {
        swap_index = index;
        if (r == VK_SUBOPTIMAL_KHR) swapchain_dirty_ = true;
      } else {
        return fail_vk("vkAcquireNextImageKHR", r);
      }
    }
  }

  VkCommandBuffer cmd = frame_cmd_;
  vkResetCommandBuffer(cmd, 0);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &bi);
  pending_spans_.clear();
  if (gpu_timing_) vkCmdResetQueryPool(cmd, query_pool_, 0, 2 * kMaxSpans);
  base::Result<void> result;
  auto target_overlays = [&](std::ptrdiff_t after) -> base::Result<void> {
    for (std::size_t o = 0; o < frame.overlays.size(); ++o) {
      const Overlay& ov = frame.overlays[o];
      if (ov.window_target || overlay_after[o] != after) continue;
      GpuImage* target = image(ov.target_image);
      if (target == nullptr || !target->render_target) continue;
      TW_TRY_VOID(draw_overlay(cmd, ov, overlay_offsets_[o], *target));
      transition(cmd, *target, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    return {};
  };
  result = target_overlays(-1);
  for (std::size_t ci = 0; ci < cameras.size() && result; ++ci) {
    const CameraView* cam = cameras[ci];
    GpuImage* target = nullptr;
    if (cam->window_target) {
      if (!swap_index) continue;
      target = &window_color_;
    } else {
      target = image(cam->target_image);
      if (target == nullptr || !target->render_target) continue;
    }
    const bool timed = gpu_timing_ && pending_spans_.size() < kMaxSpans;
    const auto span = static_cast<std::uint32_t>(pending_spans_.size());
    if (timed) {
      vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span);
      pending_spans_.push_back(fmt::format("cam{}", cam->order));
    }
    result = draw_camera(cmd, frame, *cam, *target);
    if (timed) vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span + 1);
    if (!result) break;
    // Render targets are left ready to be sampled by later cameras and frames.
    if (target->render_target) transition(cmd, *target, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    if (cam->cube_copy_target && target->render_target) copy_to_cube_face(cmd, *cam, *target);
    result = target_overlays(static_cast<std::ptrdiff_t>(ci));
  }
  if (swap_index && result) {
    for (std::size_t o = 0; o < frame.overlays.size() && result; ++o)
      if (frame.overlays[o].window_target) result = draw_overlay(cmd, frame.overlays[o], overlay_offsets_[o], window_color_);
  }
  if (swap_index) {
    transition(cmd, window_color_, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    GpuImage swap_img;
    swap_img.image = swapchain_images_[*swap_index];
    swap_img.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    transition(cmd, swap_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageBlit blit{};
    blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = blit.dstOffsets[1] = {int(swapchain_extent_.width), int(swapchain_extent_.height), 1};
    vkCmdBlitImage(cmd, window_color_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swap_img.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    transition(cmd, swap_img, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    window_drawn_ = true;
  }
  vkEndCommandBuffer(cmd);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  if (swap_index) {
    si.waitSemaphoreCount = 1;
    si.pWaitSemaphores = &acquire_semaphore_;
    si.pWaitDstStageMask = &wait_stage;
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &present_semaphore_;
  }
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  TW_VK(vkQueueSubmit(queue_, 1, &si, frame_fence_));
  frame_pending_ = true;
  stats_.record_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ++stats_.frames;
  if (view_stats_) stats_.views.swap(recording_views_);
  if (swap_index) {
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &present_semaphore_;
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain_;
    pi.pImageIndices = &*swap_index;
    VkResult r = vkQueuePresentKHR(queue_, &pi);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) swapchain_dirty_ = true;
    else if (r != VK_SUCCESS) return fail_vk("vkQueuePresentKHR", r);
  }
  return result;
}

base::Result<Image> VulkanRenderer::read_image(GpuImage& img) {
  if (lost_) return fail_lost();
  wait_frame();
  const bool hdr = img.format == kHdrFormat;
  const VkDeviceSize bytes = VkDeviceSize{img.width} * img.height * (hdr ? 8 : 4);
  Buffer staging = TW_TRY(make_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true));
  auto cmd = begin_one_shot();
  if (!cmd) {
    free_buffer(staging);
    return std::unexpected(cmd.error());
  }
  const VkImageLayout previous = img.layout;
  transition(*cmd, img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {img.width, img.height, 1};
  vkCmdCopyImageToBuffer(*cmd, img.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging.buffer, 1, &region);
  if (previous != VK_IMAGE_LAYOUT_UNDEFINED) transition(*cmd, img, previous);
  auto done = end_one_shot(*cmd);
  if (!done) {
    free_buffer(staging);
    return std::unexpected(done.error());
  }
  Image out;
  out.format = ImageFormat::Rgba8Srgb;
  out.width = img.width;
  out.height = img.height;
  const auto* p = static_cast<const std::uint8_t*>(staging.mapped);
  if (hdr) {
    // Half-float linear texels, clamped and encoded as 8-bit sRGB (alpha linear).
    const std::size_t n = std::size_t{img.width} * img.height;
    out.data.resize(n * 4);
    const auto* h = reinterpret_cast<const std::uint16_t*>(p);
    for (std::size_t i = 0; i < n * 4; ++i) {
      const float raw = glm::unpackHalf1x16(h[i]);
      const float v = raw > 0.0f ? std::min(raw, 1.0f) : 0.0f;  // NaN reads as 0
      const float e = (i % 4 == 3) ? v : (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f);
      out.data[i] = static_cast<std::uint8_t>(std::lround(e * 255.0f));
    }
  } else {
    out.data.assign(p, p + bytes);
  }
  free_buffer(staging);
  return out;
}

base::Result<Image> VulkanRenderer::read_target(ImageId id) {
  if (lost_) return fail_lost();
  GpuImage* img = image(id);
  if (img == nullptr || !img->render_target) return base::fail("render: not a render target");
  return read_image(*img);
}

base::Result<Image> VulkanRenderer::read_window() {
  if (lost_) return fail_lost();
  if (!window_drawn_ || !window_color_.image) return base::fail("render: nothing has been drawn to the window");
  return read_image(window_color_);
}

}  // namespace eng::render::vulkan
