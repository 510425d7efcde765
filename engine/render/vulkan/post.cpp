// The camera effect chain: after a camera with effects draws its lit colour
// into the HDR intermediate, each effect it carries runs as a full-screen
// pass over the camera's rectangle, ping-ponging between two HDR images, and
// the last pass writes the camera's target.
#include <algorithm>
#include <cstring>

#include "engine/render/post/post_blocks.hpp"
#include "engine/render/vulkan/vulkan_renderer.hpp"

namespace eng::render::vulkan {

namespace {

constexpr const char* kFullscreen = "embedded://eng/render/post/fullscreen.vert";

glm::vec4 uv_rect(const ViewRect& r, const GpuImage& img) {
  return {float(r.position.x) / float(img.width), float(r.position.y) / float(img.height),
          float(r.position.x + r.size.x) / float(img.width), float(r.position.y + r.size.y) / float(img.height)};
}

}  // namespace

GpuImage* VulkanRenderer::post_image(std::uint32_t w, std::uint32_t h, int slot, base::Result<void>& err) {
  auto key = std::make_tuple(w, h, slot);
  if (auto it = post_images_.find(key); it != post_images_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(post_images_[key] = *img);
}

base::Result<VkPipeline> VulkanRenderer::post_pipeline_for(std::uint32_t program, VkFormat format, bool additive) {
  const auto key = std::make_tuple(program, format, additive);
  if (auto it = post_pipelines_.find(key); it != post_pipelines_.end()) return it->second;
  const Program& p = programs_[program];
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = p.vert;
  stages[0].pName = "main";
  stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = p.frag;
  stages[1].pName = "main";
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
  if (additive) {
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &blend;
  const VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = 2;
  dyn.pDynamicStates = dynamic;
  VkPipelineRenderingCreateInfo rci{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rci.colorAttachmentCount = 1;
  rci.pColorAttachmentFormats = &format;
  VkGraphicsPipelineCreateInfo gpci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gpci.pNext = &rci;
  gpci.stageCount = 2;
  gpci.pStages = stages;
  gpci.pVertexInputState = &vi;
  gpci.pInputAssemblyState = &ia;
  gpci.pViewportState = &vp;
  gpci.pRasterizationState = &rs;
  gpci.pMultisampleState = &ms;
  gpci.pDepthStencilState = &ds;
  gpci.pColorBlendState = &cb;
  gpci.pDynamicState = &dyn;
  gpci.layout = p.layout;
  VkPipeline pipeline;
  TW_VK(vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &gpci, nullptr, &pipeline));
  post_pipelines_[key] = pipeline;
  return pipeline;
}

// One full-screen pass: `inputs[0]` is read over `source_rect` (bindings 1..n
// are the inputs in order), `out` written over `out_rect`, blended additively
// over what is there when asked.
base::Result<void> VulkanRenderer::post_pass(VkCommandBuffer cmd, const PostPassDesc& desc) {
  const std::uint32_t textures = desc.input_count;
  const std::uint32_t program = TW_TRY(program_for(kFullscreen, desc.fragment, true, textures));
  GpuImage& out = *desc.out;
  PostBlock block = *desc.block;
  const GpuImage& src = *desc.inputs[0];
  block.source_size = {float(src.width), float(src.height), 1.0f / float(src.width), 1.0f / float(src.height)};
  block.rect = uv_rect(desc.source_rect, src);
  const VkDeviceSize offset = TW_TRY(push_uniform(&block, sizeof block));
  for (std::uint32_t i = 0; i < textures; ++i) transition(cmd, *desc.inputs[i], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  transition(cmd, out, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);

  const Program& prog = programs_[program];
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = frame_pool_;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &prog.set_layout;
  VkDescriptorSet set;
  TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
  VkDescriptorBufferInfo ubo{ring_.buffer, offset, sizeof(PostBlock)};
  std::array<VkDescriptorImageInfo, kMaxPostInputs> images{};
  std::array<VkWriteDescriptorSet, kMaxPostInputs + 1> writes{};
  writes[0] = descriptor_write(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &ubo);
  const VkSampler linear = sampler_for(ImageSampler::linear_clamp());
  for (std::uint32_t i = 0; i < textures; ++i) {
    images[i] = {linear, desc.inputs[i]->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    writes[i + 1] = descriptor_write(set, i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &images[i]);
  }
  vkUpdateDescriptorSets(device_, textures + 1, writes.data(), 0, nullptr);

  const VkPipeline pipeline = TW_TRY(post_pipeline_for(program, out.format, desc.additive));
  const bool timed = gpu_timing_ && pending_spans_.size() < kMaxSpans && desc.span != nullptr;
  const auto span = static_cast<std::uint32_t>(pending_spans_.size());
  if (timed) {
    vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span);
    pending_spans_.push_back(fmt::format("cam{}/post/{}", desc.order, desc.span));
  }
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = out.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = desc.additive ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(desc.out_rect.position.x), int(desc.out_rect.position.y)},
                   {desc.out_rect.size.x, desc.out_rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  vkCmdBeginRendering(cmd, &ri);
  VkViewport viewport{float(desc.out_rect.position.x), float(desc.out_rect.position.y), float(desc.out_rect.size.x),
                      float(desc.out_rect.size.y), 0, 1};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  vkCmdSetScissor(cmd, 0, 1, &ri.renderArea);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
  vkCmdDraw(cmd, 3, 1, 0, 0);
  ++stats_.draws;
  vkCmdEndRendering(cmd);
  if (timed) vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span + 1);
  return {};
}

base::Result<void> VulkanRenderer::run_post(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit,
                                            GpuImage& target, const ViewRect& rect) {
  const PostEffects& post = cam.post;
  base::Result<void> err;
  // The colour passes, in order; the last one writes the target.
  enum class Stage : std::uint8_t { Tonemap, Copy };
  std::array<Stage, 8> stages{};
  std::size_t count = 0;
  const bool tonemap = post.tonemapping || post.color_grading || post.deband_dither == DebandDither::Enabled;
  if (tonemap) stages[count++] = Stage::Tonemap;
  if (count == 0) stages[count++] = Stage::Copy;

  GpuImage* current = &lit;
  int slot = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    GpuImage* out = &target;
    if (!last) {
      out = post_image(target.width, target.height, slot, err);
      if (!out) return err;
      slot ^= 1;
    }
    PostBlock block;
    PostPassDesc desc;
    desc.block = &block;
    desc.source_rect = rect;
    desc.out = out;
    desc.out_rect = rect;
    desc.order = cam.order;
    desc.add_input(current);
    switch (stages[i]) {
      case Stage::Tonemap:
        pack_tonemap_params(post, false, block);
        desc.fragment = "embedded://eng/render/post/tonemap.frag";
        desc.add_input(current);  // no exposure image bound: the flag is off
        desc.span = "tonemapping";
        break;
      case Stage::Copy:
        desc.fragment = "embedded://eng/render/post/copy.frag";
        break;
    }
    TW_TRY_VOID(post_pass(cmd, desc));
    current = out;
  }
  return {};
}

}  // namespace eng::render::vulkan
