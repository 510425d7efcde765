// The cube-map sky pass.
#include "engine/render/vulkan/vulkan_renderer.hpp"

namespace eng::render::vulkan {

// The cube-map sky behind the opaque draws, when the camera has one.
base::Result<void> VulkanRenderer::draw_skybox(VkCommandBuffer cmd, const CameraView& cam, VkFormat color_format,
                                               const ViewOffsets& offsets, BoundState& bound) {
  // A missing sky, an unknown image and an image that isn't a cube all count as success, and they
  // leave before anything is recorded, so `bound` still matches the command buffer.
  if (!cam.skybox) return {};
  GpuImage* sky = image(cam.skybox);
  if (sky == nullptr || !sky->cube) return {};
  const Program& prog = programs_[skybox_program_];
  // The sample count is part of the key because the pipeline must match the attachments of the
  // camera being drawn.
  VkPipeline pipeline = TW_TRY(
      pipeline_for({skybox_program_, AlphaModeKind::Opaque, color_format, true, false, false, false, camera_samples_}));
  // The set comes from the per-frame pool, so writing it can't disturb a set that an earlier frame
  // still reads. The write has to come before the bind below.
  const VkDescriptorSet set = TW_TRY(frame_set(prog.set_layout));
  VkDescriptorImageInfo info{sky->sampler, sky->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet w = descriptor_write(set, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  bound.pipeline = pipeline;
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3, offsets.data());
  bound.view = true;
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
  // Set 1 now holds the sky's image, so forgetting the material makes the next material draw bind
  // its own set again.
  bound.material = nullptr;
  vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
  // The sky's rotation goes in the first 16 bytes of the push constants.
  vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                     sizeof cam.skybox_rotation, &cam.skybox_rotation);
  // Three vertices without a vertex buffer, so `bound.block` stays true.
  vkCmdDraw(cmd, 3, 1, 0, 0);
  return {};
}

}  // namespace eng::render::vulkan
