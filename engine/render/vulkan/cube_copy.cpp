// Copies of a camera's drawn rectangle into one face of a cube image.
#include <spdlog/spdlog.h>

#include "engine/render/vulkan/vulkan_renderer.hpp"

namespace eng::render::vulkan {

// Copies the rectangle a camera drew in target into the same position on one face of the cube
// image its view names. Without such an image, or when it is target itself, nothing happens. An
// unsuitable cube is logged once per image id and skipped, so the frame goes on. Both images must
// be outside a rendering pass here, and both end in the shader-read layout.
void VulkanRenderer::copy_to_cube_face(VkCommandBuffer cmd, const CameraView& cam, GpuImage& target) {
  GpuImage* cube = image(cam.cube_copy_target);
  if (cube == nullptr || cube == &target) return;
  glm::uvec2 pos{0, 0}, size{target.width, target.height};
  if (cam.viewport) {
    // Clamping position first keeps the unsigned subtraction below from wrapping: in a 256-wide
    // target, x 200 with width 100 leaves 56.
    pos = glm::min(cam.viewport->position, glm::uvec2(target.width, target.height));
    size = glm::min(cam.viewport->size, glm::uvec2(target.width, target.height) - pos);
  }
  const bool fits = cube->cube && cube->layers == 6 && cam.cube_copy_face < 6 && cube->format == target.format &&
                    pos.x + size.x <= cube->width && pos.y + size.y <= cube->height && cube->depth == 1;
  if (!fits) {
    if (!std::exchange(cube_copy_warned_[cam.cube_copy_target.value], true))
      spdlog::warn("render: image {} cannot take a camera's face copy", cam.cube_copy_target.value);
    return;
  }
  // A viewport wholly outside the target clamps to nothing, and Vulkan forbids a zero copy extent.
  if (size.x == 0 || size.y == 0) return;
  transition(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  transition(cmd, *cube, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageCopy region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, cam.cube_copy_face, 1};
  region.srcOffset = region.dstOffset = {int(pos.x), int(pos.y), 0};
  region.extent = {size.x, size.y, 1};
  vkCmdCopyImage(cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, cube->image,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  transition(cmd, target, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  transition(cmd, *cube, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

}  // namespace eng::render::vulkan
