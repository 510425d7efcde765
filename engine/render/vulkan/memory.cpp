// Memory, buffers, images, samplers and meshes.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>
#include <cstring>

namespace eng::render::vulkan {

namespace {

// The switch has no default, so a compiler with enum warnings on can point out a format added
// without a mapping. BC1 maps to the RGBA variant, which keeps its one-bit alpha; the RGB variant
// would read those texels as opaque. Rgb9e5Ufloat looks reversed because Vulkan names packed
// formats from the highest bits down.
VkFormat to_vk(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case ImageFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case ImageFormat::Bgra8Srgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case ImageFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case ImageFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case ImageFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case ImageFormat::Bc1Srgb: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case ImageFormat::Bc1Unorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case ImageFormat::Bc2Srgb: return VK_FORMAT_BC2_SRGB_BLOCK;
    case ImageFormat::Bc2Unorm: return VK_FORMAT_BC2_UNORM_BLOCK;
    case ImageFormat::Bc3Srgb: return VK_FORMAT_BC3_SRGB_BLOCK;
    case ImageFormat::Bc3Unorm: return VK_FORMAT_BC3_UNORM_BLOCK;
    case ImageFormat::Rgb9e5Ufloat: return VK_FORMAT_E5B9G9R9_UFLOAT_PACK32;
    case ImageFormat::R32Float: return VK_FORMAT_R32_SFLOAT;
    case ImageFormat::R16Float: return VK_FORMAT_R16_SFLOAT;
  }
  // Reached when the value matches none of the cases, such as an integer cast to the enum.
  return VK_FORMAT_R8G8B8A8_SRGB;
}

VkSamplerAddressMode to_vk(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::ClampToBorder: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
  }
  return VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

// Anything that is not Nearest becomes linear. Mipmap filtering has its own Vulkan enum, so
// sampler_for maps that one itself.
VkFilter to_vk(FilterMode f) { return f == FilterMode::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

// What a buffer is for, by its usage; callers retag the ones this gets wrong.
GpuMemoryKind buffer_kind(VkBufferUsageFlags usage, bool host) {
  // The order of the tests decides for buffers with several usages: one that is both vertex and
  // storage counts as Mesh. The transfer bits come last and count just for host memory, so a
  // device-local buffer with nothing but transfer usage ends as Other.
  if (usage & (VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT)) return GpuMemoryKind::Mesh;
  if (usage & VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT) return GpuMemoryKind::Uniform;
  if (usage & VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) return GpuMemoryKind::Storage;
  if (host && (usage & VK_BUFFER_USAGE_TRANSFER_SRC_BIT)) return GpuMemoryKind::Staging;
  if (host && (usage & VK_BUFFER_USAGE_TRANSFER_DST_BIT)) return GpuMemoryKind::Readback;
  return GpuMemoryKind::Other;
}

// What an image is for, by its shape and usage.
GpuMemoryKind image_kind(VkImageUsageFlags usage, std::uint32_t depth, std::uint32_t samples) {
  // Tested before the attachment bits, since a multisampled image is normally an attachment too
  // and would otherwise be counted as Intermediate.
  if (samples > 1) return GpuMemoryKind::Multisampled;
  // Render targets, shadow maps and the view images also land here; the functions that make them
  // move them to their own kind with account_as.
  if (usage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT))
    return GpuMemoryKind::Intermediate;
  return depth > 1 ? GpuMemoryKind::Volume : GpuMemoryKind::Texture;
}

}  // namespace

// Picks the first memory type that the resource accepts and that has all the wanted properties.
// Bit i of `bits` stands for type i: with bits 0b0110, types 1 and 2 are candidates and type 0 is
// skipped. Taking the first match is enough, because Vulkan orders the types so that an earlier
// one suits at least as well as a later one with the same wanted properties.
base::Result<std::uint32_t> VulkanRenderer::memory_type(std::uint32_t bits, VkMemoryPropertyFlags flags) {
  for (std::uint32_t i = 0; i < memory_props_.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (memory_props_.memoryTypes[i].propertyFlags & flags) == flags) return i;
  return base::fail("render: no suitable memory type");
}

// Makes a buffer with its own memory allocation, bound at offset 0 and entered in the memory
// accounts. A host buffer stays mapped for its whole life through `mapped`; a device-local one is
// filled by copy commands. The caller owns the result and gives it back with free_buffer, as
// copying a Buffer copies just its handles.
base::Result<Buffer> VulkanRenderer::make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, bool host) {
  Buffer b;
  b.size = size;
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan does not allow a buffer of size zero, so an empty request still gets 16 bytes. b.size
  // keeps the size asked for, here 0, while b.bytes later takes the size really allocated.
  bci.size = std::max<VkDeviceSize>(size, 16);
  // Device-local memory is not mapped here, so such a buffer must be able to receive copies.
  // Callers like place_mesh therefore pass only the vertex or index usage.
  bci.usage = usage | (host ? 0 : VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  TW_VK(vkCreateBuffer(device_, &bci, nullptr, &b.buffer));
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device_, b.buffer, &req);
  // Host-coherent memory lets callers memcpy into `mapped` without flushing before the GPU reads
  // it.
  VkMemoryPropertyFlags flags = host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                     : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  auto type = memory_type(req.memoryTypeBits, flags);
  if (!type) {
    vkDestroyBuffer(device_, b.buffer, nullptr);
    return std::unexpected(type.error());
  }
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = *type;
  VkResult r = vkAllocateMemory(device_, &mai, nullptr, &b.memory);
  if (r != VK_SUCCESS) {
    vkDestroyBuffer(device_, b.buffer, nullptr);
    return fail_vk("vkAllocateMemory", r);
  }
  vkBindBufferMemory(device_, b.buffer, b.memory, 0);
  // There is no matching unmap: freeing the memory in free_buffer unmaps it.
  if (host) vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped);
  b.kind = buffer_kind(usage, host);
  // The accounts hold the driver's size, which may be larger than the request through alignment.
  // free_buffer removes this same number, so it must not change while the buffer lives.
  b.bytes = req.size;
  memory_.add(b.kind, b.bytes);
  stats_.memory = memory_.use();
  return b;
}

// Works on an empty or already freed buffer too, since the handles are tested and the struct is
// reset at the end. The GPU must be done with the buffer, as nothing here waits.
void VulkanRenderer::free_buffer(Buffer& b) {
  if (b.buffer) vkDestroyBuffer(device_, b.buffer, nullptr);
  if (b.memory) {
    vkFreeMemory(device_, b.memory, nullptr);
    memory_.remove(b.kind, b.bytes);
    stats_.memory = memory_.use();
  }
  b = {};
}

// Moves the buffer's bytes from one kind to another, leaving the total as it was. b.kind has to
// follow, because free_buffer subtracts from whatever kind is stored there. Call it on the owner's
// Buffer: a copy made earlier would keep the old kind.
void VulkanRenderer::account_as(Buffer& b, GpuMemoryKind kind) {
  if (!b.memory) return;
  memory_.move(b.kind, kind, b.bytes);
  b.kind = kind;
  stats_.memory = memory_.use();
}

// The image form of the same move; make_image guesses a kind from usage, and callers that know
// better correct it here before storing or copying the image.
void VulkanRenderer::account_as(GpuImage& img, GpuMemoryKind kind) {
  if (!img.memory) return;
  memory_.move(img.kind, kind, img.bytes);
  img.kind = kind;
  stats_.memory = memory_.use();
}

// Makes an image, its device-local memory and one view over all its mips and layers. No layout
// change is recorded here, so callers must transition the image before its first use. From the
// moment the VkImage exists, failures go through free_image, which skips the handles not yet set.
base::Result<GpuImage> VulkanRenderer::make_image(VkFormat format, std::uint32_t w, std::uint32_t h,
                                                  std::uint32_t mips, std::uint32_t layers, bool cube,
                                                  VkImageUsageFlags usage, VkImageAspectFlags aspect,
                                                  std::uint32_t depth, std::uint32_t samples) {
  GpuImage img;
  img.depth = depth;
  img.samples = samples;
  img.format = format;
  img.width = w;
  img.height = h;
  img.mips = mips;
  img.layers = layers;
  img.cube = cube;
  img.aspect = aspect;
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.flags = cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
  // Depth alone chooses between 2D and 3D. Vulkan allows a 3D image just one array layer, so depth
  // above 1 must come with layers of 1.
  ici.imageType = depth > 1 ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
  ici.format = format;
  ici.extent = {w, h, depth};
  ici.mipLevels = mips;
  ici.arrayLayers = layers;
  // The cast works because each Vulkan sample-count flag has the count as its value: 4 samples is
  // VK_SAMPLE_COUNT_4_BIT, which is 4. The count must therefore be a power of two.
  ici.samples = static_cast<VkSampleCountFlagBits>(samples);
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = usage;
  ici.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  TW_VK(vkCreateImage(device_, &ici, nullptr, &img.image));
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device_, img.image, &req);
  auto type = memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!type) {
    free_image(img);
    return std::unexpected(type.error());
  }
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = *type;
  VkResult r = vkAllocateMemory(device_, &mai, nullptr, &img.memory);
  if (r != VK_SUCCESS) {
    free_image(img);
    return fail_vk("vkAllocateMemory", r);
  }
  vkBindImageMemory(device_, img.image, img.memory, 0);
  img.kind = image_kind(usage, depth, samples);
  img.bytes = req.size;
  // Entered before the view is made, so that if the view fails, free_image subtracts bytes that
  // really were added.
  memory_.add(img.kind, img.bytes);
  stats_.memory = memory_.use();
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = img.image;
  // Depth wins over cube, and cube over the layer count. A plain image gets an array view from 2
  // layers up; a caller whose shader declares an array must ask for at least 2, as
  // ensure_shadow_array does.
  vci.viewType = depth > 1 ? VK_IMAGE_VIEW_TYPE_3D
                 : cube    ? VK_IMAGE_VIEW_TYPE_CUBE
                           : (layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D);
  vci.format = format;
  vci.subresourceRange = {aspect, 0, mips, 0, layers};
  r = vkCreateImageView(device_, &vci, nullptr, &img.view);
  if (r != VK_SUCCESS) {
    free_image(img);
    return fail_vk("vkCreateImageView", r);
  }
  return img;
}

// Views go before the image they look at, and the memory last. The sampler in img.sampler is left
// alone: it belongs to the samplers_ cache and other images may share it. As with buffers, the GPU
// must have finished with the image.
void VulkanRenderer::free_image(GpuImage& img) {
  if (img.storage_view) vkDestroyImageView(device_, img.storage_view, nullptr);
  if (img.view) vkDestroyImageView(device_, img.view, nullptr);
  if (img.image) vkDestroyImage(device_, img.image, nullptr);
  if (img.memory) {
    vkFreeMemory(device_, img.memory, nullptr);
    memory_.remove(img.kind, img.bytes);
    stats_.memory = memory_.use();
  }
  img = {};
}

// The queued mesh copies, then one barrier before any draw reads them.
void VulkanRenderer::record_uploads(VkCommandBuffer cmd) {
  if (pending_uploads_.empty()) return;
  for (PendingUpload& u : pending_uploads_) {
    // Vertices start at byte 0 of the staging buffer and indices at index_from, as create_mesh
    // laid them out. A copy of zero bytes is not valid in Vulkan, hence the size tests.
    const VkBufferCopy vertices{0, u.vertex_offset, u.vertex_bytes};
    if (u.vertex_bytes) vkCmdCopyBuffer(cmd, u.staging.buffer, u.vertices_to, 1, &vertices);
    const VkBufferCopy indices{u.index_from, u.index_offset, u.index_bytes};
    if (u.index_bytes) vkCmdCopyBuffer(cmd, u.staging.buffer, u.indices_to, 1, &indices);
    // The staging buffer changes owner here. The GPU reads it when the commands run, not now, so
    // it must stay alive until that frame has finished; clearing the pending list afterwards drops
    // the handles without freeing them.
    uploads_in_flight_.push_back(u);
  }
  pending_uploads_.clear();
  // A global memory barrier names no buffer, so one covers the copies into all the mesh blocks.
  // The vertex input stage takes in both index fetch and attribute fetch.
  VkMemoryBarrier2 b{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
  b.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT;
  b.dstAccessMask = VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_INDEX_READ_BIT;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.memoryBarrierCount = 1;
  di.pMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &di);
}

// A mesh destroyed before any frame copied it: its copy is not made.
void VulkanRenderer::drop_pending_upload(std::uint32_t mesh) {
  auto it = std::find_if(pending_uploads_.begin(), pending_uploads_.end(),
                         [&](const PendingUpload& u) { return u.mesh == mesh; });
  if (it == pending_uploads_.end()) return;
  free_buffer(it->staging);
  pending_uploads_.erase(it);
}

// Places for a mesh's vertices and indices in the first block with room for
// both; a new block (twice the last, or the mesh's own size when larger)
// when none has.
base::Result<void> VulkanRenderer::place_mesh(GpuMesh& gm, std::uint32_t vertices, std::uint32_t indices) {
  // Walks the existing blocks first and reaches b == size() when none had room for both spans. The
  // new block is then tried by the same code below, and it is at least as large as the mesh on
  // both sides.
  for (std::uint32_t b = 0;; ++b) {
    if (b == mesh_blocks_.size()) {
      constexpr std::uint32_t kFirstVertices = 1u << 16, kFirstIndices = 3u << 16;
      const std::uint32_t grow = mesh_blocks_.empty() ? 1u : 2u;
      // The first block holds at least 65536 vertices and 196608 indices, the next at least 131072
      // and 393216. A mesh of 200000 vertices arriving second gets a block of 200000 vertices,
      // while its index side still follows the doubling unless it needs more. The two sides grow
      // independently.
      const std::uint32_t vcap = std::max(
          vertices, mesh_blocks_.empty() ? kFirstVertices : grow * mesh_blocks_.back().vertex_spans.capacity());
      const std::uint32_t icap =
          std::max(indices, mesh_blocks_.empty() ? kFirstIndices : grow * mesh_blocks_.back().index_spans.capacity());
      MeshBlock block;
      block.vertices =
          TW_TRY(make_buffer(VkDeviceSize(vcap) * sizeof(Vertex), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, false));
      auto ib = make_buffer(VkDeviceSize(icap) * sizeof(std::uint32_t), VK_BUFFER_USAGE_INDEX_BUFFER_BIT, false);
      // The vertex buffer is not yet in mesh_blocks_, so no one else would free it.
      if (!ib) {
        free_buffer(block.vertices);
        return std::unexpected(ib.error());
      }
      block.indices = *ib;
      block.vertex_spans = SpanAllocator(vcap);
      block.index_spans = SpanAllocator(icap);
      mesh_blocks_.push_back(std::move(block));
      stats_.mesh_buffer_bytes += VkDeviceSize(vcap) * sizeof(Vertex) + VkDeviceSize(icap) * sizeof(std::uint32_t);
    }
    MeshBlock& block = mesh_blocks_[b];
    const auto v = block.vertex_spans.take(vertices);
    if (!v) continue;
    const auto i = block.index_spans.take(indices);
    if (!i) {
      // Vertices fitted but indices did not. The vertex span goes back before the next block is
      // tried, or it would stay taken with no mesh owning it.
      block.vertex_spans.give(*v, vertices);
      continue;
    }
    // gm.block is a position in mesh_blocks_, so blocks must not be removed or reordered while a
    // mesh refers to them. The offsets count vertices and indices, not bytes; create_mesh
    // multiplies them by the element size for the copy.
    gm.block = b;
    gm.first_vertex = *v;
    gm.vertex_count = vertices;
    gm.first_index = *i;
    gm.count = indices;
    return {};
  }
}

// Gives back just the spans; the block keeps its buffers for later meshes. The next mesh may
// overwrite these places, so no frame in flight may still draw from them. A block number out of
// range is ignored.
void VulkanRenderer::free_mesh_places(const GpuMesh& gm) {
  if (gm.block >= mesh_blocks_.size()) return;
  mesh_blocks_[gm.block].vertex_spans.give(gm.first_vertex, gm.vertex_count);
  mesh_blocks_[gm.block].index_spans.give(gm.first_index, gm.count);
}

// Starts a command buffer for work that has to be complete before the caller goes on. Pair it with
// end_one_shot, which submits, waits and frees the command buffer whether or not the submit
// succeeded.
base::Result<VkCommandBuffer> VulkanRenderer::begin_one_shot() {
  VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = command_pool_;
  cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cai.commandBufferCount = 1;
  VkCommandBuffer cmd;
  TW_VK(vkAllocateCommandBuffers(device_, &cai, &cmd));
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &bi);
  return cmd;
}

base::Result<void> VulkanRenderer::end_one_shot(VkCommandBuffer cmd) {
  vkEndCommandBuffer(cmd);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  VkResult r = vkQueueSubmit(queue_, 1, &si, VK_NULL_HANDLE);
  // Waits for the whole queue, not only this submit, so a frame already queued is waited for too.
  // That makes it slow, but on success the caller may free staging buffers at once.
  if (r == VK_SUCCESS) r = vkQueueWaitIdle(queue_);
  vkFreeCommandBuffers(device_, command_pool_, 1, &cmd);
  if (r != VK_SUCCESS) return fail_vk("one-shot submit", r);
  return {};
}

namespace {
// One full barrier on the whole image, from one layout to another (or to the same).
void image_barrier(VkCommandBuffer cmd, const GpuImage& img, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img.image;
  b.subresourceRange = {img.aspect, 0, img.mips, 0, img.layers};
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.imageMemoryBarrierCount = 1;
  di.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &di);
}
}  // namespace

// img.layout is the layout after the commands recorded so far, not what the GPU has reached.
// Command buffers must therefore be submitted in the order they were recorded. Pass the stored
// image, not a copy, or the next transition starts from a stale layout.
void VulkanRenderer::transition(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout) {
  if (img.layout == layout) return;
  image_barrier(cmd, img, img.layout, layout);
  img.layout = layout;
}

// A pass about to use an attachment an earlier pass of the frame may have
// written (the depth image cameras of one target size share, the colour a
// camera draws over): a layout change orders the two already; an image in
// the layout still gets a barrier, so the passes' writes do not race.
void VulkanRenderer::attachment_barrier(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout) {
  // The second test matters when both layouts are UNDEFINED: transition then returns without a
  // barrier, which is needed because Vulkan forbids UNDEFINED as a new layout.
  if (img.layout != layout || img.layout == VK_IMAGE_LAYOUT_UNDEFINED) {
    transition(cmd, img, layout);
    return;
  }
  image_barrier(cmd, img, layout, layout);
}

// Returns a shared sampler from the cache, making it on first use. The key holds all the settings
// that vary below, so a new sampler option must be added to the key as well, or two different
// samplers would be taken for the same one.
VkSampler VulkanRenderer::sampler_for(const ImageSampler& s) {
  const float aniso = sampler_anisotropy(s.anisotropy, info_.max_anisotropy);
  // Anisotropy enters the key in steps of 1/16, after sampler_anisotropy has been given the device
  // limit: 2.5 becomes 40, and 2.51 also becomes 40 and shares that sampler.
  auto key = std::make_tuple(int(s.address_u), int(s.address_v), int(s.address_w), int(s.mag_filter),
                             int(s.min_filter), int(s.mipmap_filter), int(aniso * 16));
  if (auto it = samplers_.find(key); it != samplers_.end()) return it->second;
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.magFilter = to_vk(s.mag_filter);
  sci.minFilter = to_vk(s.min_filter);
  sci.mipmapMode = s.mipmap_filter == FilterMode::Nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  sci.addressModeU = to_vk(s.address_u);
  sci.addressModeV = to_vk(s.address_v);
  sci.addressModeW = to_vk(s.address_w);
  sci.anisotropyEnable = aniso > 1.0f ? VK_TRUE : VK_FALSE;
  sci.maxAnisotropy = aniso;
  // No upper clamp on the mip level, so one sampler serves images with any number of mips.
  sci.maxLod = VK_LOD_CLAMP_NONE;
  sci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkSampler sampler = VK_NULL_HANDLE;
  vkCreateSampler(device_, &sci, nullptr, &sampler);
  samplers_[key] = sampler;
  return sampler;
}

// Interleaves the mesh's separate arrays, reserves places in a shared block and queues the copy.
// Nothing is submitted here: the data waits in a staging buffer until record_uploads runs, which
// must come before the first draw of this mesh.
base::Result<MeshId> VulkanRenderer::create_mesh(const Mesh& mesh) {
  if (lost_) return fail_lost();
  TW_TRY_VOID(mesh.validate());
  const std::size_t n = mesh.vertex_count();
  std::vector<Vertex> vertices(n);
  // Inverted start values, so the first position replaces both. With no positions they cancel out
  // and the center becomes 0.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (std::size_t i = 0; i < n; ++i) {
    Vertex& v = vertices[i];
    const glm::vec3 p = mesh.positions[i];
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    // Copies as many bytes as the Vertex field has, so the glm value must be at least that large;
    // changing a field's type means changing its source here too.
    std::memcpy(v.position, &p, sizeof v.position);
    // Missing attributes get neutral values so that all meshes share one vertex layout: normal +Z,
    // tangent +X with w 1, white colour, full weight on joint 0. Missing uv1 repeats uv0 rather
    // than zero.
    const glm::vec3 nrm = mesh.normals.empty() ? glm::vec3(0, 0, 1) : mesh.normals[i];
    std::memcpy(v.normal, &nrm, sizeof v.normal);
    const glm::vec4 t = mesh.tangents.empty() ? glm::vec4(1, 0, 0, 1) : mesh.tangents[i];
    std::memcpy(v.tangent, &t, sizeof v.tangent);
    const glm::vec2 a = mesh.uv0.empty() ? glm::vec2(0) : mesh.uv0[i];
    std::memcpy(v.uv0, &a, sizeof v.uv0);
    const glm::vec2 b = mesh.uv1.empty() ? a : mesh.uv1[i];
    std::memcpy(v.uv1, &b, sizeof v.uv1);
    const glm::vec4 c = mesh.colors.empty() ? glm::vec4(1) : mesh.colors[i];
    std::memcpy(v.color, &c, sizeof v.color);
    const glm::u16vec4 j = mesh.joints.empty() ? glm::u16vec4(0) : mesh.joints[i];
    std::memcpy(v.joints, &j, sizeof v.joints);
    const glm::vec4 w = mesh.weights.empty() ? glm::vec4(1, 0, 0, 0) : mesh.weights[i];
    std::memcpy(v.weights, &w, sizeof v.weights);
  }
  GpuMesh gm;
  // One past the highest joint index used, counting joints whose weight is zero: (3, 0, 7, 0)
  // gives 8. Adding 1u widens first, so index 65535 gives 65536 and does not wrap. Without joints
  // the default stays.
  for (const glm::u16vec4& j : mesh.joints)
    gm.joint_limit = std::max<std::uint32_t>({gm.joint_limit, j.x + 1u, j.y + 1u, j.z + 1u, j.w + 1u});
  gm.center = (lo + hi) * 0.5f;
  gm.has_uv1 = !mesh.uv1.empty();
  // The sphere is centred on the bounding box, and its radius reaches the farthest vertex rather
  // than the box corner, which is often tighter.
  for (const glm::vec3& p : mesh.positions) gm.radius = std::max(gm.radius, glm::distance(p, gm.center));
  // Indices are 32-bit in the shared blocks; a mesh without indices draws its vertices in order.
  std::vector<std::uint32_t> indices;
  if (auto* i16 = std::get_if<std::vector<std::uint16_t>>(&mesh.indices)) indices.assign(i16->begin(), i16->end());
  else if (auto* i32 = std::get_if<std::vector<std::uint32_t>>(&mesh.indices)) indices = *i32;
  else
    for (std::size_t i = 0; i < n; ++i) indices.push_back(static_cast<std::uint32_t>(i));
  const VkDeviceSize vbytes = n * sizeof(Vertex);
  const VkDeviceSize ibytes = indices.size() * sizeof(std::uint32_t);
  // Rounds the vertex bytes up to a multiple of 16, so the indices start aligned: 100 becomes 112,
  // and 96 stays 96.
  const VkDeviceSize index_from = (vbytes + 15) & ~VkDeviceSize{15};
  Buffer staging = TW_TRY(make_buffer(index_from + ibytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true));
  if (vbytes) std::memcpy(staging.mapped, vertices.data(), vbytes);
  if (ibytes) std::memcpy(static_cast<char*>(staging.mapped) + index_from, indices.data(), ibytes);
  if (auto placed = place_mesh(gm, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(indices.size()));
      !placed) {
    free_buffer(staging);
    return std::unexpected(placed.error());
  }
  // The reference is good until the next place_mesh, which may grow mesh_blocks_ and move its
  // elements. The pending upload therefore stores the buffer handles, not the block.
  const MeshBlock& block = mesh_blocks_[gm.block];
  // Meshes and images draw from the same counter, so an id value is not used for both.
  const MeshId id{next_id_++};
  // The queue now owns the staging buffer. It is freed by drop_pending_upload if the mesh goes
  // first, or passes to uploads_in_flight_ once recorded.
  pending_uploads_.push_back({id.value, staging, block.vertices.buffer, block.indices.buffer,
                              VkDeviceSize(gm.first_vertex) * sizeof(Vertex), vbytes, index_from,
                              VkDeviceSize(gm.first_index) * sizeof(std::uint32_t), ibytes});
  meshes_[id.value] = gm;
  note_asset(id.value);
  return id;
}

void VulkanRenderer::destroy_mesh(MeshId id) {
  if (lost_) return;
  auto it = meshes_.find(id.value);
  if (it == meshes_.end()) return;
  // Done before the places are given back: a copy still queued could otherwise write over a new
  // mesh placed in the same span.
  drop_pending_upload(id.value);
  // The frame in flight may still draw it: its places are given back when that frame has finished.
  if (frame_pending_) retired_meshes_.push_back(it->second);
  else free_mesh_places(it->second);
  meshes_.erase(it);
  note_asset(id.value);
}

// Uploads an image at once, unlike create_mesh: it submits its own commands and waits for them, so
// the image can be sampled when this returns, at the price of a stall.
base::Result<ImageId> VulkanRenderer::create_image(const Image& source) {
  if (lost_) return fail_lost();
  TW_TRY_VOID(source.validate());
  // Render targets leave here, before the format and storage checks, and source.data is not read
  // for them. Of the source's format, only whether it is Rgba16Float matters.
  if (source.render_target)
    return source.format == ImageFormat::Rgba16Float ? create_hdr_render_target(source.width, source.height)
                                                     : create_render_target(source.width, source.height);
  if (format_is_compressed(source.format) && !info_.bc_textures)
    return base::fail("render: the device cannot sample BC textures");
  const VkFormat format = to_vk(source.format);
  // Vulkan devices generally offer no storage use for sRGB formats, so this gives a clear error
  // before the image is made.
  if (source.storage && format_is_srgb(source.format))
    return base::fail("render: a storage image cannot have an sRGB format");
  const VkImageUsageFlags storage_usage =
      source.storage ? VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0;
  GpuImage img = TW_TRY(make_image(format, source.width, source.height, source.mip_levels, source.layers, source.cube,
                                   VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | storage_usage,
                                   VK_IMAGE_ASPECT_COLOR_BIT, source.depth));
  img.storage = source.storage;
  img.opaque = image_opaque(source);
  img.sampler = sampler_for(source.sampler);
  auto staging = make_buffer(source.data.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  if (!staging) {
    free_image(img);
    return std::unexpected(staging.error());
  }
  if (!source.data.empty()) std::memcpy(staging->mapped, source.data.data(), source.data.size());
  std::vector<VkBufferImageCopy> regions;
  for (std::uint32_t layer = 0; layer < source.layers; ++layer) {
    for (std::uint32_t level = 0; level < source.mip_levels; ++level) {
      VkBufferImageCopy r{};
      r.bufferOffset = source.offset_of(layer, level);
      r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
      // Sizes halve per level and stop at 1: a 256 x 64 image at level 7 is 2 x 1, where a plain
      // shift would give a height of 0.
      r.imageExtent = {std::max(1u, source.width >> level), std::max(1u, source.height >> level), source.depth};
      regions.push_back(r);
    }
  }
  auto cmd = begin_one_shot();
  if (!cmd) {
    free_buffer(*staging);
    free_image(img);
    return std::unexpected(cmd.error());
  }
  transition(*cmd, img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vkCmdCopyBufferToImage(*cmd, staging->buffer, img.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         static_cast<std::uint32_t>(regions.size()), regions.data());
  // The layout that descriptors name when sampling; this must follow the copy, which needs the
  // transfer layout.
  transition(*cmd, img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  auto done = end_one_shot(*cmd);
  // Freed on both outcomes, after the wait inside end_one_shot.
  free_buffer(*staging);
  if (!done) {
    free_image(img);
    return std::unexpected(done.error());
  }
  const ImageId id{next_id_++};
  images_[id.value] = img;
  return id;
}

base::Result<ImageId> VulkanRenderer::make_render_target(std::uint32_t width, std::uint32_t height, VkFormat format) {
  if (lost_) return fail_lost();
  // Both ends are inclusive, so 1 and 16384 pass. A zero extent is not valid for a Vulkan image.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return base::fail("render target size out of range");
  GpuImage img = TW_TRY(make_image(format, width, height, 1, 1, false,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                   VK_IMAGE_ASPECT_COLOR_BIT));
  img.render_target = true;
  // Done before img is copied into images_, so that the stored copy carries the kind its bytes are
  // counted under.
  account_as(img, GpuMemoryKind::Target);
  img.sampler = sampler_for(ImageSampler::linear_clamp());
  // Starts transparent black, so a first frame that clears nothing reads back defined pixels.
  auto cmd = begin_one_shot();
  if (!cmd) {
    free_image(img);
    return std::unexpected(cmd.error());
  }
  transition(*cmd, img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkClearColorValue clear{};
  VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(*cmd, img.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
  transition(*cmd, img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  TW_TRY_VOID(end_one_shot(*cmd));
  const ImageId id{next_id_++};
  images_[id.value] = img;
  return id;
}

void VulkanRenderer::destroy_image(ImageId id) {
  if (lost_) return;
  auto it = images_.find(id.value);
  // The built-in fallback images stay, even when a caller passes their ids. An unknown or already
  // destroyed id is ignored too.
  if (it == images_.end() || id == white_ || id == flat_normal_ || id == black_cube_ || id == black_volume_) return;
  // Images are freed right away rather than retired like mesh places, so the frame in flight must
  // finish first; it may still use the image or its overlay set.
  wait_frame();
  // The descriptor set refers to the image's view, so it goes with the image. The pair holds the
  // set and the pool it came from, which Vulkan needs to free it.
  if (auto s = overlay_sets_.find(id.value); s != overlay_sets_.end()) {
    vkFreeDescriptorSets(device_, s->second.second, 1, &s->second.first);
    overlay_sets_.erase(s);
  }
  free_image(it->second);
  images_.erase(it);
}

}  // namespace eng::render::vulkan

namespace eng::render::vulkan {

// The per-layer views were made by ensure_shadow_array and are unknown to free_image, so they are
// destroyed here, before their image. Zeroing size and layers makes the next ensure call build
// again.
void VulkanRenderer::free_shadow_array(ShadowArray& array) {
  for (VkImageView v : array.layer_views) vkDestroyImageView(device_, v, nullptr);
  array.layer_views.clear();
  if (array.image.image) free_image(array.image);
  array.size = array.layers = 0;
}

// Makes the array at least `layers` deep at `size` (after wait_frame), left
// ready to be sampled, and points set 0's `binding` at it.
base::Result<void> VulkanRenderer::ensure_shadow_array(ShadowArray& array, std::uint32_t size, std::uint32_t layers,
                                                       std::uint32_t binding) {
  // A different size rebuilds in either direction, but a smaller layer count keeps the deeper
  // array.
  if (array.size == size && array.layers >= layers) return {};
  free_shadow_array(array);
  // Always an array view, even of one layer, as the shaders sample it.
  GpuImage img = TW_TRY(make_image(kDepthFormat, size, size, 1, std::max(layers, 2u), false,
                                   VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                   VK_IMAGE_ASPECT_DEPTH_BIT));
  array.image = img;
  account_as(array.image, GpuMemoryKind::ShadowMap);
  array.size = size;
  array.layers = img.layers;
  // One 2D view per layer, for rendering into that layer alone; the array view in array.image.view
  // covers them all for sampling.
  for (std::uint32_t l = 0; l < array.layers; ++l) {
    VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vci.image = array.image.image;
    vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vci.format = kDepthFormat;
    vci.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, l, 1};
    VkImageView view;
    TW_VK(vkCreateImageView(device_, &vci, nullptr, &view));
    array.layer_views.push_back(view);
  }
  auto cmd = TW_TRY(begin_one_shot());
  transition(cmd, array.image, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  transition(cmd, array.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  TW_TRY_VOID(end_one_shot(cmd));
  // The new array has a new view, so the descriptor must be written again after every rebuild.
  VkDescriptorImageInfo info{shadow_sampler_, array.image.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
  // Binding 4 writes a second descriptor, 10, to the same view with another sampler. Both must
  // change together, or 10 would still name the destroyed view.
  if (binding == 4) {
    // The directional maps also as plain depths, for the blocker search of soft shadows.
    VkDescriptorImageInfo depths{shadow_depth_sampler_, array.image.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkWriteDescriptorSet d = descriptor_write(view_set_, 10, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &depths);
    vkUpdateDescriptorSets(device_, 1, &d, 0, nullptr);
  }
  return {};
}

}  // namespace eng::render::vulkan

namespace eng::render::vulkan {

// A per-frame image the view set binds for every camera: grown (never
// shrunk) to w x h, kept readable, and written into the view set at `binding`.
base::Result<void> VulkanRenderer::ensure_view_image(GpuImage& img, VkFormat format, std::uint32_t binding,
                                                     VkDescriptorType type, VkSampler sampler, std::uint32_t w,
                                                     std::uint32_t h, GpuMemoryKind kind) {
  // Both sides must fit. The image may be larger than asked, so users must work from the size they
  // need and not from the image's full extent.
  if (img.image && img.width >= w && img.height >= h) return {};
  // Taken before free_image, which resets the old size to its default. Each side keeps its
  // maximum: 1920 x 1080 asked for 1280 x 1440 becomes 1920 x 1440, so two alternating sizes do
  // not rebuild it each time. The 1 covers a zero request on an empty image.
  w = std::max({w, img.width, 1u});
  h = std::max({h, img.height, 1u});
  // Destroys the image at once, so no frame still running on the GPU may be using it when this is
  // called.
  if (img.image) free_image(img);
  img = TW_TRY(make_image(format, w, h, 1, 1, false, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                          VK_IMAGE_ASPECT_COLOR_BIT));
  account_as(img, kind);
  // The view set names this image even if no pass has written it yet, so it is put into the layout
  // the descriptor promises. Its contents are undefined until a pass draws into it.
  auto cmd = TW_TRY(begin_one_shot());
  transition(cmd, img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  TW_TRY_VOID(end_one_shot(cmd));
  VkDescriptorImageInfo info{sampler, img.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet write = descriptor_write(view_set_, binding, type, &info);
  vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
  return {};
}

base::Result<void> VulkanRenderer::ensure_contact_mask(std::uint32_t w, std::uint32_t h) {
  return ensure_view_image(contact_mask_, VK_FORMAT_R8_UNORM, 11, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                           shadow_depth_sampler_, w, h, GpuMemoryKind::Post);
}

// The prepass depth materials read (set 0, binding 12): a float copy of the
// depth attachment, which they cannot sample while the main pass draws into it.
base::Result<void> VulkanRenderer::ensure_prepass_depth(std::uint32_t w, std::uint32_t h) {
  // A sampled-image descriptor carries no sampler, so the null handle is ignored. R32 keeps the
  // depth as a full float.
  return ensure_view_image(prepass_depth_, VK_FORMAT_R32_SFLOAT, 12, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_NULL_HANDLE,
                           w, h, GpuMemoryKind::Prepass);
}

}  // namespace eng::render::vulkan
