// The window's swapchain.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>

namespace eng::render::vulkan {

// Brings the swapchain and `window_color_` in line with the window's size, present mode and
// latency, and does nothing while they are current. Success doesn't promise a swapchain: a window
// with no area returns early, perhaps before one was ever made.
base::Result<void> VulkanRenderer::ensure_swapchain() {
  if (!swapchain_dirty_ && swapchain_ != VK_NULL_HANDLE) return {};
  // The old swapchain and `window_color_` are destroyed below, so no submitted work may still be
  // using them.
  vkDeviceWaitIdle(device_);
  VkSurfaceCapabilitiesKHR caps;
  TW_VK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps));
  VkExtent2D extent = caps.currentExtent;
  // Vulkan reports UINT32_MAX when the surface takes its size from the swapchain; the size last
  // given to `resize_window` is used then.
  if (extent.width == UINT32_MAX) extent = {window_width_, window_height_};
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  // `swapchain_dirty_` stays set here, so the next call tries again.
  if (extent.width == 0 || extent.height == 0) return {};  // minimised: keep the old one

  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, formats.data());
  if (formats.empty()) return base::fail("render: the window surface has no formats");
  // The first format is the fallback. The loop doesn't stop at a match, so the last matching sRGB
  // format in the list wins.
  VkSurfaceFormatKHR chosen = formats[0];
  for (const auto& f : formats)
    if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
        f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      chosen = f;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, modes.data());
  auto has = [&](VkPresentModeKHR m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  // FIFO is the one mode Vulkan requires of every surface, so a requested mode that isn't offered
  // ends up here.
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
  // One image on screen plus the frames that may queue behind it; a latency
  // asked past any use is held to 15 frames (a surface may set no maximum).
  const std::uint32_t latency = std::min<std::uint32_t>(frame_latency_ ? frame_latency_ : 2, 15);
  // With `frame_latency_` 0 the latency is 2, giving 3 images. Asking for 40 gives 15 + 1 = 16,
  // which a surface maximum of 8 cuts to 8.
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
  // The old swapchain is named in `oldSwapchain`, so it must outlive the create call.
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  swapchain_ = next;
  swapchain_extent_ = extent;
  // The driver may make more images than `minImageCount`, so the real count is read back.
  vkGetSwapchainImagesKHR(device_, swapchain_, &count, nullptr);
  swapchain_images_.resize(count);
  vkGetSwapchainImagesKHR(device_, swapchain_, &count, swapchain_images_.data());
  // New images hold nothing yet, whatever layouts the old ones had reached.
  swapchain_layouts_.assign(count, VK_IMAGE_LAYOUT_UNDEFINED);
  if (window_color_.image) free_image(window_color_);
  window_color_ = TW_TRY(make_image(kTargetFormat, extent.width, extent.height, 1, 1, false,
                                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                        VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                    VK_IMAGE_ASPECT_COLOR_BIT));
  account_as(window_color_, GpuMemoryKind::Window);
  // The new picture is empty; keeping the old overlay would make the next frame draw only its
  // differences over nothing.
  window_drawn_ = false;
  window_overlay_.reset();
  // Cleared last, so a failure on the way leaves the rebuild due.
  swapchain_dirty_ = false;
  return {};
}

// Doesn't wait for the GPU itself, so the caller must make sure that no work still uses these
// images.
void VulkanRenderer::destroy_swapchain() {
  window_overlay_.reset();
  if (window_color_.image) free_image(window_color_);
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  // The null handle makes `ensure_swapchain` build again even when nothing is marked dirty.
  swapchain_ = VK_NULL_HANDLE;
}

}  // namespace eng::render::vulkan
