// The frame loop: per-frame buffers and bindings, GPU timing and read-back.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <glm/gtc/packing.hpp>
#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

// Blocks until the last submitted frame has finished, then gives back what only that frame needed.
// It returns at once when no frame is pending, so render() and the read-backs can both call it
// freely. Once it is done, the CPU may overwrite mapped buffers and rewrite descriptor bindings
// that the frame was using.
void VulkanRenderer::wait_frame() {
  if (!frame_pending_ || lost_) return;
  if (vkWaitForFences(device_, 1, &frame_fence_, VK_TRUE, UINT64_MAX) == VK_ERROR_DEVICE_LOST) lost_ = true;
  // render() passes this fence to vkQueueSubmit, which requires it unsignalled.
  vkResetFences(device_, 1, &frame_fence_);
  frame_pending_ = false;
  if (!lost_) {
    for (PendingUpload& u : uploads_in_flight_) free_buffer(u.staging);
    uploads_in_flight_.clear();
    release_retired();
  }
  // Span i owns queries 2*i (begin) and 2*i+1 (end), so three spans read six ticks. The wait flag
  // needs both queries of every span to have been written, which is why an opened span must also
  // be closed.
  if (!pending_spans_.empty() && !lost_) {
    std::vector<std::uint64_t> ticks(pending_spans_.size() * 2);
    if (vkGetQueryPoolResults(device_, query_pool_, 0, static_cast<std::uint32_t>(ticks.size()),
                              ticks.size() * sizeof(std::uint64_t), ticks.data(), sizeof(std::uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT) == VK_SUCCESS) {
      stats_.gpu_spans.clear();
      for (std::size_t i = 0; i < pending_spans_.size(); ++i) {
        // Unsigned subtraction followed by the mask survives a counter that wraps between the two
        // ticks: with a mask of 255, a begin of 250 and an end of 4 give 10. With a period in
        // nanoseconds per tick, dividing by 1e6 yields milliseconds.
        const std::uint64_t elapsed = (ticks[2 * i + 1] - ticks[2 * i]) & timestamp_mask_;
        stats_.gpu_spans.push_back({pending_spans_[i], double(elapsed) * timestamp_period_ / 1e6});
      }
    }
    pending_spans_.clear();
  }
}

// Depth images are kept by size, so targets of equal width and height share one image, made at the
// first request. On failure err is set and null returned; on success err is left alone, so the
// caller must pass it in holding a success.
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

// The common part of hdr_for and held_for, which differ only in the map they search. Keeping the
// two maps apart means a held picture and the image being drawn never share storage, even at the
// same size.
GpuImage* VulkanRenderer::hdr_image_in(HdrImages& images, std::uint32_t w, std::uint32_t h,
                                       base::Result<void>& err) {
  auto key = std::make_pair(w, h);
  if (auto it = images.find(key); it != images.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                            VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(images[key] = *img);
}

GpuImage* VulkanRenderer::hdr_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  return hdr_image_in(hdr_images_, w, h, err);
}

GpuImage* VulkanRenderer::held_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  return hdr_image_in(held_images_, w, h, err);
}

// Hands out the picture held for a target at most once, and only if the asked rectangle lies
// wholly inside the held one. With a held span of 0 to 100, a rectangle at 20 of size 80 is
// accepted and one at 21 of size 80 is not. A refused picture stays in the map until render()
// clears it for the next frame.
GpuImage* VulkanRenderer::take_held(const GpuImage& target, const ViewRect& rect) {
  auto it = held_pictures_.find(&target);
  if (it == held_pictures_.end()) return nullptr;
  const ViewRect& h = it->second.rect;
  const bool inside = rect.position.x >= h.position.x && rect.position.y >= h.position.y &&
                      rect.position.x + rect.size.x <= h.position.x + h.size.x &&
                      rect.position.y + rect.size.y <= h.position.y + h.size.y;
  if (!inside) return nullptr;
  // Read before the erase, which invalidates both the iterator and the reference `h`.
  GpuImage* held = it->second.image;
  held_pictures_.erase(it);
  return held;
}

// The samples a camera asking for `asked` draws with: the most up to it (2,
// 4 or 8) that colour and depth attachments both take on this device, else
// the fewest above it that they take (a device without 2 samples gives 4),
// else 1.
std::uint32_t VulkanRenderer::supported_samples(std::uint32_t asked) const {
  if (asked < 2) return 1;
  const VkSampleCountFlags both = props_.limits.framebufferColorSampleCounts & props_.limits.framebufferDepthSampleCounts;
  // Vulkan's sample-count bits equal the counts themselves, so `both & s` tests support directly.
  // Asking for 6 where 2, 4 and 8 are supported skips 8 and returns 4; asking for 2 where only 4
  // is supported finds nothing here and gets 4 from the second loop.
  for (std::uint32_t s = 8; s > 1; s /= 2)
    if (asked >= s && (both & s) != 0) return s;
  for (std::uint32_t s = 2; s <= 8; s *= 2)
    if ((both & s) != 0) return s;
  return 1;
}

GpuImage* VulkanRenderer::msaa_image(std::uint32_t w, std::uint32_t h, VkFormat format, std::uint32_t samples,
                                     MsaaUse use, base::Result<void>& err) {
  // The use is part of the key because a colour attachment and a load copy may agree in size,
  // format and samples yet need different usage flags.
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
  account_as(*img, GpuMemoryKind::Multisampled);  // the load copy is single-sampled, but only for them
  return &(msaa_images_[key] = *img);
}

// Appends a block to the mapped uniform ring and returns its offset for binding. The offset is
// good for the current frame only, as render() rewinds the cursor. A block that does not fit fails
// without moving the cursor.
base::Result<VkDeviceSize> VulkanRenderer::push_uniform(const void* data, std::size_t size) {
  const VkDeviceSize align = std::max<VkDeviceSize>(props_.limits.minUniformBufferOffsetAlignment, 16);
  // Rounds the cursor up to the alignment: at 64, a cursor of 70 becomes 128, while 128 stays 128.
  const VkDeviceSize at = (ring_cursor_ + align - 1) / align * align;
  if (at + size > ring_.size) return base::fail("render: too many cameras in one frame");
  std::memcpy(static_cast<char*>(ring_.mapped) + at, data, size);
  ring_cursor_ = at + size;
  return at;
}

// New cells: every draw looks again for the cells it touches, every camera culls afresh.
void VulkanRenderer::set_cells(std::shared_ptr<const VisibilityCells> cells) {
  // An empty set is turned into null, so going from no cells to an empty set counts as no change.
  // The comparison after it is by pointer, so new contents must come in a new object to be
  // noticed.
  if (cells && cells->cells.empty()) cells.reset();
  if (cells == cells_) return;
  cells_ = std::move(cells);
  ++cells_version_;
  resolve_all_ = true;
}

// Allocates a set that lives for one frame: render() resets the whole pool, so the handle must not
// be kept across calls and is not freed on its own.
base::Result<VkDescriptorSet> VulkanRenderer::frame_set(VkDescriptorSetLayout layout) {
  VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  ai.descriptorPool = frame_pool_;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
  return set;
}

// The clustered lights' region as the clustering stages address it (words).
static_assert((32 + kMaxLocal * sizeof(LocalBlock)) / 4 == 20488 && kClusters == 3456 && kMaxClusterIndices == 65536 &&
              kClusterX == 16 && kClusterY == 9);

// Room for each camera's clustered lights this frame: one region a camera,
// made before recording since set 0 is bound while recording.
base::Result<void> VulkanRenderer::reserve_clusters(std::size_t cameras) {
  cluster_cursor_ = 0;
  clusters_pushed_ = 0;
  const VkDeviceSize align = std::max<VkDeviceSize>(props_.limits.minStorageBufferOffsetAlignment, 16);
  // One region holds a 32-byte header, room for kMaxLocal lights, the cluster table and the index
  // list, rounded up so that its start is a valid dynamic offset. By the sizes asserted above that
  // is 81952 + 27648 + 262144 = 371744 bytes, which an alignment of 256 raises to 371968.
  const VkDeviceSize region = (32 + kMaxLocal * sizeof(LocalBlock) + kClusters * sizeof(glm::uvec2) +
                               kMaxClusterIndices * sizeof(std::uint32_t) + align - 1) / align * align;
  // Counting at least one camera keeps a real buffer behind the binding even in a frame without
  // cameras.
  const VkDeviceSize bytes = region * std::max<std::size_t>(cameras, 1);
  if (gpu_clustering_) {
    // A box region is a 16-byte header followed by two ivec4, 32 bytes, for each possible light.
    const VkDeviceSize box_region = (16 + kMaxLocal * 2 * sizeof(glm::ivec4) + align - 1) / align * align;
    const VkDeviceSize box_bytes = box_region * std::max<std::size_t>(cameras, 1);
    if (box_bytes > cluster_boxes_.size || box_region != box_region_) {
      Buffer boxes = TW_TRY(make_buffer(box_bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
      free_buffer(cluster_boxes_);
      cluster_boxes_ = boxes;
      box_region_ = box_region;
    }
  }
  if (bytes <= clusters_.size && region == cluster_region_) return {};
  // The new buffer is made before the old one is let go, so a failure leaves clusters_ usable.
  // Replacing it, and rewriting the set below, relies on render() having waited for the previous
  // frame.
  Buffer grown = TW_TRY(make_buffer(bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  free_buffer(clusters_);
  clusters_ = grown;
  cluster_region_ = region;
  ++cluster_epoch_;  // every camera's region is written again
  // The range is one region, not the buffer: the dynamic offset given at bind time selects the
  // camera's region.
  VkDescriptorBufferInfo info{clusters_.buffer, 0, region};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 6, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
  return {};
}

// Writes a camera's local lights and their clusters into its region (unless
// the region `kept` them from last frame); the offset of the region. With
// GPU clustering the CPU finds each light's box of clusters and the lists
// are written by compute passes recorded here, before the camera draws.
base::Result<std::uint32_t> VulkanRenderer::push_clusters(VkCommandBuffer cmd, const PackedLights& lights,
                                                          const ViewBlock& vb, const CameraView& cam,
                                                          const ViewRect& rect, bool kept) {
  if (VkDeviceSize{cluster_cursor_ + 1} * cluster_region_ > clusters_.size)
    return base::fail("render: too many cameras in one frame");
  // Counted before the early return below so that read_clusters also accepts cameras whose region
  // was kept.
  clusters_pushed_ = cluster_cursor_ + 1;
  // A kept region still uses up its slot, so the cameras after it get the same offsets as if it
  // had been written. `kept` is therefore valid only when the camera comes at the same place in
  // the order as when its region was filled, and the buffer has not been replaced since.
  if (kept) return static_cast<std::uint32_t>(VkDeviceSize{cluster_cursor_++} * cluster_region_);
  // Falls back to clustering on the CPU when the box buffer is not mapped or has no room for this
  // camera.
  const bool on_gpu = gpu_clustering_ && cluster_boxes_.mapped != nullptr &&
                      VkDeviceSize{cluster_cursor_ + 1} * box_region_ <= cluster_boxes_.size;
  if (on_gpu)
    cluster_boxes(lights.local, vb.view_from_world, vb.clip_from_view, cam.near, cam.far, rect.position, grid_, boxes_);
  else
    cluster_lights(lights.local, vb.view_from_world, vb.clip_from_view, cam.near, cam.far, rect.position, rect.size,
                   grid_);
  // The exchange runs only after an overflow is seen, so the warning is logged once and not for
  // every frame.
  if (grid_.overflowed && !std::exchange(cluster_overflow_warned_, true))
    spdlog::warn("render: more lights in view than the clusters hold; some are left out");
  const VkDeviceSize offset = VkDeviceSize{cluster_cursor_} * cluster_region_;
  auto* base = static_cast<char*>(clusters_.mapped) + offset;
  // The header is the grid's params at byte 0 and its depth at byte 16, with the lights from byte
  // 32. read_clusters and the clustering stages depend on these positions, so they must change
  // together.
  std::memcpy(base, &grid_.params, 16);
  std::memcpy(base + 16, &grid_.depth, 16);
  // An empty list's data() may be null, which memcpy may not be given even
  // for no bytes.
  if (!lights.local.empty()) std::memcpy(base + 32, lights.local.data(), lights.local.size() * sizeof(LocalBlock));
  if (on_gpu) {
    const VkDeviceSize box_offset = VkDeviceSize{cluster_cursor_} * box_region_;
    auto* boxes = static_cast<char*>(cluster_boxes_.mapped) + box_offset;
    // The first word carries the number of boxes; the rest pads the header to 16 bytes.
    const glm::uvec4 header{std::uint32_t(boxes_.size()), 0, 0, 0};
    std::memcpy(boxes, &header, 16);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      const ClusterBox& b = boxes_[i];
      // Six bounds are padded to two ivec4 to match the 32 bytes a light is given in
      // reserve_clusters. Box 2 thus starts at 16 + 2 * 32 = 80.
      const glm::ivec4 words[2] = {{b.x0, b.x1, b.y0, b.y1}, {b.z0, b.z1, 0, 0}};
      std::memcpy(boxes + 16 + i * sizeof words, words, sizeof words);
    }
    TW_TRY_VOID(record_gpu_clusters(cmd, offset, box_offset));
    ++stats_.gpu_clusterings;
  } else {
    // The table starts after the room for kMaxLocal lights, not after the lights in use, so its
    // place stays fixed whatever the light count.
    char* cluster_at = base + 32 + kMaxLocal * sizeof(LocalBlock);
    if (!grid_.clusters.empty())
      std::memcpy(cluster_at, grid_.clusters.data(), grid_.clusters.size() * sizeof(glm::uvec2));
    if (!grid_.indices.empty())
      std::memcpy(cluster_at + kClusters * sizeof(glm::uvec2), grid_.indices.data(),
                  grid_.indices.size() * sizeof(std::uint32_t));
  }
  // Advanced last, because both the cluster and the box offsets above are computed from the
  // current slot.
  ++cluster_cursor_;
  return static_cast<std::uint32_t>(offset);
}

// Copies one camera's clusters back from the last frame. The index counts cameras in the order
// they were pushed, which can differ from their place in Frame::cameras, since render() sorts them
// and skips some.
base::Result<ClusterGrid> VulkanRenderer::read_clusters(std::uint32_t camera) {
  if (lost_) return fail_lost();
  if (camera >= clusters_pushed_) return base::fail("render: no such camera in the last frame");
  // The lists may be written by compute passes, so the mapped memory holds them only once the
  // frame has finished.
  wait_frame();
  const auto* base = static_cast<const char*>(clusters_.mapped) + VkDeviceSize{camera} * cluster_region_;
  ClusterGrid grid;
  std::memcpy(&grid.params, base, 16);
  std::memcpy(&grid.depth, base + 16, 16);
  const char* cluster_at = base + 32 + kMaxLocal * sizeof(LocalBlock);
  grid.clusters.resize(kClusters);
  std::memcpy(grid.clusters.data(), cluster_at, kClusters * sizeof(glm::uvec2));
  // params.w gives the number of indices; the clamp keeps a larger count from reading past the end
  // of the region.
  grid.indices.resize(std::min(grid.params.w, kMaxClusterIndices));
  if (!grid.indices.empty())
    std::memcpy(grid.indices.data(), cluster_at + kClusters * sizeof(glm::uvec2),
                grid.indices.size() * sizeof(std::uint32_t));
  return grid;
}

// Points the shared view set at the current instance buffer. It has to run whenever that buffer is
// replaced, and before the set is bound for recording, or draws would go on naming the old buffer.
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
  // Both cursors start over because the earlier frame's indices and commands are no longer read.
  instance_cursor_ = 0;
  indirect_cursor_ = 0;
  ++recording_call_;
  // At most one draw command a record index.
  const VkDeviceSize commands = std::max<std::size_t>(count, 1) * sizeof(VkDrawIndexedIndirectCommand);
  if (commands > indirect_.size) {
    // Growing to at least double keeps a slowly rising count from making a new buffer each frame:
    // going from 1000 bytes to a need of 1200 allocates 2000.
    Buffer grown =
        TW_TRY(make_buffer(std::max(commands, 2 * indirect_.size), VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT, true));
    free_buffer(indirect_);
    indirect_ = grown;
    ++recording_buffers_;
  }
  const VkDeviceSize bytes = std::max<std::size_t>(count, 1) * sizeof(std::uint32_t);
  if (bytes <= instances_.size) return {};
  Buffer grown = TW_TRY(make_buffer(std::max(bytes, 2 * instances_.size), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  free_buffer(instances_);
  instances_ = grown;
  ++recording_buffers_;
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
  // Without joints the old contents and binding stay as they are; skin_fits turns away skinned
  // draws whose joint range is not in the frame.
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

// Tells whether a skinned draw stays inside both the frame's joint matrices and its own skin. The
// range test subtracts instead of adding, so a huge offset cannot overflow: with 100 matrices,
// offset 90 and 20 joints, 20 > 10 is refused. The offset test comes first to keep that
// subtraction from going below zero.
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
  // Warns once per mesh, whichever reason comes first; later refusals of the same mesh are silent.
  if (!std::exchange(skin_warned_[d.mesh.value], true))
    spdlog::warn("render: a skinned draw of mesh {} is skipped: {}", d.mesh.value, why);
  return false;
}

namespace {
// Compares bytes, not values: a NaN equals itself, so it does not count as a change every frame,
// while 0.0 and -0.0 differ. It suits only types without padding, whose bytes are unspecified.
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Bit for bit (so what is packed from them is too); LightData has padding.
bool same_light(const LightData& a, const LightData& b) {
  // Fields are compared one by one, so a field added to LightData must be added here too, or
  // changing it alone would leave the packed lights stale.
  const CascadeSettings &ca = a.cascades, &cb = b.cascades;
  return a.kind == b.kind && same_bits(a.color, b.color) && same_bits(a.intensity, b.intensity) &&
         same_bits(a.position, b.position) && same_bits(a.direction, b.direction) && same_bits(a.range, b.range) &&
         same_bits(a.radius, b.radius) &&
         same_bits(a.inner_angle, b.inner_angle) && same_bits(a.outer_angle, b.outer_angle) &&
         a.render_layers == b.render_layers && a.shadows == b.shadows &&
         same_bits(a.shadow_depth_bias, b.shadow_depth_bias) && same_bits(a.shadow_normal_bias, b.shadow_normal_bias) &&
         ca.count == cb.count && same_bits(ca.min_distance, cb.min_distance) &&
         same_bits(ca.max_distance, cb.max_distance) && same_bits(ca.first_cascade_far_bound, cb.first_cascade_far_bound) &&
         same_bits(ca.overlap_proportion, cb.overlap_proportion) && a.volumetric == b.volumetric &&
         same_bits(a.soft_shadow_size, b.soft_shadow_size) && a.contact_shadows == b.contact_shadows &&
         same_bits(a.shadow_near, b.shadow_near);
}
}  // namespace

// A change of the frame's lights or ambient light makes every camera pack its lights again.
void VulkanRenderer::note_lights(const Frame& frame) {
  // The product is what is compared: colour 0.5 at brightness 2 and colour 1 at brightness 1 count
  // as the same ambient light.
  const glm::vec3 ambient = frame.ambient_color * frame.ambient_brightness;
  // The four-iterator form also sees a different number of lights. Order matters as well: swapping
  // two unlike lights bumps the version.
  if (same_bits(ambient, kept_ambient_) &&
      std::equal(frame.lights.begin(), frame.lights.end(), kept_lights_.begin(), kept_lights_.end(), same_light))
    return;
  kept_lights_ = frame.lights;
  kept_ambient_ = ambient;
  ++lights_version_;
}

// Draws one frame: waits for the last one, sizes and fills the shared buffers, then records,
// submits and presents. Whatever can replace a buffer bound through the view set runs before
// recording starts. If recording a camera fails, what was recorded so far is still submitted and
// the error is returned at the end.
base::Result<void> VulkanRenderer::render(const Frame& frame) {
  // Shifted before any early return, so a call that fails at once counts as one that resolved
  // nothing.
  previous_call_resolved_ = resolved_this_call_;
  resolved_this_call_ = false;
  if (lost_) return fail_lost();
  wait_frame();
  const auto start = std::chrono::steady_clock::now();
  // Rewinding the ring and resetting the pool reuse memory the previous frame was reading, so both
  // must follow wait_frame.
  ring_cursor_ = 0;
  vkResetDescriptorPool(device_, frame_pool_, 0);
  TW_TRY_VOID(begin_compute_frame());
  stats_.draws = 0;
  stats_.draw_commands = 0;
  stats_.instances = 0;
  stats_.gpu_clusterings = 0;
  stats_.overlay_pixels = 0;
  held_pictures_.clear();
  recording_views_.clear();
  counting_ = Counting::None;
  frame_delta_seconds_ = frame.delta_seconds;
  hidden_ = frame.hidden;
  prune_post_states();

  std::vector<const CameraView*> cameras;
  for (const CameraView& c : frame.cameras) cameras.push_back(&c);
  // The stable sort keeps cameras of equal order in the sequence the frame lists them.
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
  // Each shadowed directional light, up to the limit, takes kMaxCascades views, while all shadowed
  // local lights share one fixed set of layers. One such local light is enough to need the whole
  // set.
  shadow_views = shadowed_directional * kMaxCascades + (shadowed_local ? kLocalShadowLayers : 0);
  if (shadowed_directional > 0)
    TW_TRY_VOID(ensure_shadow_array(directional_shadow_maps_,
                                    std::clamp<std::uint32_t>(frame.directional_shadow_map_size, 64, 8192),
                                    shadowed_directional * kMaxCascades, 4));
  if (shadowed_local) TW_TRY_VOID(ensure_shadow_array(local_shadow_maps_, kLocalShadowMapSize, kLocalShadowLayers, 5));
  write_probe_bindings(frame.reflection_probes);
  write_volume_bindings(frame.irradiance_volumes);
  TW_TRY_VOID(upload_material_table());
  TW_TRY_VOID(reserve_records(frame.draws.size()));
  resolve_draws(frame);
  // Allows each camera to draw each item twice itself and once per shadow view: 100 draws, 2
  // cameras and 4 shadow views reserve 100 * 2 * 6 = 1200 indices.
  TW_TRY_VOID(reserve_instances(frame.draws.size() * frame.cameras.size() * (2 + shadow_views)));
  // A render-target overlay is drawn right after the last camera drawing
  // into the same image (before every camera when none does).
  std::vector<std::ptrdiff_t> overlay_after(frame.overlays.size(), -1);
  for (std::size_t o = 0; o < frame.overlays.size(); ++o)
    for (std::size_t c = 0; c < cameras.size(); ++c)
      if (!frame.overlays[o].window_target && !cameras[c]->window_target &&
          cameras[c]->target_image == frame.overlays[o].target_image)
        overlay_after[o] = static_cast<std::ptrdiff_t>(c);
  // While this stays empty, window cameras and overlays are skipped and nothing is presented, but
  // render targets are still drawn.
  std::optional<std::uint32_t> swap_index;
  if (wants_window && surface_ != VK_NULL_HANDLE) {
    TW_TRY_VOID(ensure_swapchain());
    if (swapchain_ != VK_NULL_HANDLE) {
      std::uint32_t index = 0;
      VkResult r = vkAcquireNextImageKHR(device_, swapchain_, UINT64_MAX, acquire_semaphore_, VK_NULL_HANDLE, &index);
      // An out-of-date swapchain hands over no image, so the window is skipped this time. A
      // suboptimal one does, and its semaphore will be signalled, so the image is used and the
      // swapchain only marked for renewal.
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

  // The contact mask holds the largest target of the cameras that march
  // contact shadows; the prepass depth that of the cameras that give it to
  // their materials.
  std::uint32_t contact_w = 0, contact_h = 0, depth_w = 0, depth_h = 0;
  for (const CameraView* cam : cameras) {
    const GpuImage* t = cam->window_target ? (swap_index ? &window_color_ : nullptr) : image(cam->target_image);
    if (!t) continue;
    if (contact_light(*cam, frame.lights)) {
      // Width and height grow separately: targets of 1920x400 and 800x1080 ask for a mask of
      // 1920x1080.
      contact_w = std::max(contact_w, t->width);
      contact_h = std::max(contact_h, t->height);
    }
    // A camera may see a material reading its prepass depth; which it sees is known only once it culls.
    if (copies_prepass_depth(*cam) || (any_depth_reading_program_ && supported_samples(cam->msaa_samples) == 1)) {
      depth_w = std::max(depth_w, t->width);
      depth_h = std::max(depth_h, t->height);
    }
  }
  if (contact_w > 0) TW_TRY_VOID(ensure_contact_mask(contact_w, contact_h));
  if (depth_w > 0) TW_TRY_VOID(ensure_prepass_depth(depth_w, depth_h));

  VkCommandBuffer cmd = frame_cmd_;
  vkResetCommandBuffer(cmd, 0);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &bi);
  // Copies are recorded ahead of all drawing, so this frame's draws can already use the uploaded
  // data.
  record_uploads(cmd);
  pending_spans_.clear();
  // Queries must be reset before they are written again; the whole pool is reset since the number
  // of spans is not known yet.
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
  if (result) result = record_compute(cmd, frame, std::nullopt);
  for (std::size_t ci = 0; ci < cameras.size() && result; ++ci) {
    const CameraView* cam = cameras[ci];
    // Compute work tied to an order runs once, ahead of the first camera with it: orders 0, 0, 1
    // record it before the first and third cameras.
    if (ci == 0 || cameras[ci - 1]->order != cam->order) {
      result = record_compute(cmd, frame, cam->order);
      if (!result) break;
    }
    GpuImage* target = nullptr;
    if (cam->window_target) {
      if (!swap_index) continue;
      target = &window_color_;
    } else {
      target = image(cam->target_image);
      if (target == nullptr || !target->render_target) continue;
    }
    const auto span = open_span(cmd, cam->gpu_span.empty() ? fmt::format("cam{}", cam->order) : cam->gpu_span);
    result = draw_camera(cmd, frame, *cam, *target);
    // Closed before the result is checked, because the command buffer is submitted even after a
    // failure and wait_frame waits for both queries of the span.
    close_span(cmd, span);
    if (!result) break;
    // Render targets are left ready to be sampled by later cameras and frames.
    if (target->render_target) transition(cmd, *target, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    if (cam->cube_copy_target && target->render_target) copy_to_cube_face(cmd, *cam, *target);
    result = target_overlays(static_cast<std::ptrdiff_t>(ci));
  }
  if (swap_index && result) {
    bool cameras_drew = false;
    for (const CameraView* cam : cameras) cameras_drew |= cam->window_target;
    result = draw_window_overlays(cmd, frame, cameras_drew);
  }
  // Runs even if a camera failed: an acquired image goes back to the swapchain by being presented,
  // and presenting needs it in the present layout.
  if (swap_index) {
    transition(cmd, window_color_, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // A temporary wrapper that lets transition() handle the swapchain image. Starting from an
    // undefined layout discards the old contents, which the blit covers entirely.
    GpuImage swap_img;
    swap_img.image = swapchain_images_[*swap_index];
    swap_img.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    transition(cmd, swap_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageBlit blit{};
    blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // Source and destination have the same extent, so texels map one to one. A blit, unlike a
    // plain image copy, also converts between differing formats.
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
  // On failure the uploads go back in front of any newer ones, keeping their order. frame_pending_
  // stays false, or the next wait_frame would wait forever on a fence that nothing signals.
  if (const VkResult r = vkQueueSubmit(queue_, 1, &si, frame_fence_); r != VK_SUCCESS) {
    // Nothing was copied: the next frame records the uploads again.
    pending_uploads_.insert(pending_uploads_.begin(), uploads_in_flight_.begin(), uploads_in_flight_.end());
    uploads_in_flight_.clear();
    release_retired();
    return fail_vk("vkQueueSubmit", r);
  }
  frame_pending_ = true;
  stats_.pipelines_compiling = jobs_running();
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
    // Neither result is an error for the caller: the swapchain is marked and dealt with the next
    // time a frame wants the window.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) swapchain_dirty_ = true;
    else if (r != VK_SUCCESS) return fail_vk("vkQueuePresentKHR", r);
  }
  return result;
}

// Starts a named GPU timing span; span 3 writes queries 6 and 7. With timing off or the pool full
// it returns nothing, which close_span accepts and ignores, so callers need no check.
std::optional<std::uint32_t> VulkanRenderer::open_span(VkCommandBuffer cmd, std::string name) {
  if (!gpu_timing_ || pending_spans_.size() >= kMaxSpans) return std::nullopt;
  const auto span = static_cast<std::uint32_t>(pending_spans_.size());
  vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span);
  pending_spans_.push_back(std::move(name));
  return span;
}

void VulkanRenderer::close_span(VkCommandBuffer cmd, std::optional<std::uint32_t> span) {
  if (span) vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * *span + 1);
}

// Reads layer 0 back as 8-bit RGBA. Images in the HDR format have 8 bytes a texel and are
// converted below; others are taken as 4 bytes a texel and passed on unchanged.
base::Result<Image> VulkanRenderer::read_image(GpuImage& img) {
  if (lost_) return fail_lost();
  const bool hdr = img.format == kHdrFormat;
  // A target never drawn stays where the copy left it.
  std::vector<std::uint8_t> bytes =
      TW_TRY(read_layer_bytes(img, 0, hdr ? 8 : 4, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL));
  Image out;
  out.format = ImageFormat::Rgba8Srgb;
  out.width = img.width;
  out.height = img.height;
  const std::uint8_t* p = bytes.data();
  if (hdr) {
    // Half-float linear texels, clamped and encoded as 8-bit sRGB (alpha linear).
    const std::size_t n = std::size_t{img.width} * img.height;
    out.data.resize(n * 4);
    const auto* h = reinterpret_cast<const std::uint16_t*>(p);
    for (std::size_t i = 0; i < n * 4; ++i) {
      const float raw = glm::unpackHalf1x16(h[i]);
      const float v = raw > 0.0f ? std::min(raw, 1.0f) : 0.0f;  // NaN reads as 0
      // Every fourth value is alpha and skips the sRGB curve. A colour of 0.5 encodes to about
      // 0.735 and is stored as 188, while an alpha of 0.5 is stored as 128.
      const float e = (i % 4 == 3) ? v : (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f);
      out.data[i] = static_cast<std::uint8_t>(std::lround(e * 255.0f));
    }
  } else {
    out.data = std::move(bytes);
  }
  return out;
}

base::Result<Image> VulkanRenderer::read_target(ImageId id) {
  if (lost_) return fail_lost();
  GpuImage* img = image(id);
  if (img == nullptr || !img->render_target) return base::fail("render: not a render target");
  return read_image(*img);
}

// Reads window_color_, not the swapchain image, so the last picture stays readable after it has
// been presented.
base::Result<Image> VulkanRenderer::read_window() {
  if (lost_) return fail_lost();
  if (!window_drawn_ || !window_color_.image) return base::fail("render: nothing has been drawn to the window");
  return read_image(window_color_);
}

}  // namespace eng::render::vulkan
