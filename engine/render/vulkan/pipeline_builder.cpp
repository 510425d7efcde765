// The one place graphics pipelines are put together: materials' passes,
// the overlay and camera effects differ only in what GraphicsPipelineDesc holds.
#include "engine/render/vulkan/vulkan_renderer.hpp"

namespace eng::render::vulkan {

// Turns a GraphicsPipelineDesc into a Vulkan pipeline for dynamic rendering. Callers choose a
// blend state with blend_off or blend_added, put it in the description with shaders, formats and
// depth settings, and pass that to make_graphics_pipeline. The create-info structs point at one
// another and at local arrays, so they have to stay alive until the vkCreateGraphicsPipelines call
// at the end. The state left dynamic, viewport and scissor at least, must be set on the command
// buffer before a draw.
VkPipelineColorBlendAttachmentState blend_off() {
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask =
      VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  return blend;
}

// The result is src * source + dst * destination, with separate factors for alpha. Source-alpha
// blending at alpha 0.25 of 1.0 over 0.5 gives 0.25 + 0.375 = 0.625. It starts from blend_off for
// the write mask, as a zero mask would write no channel.
VkPipelineColorBlendAttachmentState blend_added(VkBlendFactor src, VkBlendFactor dst, VkBlendFactor src_alpha,
                                                VkBlendFactor dst_alpha) {
  VkPipelineColorBlendAttachmentState blend = blend_off();
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = src;
  blend.dstColorBlendFactor = dst;
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  blend.srcAlphaBlendFactor = src_alpha;
  blend.dstAlphaBlendFactor = dst_alpha;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  return blend;
}

VkResult make_graphics_pipeline(VkDevice device, const GraphicsPipelineDesc& desc, VkPipeline& pipeline) {
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = desc.vert;
  stages[0].pName = "main";
  stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = desc.frag;
  stages[1].pName = "main";

  const VkVertexInputBindingDescription mesh_binding{0, sizeof(Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
  // Locations and formats have to agree with the vertex shader's inputs, and the literal counts 8
  // and 3 below with these arrays; joints stay integers rather than being normalised to floats.
  const VkVertexInputAttributeDescription mesh_attributes[] = {
      {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, position)},
      {1, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, normal)},
      {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, tangent)},
      {3, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(Vertex, uv0)},
      {4, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(Vertex, uv1)},
      {5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, color)},
      {6, 0, VK_FORMAT_R16G16B16A16_UINT, offsetof(Vertex, joints)},
      {7, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, weights)},
  };
  const VkVertexInputBindingDescription overlay_binding{0, sizeof(OverlayVertex), VK_VERTEX_INPUT_RATE_VERTEX};
  const VkVertexInputAttributeDescription overlay_attributes[] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(OverlayVertex, position)},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(OverlayVertex, uv)},
      {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(OverlayVertex, color)},
  };
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  // With None the counts stay zero, so the shader has to make its vertices from the vertex index.
  if (desc.vertices != PipelineVertices::None) {
    const bool mesh = desc.vertices == PipelineVertices::Mesh;
    vi.vertexBindingDescriptionCount = 1;
    vi.pVertexBindingDescriptions = mesh ? &mesh_binding : &overlay_binding;
    vi.vertexAttributeDescriptionCount = mesh ? 8 : 3;
    vi.pVertexAttributeDescriptions = mesh ? mesh_attributes : overlay_attributes;
  }
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.depthBiasEnable = desc.depth_bias ? VK_TRUE : VK_FALSE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  // Vulkan's sample flags have the value of their count (4 is VK_SAMPLE_COUNT_4_BIT), so the cast
  // works for powers of two such as 1, 2, 4 and 8.
  ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(desc.samples);
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = desc.depth_test ? VK_TRUE : VK_FALSE;
  ds.depthWriteEnable = desc.depth_write ? VK_TRUE : VK_FALSE;
  ds.depthCompareOp = desc.depth_test ? desc.depth_compare : VK_COMPARE_OP_NEVER;
  const auto attachments = static_cast<std::uint32_t>(desc.color_formats.size());
  std::array<VkPipelineColorBlendAttachmentState, kMaxPipelineColors> blends;
  // One blend state repeated for the attachments. color_formats may hold at most
  // kMaxPipelineColors entries, because attachmentCount is taken from it and would otherwise run
  // past this array.
  blends.fill(desc.blend);
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = attachments;
  cb.pAttachments = blends.data();
  // Viewport and scissor always; a mesh pass also sets its cull mode and depth bias per material.
  std::array<VkDynamicState, 4> dynamic{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  std::uint32_t dynamic_count = 2;
  // A dynamic cull mode replaces the static VK_CULL_MODE_NONE above, so such a pipeline needs
  // vkCmdSetCullMode before drawing.
  if (desc.dynamic_cull) dynamic[dynamic_count++] = VK_DYNAMIC_STATE_CULL_MODE;
  if (desc.depth_bias) dynamic[dynamic_count++] = VK_DYNAMIC_STATE_DEPTH_BIAS;
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = dynamic_count;
  dyn.pDynamicStates = dynamic.data();
  // Dynamic rendering has no render pass object, so the formats are chained in through pNext; they
  // must match the attachments that are bound when the pipeline draws.
  VkPipelineRenderingCreateInfo rci{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rci.colorAttachmentCount = attachments;
  rci.pColorAttachmentFormats = desc.color_formats.data();
  rci.depthAttachmentFormat = desc.depth_format;
  VkGraphicsPipelineCreateInfo gpci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gpci.pNext = &rci;
  // Without a fragment shader the second stage is left out, as for a pass that writes depth alone.
  gpci.stageCount = desc.frag == VK_NULL_HANDLE ? 1 : 2;
  gpci.pStages = stages;
  gpci.pVertexInputState = &vi;
  gpci.pInputAssemblyState = &ia;
  gpci.pViewportState = &vp;
  gpci.pRasterizationState = &rs;
  gpci.pMultisampleState = &ms;
  gpci.pDepthStencilState = &ds;
  gpci.pColorBlendState = &cb;
  gpci.pDynamicState = &dyn;
  gpci.layout = desc.layout;
  return vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &gpci, nullptr, &pipeline);
}

}  // namespace eng::render::vulkan
