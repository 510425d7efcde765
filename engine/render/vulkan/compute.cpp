// Compute passes: pipelines over embedded compute stages, their per-frame
// descriptor sets, the barriers around each pass, and storage buffers.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

namespace {

// Upper limit on compute descriptor sets between two pool resets. Every dispatch that isn't
// skipped takes one, and so does each record_gpu_clusters call; the per-type counts in
// begin_compute_frame are multiples of this number.
constexpr std::uint32_t kComputeSets = 256;

// Read-only and read-write buffers map to the same Vulkan type, so two dispatches that differ only
// in that respect share one cached pipeline.
VkDescriptorType descriptor_type(ComputeBindingKind kind) {
  switch (kind) {
    case ComputeBindingKind::Uniform: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case ComputeBindingKind::Texture: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case ComputeBindingKind::StorageImage: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case ComputeBindingKind::ReadOnlyBuffer:
    case ComputeBindingKind::ReadWriteBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  // Reached only for a value outside the enumerators listed above.
  return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

// Records one global barrier, tied to no particular buffer or image. With both access masks 0 it
// is a pure execution dependency, which is enough when earlier work only read the memory that is
// about to be written; record_gpu_clusters uses it that way.
void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
  VkMemoryBarrier2 b{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  b.srcStageMask = src_stage;
  b.srcAccessMask = src_access;
  b.dstStageMask = dst_stage;
  b.dstAccessMask = dst_access;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.memoryBarrierCount = 1;
  di.pMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &di);
}

// Size of one texel in tightly packed readback data. 0 means the format can't be read back, and
// read_image_layer turns that into an error.
std::uint32_t texel_bytes(VkFormat f) {
  switch (f) {
    case VK_FORMAT_R16G16B16A16_SFLOAT: return 8;
    case VK_FORMAT_R8_UNORM: return 1;
    case VK_FORMAT_R16_SFLOAT: return 2;
    case VK_FORMAT_R32_SFLOAT:
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_E5B9G9R9_UFLOAT_PACK32: return 4;
    default: return 0;
  }
}

}  // namespace

// Looks up or builds the pipeline for a shader and its ordered binding types. The result points
// into compute_pipelines_, and record_gpu_clusters holds three such pointers while later calls may
// still insert, so the container must keep element addresses stable. The pointers end with
// destroy_compute.
base::Result<const VulkanRenderer::ComputePipeline*> VulkanRenderer::compute_pipeline_for(
    const std::string& shader, const std::vector<VkDescriptorType>& types) {
  // The types are part of the key because the descriptor set layout is built from them: the same
  // shader used with a different binding list gets its own layout and pipeline.
  auto key = std::make_pair(shader, types);
  if (auto it = compute_pipelines_.find(key); it != compute_pipelines_.end()) return &it->second;
  // A shader whose module failed to load is remembered by name, so later calls return the stored
  // message without loading it again or adding a second entry to shader_errors_.
  if (auto f = compute_failures_.find(shader); f != compute_failures_.end()) return base::fail(f->second);
  if (shader_stage_of(shader) != ShaderStage::Compute) return base::fail("render: not a compute stage: " + shader);
  auto module = shader_module(shader);
  if (!module) {
    const std::string message = module.error().to_string();
    compute_failures_[shader] = message;
    shader_errors_.push_back(message);
    return base::fail(message);
  }
  ComputePipeline p;
  std::vector<VkDescriptorSetLayoutBinding> bindings(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    // The position in the list is the binding number, so the order of a dispatch's bindings must
    // match the binding numbers in the shader's set 0.
    bindings[i].binding = static_cast<std::uint32_t>(i);
    bindings[i].descriptorType = types[i];
    bindings[i].descriptorCount = 1;
    bindings[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
  }
  VkDescriptorSetLayoutCreateInfo dl{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  dl.bindingCount = static_cast<std::uint32_t>(bindings.size());
  dl.pBindings = bindings.data();
  TW_VK(vkCreateDescriptorSetLayout(device_, &dl, nullptr, &p.set_layout));
  VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &p.set_layout;
  // From here on, a failure has to release by hand what was already created, because p enters the
  // cache only once all three objects exist.
  if (const VkResult r = vkCreatePipelineLayout(device_, &pl, nullptr, &p.layout); r != VK_SUCCESS) {
    vkDestroyDescriptorSetLayout(device_, p.set_layout, nullptr);
    return fail_vk("vkCreatePipelineLayout", r);
  }
  VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  ci.stage.module = *module;
  ci.stage.pName = "main";
  ci.layout = p.layout;
  if (const VkResult r = vkCreateComputePipelines(device_, VK_NULL_HANDLE, 1, &ci, nullptr, &p.pipeline);
      r != VK_SUCCESS) {
    vkDestroyPipelineLayout(device_, p.layout, nullptr);
    vkDestroyDescriptorSetLayout(device_, p.set_layout, nullptr);
    return fail_vk("vkCreateComputePipelines", r);
  }
  return &(compute_pipelines_[key] = p);
}

// Recycles the descriptor pool and applies the queued buffer writes. It must run once the GPU has
// finished the previous frame: the reset invalidates every set allocated from the pool, and the
// copies go straight into mapped memory that shaders read.
base::Result<void> VulkanRenderer::begin_compute_frame() {
  if (compute_pool_ == VK_NULL_HANDLE) {
    // Capacity shared by all sets of a frame. With 256 sets there are 512 storage buffer
    // descriptors, an average of two per set, which is exactly what one record_gpu_clusters set
    // uses.
    const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kComputeSets},
                                          {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2 * kComputeSets},
                                          {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kComputeSets},
                                          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2 * kComputeSets}};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pci.maxSets = kComputeSets;
    pci.poolSizeCount = 4;
    pci.pPoolSizes = sizes;
    TW_VK(vkCreateDescriptorPool(device_, &pci, nullptr, &compute_pool_));
  } else {
    // Returns all sets at once, which is why no code here frees a set individually.
    vkResetDescriptorPool(device_, compute_pool_, 0);
  }
  // The previous frame is done: queued buffer writes land before this one records.
  for (const BufferWrite& w : pending_buffer_writes_) {
    // The buffer is looked up again by id, so a write whose buffer is gone is dropped. Writes land
    // in queue order, and where two overlap the later one wins.
    auto it = storage_buffers_.find(w.buffer);
    if (it != storage_buffers_.end() && !w.bytes.empty())
      std::memcpy(static_cast<std::uint8_t*>(it->second.mapped) + w.offset, w.bytes.data(), w.bytes.size());
  }
  pending_buffer_writes_.clear();
  return {};
}

// Resolves the bindings, then the pipeline, then allocates and fills a set. A missing resource or
// unavailable pipeline skips the dispatch and still returns success, so the rest of the pass goes
// on; since this is settled before allocation, a skipped dispatch takes no set from the pool.
base::Result<void> VulkanRenderer::record_dispatch(VkCommandBuffer cmd, const ComputeDispatch& d) {
  std::vector<VkDescriptorType> types;
  types.reserve(d.bindings.size());
  for (const ComputeBinding& b : d.bindings) types.push_back(descriptor_type(b.kind));
  // Both arrays get their full size up front because the descriptor writes keep pointers to their
  // elements until vkUpdateDescriptorSets; growing them in the loop would leave those pointers
  // dangling.
  std::vector<VkDescriptorImageInfo> images(d.bindings.size());
  std::vector<VkDescriptorBufferInfo> buffers(d.bindings.size());
  std::vector<VkWriteDescriptorSet> writes;
  writes.reserve(d.bindings.size());
  for (std::size_t i = 0; i < d.bindings.size(); ++i) {
    const ComputeBinding& b = d.bindings[i];
    const auto at = static_cast<std::uint32_t>(i);
    switch (b.kind) {
      case ComputeBindingKind::Uniform: {
        static constexpr std::uint8_t kZero[16] = {};
        // A uniform binding without data still needs a valid, non-empty range, so it is given 16
        // zero bytes.
        const bool empty = b.uniform_data.empty();
        const std::size_t size = empty ? sizeof kZero : b.uniform_data.size();
        const VkDeviceSize offset = TW_TRY(push_uniform(empty ? kZero : b.uniform_data.data(), size));
        buffers[i] = {ring_.buffer, offset, size};
        break;
      }
      case ComputeBindingKind::Texture: {
        GpuImage* img = image(b.image);
        if (img == nullptr) return {};  // not on the GPU (yet): skipped
        // The descriptor must name the layout the image has when the dispatch runs. If one
        // dispatch of a pass writes an image and another samples it, record_compute has already
        // moved it to GENERAL for the whole pass, so it is sampled in that layout.
        const VkImageLayout layout =
            img->layout == VK_IMAGE_LAYOUT_GENERAL ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        images[i] = {b.sampler ? sampler_for(*b.sampler) : img->sampler, img->view, layout};
        break;
      }
      case ComputeBindingKind::StorageImage: {
        GpuImage* img = image(b.image);
        // The storage view is created by record_compute before it records any dispatch of the
        // pass; an image that still has none can't be bound.
        if (img == nullptr || !img->storage || img->storage_view == VK_NULL_HANDLE) return {};
        // Storage image descriptors use no sampler, hence the null handle.
        images[i] = {VK_NULL_HANDLE, img->storage_view, VK_IMAGE_LAYOUT_GENERAL};
        break;
      }
      case ComputeBindingKind::ReadOnlyBuffer:
      case ComputeBindingKind::ReadWriteBuffer: {
        const Buffer* buf = storage_buffer(b.buffer);
        if (buf == nullptr) return {};
        buffers[i] = {buf->buffer, 0, VK_WHOLE_SIZE};
        break;
      }
    }
    // Buffer and image descriptors are read through different pointers, so the type decides which
    // array the write refers to. The set is still null here because its layout comes from the
    // pipeline, fetched below.
    writes.push_back(types[i] == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || types[i] == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                         ? descriptor_write(VK_NULL_HANDLE, at, types[i], &buffers[i])
                         : descriptor_write(VK_NULL_HANDLE, at, types[i], &images[i]));
  }
  auto pipeline = compute_pipeline_for(d.shader, types);
  if (!pipeline) return {};  // reported once through take_shader_errors; the pass skips it
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = compute_pool_;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &(*pipeline)->set_layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
  // Now that the set exists, every prepared write is pointed at it.
  for (VkWriteDescriptorSet& w : writes) w.dstSet = set;
  if (!writes.empty())
    vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, (*pipeline)->pipeline);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, (*pipeline)->layout, 0, 1, &set, 0, nullptr);
  // A zero in any dimension means no work, so the dispatch command is left out although the
  // pipeline and set are bound.
  if (d.groups.x > 0 && d.groups.y > 0 && d.groups.z > 0) vkCmdDispatch(cmd, d.groups.x, d.groups.y, d.groups.z);
  return {};
}

// One camera's light clustering: count, scan and fill over its region of
// the clustered-lights buffer from its lights' boxes; the camera's shaders
// read the lists after it.
base::Result<void> VulkanRenderer::record_gpu_clusters(VkCommandBuffer cmd, VkDeviceSize region_offset,
                                                       VkDeviceSize box_offset) {
  // All three stages see the same two storage buffers: binding 0 is the cluster region, binding 1
  // the light boxes.
  const std::vector<VkDescriptorType> types(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
  const char* const stages[] = {"embedded://eng/render/cluster_count.comp", "embedded://eng/render/cluster_scan.comp",
                                "embedded://eng/render/cluster_fill.comp"};
  const ComputePipeline* pipelines[3] = {};
  // All pipelines are fetched before anything is recorded, so a failure returns with no partial
  // clustering in the command buffer.
  for (int i = 0; i < 3; ++i) pipelines[i] = TW_TRY(compute_pipeline_for(stages[i], types));
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = compute_pool_;
  ai.descriptorSetCount = 1;
  // Identically defined set layouts are compatible in Vulkan, so one set allocated from the first
  // can be bound with each of the three pipeline layouts.
  ai.pSetLayouts = &pipelines[0]->set_layout;  // the three layouts are alike
  VkDescriptorSet set = VK_NULL_HANDLE;
  TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
  // Each descriptor covers just this camera's slice of the shared buffers. Both offsets must be
  // multiples of the device's minStorageBufferOffsetAlignment.
  const VkDescriptorBufferInfo infos[2] = {{clusters_.buffer, region_offset, cluster_region_},
                                           {cluster_boxes_.buffer, box_offset, box_region_}};
  const VkWriteDescriptorSet writes[2] = {descriptor_write(set, 0, types[0], &infos[0]),
                                          descriptor_write(set, 1, types[1], &infos[1])};
  vkUpdateDescriptorSets(device_, 2, writes, 0, nullptr);
  // Earlier draws reading this buffer finish before its lists are rewritten.
  memory_barrier(cmd, VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, 0,
                 VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, 0);
  // Count and fill get one group per 64 clusters, rounded up so that a partial group is still
  // covered: 100 clusters would give 163 / 64 = 2 groups. The scan runs as a single group.
  const std::uint32_t groups[3] = {(kClusters + 63) / 64, 1, (kClusters + 63) / 64};
  for (int i = 0; i < 3; ++i) {
    // Each stage works on what the previous one wrote, so its writes must be finished and visible
    // first. The first stage is covered by the barrier before the loop.
    if (i > 0)
      memory_barrier(cmd, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                     VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                     VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipelines[i]->pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipelines[i]->layout, 0, 1, &set, 0, nullptr);
    vkCmdDispatch(cmd, groups[i], 1, 1);
  }
  // Makes the finished lists visible to the vertex and fragment shaders that follow, and to the
  // CPU once the submission has completed.
  memory_barrier(
      cmd, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
      VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_HOST_BIT,
      VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_HOST_READ_BIT);
  return {};
}

base::Result<void> VulkanRenderer::record_compute(VkCommandBuffer cmd, const Frame& frame,
                                                  std::optional<int> camera_order) {
  for (const ComputePass& pass : frame.compute_passes) {
    // Both sides are optional: an empty camera_order selects the passes that have none, and a
    // number selects the passes with exactly that order.
    if (pass.camera_order != camera_order) continue;
    // A pass without dispatches can still carry copies. It needs no span or compute barriers, as
    // the copies do their own layout changes.
    if (pass.dispatches.empty()) {
      record_image_copies(cmd, pass);
      continue;
    }
    const auto span = open_span(cmd, pass.gpu_span.empty() ? std::string("compute") : pass.gpu_span);
    // Earlier passes of the frame (and the uploads) are done with what the
    // dispatches read and write; storage images go to the general layout.
    memory_barrier(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                   VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT);
    // Images bound as storage anywhere in the pass, each listed once even if several dispatches
    // use it, so that all can be returned to the sampled layout afterwards.
    std::vector<GpuImage*> written;
    for (const ComputeDispatch& d : pass.dispatches)
      for (const ComputeBinding& b : d.bindings) {
        if (b.kind != ComputeBindingKind::StorageImage) continue;
        GpuImage* img = image(b.image);
        if (img == nullptr || !img->storage) continue;
        // The view is made on first storage use and kept on the image. It covers mip 0 and all
        // layers; anything with depth 1 is viewed as a 2D array, even with a single layer.
        if (img->storage_view == VK_NULL_HANDLE) {
          VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
          vci.image = img->image;
          vci.viewType = img->depth > 1 ? VK_IMAGE_VIEW_TYPE_3D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
          vci.format = img->format;
          vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, img->layers};
          TW_VK(vkCreateImageView(device_, &vci, nullptr, &img->storage_view));
        }
        if (std::find(written.begin(), written.end(), img) == written.end()) written.push_back(img);
        // Done for all dispatches before the first is recorded, so an image keeps one layout
        // throughout the pass and the descriptors written by record_dispatch stay correct.
        transition(cmd, *img, VK_IMAGE_LAYOUT_GENERAL);
      }
    for (std::size_t i = 0; i < pass.dispatches.size(); ++i) {
      // Each dispatch sees what the ones before it wrote.
      if (i > 0)
        memory_barrier(cmd, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                       VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT);
      TW_TRY_VOID(record_dispatch(cmd, pass.dispatches[i]));
    }
    // What the pass wrote is visible to every later reader: the shader
    // stages of later passes, copies, and the host once the frame is done.
    memory_barrier(cmd, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_WRITE_BIT,
                   VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                       VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT |
                       VK_PIPELINE_STAGE_2_HOST_BIT,
                   VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_SHADER_WRITE_BIT | VK_ACCESS_2_TRANSFER_READ_BIT |
                       VK_ACCESS_2_HOST_READ_BIT);
    // Later draws and passes sample these images through descriptors that expect the read-only
    // layout.
    for (GpuImage* img : written) transition(cmd, *img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    close_span(cmd, span);
    // Copies come last so that they pick up what this pass's dispatches produced.
    record_image_copies(cmd, pass);
  }
  return {};
}

// The layout changes order each copy after what wrote or read either image
// before it (the pass's dispatches included), and later readers after it.
void VulkanRenderer::record_image_copies(VkCommandBuffer cmd, const ComputePass& pass) {
  for (const ComputeImageCopy& c : pass.copies) {
    GpuImage* from = image(c.source);
    GpuImage* to = image(c.destination);
    // Unresolved images are skipped, as is copying an image onto itself, which would need it in
    // the source and destination layouts at once. The source must be a storage image or render
    // target.
    if (from == nullptr || to == nullptr || from == to || !(from->storage || from->render_target)) continue;
    // vkCmdCopyImage neither scales nor resolves samples, and this code doesn't reinterpret
    // formats either, so a pair that differs in size, layers or format, or is multisampled or not
    // color, is skipped.
    if (from->width != to->width || from->height != to->height || from->depth != to->depth ||
        from->layers != to->layers || from->format != to->format || from->aspect != VK_IMAGE_ASPECT_COLOR_BIT ||
        to->aspect != VK_IMAGE_ASPECT_COLOR_BIT || from->samples != 1 || to->samples != 1)
      continue;
    transition(cmd, *from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(cmd, *to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageCopy region{};
    // Copies mip 0 of every layer; other mip levels of the destination keep their contents.
    region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, from->layers};
    region.extent = {from->width, from->height, from->depth};
    vkCmdCopyImage(cmd, from->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to->image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    transition(cmd, *from, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    transition(cmd, *to, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  }
}

// Copies mip 0 of one layer into a host-visible staging buffer with a one-shot command buffer and
// returns the bytes, rows tightly packed. It blocks: wait_frame comes first, and the copy must be
// complete before the mapped memory is read.
base::Result<std::vector<std::uint8_t>> VulkanRenderer::read_layer_bytes(GpuImage& img, std::uint32_t layer,
                                                                         std::uint32_t texel,
                                                                         VkImageLayout when_undefined) {
  wait_frame();
  // Starting from VkDeviceSize keeps the whole product in 64 bits. A 1920 x 1080 image of depth 1
  // with 8-byte texels needs 16,588,800 bytes.
  const VkDeviceSize bytes = VkDeviceSize{img.width} * img.height * img.depth * texel;
  Buffer staging = TW_TRY(make_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true));
  auto cmd = begin_one_shot();
  if (!cmd) {
    free_buffer(staging);
    return std::unexpected(cmd.error());
  }
  // Saved before the transition so the image can be put back as later users expect it.
  const VkImageLayout previous = img.layout;
  transition(*cmd, img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
  region.imageExtent = {img.width, img.height, img.depth};
  vkCmdCopyImageToBuffer(*cmd, img.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, staging.buffer, 1, &region);
  // Waiting for the submission alone doesn't make the copy's writes visible to the CPU; this host
  // barrier does.
  memory_barrier(*cmd, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_HOST_BIT,
                 VK_ACCESS_2_HOST_READ_BIT);
  // Vulkan doesn't allow a transition into UNDEFINED, so an image that had no layout yet ends up
  // in the one the caller chose.
  transition(*cmd, img, previous == VK_IMAGE_LAYOUT_UNDEFINED ? when_undefined : previous);
  auto done = end_one_shot(*cmd);
  if (!done) {
    free_buffer(staging);
    return std::unexpected(done.error());
  }
  const auto* p = static_cast<const std::uint8_t*>(staging.mapped);
  std::vector<std::uint8_t> out(p, p + bytes);
  free_buffer(staging);
  return out;
}

base::Result<std::vector<std::uint8_t>> VulkanRenderer::read_image_layer(ImageId id, std::uint32_t layer) {
  if (lost_) return fail_lost();
  GpuImage* found = image(id);
  if (found == nullptr || !(found->storage || found->render_target))
    return base::fail("render: not a storage image or render target");
  GpuImage& img = *found;
  const std::uint32_t texel = texel_bytes(img.format);
  // Layers count from 0, so an image with 6 layers accepts 0 to 5.
  if (texel == 0 || layer >= img.layers) return base::fail("render: no such layer to read");
  return read_layer_bytes(img, layer, texel, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

base::Result<StorageBufferId> VulkanRenderer::create_storage_buffer(std::span<const std::uint8_t> data) {
  if (lost_) return fail_lost();
  // Vulkan forbids zero-sized buffers, so at least 16 bytes are requested. With 5 bytes of data,
  // those come first and the rest reads as zero.
  Buffer b = TW_TRY(make_buffer(std::max<VkDeviceSize>(data.size(), 16), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  std::memset(b.mapped, 0, b.size);
  if (!data.empty()) std::memcpy(b.mapped, data.data(), data.size());
  const StorageBufferId id{next_id_++};
  storage_buffers_[id.value] = b;
  return id;
}

base::Result<void> VulkanRenderer::write_storage_buffer(StorageBufferId id, std::size_t offset,
                                                        std::span<const std::uint8_t> data) {
  if (lost_) return fail_lost();
  const Buffer* b = storage_buffer(id);
  if (b == nullptr) return base::fail("render: no such storage buffer");
  // The offset is checked first so that the subtraction can't wrap, and no sum is formed that
  // could overflow. In a 64-byte buffer at offset 60, 4 bytes fit and 8 are refused.
  if (offset > b->size || data.size() > b->size - offset)
    return base::fail("render: storage buffer write out of range");
  // With no frame in flight, the GPU isn't reading the buffer and the bytes can go in directly.
  if (!frame_pending_) {
    if (!data.empty()) std::memcpy(static_cast<std::uint8_t*>(b->mapped) + offset, data.data(), data.size());
    return {};
  }
  // The queue holds its own copy of the bytes, so the caller's span need not outlive this call.
  // begin_compute_frame applies them.
  pending_buffer_writes_.push_back({id.value, offset, {data.begin(), data.end()}});
  return {};
}

// Returns the whole buffer, including any padding from the 16-byte minimum. It also resets the
// descriptor pool through begin_compute_frame, so it must not be called while a frame that has
// already allocated compute sets is being recorded.
base::Result<std::vector<std::uint8_t>> VulkanRenderer::read_storage_buffer(StorageBufferId id) {
  if (lost_) return fail_lost();
  if (storage_buffer(id) == nullptr) return base::fail("render: no such storage buffer");
  wait_frame();
  TW_TRY_VOID(begin_compute_frame());  // lands the queued writes
  const Buffer& b = storage_buffers_.at(id.value);
  const auto* p = static_cast<const std::uint8_t*>(b.mapped);
  return std::vector<std::uint8_t>(p, p + b.size);
}

void VulkanRenderer::destroy_storage_buffer(StorageBufferId id) {
  if (lost_) return;
  auto it = storage_buffers_.find(id.value);
  if (it == storage_buffers_.end()) return;
  // The GPU may still be using the buffer in the submitted frame, so its memory is released only
  // after that frame ends.
  wait_frame();
  std::erase_if(pending_buffer_writes_, [&](const BufferWrite& w) { return w.buffer == id.value; });
  free_buffer(it->second);
  storage_buffers_.erase(it);
}

// Releases everything the compute side owns. It doesn't wait for the GPU itself, so the caller
// must make sure no submitted work still uses these objects. Destroying the pool also frees its
// sets.
void VulkanRenderer::destroy_compute() {
  for (auto& [_, p] : compute_pipelines_) {
    vkDestroyPipeline(device_, p.pipeline, nullptr);
    vkDestroyPipelineLayout(device_, p.layout, nullptr);
    vkDestroyDescriptorSetLayout(device_, p.set_layout, nullptr);
  }
  compute_pipelines_.clear();
  if (compute_pool_) vkDestroyDescriptorPool(device_, compute_pool_, nullptr);
  // The null handle is what makes begin_compute_frame create a pool, so it must not keep the
  // destroyed one.
  compute_pool_ = VK_NULL_HANDLE;
  for (auto& [_, b] : storage_buffers_) free_buffer(b);
  free_buffer(empty_storage_);
  storage_buffers_.clear();
  pending_buffer_writes_.clear();
}

}  // namespace eng::render::vulkan
