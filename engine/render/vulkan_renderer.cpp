// The Vulkan 1.3 renderer: dynamic rendering, one frame in flight, every
// target an image of our own (the window's frame is blitted to the swapchain).
#include <vulkan/vulkan.h>

// Vulkan structs are filled field by field after their sType.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/renderer.hpp"

namespace eng::render {

namespace {

// Evaluates the call once and, on anything but VK_SUCCESS, returns from the enclosing method with
// fail_vk's error, which quotes the call's own text. Positive codes such as VK_SUBOPTIMAL_KHR
// count as failures here too, so acquire and present test their results by hand. The return is
// immediate, so where something must be released first, as after vkAllocateMemory in make_buffer,
// the VkResult is also kept and tested by hand.
#define TW_VK(call)                                         \
  do {                                                      \
    VkResult tw_vk_r_ = (call);                             \
    if (tw_vk_r_ != VK_SUCCESS) return fail_vk(#call, tw_vk_r_); \
  } while (0)

// Validation messages, collected for the app's render error handling.
struct DebugSink {
  // Points at the renderer's own stats_. init sets it before the messenger exists, because
  // debug_callback dereferences it without a null check.
  FrameStats* stats = nullptr;
  // Held by debug_callback while it appends and by take_validation_messages while it drains, since
  // Vulkan may run the callback on whichever thread made the offending call.
  std::mutex mutex;
  // Holds error texts only, as warnings just go to the log. It grows until
  // take_validation_messages empties it.
  std::vector<std::string> messages;
};

// Shared by render targets and the window's colour image. read_image relies on it: it copies 4
// bytes per pixel and labels the result Rgba8Srgb, so a change of format here must be matched
// there.
constexpr VkFormat kTargetFormat = VK_FORMAT_R8G8B8A8_SRGB;
// Format of the intermediate that HDR cameras draw into. Values above 1 survive while drawing and
// blending, and are clamped when draw_camera blits the result to the 8-bit target.
constexpr VkFormat kHdrFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
// Has no stencil part, so depth images use the depth aspect alone and pipeline_for declares no
// stencil format.
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;
// Array length inside LightsBlock, so the shaders' block must declare the same number. Directional
// lights past the eighth that a camera sees are dropped, in the order the frame lists them.
constexpr std::uint32_t kMaxDirectional = 8;
// Array length inside LightsBlock as well. When a camera sees more point and spot lights than
// this, draw_camera keeps the 64 nearest to the eye.
constexpr std::uint32_t kMaxLocal = 64;
// 4 << 20 is 4194304 bytes, shared by the cameras of one frame. Each camera that gets drawn takes
// one view block and one light block from it through push_uniform.
constexpr VkDeviceSize kFrameRingBytes = 4u << 20;

// The Srgb formats make the sampler decode to linear, the Unorm ones hand values through as
// stored. BC1 maps to the RGBA variant, which keeps its one-bit alpha. There is no default case,
// so a compiler with switch warnings on points out a new enumerator; the final return serves
// values outside the enum.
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
  }
  return VK_FORMAT_R8G8B8A8_SRGB;
}

// ClampToBorder reads the border colour that sampler_for fixes at transparent black. A value
// outside the enum falls back to repeating.
VkSamplerAddressMode to_vk(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::ClampToBorder: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
  }
  return VK_SAMPLER_ADDRESS_MODE_REPEAT;
}

// Covers magnification and minification only. Filtering between mip levels has its own Vulkan enum
// and is mapped inside sampler_for.
VkFilter to_vk(FilterMode f) { return f == FilterMode::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

// The result goes to vkCmdSetCullMode while recording and is not baked into a pipeline, so
// materials that differ only in culling share one pipeline.
VkCullModeFlags to_vk(CullMode c) {
  switch (c) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_BACK_BIT;
}

// Interleaved vertex of every GPU mesh; missing attributes get neutral values.
struct Vertex {
  // Plain float arrays give the struct fixed offsets without depending on how glm aligns its
  // types; create_mesh fills them with memcpy and pipeline_for describes them with offsetof.
  float position[3];
  float normal[3];
  float tangent[4];
  float uv0[2];
  // Takes the values of uv0, not zero, when the mesh has no second set, so a shader that reads the
  // second set still gets usable coordinates.
  float uv1[2];
  float color[4];
  // Passed to the shader as unsigned integers (R16G16B16A16_UINT), so the shader input must be an
  // integer vector. The neutral value is joint 0 with full weight on the first slot.
  std::uint16_t joints[4];
  float weights[4];
};
// 12 + 12 + 16 + 8 + 8 + 16 + 8 + 16 = 96 bytes with no padding. The stride comes from sizeof, so
// padding that slipped in would enlarge every mesh buffer; this stops the build instead.
static_assert(sizeof(Vertex) == 96);

// std140 mirrors of the shader blocks.
struct ViewBlock {
  // Four matrices and four vec4s, 4 * 64 + 4 * 16 = 320 bytes. Members made only of 16-byte
  // columns need no std140 padding, so the C++ layout and the shader's layout agree; a lone float
  // or vec3 added here could break that.
  glm::mat4 view_from_world;
  glm::mat4 clip_from_view;
  glm::mat4 clip_from_world;
  glm::mat4 world_from_clip;
  glm::vec4 camera_position;
  // Stays zero for a camera without fog, as does fog_params.
  glm::vec4 fog_color;
  // x selects the falloff: 0 for no fog, 1 linear, 2 exponential, 3 exponential squared. For
  // linear, y and z are the start and end distances; for the other two, y is the density.
  glm::vec4 fog_params;
  // Exposure, skybox brightness, then the viewport's width and height in pixels after clipping to
  // the target.
  glm::vec4 misc;
};
// The direction points from the surface to the light, the reverse of LightData's direction, and
// the colour already includes the intensity. Both w components are zero.
struct DirectionalBlock {
  glm::vec4 direction_to_light;
  glm::vec4 color;
};
struct LocalBlock {
  // The range in w is raised to at least 0.001 when the block is filled, so a shader that divides
  // by it does not meet zero.
  glm::vec4 position_range;
  glm::vec4 color;
  glm::vec4 spot_direction;
  // x is 1 for a spot light; y and z are the scale and offset that turn the cosine of the angle
  // off the axis into a 0 to 1 cone factor. A light of another kind leaves it all zero.
  glm::vec4 spot_params;
};
struct LightsBlock {
  // x counts the directional lights and y the local ones; z and w stay zero. Array entries beyond
  // the counts are zero-filled.
  glm::uvec4 counts;
  glm::vec4 ambient;
  DirectionalBlock directional[kMaxDirectional];
  LocalBlock local[kMaxLocal];
};
// Filled by standard_block and copied whole into the material's uniform buffer at binding 0. The
// packing of params0, params1 and the flag bits is a contract with the standard shader, so both
// sides change together.
struct StandardBlock {
  glm::vec4 base_color;
  glm::vec4 emissive;
  glm::vec4 params0;
  glm::vec4 params1;
  glm::uvec4 flags;
};
// Sent for each draw as push constants. The normal matrix is three vec4s because a mat3's columns
// are spaced 16 bytes apart in a shader block; w is unused padding.
struct MeshPush {
  glm::mat4 world_from_local;
  glm::vec4 normal_matrix[3];
};
// 64 + 48 = 112 bytes, within the 128 bytes of push constants that every Vulkan device must offer.
// There are 16 bytes left before a device may refuse the pipeline layout.
static_assert(sizeof(MeshPush) == 112);

// A bundle of plain handles with no destructor: copying it copies the handles, not the memory.
// Exactly one copy, the one kept in a map or member, may be handed to free_buffer.
struct Buffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  // The size asked for, not the possibly larger size allocated. update_material compares it with
  // the new block, and push_uniform and the overlay upload test against it for room.
  VkDeviceSize size = 0;
  // Set for host-visible buffers for as long as they live, and null for device-local ones, which
  // are filled by a staging copy.
  void* mapped = nullptr;
};

// Like Buffer, this copies by handle and is released by an explicit free_image. make_image fills
// all but the sampler and the render_target flag, which the callers set.
struct GpuImage {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;  // owned by the sampler cache
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT;
  std::uint32_t width = 0, height = 0, mips = 1, layers = 1;
  bool cube = false;
  // Marks images that cameras and overlays may draw into and that read_target will read. Other
  // uploaded images are refused because they lack the needed usage flags.
  bool render_target = false;
  // The layout the whole image will have once the commands recorded so far have run. transition
  // updates it while recording, so command buffers must be submitted in the order they were
  // recorded.
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// One buffer holds both streams: vertices from byte 0, then indices from index_offset. The centre
// and radius are in the mesh's own space and are moved to world space per draw for culling.
struct GpuMesh {
  Buffer buffer;
  VkDeviceSize index_offset = 0;
  std::uint32_t count = 0;  // indices, or vertices when not indexed
  bool indexed = false;
  VkIndexType index_type = VK_INDEX_TYPE_UINT16;
  glm::vec3 center{0};
  float radius = 0;  // of the bounding sphere around center
};

// A shader pair with the layouts derived from its interface. Programs are shared between materials
// and live until shutdown, so the index of one stays valid for the renderer's life.
struct Program {
  VkShaderModule vert = VK_NULL_HANDLE;
  VkShaderModule frag = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  // Whether set 1 has a uniform block at binding 0. Textures start at binding 1 either way, so a
  // shader's texture numbers do not shift when there is no block.
  bool has_ubo = false;
  std::uint32_t textures = 0;
  bool standard_vertex = false;  // positions come straight from the mesh: safe to cull by its bounds
};

// Holds the values set per material while recording (cull mode, depth bias), the alpha mode that
// picks the pipeline and the draw list, and the material's own descriptor set. The set and the
// uniform buffer belong to this entry and are freed by destroy_material.
struct GpuMaterial {
  std::uint32_t program = 0;  // index into programs_
  AlphaMode alpha;
  CullMode cull = CullMode::Back;
  float depth_bias = 0;
  Buffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
  // The pool the set came from. vkFreeDescriptorSets needs that very pool, and there may be
  // several.
  VkDescriptorPool pool = VK_NULL_HANDLE;
  // Fixed at creation. It decides which update_material overload accepts the material, and an
  // overlay batch may name only a custom one.
  bool custom = false;
  std::vector<ImageId> textures;  // what the set points at, for re-writes
};

// The choices baked into a pipeline object. Cull mode, depth bias, viewport and scissor are
// dynamic state and so are left out, which keeps the number of pipelines small.
struct PipelineKey {
  std::uint32_t program;
  AlphaModeKind blend;
  VkFormat color_format;
  bool skybox;
  // Gives the ordering std::map needs, comparing members in their declared order. A new member
  // takes part by itself, so pipelines that differ in it are kept apart.
  auto operator<=>(const PipelineKey&) const = default;
};

// Receives errors and warnings, the two severities init asks for. Errors are counted, stored and
// logged; warnings are only logged. The return value is VK_FALSE on every path, since VK_TRUE
// would make the layer abort the Vulkan call that triggered the message.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // Every mesh carries the whole vertex layout; shaders that read less are fine.
  if (data->pMessageIdName && std::strstr(data->pMessageIdName, "OutputNotConsumed")) return VK_FALSE;
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    auto* sink = static_cast<DebugSink*>(user);
    std::lock_guard lock(sink->mutex);
    sink->stats->validation_errors++;
    sink->messages.emplace_back(data->pMessage);
    spdlog::error("render: validation: {}", data->pMessage);
  } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
    spdlog::warn("render: validation: {}", data->pMessage);
  }
  return VK_FALSE;
}

// Builds a right-handed projection for a view that looks down -z, with depth from 0 at near to 1
// at far. For near 1 and far 11, m[2][2] and m[3][2] are both -1.1: z = -1 gives 1.1 - 1.1 = 0,
// and z = -11 gives 12.1 - 1.1 = 11, which divided by w = 11 is 1. The angle is in radians, and
// glm indexes column first.
glm::mat4 perspective_rh_zo(float fov_y, float aspect, float near, float far) {
  // The cotangent of half the vertical angle. A 90 degree angle gives 1, and with an aspect of 2
  // the horizontal scale becomes 0.5.
  const float f = 1.0f / std::tan(fov_y / 2);
  glm::mat4 m(0.0f);
  m[0][0] = f / aspect;
  m[1][1] = f;
  m[2][2] = far / (near - far);
  // Makes clip-space w equal to minus the view-space z, the distance ahead of the camera, so the
  // perspective divide shrinks far things.
  m[2][3] = -1.0f;
  m[3][2] = near * far / (near - far);
  return m;
}

// Owns the Vulkan objects through handles in its maps and hands out numeric ids for them. render
// records and submits one frame without waiting for it; the next call that touches something the
// GPU may still read goes through wait_frame first. Once lost_ is set, the calls that would use
// the device return an error or do nothing.
class VulkanRenderer final : public Renderer {
 public:
  // Also cleans up after an init that failed part-way, since Renderer::create drops the object
  // then; shutdown branches on whether a device exists yet.
  ~VulkanRenderer() override { shutdown(); }

  // Brings things up in dependency order: instance, debug messenger, window surface, physical
  // device, logical device, then the neutral textures and built-in programs. Returns at the first
  // failure and leaves the cleanup to the destructor.
  base::Result<void> init(const RendererConfig& config);

  const DeviceInfo& device() const override { return info_; }
  ShaderRegistry& shaders() override { return shaders_; }
  base::Result<void> compile_all_shaders() override;

  base::Result<MeshId> create_mesh(const Mesh& mesh) override;
  void destroy_mesh(MeshId id) override;
  base::Result<ImageId> create_image(const Image& image) override;
  base::Result<ImageId> create_render_target(std::uint32_t width, std::uint32_t height) override;
  void destroy_image(ImageId id) override;
  base::Result<MaterialId> create_material(const StandardMaterialDesc& desc) override;
  base::Result<MaterialId> create_material(const CustomMaterialDesc& desc) override;
  template <class Desc>
  base::Result<MaterialId> register_material(GpuMaterial m, const Desc& desc);
  base::Result<void> update_material(MaterialId id, const StandardMaterialDesc& desc) override;
  base::Result<void> update_material(MaterialId id, const CustomMaterialDesc& desc) override;
  void destroy_material(MaterialId id) override;

  bool has_window() const override { return surface_ != VK_NULL_HANDLE; }
  // Only records the size and marks the swapchain stale; the rebuild waits for the next frame that
  // draws to the window. The size recorded here is used only where the surface does not dictate
  // its own.
  void resize_window(std::uint32_t width, std::uint32_t height) override {
    if (width != window_width_ || height != window_height_) {
      window_width_ = width;
      window_height_ = height;
      swapchain_dirty_ = true;
    }
  }
  void set_present_mode(PresentMode mode) override {
    if (mode != present_mode_) {
      present_mode_ = mode;
      swapchain_dirty_ = true;
    }
  }

  // timestamp_period_ is non-zero only when create_device also made the query pool, so gpu_timing_
  // being true implies that query_pool_ is valid. Asking for timing on a device without timestamps
  // leaves it off without an error.
  void set_gpu_timing(bool on) override {
    gpu_timing_ = on && timestamp_period_ > 0;
    if (!gpu_timing_) stats_.gpu_spans.clear();
  }
  // Affects only how many images the next swapchain asks for; the renderer itself still has one
  // frame in flight. Zero means the default of 2 chosen in ensure_swapchain.
  void set_frame_latency(std::uint32_t frames) override {
    if (frames != frame_latency_) {
      frame_latency_ = frames;
      swapchain_dirty_ = true;
    }
  }
  base::Result<void> render(const Frame& frame) override;
  base::Result<Image> read_target(ImageId id) override;
  base::Result<Image> read_window() override;
  // Leaves frame_pending_ set. The fence is signalled by then, so the next wait_frame returns from
  // its wait at once and still collects the timings.
  void wait_idle() override {
    if (device_ && !lost_) vkDeviceWaitIdle(device_);
  }
  const FrameStats& stats() const override { return stats_; }
  RenderErrorKind last_error_kind() const override { return last_kind_; }
  // Swaps in an empty list under the lock, so each message is handed out once and none that
  // arrives meanwhile is lost.
  std::vector<std::string> take_validation_messages() override {
    std::lock_guard lock(debug_.mutex);
    return std::exchange(debug_.messages, {});
  }
  // The maps still hold their entries after shutdown, with handles that no longer exist. Setting
  // lost_ is what keeps later calls from using them. The destructor's own shutdown then finds
  // neither device nor instance and does nothing.
  void destroy_device() override {
    if (device_ == VK_NULL_HANDLE) return;
    spdlog::warn("render: destroying the GPU device on request");
    shutdown();
    lost_ = true;
  }

 private:
  base::Result<void> pick_device();
  base::Result<void> create_device();
  base::Result<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags flags);
  base::Result<Buffer> make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, bool host);
  void free_buffer(Buffer& b);
  base::Result<GpuImage> make_image(VkFormat format, std::uint32_t w, std::uint32_t h, std::uint32_t mips,
                                    std::uint32_t layers, bool cube, VkImageUsageFlags usage,
                                    VkImageAspectFlags aspect);
  void free_image(GpuImage& img);
  base::Result<VkCommandBuffer> begin_one_shot();
  base::Result<void> end_one_shot(VkCommandBuffer cmd);
  void transition(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout);
  VkSampler sampler_for(const ImageSampler& s);
  base::Result<std::uint32_t> program_for(const std::string& vert, const std::string& frag, bool has_ubo,
                                          std::uint32_t textures);
  base::Result<VkShaderModule> shader_module(const std::string& path);
  base::Result<VkPipeline> pipeline_for(const PipelineKey& key);
  base::Result<VkDescriptorSet> allocate_material_set(VkDescriptorSetLayout layout, VkDescriptorPool& pool_out);
  base::Result<void> write_material_set(GpuMaterial& m, std::span<const ImageId> textures,
                                        std::span<const ImageId> fallbacks);
  // Null for an unknown id. The pointer leads into an unordered_map, whose elements do not move on
  // insertion, so it holds until that very image is destroyed.
  GpuImage* image(ImageId id) {
    auto it = images_.find(id.value);
    return it == images_.end() ? nullptr : &it->second;
  }
  void wait_frame();
  base::Result<void> ensure_swapchain();
  void destroy_swapchain();
  GpuImage* depth_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err);
  GpuImage* hdr_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err);
  base::Result<VkDeviceSize> push_uniform(const void* data, std::size_t size);
  base::Result<void> draw_camera(VkCommandBuffer cmd, const Frame& frame, const CameraView& cam, GpuImage& target);
  base::Result<VkPipeline> overlay_pipeline_for(std::uint32_t program, VkFormat format);
  base::Result<void> upload_overlay_vertices(const Frame& frame);
  base::Result<void> draw_overlay(VkCommandBuffer cmd, const Overlay& overlay, VkDeviceSize vertex_offset,
                                  GpuImage& target);
  base::Result<Image> read_image(GpuImage& img);
  void shutdown();

  DeviceInfo info_;
  ShaderRegistry shaders_;
  FrameStats stats_;
  DebugSink debug_;
  // Changes only in fail_vk and fail_lost. Errors made straight from base::fail, such as a bad id,
  // leave the kind of the last Vulkan failure in place.
  RenderErrorKind last_kind_ = RenderErrorKind::Internal;
  // Goes from false to true and never back: a lost device is not rebuilt in place, so a new
  // renderer is needed.
  bool lost_ = false;

  // Turns a VkResult into an error and, as a side effect, records its kind; device loss also sets
  // lost_. It returns std::unexpected, so one helper fits methods with different Result types.
  std::unexpected<base::Error> fail_vk(const char* what, VkResult r) {
    switch (r) {
      case VK_ERROR_DEVICE_LOST: last_kind_ = RenderErrorKind::DeviceLost; lost_ = true; break;
      case VK_ERROR_OUT_OF_HOST_MEMORY:
      case VK_ERROR_OUT_OF_DEVICE_MEMORY: last_kind_ = RenderErrorKind::OutOfMemory; break;
      default: last_kind_ = RenderErrorKind::Internal; break;
    }
    return base::fail(fmt::format("vulkan: {} failed ({})", what, static_cast<int>(r)));
  }
  std::unexpected<base::Error> fail_lost() {
    last_kind_ = RenderErrorKind::DeviceLost;
    return base::fail("render: the GPU device is lost");
  }

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties props_{};
  VkPhysicalDeviceMemoryProperties memory_props_{};
  VkDevice device_ = VK_NULL_HANDLE;
  std::uint32_t queue_family_ = 0;
  VkQueue queue_ = VK_NULL_HANDLE;
  VkCommandPool command_pool_ = VK_NULL_HANDLE;
  VkCommandBuffer frame_cmd_ = VK_NULL_HANDLE;
  VkFence frame_fence_ = VK_NULL_HANDLE;
  // True between a submit and the wait for it. The fence starts unsignalled, so waiting without a
  // submitted frame would block for ever; wait_frame tests this flag first.
  bool frame_pending_ = false;

  // Layout of set 0, built into each program's pipeline layout. Because it is the same object
  // everywhere, one binding of view_set_ stays valid when the program changes.
  VkDescriptorSetLayout view_layout_ = VK_NULL_HANDLE;
  VkDescriptorPool view_pool_ = VK_NULL_HANDLE;
  VkDescriptorSet view_set_ = VK_NULL_HANDLE;
  VkDescriptorPool frame_pool_ = VK_NULL_HANDLE;  // reset every frame
  // A permanently mapped uniform buffer refilled from the start each frame. With one frame in
  // flight, and wait_frame run before the refill, the GPU has finished reading the old contents by
  // then.
  Buffer ring_;
  VkDeviceSize ring_cursor_ = 0;

  // New sets come from the last pool only. Earlier pools stay because sets in use still live in
  // them.
  std::vector<VkDescriptorPool> material_pools_;
  std::map<std::tuple<int, int, int, int, int, int, int>, VkSampler> samplers_;
  // Compiled shaders by path, shared between programs. A path is compiled once, so source changed
  // in the registry later does not reach a module that already exists.
  std::map<std::string, VkShaderModule, std::less<>> modules_;
  // Referred to by index, not pointer, because push_back may move the elements.
  std::vector<Program> programs_;
  std::map<std::tuple<std::string, std::string, bool, std::uint32_t>, std::uint32_t> program_index_;
  // Filled on demand, so the first draw with a new combination pays for building its pipeline.
  std::map<PipelineKey, VkPipeline> pipelines_;
  std::uint32_t standard_program_ = 0;
  std::uint32_t skybox_program_ = 0;

  // One counter serves meshes, images and materials, and the numbers of destroyed ones are not
  // handed out again, so a stale id misses in the maps.
  std::uint32_t next_id_ = 1;
  std::unordered_map<std::uint32_t, GpuMesh> meshes_;
  std::unordered_map<std::uint32_t, GpuImage> images_;
  std::unordered_map<std::uint32_t, GpuMaterial> materials_;
  // Stand in for unset texture slots. destroy_image refuses them, because materials and overlays
  // look them up without having created them.
  ImageId white_, flat_normal_, black_cube_;

  // One depth image per target size, kept until shutdown and shared by cameras whose targets have
  // that size. Sharing works because each camera clears its depth first and does not keep it
  // afterwards.
  std::map<std::pair<std::uint32_t, std::uint32_t>, GpuImage> depth_images_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, GpuImage> hdr_images_;

  // The 2-D overlay pass: its stock program (made on first use), pipelines by
  // program and target format, one texture set per sampled image, and a
  // host-visible vertex buffer refilled every frame.
  std::optional<std::uint32_t> overlay_program_;
  std::map<std::pair<std::uint32_t, VkFormat>, VkPipeline> overlay_pipelines_;
  // Keyed by image id. A set points at the image's view, so destroy_image frees the entry before
  // the view.
  std::unordered_map<std::uint32_t, std::pair<VkDescriptorSet, VkDescriptorPool>> overlay_sets_;
  Buffer overlay_vertices_;
  // Byte offset of each overlay's first vertex in overlay_vertices_, parallel to the frame's
  // overlay list and rebuilt by upload_overlay_vertices.
  std::vector<VkDeviceSize> overlay_offsets_;

  // Window.
  std::function<std::uint64_t(void*)> create_surface_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  std::vector<VkImage> swapchain_images_;
  std::vector<VkImageLayout> swapchain_layouts_;
  VkExtent2D swapchain_extent_{0, 0};
  // Signalled when the acquired swapchain image is free to write; the frame's submit waits on it.
  // present_semaphore_ is signalled by that submit, and presentation waits on it.
  VkSemaphore acquire_semaphore_ = VK_NULL_HANDLE;
  VkSemaphore present_semaphore_ = VK_NULL_HANDLE;
  // Window cameras and window overlays draw here, and render then blits it to the swapchain image.
  // read_window can therefore read a frame back after the swapchain image has gone to the display.
  GpuImage window_color_;
  // Cleared whenever window_color_ is made anew, so read_window refuses an image whose pixels have
  // not been drawn yet.
  bool window_drawn_ = false;
  std::uint32_t window_width_ = 0, window_height_ = 0;
  PresentMode present_mode_ = PresentMode::AutoVsync;
  std::uint32_t frame_latency_ = 0;
  // GPU timing: a query pool with two timestamps per camera span.
  static constexpr std::uint32_t kMaxSpans = 64;
  VkQueryPool query_pool_ = VK_NULL_HANDLE;
  float timestamp_period_ = 0;  // nanoseconds per tick; 0 without timestamps
  // Has a one for each valid timestamp bit. Applied to the difference of two ticks, it gives the
  // right length even when the counter wrapped between them.
  std::uint64_t timestamp_mask_ = 0;
  bool gpu_timing_ = false;
  std::vector<std::string> pending_spans_;  // names of the spans in the frame in flight
  bool swapchain_dirty_ = true;
};

// ---------------------------------------------------------------------------
// Instance and device.

base::Result<void> VulkanRenderer::init(const RendererConfig& config) {
  create_surface_ = config.create_surface;
  window_width_ = config.window_width;
  window_height_ = config.window_height;
  present_mode_ = config.present_mode;
  register_builtin_shaders(shaders_);
  register_overlay_shaders(shaders_);

  // The two calls are the usual Vulkan pattern: the first gets the count, the second fills an
  // array of that size.
  std::uint32_t layer_count = 0;
  vkEnumerateInstanceLayerProperties(&layer_count, nullptr);
  std::vector<VkLayerProperties> layers(layer_count);
  vkEnumerateInstanceLayerProperties(&layer_count, layers.data());
  // Asking for validation on a machine without the layer is not an error; the renderer then runs
  // without messages.
  const bool want_validation = config.validation;
  bool validation = false;
  for (const auto& l : layers)
    if (want_validation && std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0) validation = true;

  std::vector<const char*> extensions;
  // The pointers lead into config's strings, which outlive vkCreateInstance. Copies in local
  // strings would dangle if they went out of scope before that call.
  for (const std::string& e : config.surface_extensions) extensions.push_back(e.c_str());
  if (validation) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  const char* validation_layer = "VK_LAYER_KHRONOS_validation";

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = config.application_name.c_str();
  app.pEngineName = "tarnwick";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  ici.ppEnabledExtensionNames = extensions.data();
  if (validation) {
    ici.enabledLayerCount = 1;
    ici.ppEnabledLayerNames = &validation_layer;
  }
  TW_VK(vkCreateInstance(&ici, nullptr, &instance_));
  if (validation) {
    VkDebugUtilsMessengerCreateInfoEXT mci{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    mci.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    mci.pfnUserCallback = debug_callback;
    // Must precede the messenger's creation, since messages can arrive from the next Vulkan call
    // on.
    debug_.stats = &stats_;
    mci.pUserData = &debug_;
    // An extension function must be fetched from the instance at run time. If it is missing the
    // renderer carries on without a messenger, and shutdown checks for that.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(instance_, &mci, nullptr, &messenger_);
  }
  if (create_surface_) {
    // The callback receives the instance and returns the surface handle as an integer. From here
    // on the renderer owns the surface and destroys it in shutdown.
    surface_ = reinterpret_cast<VkSurfaceKHR>(create_surface_(instance_));
    if (surface_ == VK_NULL_HANDLE) return base::fail("render: window surface could not be created");
  }
  // Needs the surface already made, since the chosen queue family must be able to present to it.
  // create_device then relies on the physical device and family found here.
  TW_TRY_VOID(pick_device());
  TW_TRY_VOID(create_device());

  // Neutral textures for unset material slots.
  white_ = TW_TRY(create_image(Image::solid(1, 1, {255, 255, 255, 255}, ImageFormat::Rgba8Unorm)));
  // Under the usual 2c - 1 decoding, 128/255 becomes about 0.004 and 255/255 becomes 1, so the
  // normal points straight out of the surface. Unorm matters: sRGB decoding would bend the first
  // two values.
  flat_normal_ = TW_TRY(create_image(Image::solid(1, 1, {128, 128, 255, 255}, ImageFormat::Rgba8Unorm)));
  const std::array<glm::u8vec4, 6> black{};
  black_cube_ = TW_TRY(create_image(Image::solid_cube(1, black, ImageFormat::Rgba8Unorm)));
  // Six textures, at bindings 1 to 6. The order is that of the texture array in the standard
  // update_material.
  standard_program_ =
      TW_TRY(program_for("embedded://eng/render/mesh.vert", "embedded://eng/render/standard.frag", true, 6));
  // No uniform block, one texture: the cube map therefore sits at binding 1, where draw_camera
  // writes it.
  skybox_program_ =
      TW_TRY(program_for("embedded://eng/render/skybox.vert", "embedded://eng/render/skybox.frag", false, 1));
  spdlog::info("render: using {} ({})", info_.name, info_.kind);
  return {};
}

// Picks the best-scoring device that has Vulkan 1.3 and one usable queue family, then fills info_
// with what callers may know about it. Devices that fail a test are passed over, and only finding
// none at all is an error.
base::Result<void> VulkanRenderer::pick_device() {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance_, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance_, &count, devices.data());
  int best_score = -1;
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    // create_device turns on dynamic rendering and synchronization2 through the 1.3 feature
    // struct, and this file calls their core functions, so older devices cannot be used.
    if (p.apiVersion < VK_API_VERSION_1_3) continue;
    std::uint32_t qcount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qcount, nullptr);
    std::vector<VkQueueFamilyProperties> families(qcount);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qcount, families.data());
    std::optional<std::uint32_t> family;
    // Takes the first family with graphics that can also present, when there is a window. One
    // queue then does both jobs, so swapchain images never change queue ownership. Graphics queues
    // support transfers too, which the uploads need.
    for (std::uint32_t i = 0; i < qcount; ++i) {
      if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
      if (surface_ != VK_NULL_HANDLE) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(pd, i, surface_, &present);
        if (!present) continue;
      }
      family = i;
      break;
    }
    if (!family) continue;
    int score = 0;
    switch (p.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: score = 4; break;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: score = 3; break;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: score = 2; break;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: score = 1; break;
      default: score = 0; break;
    }
    // Strictly greater, so the first device listed wins a tie. Starting from -1 lets a device of
    // unknown type, with score 0, be chosen when there is nothing better.
    if (score > best_score) {
      best_score = score;
      physical_ = pd;
      queue_family_ = *family;
      props_ = p;
    }
  }
  if (physical_ == VK_NULL_HANDLE) return base::fail("render: no Vulkan 1.3 device with a graphics queue");
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_props_);
  VkPhysicalDeviceFeatures features;
  vkGetPhysicalDeviceFeatures(physical_, &features);
  info_.name = props_.deviceName;
  switch (props_.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: info_.kind = "discrete"; break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: info_.kind = "integrated"; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: info_.kind = "virtual"; break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: info_.kind = "cpu"; break;
    default: info_.kind = "other"; break;
  }
  info_.api_version = props_.apiVersion;
  // 1 when the feature is missing. sampler_for clamps to this value, so a sampler then never asks
  // for anisotropy, which would be invalid without the feature.
  info_.max_anisotropy = features.samplerAnisotropy ? props_.limits.maxSamplerAnisotropy : 1.0f;
  info_.bc_textures = features.textureCompressionBC == VK_TRUE;
  return {};
}

// Makes the logical device and everything that lives as long as it: queue, command buffer, fence,
// semaphores, the view set with its ring buffer, the per-frame pool and, where possible, the
// timestamp queries. It needs physical_, queue_family_ and info_ from pick_device.
base::Result<void> VulkanRenderer::create_device() {
  float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = queue_family_;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;

  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  f2.pNext = &f13;
  // Only features the device reported are requested, because vkCreateDevice fails on an
  // unsupported one.
  f2.features.samplerAnisotropy = info_.max_anisotropy > 1.0f ? VK_TRUE : VK_FALSE;
  f2.features.textureCompressionBC = info_.bc_textures ? VK_TRUE : VK_FALSE;

  std::vector<const char*> extensions;
  if (surface_ != VK_NULL_HANDLE) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.pNext = &f2;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  dci.ppEnabledExtensionNames = extensions.data();
  TW_VK(vkCreateDevice(physical_, &dci, nullptr, &device_));
  vkGetDeviceQueue(device_, queue_family_, 0, &queue_);

  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets frame_cmd_ be reset alone every frame. Without the flag the whole pool would have to be
  // reset at once.
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = queue_family_;
  TW_VK(vkCreateCommandPool(device_, &pci, nullptr, &command_pool_));
  VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = command_pool_;
  cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cai.commandBufferCount = 1;
  TW_VK(vkAllocateCommandBuffers(device_, &cai, &frame_cmd_));
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  TW_VK(vkCreateFence(device_, &fci, nullptr, &frame_fence_));
  VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  TW_VK(vkCreateSemaphore(device_, &sci, nullptr, &acquire_semaphore_));
  TW_VK(vkCreateSemaphore(device_, &sci, nullptr, &present_semaphore_));

  // Set 0: the view block and the light block, both at per-camera offsets.
  VkDescriptorSetLayoutBinding bindings[2]{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    bindings[i].binding = i;
    // With dynamic offsets, view_set_ is written once here and each camera picks its own slices of
    // the ring at bind time, with no descriptor writes per frame.
    bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    bindings[i].descriptorCount = 1;
    bindings[i].stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
  }
  VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  lci.bindingCount = 2;
  lci.pBindings = bindings;
  TW_VK(vkCreateDescriptorSetLayout(device_, &lci, nullptr, &view_layout_));
  VkDescriptorPoolSize view_size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 2};
  VkDescriptorPoolCreateInfo dpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  dpci.maxSets = 1;
  dpci.poolSizeCount = 1;
  dpci.pPoolSizes = &view_size;
  TW_VK(vkCreateDescriptorPool(device_, &dpci, nullptr, &view_pool_));
  VkDescriptorSetAllocateInfo dsai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  dsai.descriptorPool = view_pool_;
  dsai.descriptorSetCount = 1;
  dsai.pSetLayouts = &view_layout_;
  TW_VK(vkAllocateDescriptorSets(device_, &dsai, &view_set_));

  ring_ = TW_TRY(make_buffer(kFrameRingBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  // The ranges cover one block each, starting at 0; the offset given at bind time is added to
  // them. Binding 0 is the view block and binding 1 the light block, the order in which
  // draw_camera passes its offsets.
  VkDescriptorBufferInfo infos[2] = {{ring_.buffer, 0, sizeof(ViewBlock)}, {ring_.buffer, 0, sizeof(LightsBlock)}};
  VkWriteDescriptorSet writes[2]{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    writes[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    writes[i].dstSet = view_set_;
    writes[i].dstBinding = i;
    writes[i].descriptorCount = 1;
    writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    writes[i].pBufferInfo = &infos[i];
  }
  vkUpdateDescriptorSets(device_, 2, writes, 0, nullptr);

  // A camera that draws a skybox takes one set from this pool, so 64 such cameras fit in a frame.
  // render resets the whole pool instead of freeing sets one by one, hence no free flag.
  VkDescriptorPoolSize frame_sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 64},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 64}};
  VkDescriptorPoolCreateInfo fpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  fpci.maxSets = 64;
  fpci.poolSizeCount = 2;
  fpci.pPoolSizes = frame_sizes;
  TW_VK(vkCreateDescriptorPool(device_, &fpci, nullptr, &frame_pool_));

  // Timestamps, where the queue has them.
  std::uint32_t qcount = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qcount, nullptr);
  std::vector<VkQueueFamilyProperties> families(qcount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qcount, families.data());
  // Zero means the queue family cannot write timestamps.
  const std::uint32_t bits = families[queue_family_].timestampValidBits;
  if (bits > 0 && props_.limits.timestampPeriod > 0) {
    VkQueryPoolCreateInfo qpci{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    qpci.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qpci.queryCount = 2 * kMaxSpans;
    // A failure here is not passed on: timestamp_period_ stays 0 and timing is simply unavailable.
    if (vkCreateQueryPool(device_, &qpci, nullptr, &query_pool_) == VK_SUCCESS) {
      timestamp_period_ = props_.limits.timestampPeriod;
      // Shifting a 64-bit value by 64 is undefined in C++, so the full-width case is separate.
      // With 36 valid bits the mask is 2^36 - 1.
      timestamp_mask_ = bits >= 64 ? ~0ull : ((1ull << bits) - 1);
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// Memory, buffers, images.

base::Result<std::uint32_t> VulkanRenderer::memory_type(std::uint32_t bits, VkMemoryPropertyFlags flags) {
  // Bit i of bits says whether memory type i suits the resource. With bits 0b0110, types 1 and 2
  // are tried in that order. Vulkan lists its types so that the first match is the one to prefer,
  // so the search stops there.
  for (std::uint32_t i = 0; i < memory_props_.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (memory_props_.memoryTypes[i].propertyFlags & flags) == flags) return i;
  return base::fail("render: no suitable memory type");
}

// Makes a buffer with its own memory. Host buffers are mapped and written directly; the others
// live in device memory and are filled by a copy. After the buffer exists, a failed allocation
// destroys it again before returning.
base::Result<Buffer> VulkanRenderer::make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, bool host) {
  Buffer b;
  b.size = size;
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan forbids buffers of size zero, so an empty request still gets 16 bytes, while b.size
  // keeps the number asked for.
  bci.size = std::max<VkDeviceSize>(size, 16);
  // A device-local buffer cannot be mapped here, so it needs to be a copy destination to receive
  // its contents.
  bci.usage = usage | (host ? 0 : VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  TW_VK(vkCreateBuffer(device_, &bci, nullptr, &b.buffer));
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device_, b.buffer, &req);
  // Coherent memory makes host writes visible to the next submit without a flush; the memcpy calls
  // elsewhere rely on that.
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
  // Stays mapped for life. Freeing the memory ends the mapping, so free_buffer has no unmap step.
  if (host) vkMapMemory(device_, b.memory, 0, VK_WHOLE_SIZE, 0, &b.mapped);
  return b;
}

// Accepts empty and partly filled buffers, and clears the struct so that a second call does
// nothing. The GPU must be done with the buffer: callers run wait_frame or wait for the device
// first.
void VulkanRenderer::free_buffer(Buffer& b) {
  if (b.buffer) vkDestroyBuffer(device_, b.buffer, nullptr);
  if (b.memory) vkFreeMemory(device_, b.memory, nullptr);
  b = {};
}

// Makes the image, its memory and a view of all its mips and layers. The image starts in the
// undefined layout, so it must go through transition before its first use. Later failures go
// through free_image, which copes with handles not made yet.
base::Result<GpuImage> VulkanRenderer::make_image(VkFormat format, std::uint32_t w, std::uint32_t h,
                                                  std::uint32_t mips, std::uint32_t layers, bool cube,
                                                  VkImageUsageFlags usage, VkImageAspectFlags aspect) {
  GpuImage img;
  img.format = format;
  img.width = w;
  img.height = h;
  img.mips = mips;
  img.layers = layers;
  img.cube = cube;
  img.aspect = aspect;
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  // Needed for a cube view. Vulkan then also demands square faces and at least six layers, which
  // is up to the caller.
  ici.flags = cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = format;
  ici.extent = {w, h, 1};
  ici.mipLevels = mips;
  ici.arrayLayers = layers;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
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
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.image = img.image;
  // The view type must match the shader's sampler type: cubes for cube samplers, several plain
  // layers as an array, and a single layer as an ordinary 2D texture.
  vci.viewType = cube ? VK_IMAGE_VIEW_TYPE_CUBE : (layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D);
  vci.format = format;
  vci.subresourceRange = {aspect, 0, mips, 0, layers};
  r = vkCreateImageView(device_, &vci, nullptr, &img.view);
  if (r != VK_SUCCESS) {
    free_image(img);
    return fail_vk("vkCreateImageView", r);
  }
  return img;
}

// Destroys the view before the image it looks at, and the memory last. Clearing the struct makes a
// repeated call harmless.
void VulkanRenderer::free_image(GpuImage& img) {
  if (img.view) vkDestroyImageView(device_, img.view, nullptr);
  if (img.image) vkDestroyImage(device_, img.image, nullptr);
  if (img.memory) vkFreeMemory(device_, img.memory, nullptr);
  img = {};
}

// Starts a temporary command buffer for uploads and read-backs. It has to be handed to
// end_one_shot, which submits and frees it.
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

// Submits and blocks until the queue is idle, so callers may free their staging buffers as soon as
// it returns. The wait also covers a frame in flight, but leaves its fence and frame_pending_ for
// wait_frame to deal with.
base::Result<void> VulkanRenderer::end_one_shot(VkCommandBuffer cmd) {
  vkEndCommandBuffer(cmd);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &cmd;
  VkResult r = vkQueueSubmit(queue_, 1, &si, VK_NULL_HANDLE);
  if (r == VK_SUCCESS) r = vkQueueWaitIdle(queue_);
  // Runs whether or not the submit worked, so the caller has nothing to free from begin_one_shot
  // on either path.
  vkFreeCommandBuffers(device_, command_pool_, 1, &cmd);
  if (r != VK_SUCCESS) return fail_vk("one-shot submit", r);
  return {};
}

// Records a layout change for the whole image and notes the new layout. When the image is already
// in the wanted layout nothing is recorded. Barriers of this kind are not allowed inside a
// rendering pass, so callers place it before vkCmdBeginRendering or after vkCmdEndRendering.
void VulkanRenderer::transition(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout) {
  if (img.layout == layout) return;
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  // The widest possible scope: all earlier commands finish before any later ones start. Callers
  // need not say how the image was used, at the price of some parallelism.
  b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
  // When this is the undefined layout, Vulkan may throw away the old pixels, which suits images
  // about to be written in full.
  b.oldLayout = img.layout;
  b.newLayout = layout;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = img.image;
  b.subresourceRange = {img.aspect, 0, img.mips, 0, img.layers};
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.imageMemoryBarrierCount = 1;
  di.pImageMemoryBarriers = &b;
  vkCmdPipelineBarrier2(cmd, &di);
  img.layout = layout;
}

// Returns a shared sampler for equal settings. Samplers stay in the cache until shutdown, so
// images may come and go without affecting each other.
VkSampler VulkanRenderer::sampler_for(const ImageSampler& s) {
  const float aniso = std::clamp(s.anisotropy, 1.0f, info_.max_anisotropy);
  // Anisotropy is keyed in sixteenths, as a float makes a poor key: 4.0 and 4.03 both give 64 and
  // share the sampler made first.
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
  // No upper limit on the mip level; the image's own view sets how far it can go.
  sci.maxLod = VK_LOD_CLAMP_NONE;
  sci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkSampler sampler = VK_NULL_HANDLE;
  vkCreateSampler(device_, &sci, nullptr, &sampler);
  samplers_[key] = sampler;
  return sampler;
}

// Interleaves the mesh's separate streams into Vertex records, measures its bounds, and uploads
// vertices and indices together through a staging buffer. It blocks until the copy is done, and an
// id is given out only after that.
base::Result<MeshId> VulkanRenderer::create_mesh(const Mesh& mesh) {
  if (lost_) return fail_lost();
  // Comes before the loop because the loop indexes each stream that is present by vertex number.
  TW_TRY_VOID(mesh.validate());
  const std::size_t n = mesh.vertex_count();
  std::vector<Vertex> vertices(n);
  // Start values beyond any sensible coordinate, so the first vertex replaces both.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (std::size_t i = 0; i < n; ++i) {
    Vertex& v = vertices[i];
    const glm::vec3 p = mesh.positions[i];
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    std::memcpy(v.position, &p, sizeof v.position);
    const glm::vec3 nrm = mesh.normals.empty() ? glm::vec3(0, 0, 1) : mesh.normals[i];
    std::memcpy(v.normal, &nrm, sizeof v.normal);
    const glm::vec4 t = mesh.tangents.empty() ? glm::vec4(1, 0, 0, 1) : mesh.tangents[i];
    std::memcpy(v.tangent, &t, sizeof v.tangent);
    const glm::vec2 a = mesh.uv0.empty() ? glm::vec2(0) : mesh.uv0[i];
    std::memcpy(v.uv0, &a, sizeof v.uv0);
    // a already holds the first set or its zero default, so this falls back through both steps.
    const glm::vec2 b = mesh.uv1.empty() ? a : mesh.uv1[i];
    std::memcpy(v.uv1, &b, sizeof v.uv1);
    const glm::vec4 c = mesh.colors.empty() ? glm::vec4(1) : mesh.colors[i];
    std::memcpy(v.color, &c, sizeof v.color);
    const glm::u16vec4 j = mesh.joints.empty() ? glm::u16vec4(0) : mesh.joints[i];
    std::memcpy(v.joints, &j, sizeof v.joints);
    const glm::vec4 w = mesh.weights.empty() ? glm::vec4(1, 0, 0, 0) : mesh.weights[i];
    std::memcpy(v.weights, &w, sizeof v.weights);
  }
  const VkDeviceSize vbytes = n * sizeof(Vertex);
  VkDeviceSize ibytes = 0;
  const void* idata = nullptr;
  GpuMesh gm;
  // The middle of the bounding box. The radius is then the largest distance from it to a vertex,
  // never more than half the box's diagonal. For (-1,0,0), (1,0,0), (0,2,0) the centre is (0,1,0)
  // and the radius is about 1.414.
  gm.center = (lo + hi) * 0.5f;
  for (const glm::vec3& p : mesh.positions) gm.radius = std::max(gm.radius, glm::distance(p, gm.center));
  // The variant decides the index width. A mesh holding neither vector is drawn without indices,
  // and count then means vertices.
  if (auto* i16 = std::get_if<std::vector<std::uint16_t>>(&mesh.indices)) {
    ibytes = i16->size() * 2;
    idata = i16->data();
    gm.indexed = true;
    gm.index_type = VK_INDEX_TYPE_UINT16;
    gm.count = static_cast<std::uint32_t>(i16->size());
  } else if (auto* i32 = std::get_if<std::vector<std::uint32_t>>(&mesh.indices)) {
    ibytes = i32->size() * 4;
    idata = i32->data();
    gm.indexed = true;
    gm.index_type = VK_INDEX_TYPE_UINT32;
    gm.count = static_cast<std::uint32_t>(i32->size());
  } else {
    gm.count = static_cast<std::uint32_t>(n);
  }
  // Rounds up to a multiple of 16, since Vulkan wants the index offset aligned to the index size.
  // A 96-byte vertex already ends on such a boundary: three vertices make 288, and 303 with the
  // low four bits cleared is 288 again. The rounding matters if Vertex changes size.
  gm.index_offset = (vbytes + 15) & ~VkDeviceSize{15};
  const VkDeviceSize total = gm.index_offset + ibytes;
  Buffer staging = TW_TRY(make_buffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true));
  std::memcpy(staging.mapped, vertices.data(), vbytes);
  // Skipped without index data, when idata may be null; memcpy must not be given a null pointer
  // even for zero bytes.
  if (ibytes) std::memcpy(static_cast<char*>(staging.mapped) + gm.index_offset, idata, ibytes);
  auto gpu = make_buffer(total, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT, false);
  if (!gpu) {
    free_buffer(staging);
    return std::unexpected(gpu.error());
  }
  gm.buffer = *gpu;
  auto cmd = begin_one_shot();
  if (!cmd) {
    free_buffer(staging);
    free_buffer(gm.buffer);
    return std::unexpected(cmd.error());
  }
  VkBufferCopy copy{0, 0, total};
  vkCmdCopyBuffer(*cmd, staging.buffer, gm.buffer.buffer, 1, &copy);
  auto done = end_one_shot(*cmd);
  // The copy has finished, or failed, by now, so the staging buffer is no longer needed in either
  // case.
  free_buffer(staging);
  if (!done) {
    free_buffer(gm.buffer);
    return std::unexpected(done.error());
  }
  const MeshId id{next_id_++};
  meshes_[id.value] = gm;
  return id;
}

// Ignores unknown ids. The wait is needed because the frame in flight may still read the buffer.
// On a lost device it does nothing and leaves the entry for shutdown.
void VulkanRenderer::destroy_mesh(MeshId id) {
  if (lost_) return;
  auto it = meshes_.find(id.value);
  if (it == meshes_.end()) return;
  wait_frame();
  free_buffer(it->second.buffer);
  meshes_.erase(it);
}

// Uploads an image with all its layers and mip levels and leaves it ready to be sampled. It blocks
// until the upload is done. Each failure after make_image frees what was made so far.
base::Result<ImageId> VulkanRenderer::create_image(const Image& source) {
  if (lost_) return fail_lost();
  TW_TRY_VOID(source.validate());
  // For an image flagged as a render target only the size counts: its pixels, format and sampler
  // are not used, and create_render_target applies its own.
  if (source.render_target) return create_render_target(source.width, source.height);
  if (format_is_compressed(source.format) && !info_.bc_textures)
    return base::fail("render: the device cannot sample BC textures");
  const VkFormat format = to_vk(source.format);
  GpuImage img = TW_TRY(make_image(format, source.width, source.height, source.mip_levels, source.layers, source.cube,
                                   VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                   VK_IMAGE_ASPECT_COLOR_BIT));
  img.sampler = sampler_for(source.sampler);
  auto staging = make_buffer(source.data.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  if (!staging) {
    free_image(img);
    return std::unexpected(staging.error());
  }
  std::memcpy(staging->mapped, source.data.data(), source.data.size());
  std::vector<VkBufferImageCopy> regions;
  // One copy region for each layer and level, so the whole image goes over in a single command.
  // offset_of says where each piece begins in the staging data.
  for (std::uint32_t layer = 0; layer < source.layers; ++layer) {
    for (std::uint32_t level = 0; level < source.mip_levels; ++level) {
      VkBufferImageCopy r{};
      r.bufferOffset = source.offset_of(layer, level);
      r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
      // Each level halves the size and stops at 1. A 256 by 64 image at level 7 would be 2 by 0,
      // and becomes 2 by 1.
      r.imageExtent = {std::max(1u, source.width >> level), std::max(1u, source.height >> level), 1};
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
  // Material sets are written with this layout, so an image has to be in it before a draw samples
  // it.
  transition(*cmd, img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  auto done = end_one_shot(*cmd);
  free_buffer(*staging);
  if (!done) {
    free_image(img);
    return std::unexpected(done.error());
  }
  const ImageId id{next_id_++};
  images_[id.value] = img;
  return id;
}

// Makes an image that can be drawn to, sampled, read back and blitted. Each of the four usages has
// a user: cameras and overlays, materials, read_image together with HDR pre-loading, and the final
// HDR blit together with the clear below.
base::Result<ImageId> VulkanRenderer::create_render_target(std::uint32_t width, std::uint32_t height) {
  if (lost_) return fail_lost();
  // Both sides must lie between 1 and 16384. A device's own limit may be lower, and then image
  // creation reports it.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return base::fail("render target size out of range");
  GpuImage img = TW_TRY(make_image(kTargetFormat, width, height, 1, 1, false,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                   VK_IMAGE_ASPECT_COLOR_BIT));
  img.render_target = true;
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
  // A target can thus be sampled by a material before any camera has drawn to it.
  transition(*cmd, img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  TW_TRY_VOID(end_one_shot(*cmd));
  const ImageId id{next_id_++};
  images_[id.value] = img;
  return id;
}

// Does nothing for unknown ids and for the built-in neutral textures. Waits for the frame in
// flight, since it may be sampling the image.
void VulkanRenderer::destroy_image(ImageId id) {
  if (lost_) return;
  auto it = images_.find(id.value);
  if (it == images_.end() || id == white_ || id == flat_normal_ || id == black_cube_) return;
  wait_frame();
  // A cached overlay set refers to this image's view, so it goes first. Pairs in the map hold the
  // set, then its pool.
  if (auto s = overlay_sets_.find(id.value); s != overlay_sets_.end()) {
    vkFreeDescriptorSets(device_, s->second.second, 1, &s->second.first);
    overlay_sets_.erase(s);
  }
  free_image(it->second);
  images_.erase(it);
}

// ---------------------------------------------------------------------------
// Shaders, programs, pipelines, materials.

base::Result<VkShaderModule> VulkanRenderer::shader_module(const std::string& path) {
  if (auto it = modules_.find(path); it != modules_.end()) return it->second;
  // The stage comes from the path itself, so a path that names no stage is refused before anything
  // is compiled.
  auto stage = shader_stage_of(path);
  if (!stage) return base::fail("render: not a shader stage path: " + path);
  std::string source = TW_TRY(shaders_.compose(path));
  std::vector<std::uint32_t> words = TW_TRY(compile_glsl(source, *stage, path));
  VkShaderModuleCreateInfo smci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants the size in bytes while SPIR-V comes in 32-bit words.
  smci.codeSize = words.size() * 4;
  smci.pCode = words.data();
  VkShaderModule module;
  TW_VK(vkCreateShaderModule(device_, &smci, nullptr, &module));
  modules_[path] = module;
  return module;
}

// Compiles each stage in the registry and throws the result away; no modules are made or cached.
// This finds shader errors without drawing anything, and stops at the first one. Paths that are no
// stage, such as shared include sources, are skipped.
base::Result<void> VulkanRenderer::compile_all_shaders() {
  for (const std::string& path : shaders_.paths()) {
    auto stage = shader_stage_of(path);
    if (!stage) continue;
    std::string source = TW_TRY(shaders_.compose(path));
    TW_TRY(compile_glsl(source, *stage, path));
  }
  return {};
}

// Finds or builds the program for a shader pair and the shape of its material set. The same
// shaders with a different texture count give a different program, since the set layout differs.
// Building one also compiles the shaders if they are new.
base::Result<std::uint32_t> VulkanRenderer::program_for(const std::string& vert, const std::string& frag,
                                                        bool has_ubo, std::uint32_t textures) {
  auto key = std::make_tuple(vert, frag, has_ubo, textures);
  if (auto it = program_index_.find(key); it != program_index_.end()) return it->second;
  if (textures > 16) return base::fail("render: a material has at most 16 textures");
  Program p;
  p.has_ubo = has_ubo;
  p.textures = textures;
  // Only the built-in mesh shader is known to leave vertices where the mesh bounds say.
  // draw_camera culls on this flag, so a shader that moves vertices is never culled wrongly.
  p.standard_vertex = vert == "embedded://eng/render/mesh.vert";
  p.vert = TW_TRY(shader_module(vert));
  p.frag = TW_TRY(shader_module(frag));
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  if (has_ubo)
    bindings.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (std::uint32_t i = 0; i < textures; ++i)
    bindings.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  lci.bindingCount = static_cast<std::uint32_t>(bindings.size());
  lci.pBindings = bindings.data();
  TW_VK(vkCreateDescriptorSetLayout(device_, &lci, nullptr, &p.set_layout));
  // Set 0 is the camera's data and set 1 the material's. All programs share the set 0 layout and
  // the push constant range, which makes their layouts compatible for set 0; draw_camera depends
  // on this when it binds that set once.
  VkDescriptorSetLayout sets[2] = {view_layout_, p.set_layout};
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(MeshPush)};
  VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  plci.setLayoutCount = 2;
  plci.pSetLayouts = sets;
  plci.pushConstantRangeCount = 1;
  plci.pPushConstantRanges = &push;
  TW_VK(vkCreatePipelineLayout(device_, &plci, nullptr, &p.layout));
  programs_.push_back(p);
  const auto index = static_cast<std::uint32_t>(programs_.size() - 1);
  program_index_[key] = index;
  return index;
}

// Finds or builds the pipeline for a mesh or skybox draw. It targets dynamic rendering, so it
// carries the attachment formats instead of a render pass.
base::Result<VkPipeline> VulkanRenderer::pipeline_for(const PipelineKey& key) {
  if (auto it = pipelines_.find(key); it != pipelines_.end()) return it->second;
  const Program& p = programs_[key.program];
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = p.vert;
  stages[0].pName = "main";
  stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = p.frag;
  stages[1].pName = "main";

  VkVertexInputBindingDescription binding{0, sizeof(Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
  const VkVertexInputAttributeDescription attributes[] = {
      {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, position)},
      {1, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(Vertex, normal)},
      {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, tangent)},
      {3, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(Vertex, uv0)},
      {4, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(Vertex, uv1)},
      {5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, color)},
      {6, 0, VK_FORMAT_R16G16B16A16_UINT, offsetof(Vertex, joints)},
      {7, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(Vertex, weights)},
  };
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  // The skybox has no vertex buffer. Its three vertices come from the vertex index in the shader,
  // so the input state stays empty.
  if (!key.skybox) {
    vi.vertexBindingDescriptionCount = 1;
    vi.pVertexBindingDescriptions = &binding;
    vi.vertexAttributeDescriptionCount = 8;
    vi.pVertexAttributeDescriptions = attributes;
  }
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // Stated because the struct wants a value; the cull mode set while recording replaces it.
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.depthBiasEnable = key.skybox ? VK_FALSE : VK_TRUE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = VK_TRUE;
  const bool transparent = AlphaMode{key.blend}.transparent();
  // Transparent surfaces test against depth but do not write it, so those behind one another can
  // all blend. The skybox leaves depth alone too, so transparent draws after it are not hidden by
  // it.
  ds.depthWriteEnable = (key.skybox || transparent) ? VK_FALSE : VK_TRUE;
  // Depth is cleared to 1.0, so a sky drawn at exactly that depth needs the equal case to pass.
  ds.depthCompareOp = key.skybox ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_LESS;
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
  // Colour and alpha get separate factors, so modes such as Add can change colour while leaving
  // the target's alpha as it was.
  auto set_blend = [&](VkBlendFactor src, VkBlendFactor dst, VkBlendFactor src_a, VkBlendFactor dst_a) {
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = src;
    blend.dstColorBlendFactor = dst;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = src_a;
    blend.dstAlphaBlendFactor = dst_a;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
  };
  switch (key.blend) {
    // These kinds write the shader's output unblended. Mask and the others differ only in the
    // shader, which gets the kind and the cutoff in params1.
    case AlphaModeKind::Opaque:
    case AlphaModeKind::Mask:
    case AlphaModeKind::AlphaToCoverage:
      break;
    case AlphaModeKind::Blend:
      // With source 0.8 at alpha 0.25 over 0.4, colour becomes 0.2 + 0.3 = 0.5. Alpha uses a
      // factor of one, giving normal coverage: 0.25 plus three quarters of what was there.
      set_blend(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
      break;
    case AlphaModeKind::Premultiplied:
      // As Blend, but the source colour has its alpha multiplied in already, so it is taken whole.
      set_blend(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
      break;
    case AlphaModeKind::Add:
      // Sums the colours and keeps the target's alpha. Source alpha has no effect on the sum.
      set_blend(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE);
      break;
    case AlphaModeKind::Multiply:
      // Source times target: 0.5 over 0.4 gives 0.2. The target's alpha is kept.
      set_blend(VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE);
      break;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &blend;
  const VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_CULL_MODE,
                                    VK_DYNAMIC_STATE_DEPTH_BIAS};
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  // Depth bias is last in the array, so a count of 3 leaves it out for the skybox, whose pipeline
  // has biasing off. Keep it last if states are added.
  dyn.dynamicStateCount = key.skybox ? 3 : 4;
  dyn.pDynamicStates = dynamic;
  VkPipelineRenderingCreateInfo rci{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rci.colorAttachmentCount = 1;
  // Must equal the format of the attachment drawn to, which is why the key holds it: an HDR camera
  // and a plain one need separate pipelines for the same material.
  rci.pColorAttachmentFormats = &key.color_format;
  rci.depthAttachmentFormat = kDepthFormat;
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
  pipelines_[key] = pipeline;
  // Counts mesh and skybox pipelines; the overlay pass keeps its own map.
  stats_.pipelines = static_cast<std::uint32_t>(pipelines_.size());
  return pipeline;
}

// Takes a set from the newest pool, and makes a new pool when that one is full. The first round
// may find no pool or a full one and then adds one; the second round allocates from it. pool_out
// tells the caller where the set must be returned.
base::Result<VkDescriptorSet> VulkanRenderer::allocate_material_set(VkDescriptorSetLayout layout,
                                                                    VkDescriptorPool& pool_out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!material_pools_.empty()) {
      VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
      ai.descriptorPool = material_pools_.back();
      ai.descriptorSetCount = 1;
      ai.pSetLayouts = &layout;
      VkDescriptorSet set;
      VkResult r = vkAllocateDescriptorSets(device_, &ai, &set);
      if (r == VK_SUCCESS) {
        pool_out = material_pools_.back();
        return set;
      }
      // Only a full or fragmented pool is worth another try; other errors are passed on.
      if (r != VK_ERROR_OUT_OF_POOL_MEMORY && r != VK_ERROR_FRAGMENTED_POOL) return fail_vk("vkAllocateDescriptorSets", r);
    }
    // Room for 256 sets with eight textures each on average. Sets with more textures use the pool
    // up sooner, and the next one is then started.
    VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 256},
                                    {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 256 * 8}};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Materials and overlay sets are freed singly, which Vulkan allows only for pools made with
    // this flag.
    pci.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    pci.maxSets = 256;
    pci.poolSizeCount = 2;
    pci.pPoolSizes = sizes;
    VkDescriptorPool pool;
    TW_VK(vkCreateDescriptorPool(device_, &pci, nullptr, &pool));
    material_pools_.push_back(pool);
  }
  return base::fail("render: descriptor set allocation failed");
}

// Points a material's set at its uniform buffer and textures. The set must not be in use by the
// GPU, so the update_material overloads wait for the frame first. On an unknown image it returns
// before the descriptor update, so the set keeps what it had.
base::Result<void> VulkanRenderer::write_material_set(GpuMaterial& m, std::span<const ImageId> textures,
                                                      std::span<const ImageId> fallbacks) {
  const Program& p = programs_[m.program];
  // Full size from the start, because the writes keep pointers to its elements; growing it would
  // leave them dangling.
  std::vector<VkDescriptorImageInfo> infos(p.textures);
  std::vector<VkWriteDescriptorSet> writes;
  VkDescriptorBufferInfo ubo{m.ubo.buffer, 0, VK_WHOLE_SIZE};
  if (p.has_ubo) {
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = m.set;
    w.dstBinding = 0;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w.pBufferInfo = &ubo;
    writes.push_back(w);
  }
  m.textures.assign(textures.begin(), textures.end());
  for (std::uint32_t i = 0; i < p.textures; ++i) {
    ImageId id = i < textures.size() ? textures[i] : ImageId{};
    GpuImage* img = id ? image(id) : nullptr;
    // An id that names nothing is an error, unlike an empty slot, which gets its fallback: the
    // given one, or white where the list is too short.
    if (id && img == nullptr) return base::fail(fmt::format("render: material names unknown image {}", id.value));
    if (img == nullptr) img = image(i < fallbacks.size() ? fallbacks[i] : white_);
    // States the layout the image will have when sampled. Render targets fit, because render
    // returns them to this layout after drawing.
    infos[i] = {img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = m.set;
    w.dstBinding = i + 1;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &infos[i];
    writes.push_back(w);
  }
  vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return {};
}

// Packs a material description into the shader's block. Scalars share vec4s, and the switches
// become bits: a lit material with fog and a normal map gets 2 + 4 = 6. Texture bits say whether
// the slot is filled, so the shader can tell a real normal map or lightmap from the fallback.
StandardBlock standard_block(const StandardMaterialDesc& d) {
  const StandardMaterialParams& p = d.params;
  StandardBlock b{};
  b.base_color = p.base_color;
  b.emissive = glm::vec4(p.emissive, 0);
  b.params0 = {p.metallic, p.perceptual_roughness, p.reflectance, p.occlusion_strength};
  // The alpha kind travels as a float since the other members of this vec4 are floats; small whole
  // numbers survive that exactly.
  b.params1 = {p.alpha_mode.cutoff, p.normal_map_scale, p.lightmap_exposure, float(int(p.alpha_mode.kind))};
  std::uint32_t flags = 0;
  if (p.unlit) flags |= 1;
  if (p.fog_enabled) flags |= 2;
  if (d.normal_map_texture) flags |= 4;
  if (d.lightmap_texture) flags |= 8;
  if (p.flip_normal_map_y) flags |= 16;
  if (p.double_sided) flags |= 32;
  b.flags = {flags, 0, 0, 0};
  return b;
}

// Gives a new material its descriptor set and id, then fills it from its
// description; a failure at any step leaves nothing behind.
template <class Desc>
base::Result<MaterialId> VulkanRenderer::register_material(GpuMaterial m, const Desc& desc) {
  // From here on this function is responsible for m.ubo, so a failed allocation frees it before
  // returning.
  auto set = allocate_material_set(programs_[m.program].set_layout, m.pool);
  if (!set) {
    free_buffer(m.ubo);
    return std::unexpected(set.error());
  }
  m.set = *set;
  const MaterialId id{next_id_++};
  // Stored before it is filled, because update_material finds the material by id. On failure
  // destroy_material then frees the set and the buffer and removes the entry.
  materials_[id.value] = m;
  if (auto r = update_material(id, desc); !r) {
    destroy_material(id);
    return std::unexpected(r.error());
  }
  return id;
}

// All standard materials use one program, so only the uniform buffer is made here; its contents
// come from update_material through register_material.
base::Result<MaterialId> VulkanRenderer::create_material(const StandardMaterialDesc& desc) {
  if (lost_) return fail_lost();
  GpuMaterial m;
  m.program = standard_program_;
  m.ubo = TW_TRY(make_buffer(sizeof(StandardBlock), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  return register_material(m, desc);
}

// Rewrites the block, the per-draw settings and the texture bindings of a standard material. It
// cannot be used on a custom material, whose buffer may have another size.
base::Result<void> VulkanRenderer::update_material(MaterialId id, const StandardMaterialDesc& desc) {
  if (lost_) return fail_lost();
  auto it = materials_.find(id.value);
  if (it == materials_.end() || it->second.custom) return base::fail("render: not a standard material");
  GpuMaterial& m = it->second;
  // The buffer is mapped and read directly by the GPU, and the set is about to be rewritten, so
  // the last frame must be over before either changes.
  wait_frame();
  m.alpha = desc.params.alpha_mode;
  m.cull = desc.params.cull_mode;
  m.depth_bias = desc.params.depth_bias;
  const StandardBlock block = standard_block(desc);
  std::memcpy(m.ubo.mapped, &block, sizeof block);
  // Index i goes to binding i + 1. This order and the fallback list below must stay in step with
  // each other and with the shader; the flat normal belongs to slot 2.
  const ImageId textures[6] = {desc.base_color_texture, desc.metallic_roughness_texture, desc.normal_map_texture,
                               desc.emissive_texture,   desc.occlusion_texture,          desc.lightmap_texture};
  const ImageId fallbacks[6] = {white_, white_, flat_normal_, white_, white_, white_};
  return write_material_set(m, textures, fallbacks);
}

// Derives the program's shape from the description: uniform data, if present, adds a block at
// binding 0, and the number of textures sets the bindings after it.
base::Result<MaterialId> VulkanRenderer::create_material(const CustomMaterialDesc& desc) {
  if (lost_) return fail_lost();
  GpuMaterial m;
  m.custom = true;
  m.program = TW_TRY(program_for(desc.vertex_shader, desc.fragment_shader, !desc.uniform_data.empty(),
                                 static_cast<std::uint32_t>(desc.textures.size())));
  if (!desc.uniform_data.empty())
    m.ubo = TW_TRY(make_buffer(desc.uniform_data.size(), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  return register_material(m, desc);
}

// Replaces the data and textures of a custom material. The shape of its set cannot change, since
// the set and the buffer were allocated for it.
base::Result<void> VulkanRenderer::update_material(MaterialId id, const CustomMaterialDesc& desc) {
  if (lost_) return fail_lost();
  auto it = materials_.find(id.value);
  if (it == materials_.end() || !it->second.custom) return base::fail("render: not a custom material");
  GpuMaterial& m = it->second;
  // Looks the program up again to compare it: the index is the same exactly when shaders, block
  // use and texture count are. A material without uniform data has a buffer size of 0, which
  // equals the empty data's size.
  const std::uint32_t program = TW_TRY(program_for(desc.vertex_shader, desc.fragment_shader,
                                                   !desc.uniform_data.empty(),
                                                   static_cast<std::uint32_t>(desc.textures.size())));
  if (program != m.program || desc.uniform_data.size() != m.ubo.size)
    return base::fail("render: a custom material's shaders and block size are fixed at creation");
  wait_frame();
  m.alpha = desc.alpha_mode;
  m.cull = desc.cull_mode;
  m.depth_bias = desc.depth_bias;
  if (!desc.uniform_data.empty()) std::memcpy(m.ubo.mapped, desc.uniform_data.data(), desc.uniform_data.size());
  // With an empty fallback list, unset slots get the white texture.
  return write_material_set(m, desc.textures, {});
}

// Unknown ids are ignored. The wait keeps the set and buffer alive until the frame that may use
// them is over.
void VulkanRenderer::destroy_material(MaterialId id) {
  if (lost_) return;
  auto it = materials_.find(id.value);
  if (it == materials_.end()) return;
  wait_frame();
  if (it->second.set) vkFreeDescriptorSets(device_, it->second.pool, 1, &it->second.set);
  free_buffer(it->second.ubo);
  materials_.erase(it);
}

// ---------------------------------------------------------------------------
// Frames.

void VulkanRenderer::wait_frame() {
  // Waits for the submitted frame, readies the fence for the next submit and collects the frame's
  // GPU timings. Calling it with nothing pending costs nothing, so each method that changes GPU
  // data can call it freely.
  if (!frame_pending_ || lost_) return;
  if (vkWaitForFences(device_, 1, &frame_fence_, VK_TRUE, UINT64_MAX) == VK_ERROR_DEVICE_LOST) lost_ = true;
  // A fence must be unsignalled when it is submitted again.
  vkResetFences(device_, 1, &frame_fence_);
  frame_pending_ = false;
  if (!pending_spans_.empty() && !lost_) {
    std::vector<std::uint64_t> ticks(pending_spans_.size() * 2);
    // Two 64-bit values per span, packed without gaps. The frame is over, so the results are there
    // and the wait flag does not hold things up.
    if (vkGetQueryPoolResults(device_, query_pool_, 0, static_cast<std::uint32_t>(ticks.size()),
                              ticks.size() * sizeof(std::uint64_t), ticks.data(), sizeof(std::uint64_t),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT) == VK_SUCCESS) {
      stats_.gpu_spans.clear();
      for (std::size_t i = 0; i < pending_spans_.size(); ++i) {
        // Unsigned subtraction and the mask cope with a wrapped counter: with 36 valid bits, a
        // start of 2^36 - 10 and an end of 5 give 15 ticks.
        const std::uint64_t elapsed = (ticks[2 * i + 1] - ticks[2 * i]) & timestamp_mask_;
        // Ticks times nanoseconds per tick, then to milliseconds: 250000 ticks of 10 ns are 2.5
        // ms.
        stats_.gpu_spans.push_back({pending_spans_[i], double(elapsed) * timestamp_period_ / 1e6});
      }
    }
    pending_spans_.clear();
  }
}

// Finds or makes the depth image for a target size. Returns null with err set on failure. The
// pointer stays good as other sizes are added, since std::map does not move its elements.
GpuImage* VulkanRenderer::depth_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  auto key = std::make_pair(w, h);
  if (auto it = depth_images_.find(key); it != depth_images_.end()) return &it->second;
  auto img = make_image(kDepthFormat, w, h, 1, 1, false, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                        VK_IMAGE_ASPECT_DEPTH_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(depth_images_[key] = *img);
}

// As depth_for, for the float colour image of HDR cameras. It is a copy destination to take in the
// target's present contents and a copy source to hand the result back.
GpuImage* VulkanRenderer::hdr_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err) {
  auto key = std::make_pair(w, h);
  if (auto it = hdr_images_.find(key); it != hdr_images_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                            VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  return &(hdr_images_[key] = *img);
}

// Copies a block into the ring and returns its offset for use at bind time. With an alignment of
// 256, a cursor at 320 becomes (320 + 255) / 256 * 256 = 512. A camera then takes 5120 bytes: 320
// for the view, lights from 512 to 4896, rounded up.
base::Result<VkDeviceSize> VulkanRenderer::push_uniform(const void* data, std::size_t size) {
  const VkDeviceSize align = std::max<VkDeviceSize>(props_.limits.minUniformBufferOffsetAlignment, 16);
  const VkDeviceSize at = (ring_cursor_ + align - 1) / align * align;
  // Checked before anything is written, so a full ring gives an error and the blocks of earlier
  // cameras stay intact.
  if (at + size > ring_.size) return base::fail("render: too many cameras in one frame");
  std::memcpy(static_cast<char*>(ring_.mapped) + at, data, size);
  ring_cursor_ = at + size;
  return at;
}

// Makes the swapchain and the window's colour image, or rebuilds them when marked stale. Success
// does not promise a swapchain: with a minimised window it returns early, so render tests
// swapchain_ again. The stale mark stays set then, and the next frame tries again.
base::Result<void> VulkanRenderer::ensure_swapchain() {
  if (!swapchain_dirty_ && swapchain_ != VK_NULL_HANDLE) return {};
  // The old swapchain and colour image may still be in use, and both are destroyed below.
  vkDeviceWaitIdle(device_);
  VkSurfaceCapabilitiesKHR caps;
  TW_VK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps));
  VkExtent2D extent = caps.currentExtent;
  // Vulkan's special value for a surface that takes its size from the swapchain; the size given by
  // the application is used then.
  if (extent.width == UINT32_MAX) extent = {window_width_, window_height_};
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  if (extent.width == 0 || extent.height == 0) return {};  // minimised: keep the old one

  std::uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &count, formats.data());
  if (formats.empty()) return base::fail("render: the window surface has no formats");
  // Any listed format will do, because the frame arrives by a blit that converts. The loop prefers
  // 8-bit sRGB and, having no break, ends with the last match.
  VkSurfaceFormatKHR chosen = formats[0];
  for (const auto& f : formats)
    if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
        f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
      chosen = f;
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &count, modes.data());
  auto has = [&](VkPresentModeKHR m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  // FIFO is the one mode each device must support, so it is the answer whenever the wanted mode is
  // missing.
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
  // Lets the driver reuse resources of the old swapchain, which is null the first time. It still
  // has to be destroyed afterwards.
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
  // The colour image must match the new extent, since render blits the two one to one.
  if (window_color_.image) free_image(window_color_);
  window_color_ = TW_TRY(make_image(kTargetFormat, extent.width, extent.height, 1, 1, false,
                                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                        VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                    VK_IMAGE_ASPECT_COLOR_BIT));
  window_drawn_ = false;
  swapchain_dirty_ = false;
  return {};
}

// Leaves the surface alone, which shutdown destroys later, after the device.
void VulkanRenderer::destroy_swapchain() {
  if (window_color_.image) free_image(window_color_);
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  swapchain_ = VK_NULL_HANDLE;
}

// Records one camera's view of the frame into the target: uniform blocks, light choice,
// attachments, culling and sorting, then opaque draws, skybox and transparent draws in one
// rendering pass. The target is left in the layout of its last use, a colour attachment or, for
// HDR cameras, a transfer destination; render moves it on from there.
base::Result<void> VulkanRenderer::draw_camera(VkCommandBuffer cmd, const Frame& frame, const CameraView& cam,
                                               GpuImage& target) {
  // The viewport, clipped to the target.
  glm::uvec2 vp_pos{0, 0}, vp_size{target.width, target.height};
  float min_depth = 0, max_depth = 1;
  if (cam.viewport) {
    // Clamping the position first keeps the unsigned subtraction in the next step from wrapping.
    // On an 800-wide target, a viewport at 700 with width 200 becomes 100 wide.
    vp_pos = glm::min(cam.viewport->position, glm::uvec2(target.width, target.height));
    vp_size = glm::min(cam.viewport->size, glm::uvec2(target.width, target.height) - vp_pos);
    min_depth = cam.viewport->min_depth;
    max_depth = cam.viewport->max_depth;
  }
  // Nothing is recorded for an empty viewport, so the camera's clear does not happen either.
  if (vp_size.x == 0 || vp_size.y == 0) return {};

  // View block.
  ViewBlock vb{};
  const glm::mat4 view = glm::inverse(cam.world_from_view);
  const float aspect = float(vp_size.x) / float(vp_size.y);
  const glm::mat4 proj = perspective_rh_zo(cam.fov_y, aspect, cam.near, cam.far);
  vb.view_from_world = view;
  vb.clip_from_view = proj;
  vb.clip_from_world = proj * view;
  vb.world_from_clip = glm::inverse(vb.clip_from_world);
  // The fourth column of the camera's transform is its position in the world.
  const glm::vec3 eye = glm::vec3(cam.world_from_view[3]);
  vb.camera_position = glm::vec4(eye, 1);
  if (cam.fog) {
    vb.fog_color = cam.fog->color;
    switch (cam.fog->falloff) {
      case FogFalloff::Linear: vb.fog_params = {1, cam.fog->start, cam.fog->end, 0}; break;
      case FogFalloff::Exponential: vb.fog_params = {2, cam.fog->density, 0, 0}; break;
      case FogFalloff::ExponentialSquared: vb.fog_params = {3, cam.fog->density, 0, 0}; break;
    }
  }
  vb.misc = {cam.exposure, cam.skybox_brightness, float(vp_size.x), float(vp_size.y)};
  const VkDeviceSize view_offset = TW_TRY(push_uniform(&vb, sizeof vb));

  // Lights this camera sees: directional first, then the nearest local lights.
  LightsBlock lb{};
  std::vector<const LightData*> local;
  for (const LightData& l : frame.lights) {
    // A light counts for a camera only when they share at least one layer bit; draws are filtered
    // the same way further down.
    if ((l.render_layers & cam.render_layers) == 0) continue;
    if (l.kind == LightKind::Directional) {
      if (lb.counts.x < kMaxDirectional) {
        DirectionalBlock& d = lb.directional[lb.counts.x++];
        d.direction_to_light = glm::vec4(-glm::normalize(l.direction), 0);
        d.color = glm::vec4(l.color * l.intensity, 0);
      }
    } else {
      local.push_back(&l);
    }
  }
  if (local.size() > kMaxLocal) {
    // Puts the 64 nearest in front and leaves the rest in no particular order, which is enough as
    // they are cut off next and cheaper than a full sort.
    std::partial_sort(local.begin(), local.begin() + kMaxLocal, local.end(), [&](const LightData* a, const LightData* b) {
      return glm::distance(a->position, eye) < glm::distance(b->position, eye);
    });
    local.resize(kMaxLocal);
  }
  for (const LightData* l : local) {
    LocalBlock& b = lb.local[lb.counts.y++];
    b.position_range = glm::vec4(l->position, std::max(l->range, 1e-3f));
    b.color = glm::vec4(l->color * l->intensity, 0);
    if (l->kind == LightKind::Spot) {
      const float cos_outer = std::cos(l->outer_angle);
      // Limits the inner angle to the outer one, so the difference of the cosines does not go
      // negative.
      const float cos_inner = std::cos(std::min(l->inner_angle, l->outer_angle));
      // Chosen so that cosine * scale + offset is 0 at the outer edge and 1 at the inner. With an
      // outer angle of 60 degrees and an inner of 0, scale is 1 / (1 - 0.5) = 2 and the offset is
      // -1: 0.5 gives 0 and 1 gives 1. The floor of 0.0001 covers equal angles.
      const float scale = 1.0f / std::max(cos_inner - cos_outer, 1e-4f);
      b.spot_direction = glm::vec4(glm::normalize(l->direction), 0);
      b.spot_params = {1, scale, -cos_outer * scale, 0};
    }
  }
  lb.ambient = glm::vec4(frame.ambient_color * frame.ambient_brightness, 0);
  const VkDeviceSize lights_offset = TW_TRY(push_uniform(&lb, sizeof lb));

  // Colour attachment: the target, or the HDR intermediate for HDR cameras.
  base::Result<void> err;
  GpuImage* color = &target;
  if (cam.hdr) {
    color = hdr_for(target.width, target.height, err);
    if (!color) return err;
    if (!cam.clear_color) {
      // Keep what the target holds under this viewport.
      transition(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
      transition(cmd, *color, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkImageBlit blit{};
      blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      // The same rectangle on both sides, so pixels go over one to one and only the format
      // changes. A blit is needed because a plain copy would not convert sRGB bytes to floats.
      blit.srcOffsets[0] = blit.dstOffsets[0] = {int(vp_pos.x), int(vp_pos.y), 0};
      blit.srcOffsets[1] = blit.dstOffsets[1] = {int(vp_pos.x + vp_size.x), int(vp_pos.y + vp_size.y), 1};
      vkCmdBlitImage(cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, color->image,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    }
  }
  GpuImage* depth = depth_for(target.width, target.height, err);
  if (!depth) return err;
  transition(cmd, *color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  transition(cmd, *depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);

  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = color->view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // Without a clear colour the earlier contents are loaded, which is how several cameras draw on
  // top of each other in one target.
  ca.loadOp = cam.clear_color ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (cam.clear_color) {
    const glm::vec4 c = *cam.clear_color;
    ca.clearValue.color = {{c.r, c.g, c.b, c.a}};
  }
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = depth->view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  // Each camera starts with fresh depth, so a later camera draws over an earlier one whatever the
  // distances were.
  da.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  da.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  // Confines the clears to the viewport as well, so a camera in one corner does not wipe the rest
  // of the target.
  ri.renderArea = {{int(vp_pos.x), int(vp_pos.y)}, {vp_size.x, vp_size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);

  // Negative height keeps y up in clip space and counter-clockwise front faces.
  VkViewport viewport{float(vp_pos.x), float(vp_pos.y + vp_size.y), float(vp_size.x), -float(vp_size.y),
                      min_depth, max_depth};
  // For a 600-high viewport at the top, the origin is 600 and the height -600: y = 1 lands at 600
  // - 600 = 0, the top row, and y = -1 at 600.
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  VkRect2D scissor = ri.renderArea;
  vkCmdSetScissor(cmd, 0, 1, &scissor);
  // In binding order: the view block at 0, the light block at 1.
  const std::uint32_t offsets[2] = {static_cast<std::uint32_t>(view_offset),
                                    static_cast<std::uint32_t>(lights_offset)};

  // Visible draws: opaque grouped by program and material, transparent back to front.
  struct Item {
    const DrawItem* draw;
    const GpuMesh* mesh;
    const GpuMaterial* material;
    MaterialId material_id;
    float depth;
  };
  std::vector<Item> opaque, transparent;
  // Frustum planes (x, y, z, w with n.p + w >= 0 inside) of clip space with depth 0..1.
  glm::vec4 planes[6];
  {
    // After the transpose, m[i] is row i of the matrix. A point is inside when -w <= x <= w, so
    // row 3 plus or minus row 0 gives the left and right planes. Depth starts at 0, not -w, so the
    // near plane is row 2 alone.
    const glm::mat4 m = glm::transpose(vb.clip_from_world);
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[2];
    planes[5] = m[3] - m[2];
    // With unit normals the plane equation gives a true distance, which can be compared with a
    // radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  for (const DrawItem& d : frame.draws) {
    if ((d.render_layers & cam.render_layers) == 0) continue;
    auto mi = meshes_.find(d.mesh.value);
    auto ma = materials_.find(d.material.value);
    // Draws naming a missing mesh or material are left out without an error.
    if (mi == meshes_.end() || ma == materials_.end()) continue;
    const glm::vec3 center = glm::vec3(d.world_from_local * glm::vec4(mi->second.center, 1));
    if (programs_[ma->second.program].standard_vertex) {
      const glm::mat3 basis(d.world_from_local);
      // Length of the longest axis, so the sphere still encloses the mesh under uneven scaling: a
      // radius of 2 scaled by (1, 3, 1) becomes 6.
      const float scale = std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
      const float radius = mi->second.radius * scale;
      bool outside = false;
      // Outside if the sphere lies wholly behind any one plane. Near the corners of the view this
      // may keep a mesh that is not visible, but it does not drop one that is.
      for (const glm::vec4& p : planes) outside |= glm::dot(glm::vec3(p), center) + p.w < -radius;
      if (outside) continue;
    }
    const float z = (view * glm::vec4(center, 1)).z;  // negative in front
    Item item{&d, &mi->second, &ma->second, d.material, z};
    (ma->second.alpha.transparent() ? transparent : opaque).push_back(item);
  }
  // Order does not affect the picture for opaque surfaces, as depth decides. Grouping by program,
  // alpha kind and material makes neighbours share pipelines and sets.
  std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
    return std::tie(a.material->program, a.material->alpha.kind, a.material_id.value) <
           std::tie(b.material->program, b.material->alpha.kind, b.material_id.value);
  });
  // Depth is negative in front, so the smallest is the farthest: -10 comes before -2. The stable
  // sort keeps the frame's order for equal depths. Sorting goes by mesh centre, not by triangle.
  std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });

  // What is bound at the moment, so repeated binds can be skipped. The skybox code between the two
  // lists has to keep these true.
  VkPipeline bound_pipeline = VK_NULL_HANDLE;
  const GpuMaterial* bound_material = nullptr;
  const GpuMesh* bound_mesh = nullptr;
  bool view_bound = false;
  auto draw_items = [&](const std::vector<Item>& items) -> base::Result<void> {
    for (const Item& it : items) {
      const Program& prog = programs_[it.material->program];
      VkPipeline pipeline =
          TW_TRY(pipeline_for({it.material->program, it.material->alpha.kind, color->format, false}));
      if (pipeline != bound_pipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        bound_pipeline = pipeline;
      }
      if (!view_bound) {
        // Done once per camera: programs share the set 0 layout and push range, so the binding
        // survives a change of pipeline.
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 2, offsets);
        view_bound = true;
      }
      if (it.material != bound_material) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &it.material->set, 0,
                                nullptr);
        // Dynamic state must be set before the first draw that uses it. As bound_material starts
        // out null, the first item takes this branch.
        vkCmdSetCullMode(cmd, to_vk(it.material->cull));
        vkCmdSetDepthBias(cmd, it.material->depth_bias, 0.0f, 0.0f);
        bound_material = it.material;
      }
      MeshPush push;
      push.world_from_local = it.draw->world_from_local;
      // Keeps normals at right angles to the surface under uneven scaling, where the plain matrix
      // would tilt them.
      const glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.draw->world_from_local));
      for (int c = 0; c < 3; ++c) push.normal_matrix[c] = glm::vec4(nm[c], 0);
      vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push,
                         &push);
      if (it.mesh != bound_mesh) {
        VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &it.mesh->buffer.buffer, &zero);
        if (it.mesh->indexed)
          vkCmdBindIndexBuffer(cmd, it.mesh->buffer.buffer, it.mesh->index_offset, it.mesh->index_type);
        bound_mesh = it.mesh;
      }
      if (it.mesh->indexed)
        vkCmdDrawIndexed(cmd, it.mesh->count, 1, 0, 0, 0);
      else
        vkCmdDraw(cmd, it.mesh->count, 1, 0, 0);
      ++stats_.draws;
    }
    return {};
  };
  // Opaque surfaces fill the depth first, the sky then colours only what they left open, and
  // transparent surfaces blend over both.
  TW_TRY_VOID(draw_items(opaque));

  if (cam.skybox) {
    GpuImage* sky = image(cam.skybox);
    // A missing image or one that is not a cube is skipped, since the shader samples a cube map.
    if (sky != nullptr && sky->cube) {
      const Program& prog = programs_[skybox_program_];
      VkPipeline pipeline = TW_TRY(pipeline_for({skybox_program_, AlphaModeKind::Opaque, color->format, true}));
      VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
      ai.descriptorPool = frame_pool_;
      ai.descriptorSetCount = 1;
      ai.pSetLayouts = &prog.set_layout;
      VkDescriptorSet set;
      // Written anew for each camera and given back by the pool reset at the start of the next
      // frame, so there is nothing to free here.
      TW_VK(vkAllocateDescriptorSets(device_, &ai, &set));
      VkDescriptorImageInfo info{sky->sampler, sky->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
      VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
      w.dstSet = set;
      w.dstBinding = 1;
      w.descriptorCount = 1;
      w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
      w.pImageInfo = &info;
      vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
      bound_pipeline = pipeline;
      // Bound here even if the opaque list has done it, because that list may have been empty.
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 2, offsets);
      view_bound = true;
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
      // The sky replaced set 1 and the cull mode, and its pipeline has no dynamic depth bias.
      // Forgetting the material makes the next draw set all three again; without this, a
      // transparent item using the last opaque material would draw with the sky's state.
      bound_material = nullptr;
      vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
      // One triangle of three vertices without a buffer.
      vkCmdDraw(cmd, 3, 1, 0, 0);
    }
  }
  TW_TRY_VOID(draw_items(transparent));
  vkCmdEndRendering(cmd);

  if (cam.hdr) {
    // Comes after the pass has ended, since neither barriers like this nor blits are allowed
    // inside it. Only the viewport is copied back, so the rest of the target keeps its pixels;
    // values above 1 are clamped by the conversion.
    transition(cmd, *color, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageBlit blit{};
    blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[0] = blit.dstOffsets[0] = {int(vp_pos.x), int(vp_pos.y), 0};
    blit.srcOffsets[1] = blit.dstOffsets[1] = {int(vp_pos.x + vp_size.x), int(vp_pos.y + vp_size.y), 1};
    vkCmdBlitImage(cmd, color->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
  }
  return {};
}

// ---------------------------------------------------------------------------
// The 2-D overlay pass.

base::Result<VkPipeline> VulkanRenderer::overlay_pipeline_for(std::uint32_t program, VkFormat format) {
  // The overlay counterpart of pipeline_for, with its own vertex layout and fixed alpha blending,
  // no culling and no depth attachment. Viewport and scissor are its only dynamic state. The
  // program may be the stock one or a custom material's.
  const auto key = std::make_pair(program, format);
  if (auto it = overlay_pipelines_.find(key); it != overlay_pipelines_.end()) return it->second;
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
  VkVertexInputBindingDescription binding{0, sizeof(OverlayVertex), VK_VERTEX_INPUT_RATE_VERTEX};
  const VkVertexInputAttributeDescription attributes[] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(OverlayVertex, position)},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(OverlayVertex, uv)},
      {2, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(OverlayVertex, color)},
  };
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &binding;
  vi.vertexAttributeDescriptionCount = 3;
  vi.pVertexAttributeDescriptions = attributes;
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
  // Left zeroed, which turns depth test and write off: batches cover each other in the order they
  // are drawn.
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
  blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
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
  overlay_pipelines_[key] = pipeline;
  return pipeline;
}

// Packs the vertices of all overlays into one buffer and notes where each begins. It runs before
// recording starts, because growing the buffer replaces it, and commands recorded earlier would
// name the old one.
base::Result<void> VulkanRenderer::upload_overlay_vertices(const Frame& frame) {
  overlay_offsets_.assign(frame.overlays.size(), 0);
  VkDeviceSize total = 0;
  for (std::size_t i = 0; i < frame.overlays.size(); ++i) {
    overlay_offsets_[i] = total;
    total += frame.overlays[i].vertices.size() * sizeof(OverlayVertex);
  }
  if (total == 0) return {};
  // Grows to twice the need, so slowly growing text does not reallocate each frame: 40000 bytes
  // give 80000, and 1000 give the minimum of 65536.
  if (total > overlay_vertices_.size) {
    free_buffer(overlay_vertices_);  // the previous frame has finished (wait_frame)
    overlay_vertices_ = TW_TRY(make_buffer(std::max<VkDeviceSize>(total * 2, 64 << 10),
                                           VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, true));
  }
  for (std::size_t i = 0; i < frame.overlays.size(); ++i) {
    const auto& v = frame.overlays[i].vertices;
    if (!v.empty())
      std::memcpy(static_cast<char*>(overlay_vertices_.mapped) + overlay_offsets_[i], v.data(),
                  v.size() * sizeof(OverlayVertex));
  }
  return {};
}

// Draws one overlay over a target in a pass of its own, batch by batch in list order. Batches that
// cannot be drawn are skipped rather than failing the frame. Expects upload_overlay_vertices to
// have run for this frame; the caller moves the target on from its attachment layout.
base::Result<void> VulkanRenderer::draw_overlay(VkCommandBuffer cmd, const Overlay& overlay,
                                                VkDeviceSize vertex_offset, GpuImage& target) {
  if (target.width == 0 || target.height == 0) return {};
  if (!overlay_program_)
    overlay_program_ =
        TW_TRY(program_for("embedded://eng/render/overlay.vert", "embedded://eng/render/overlay.frag", false, 1));
  transition(cmd, target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = target.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = overlay.clear_color ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (overlay.clear_color) {
    const glm::vec4 c = *overlay.clear_color;
    ca.clearValue.color = {{c.r, c.g, c.b, c.a}};
  }
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {target.width, target.height}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  vkCmdBeginRendering(cmd, &ri);
  // Height is positive here, unlike in draw_camera, so clip-space y grows downwards.
  VkViewport viewport{0, 0, float(target.width), float(target.height), 0, 1};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  // Target size and its inverse, for turning pixel positions into clip space. Only 16 bytes of the
  // push range are written.
  const glm::vec4 push{float(target.width), float(target.height), 1.0f / float(target.width),
                       1.0f / float(target.height)};
  const std::uint32_t vertex_count = static_cast<std::uint32_t>(overlay.vertices.size());
  if (vertex_count > 0) vkCmdBindVertexBuffers(cmd, 0, 1, &overlay_vertices_.buffer, &vertex_offset);
  VkPipeline bound = VK_NULL_HANDLE;
  for (const OverlayBatch& b : overlay.batches) {
    // Skips empty batches and those reaching past the overlay's vertices. Testing the start first
    // keeps the subtraction from wrapping: of 6 vertices, a batch from 4 has room for 2, so one of
    // 3 is skipped.
    if (b.vertex_count == 0 || b.first_vertex >= vertex_count || b.vertex_count > vertex_count - b.first_vertex)
      continue;
    // Scissor clipped to the target; an empty one draws nothing.
    glm::ivec4 clip{0, 0, int(target.width), int(target.height)};
    if (b.scissor) {
      // The scissor is x, y, width, height. With x = -10 and width 50, the left edge becomes 0 and
      // the right 40, so 40 pixels remain. Clamping the right edge from x0 up keeps the width from
      // going negative, and Vulkan rejects negative scissor offsets.
      const int x0 = std::clamp(b.scissor->x, 0, int(target.width));
      const int y0 = std::clamp(b.scissor->y, 0, int(target.height));
      const int x1 = std::clamp(b.scissor->x + std::max(b.scissor->z, 0), x0, int(target.width));
      const int y1 = std::clamp(b.scissor->y + std::max(b.scissor->w, 0), y0, int(target.height));
      clip = {x0, y0, x1 - x0, y1 - y0};
      if (clip.z == 0 || clip.w == 0) continue;
    }
    std::uint32_t program = *overlay_program_;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (b.material) {
      auto m = materials_.find(b.material.value);
      // Only custom materials qualify. Their vertex shader is fed OverlayVertex here, not the mesh
      // vertex, so it must read position, uv and colour at locations 0 to 2.
      if (m == materials_.end() || !m->second.custom) continue;
      program = m->second.program;
      set = m->second.set;
    } else {
      const ImageId tex = b.texture ? b.texture : white_;
      GpuImage* img = image(tex);
      // Leaves out unknown images, cubes, images not in the layout for sampling, and the target
      // itself, which cannot be read while it is drawn to.
      if (img == nullptr || img->cube || img->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL || img == &target) continue;
      auto it = overlay_sets_.find(tex.value);
      if (it == overlay_sets_.end()) {
        VkDescriptorPool pool;
        // Overlay sets share the material pools, so the pool is kept beside the set for freeing it
        // later.
        VkDescriptorSet s = TW_TRY(allocate_material_set(programs_[program].set_layout, pool));
        VkDescriptorImageInfo info{img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = s;
        w.dstBinding = 1;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &info;
        vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
        // Stored only once the set is written, so later batches and frames can use it as it is. It
        // stays until the image is destroyed.
        it = overlay_sets_.emplace(tex.value, std::make_pair(s, pool)).first;
      }
      set = it->second.first;
    }
    const Program& prog = programs_[program];
    VkPipeline pipeline = TW_TRY(overlay_pipeline_for(program, target.format));
    if (pipeline != bound) {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
      bound = pipeline;
    }
    vkCmdPushConstants(cmd, prog.layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push,
                       &push);
    // Only set 1 is bound in this pass; the camera data of set 0 is not.
    if (set != VK_NULL_HANDLE)
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
    VkRect2D scissor{{clip.x, clip.y}, {std::uint32_t(clip.z), std::uint32_t(clip.w)}};
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdDraw(cmd, b.vertex_count, 1, b.first_vertex, 0);
    ++stats_.draws;
  }
  vkCmdEndRendering(cmd);
  return {};
}

// Draws one frame: waits for the last, uploads overlay data, acquires a window image if one is
// wanted, records cameras and overlays, submits and presents. It returns without waiting for the
// GPU. An error from drawing is returned only after the submit, so the work recorded up to that
// point still runs.
base::Result<void> VulkanRenderer::render(const Frame& frame) {
  if (lost_) return fail_lost();
  // Everything below reuses the last frame's ring buffer, pool, command buffer and overlay
  // vertices, so that frame must be over.
  wait_frame();
  const auto start = std::chrono::steady_clock::now();
  ring_cursor_ = 0;
  vkResetDescriptorPool(device_, frame_pool_, 0);
  stats_.draws = 0;

  std::vector<const CameraView*> cameras;
  for (const CameraView& c : frame.cameras) cameras.push_back(&c);
  // Lower orders draw first; cameras with equal order keep the frame's sequence.
  std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) { return a->order < b->order; });

  bool wants_window = false;
  for (auto* c : cameras) wants_window |= c->window_target;
  for (const Overlay& o : frame.overlays) wants_window |= o.window_target;
  TW_TRY_VOID(upload_overlay_vertices(frame));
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
      // No image was acquired and the semaphore will not be signalled, so swap_index stays empty:
      // the frame goes on without its window part, and the next one rebuilds the swapchain.
      if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        swapchain_dirty_ = true;
      } else if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR) {
        swap_index = index;
        // The image is still usable and has been acquired, so it is drawn and presented now and
        // the rebuild waits for the next frame.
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
  // Queries must be reset before they are written again, and outside a rendering pass.
  if (gpu_timing_) vkCmdResetQueryPool(cmd, query_pool_, 0, 2 * kMaxSpans);
  base::Result<void> result;
  // Draws the render-target overlays due after a given camera, or those with no camera for -1, and
  // returns each target to the sampling layout so that later cameras can show it.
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
      // Without a swapchain image, as with a minimised window, window cameras are skipped while
      // the others still draw.
      if (!swap_index) continue;
      target = &window_color_;
    } else {
      target = image(cam->target_image);
      if (target == nullptr || !target->render_target) continue;
    }
    // The pool holds two queries for each of 64 spans; cameras past that are drawn untimed.
    const bool timed = gpu_timing_ && pending_spans_.size() < kMaxSpans;
    // Taken before the name is added, so it is this span's index: span 3 uses queries 6 and 7, as
    // wait_frame expects.
    const auto span = static_cast<std::uint32_t>(pending_spans_.size());
    if (timed) {
      vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span);
      pending_spans_.push_back(fmt::format("cam{}", cam->order));
    }
    result = draw_camera(cmd, frame, *cam, *target);
    // Written even when draw_camera failed. wait_frame asks for both ends with the wait flag and
    // would never return if one were missing.
    if (timed) vkCmdWriteTimestamp2(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, query_pool_, 2 * span + 1);
    if (!result) break;
    // Render targets are left ready to be sampled by later cameras and frames.
    if (target->render_target) transition(cmd, *target, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    result = target_overlays(static_cast<std::ptrdiff_t>(ci));
  }
  // Window overlays come after all cameras, in the order the frame lists them.
  if (swap_index && result) {
    for (std::size_t o = 0; o < frame.overlays.size() && result; ++o)
      if (frame.overlays[o].window_target) result = draw_overlay(cmd, frame.overlays[o], overlay_offsets_[o], window_color_);
  }
  // Runs even if drawing failed. An acquired image has to be presented to get back into
  // circulation, and its semaphore has to be waited on before it can be used again.
  if (swap_index) {
    transition(cmd, window_color_, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // A temporary wrapper that lets transition work on a swapchain image. It owns nothing and is
    // not freed. Starting from the undefined layout is fine because the blit covers the whole
    // image.
    GpuImage swap_img;
    swap_img.image = swapchain_images_[*swap_index];
    swap_img.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    transition(cmd, swap_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageBlit blit{};
    blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = blit.dstOffsets[1] = {int(swapchain_extent_.width), int(swapchain_extent_.height), 1};
    // Both images have the same size, so this is a one-to-one copy; a blit is used because it also
    // converts the channel order when the swapchain is BGRA.
    vkCmdBlitImage(cmd, window_color_.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swap_img.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    transition(cmd, swap_img, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    window_drawn_ = true;
  }
  vkEndCommandBuffer(cmd);
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  // Holds back the whole frame until the acquired image is free, not just the blit that writes it.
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
  // Set only after a successful submit, since wait_frame would otherwise wait on a fence that
  // nothing signals.
  frame_pending_ = true;
  // CPU time from after wait_frame to the submit. It includes waiting for a swapchain image, but
  // not the wait for the last frame.
  stats_.record_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ++stats_.frames;
  if (swap_index) {
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &present_semaphore_;
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain_;
    pi.pImageIndices = &*swap_index;
    VkResult r = vkQueuePresentKHR(queue_, &pi);
    // The frame has been submitted already, so a stale swapchain is not an error here, only a
    // reason to rebuild it next time.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) swapchain_dirty_ = true;
    else if (r != VK_SUCCESS) return fail_vk("vkQueuePresentKHR", r);
  }
  return result;
}

// Copies an image's first level to host memory through a staging buffer and blocks until it is
// there. It expects 4 bytes per pixel, which holds for its two callers, as both pass images in
// kTargetFormat.
base::Result<Image> VulkanRenderer::read_image(GpuImage& img) {
  if (lost_) return fail_lost();
  wait_frame();
  // Widened to 64 bits before multiplying. A 1920 by 1080 image takes 8294400 bytes.
  const VkDeviceSize bytes = VkDeviceSize{img.width} * img.height * 4;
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
  // Restores the layout so that later draws and samples find the image as they left it. An image
  // cannot be moved back to undefined, so that case stays as it is.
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
  // Rows lie directly after one another, because the copy region leaves the row length at zero.
  out.data.assign(p, p + bytes);
  free_buffer(staging);
  return out;
}

// Refuses images not made as render targets, which lack the usage needed to copy from them.
base::Result<Image> VulkanRenderer::read_target(ImageId id) {
  if (lost_) return fail_lost();
  GpuImage* img = image(id);
  if (img == nullptr || !img->render_target) return base::fail("render: not a render target");
  return read_image(*img);
}

// Reads the window's own colour image, so it returns the last frame drawn, even if the swapchain
// has since been marked stale.
base::Result<Image> VulkanRenderer::read_window() {
  if (lost_) return fail_lost();
  if (!window_drawn_ || !window_color_.image) return base::fail("render: nothing has been drawn to the window");
  return read_image(window_color_);
}

// Releases everything in reverse order of dependence. Without a device, whether it was never made
// or is already gone, only the surface and instance may be left. Both paths null the handles, so
// it can run twice: destroy_device and then the destructor.
void VulkanRenderer::shutdown() {
  if (device_ == VK_NULL_HANDLE) {
    if (surface_ && instance_) vkDestroySurfaceKHR(instance_, surface_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
    surface_ = VK_NULL_HANDLE;
    instance_ = VK_NULL_HANDLE;
    return;
  }
  // Nothing may be destroyed while the GPU uses it.
  vkDeviceWaitIdle(device_);
  // Material and overlay sets are not freed one by one; destroying their pools below releases
  // them.
  for (auto& [_, m] : materials_) free_buffer(m.ubo);
  for (auto& [_, m] : meshes_) free_buffer(m.buffer);
  for (auto& [_, i] : images_) free_image(i);
  for (auto& [_, i] : depth_images_) free_image(i);
  for (auto& [_, i] : hdr_images_) free_image(i);
  // The swapchain must go before both the device and the surface it was made from.
  destroy_swapchain();
  for (auto& [_, p] : pipelines_) vkDestroyPipeline(device_, p, nullptr);
  for (auto& [_, p] : overlay_pipelines_) vkDestroyPipeline(device_, p, nullptr);
  free_buffer(overlay_vertices_);
  for (Program& p : programs_) {
    vkDestroyPipelineLayout(device_, p.layout, nullptr);
    vkDestroyDescriptorSetLayout(device_, p.set_layout, nullptr);
  }
  for (auto& [_, m] : modules_) vkDestroyShaderModule(device_, m, nullptr);
  for (auto& [_, s] : samplers_) vkDestroySampler(device_, s, nullptr);
  for (VkDescriptorPool p : material_pools_) vkDestroyDescriptorPool(device_, p, nullptr);
  vkDestroyDescriptorPool(device_, frame_pool_, nullptr);
  if (query_pool_) vkDestroyQueryPool(device_, query_pool_, nullptr);
  vkDestroyDescriptorPool(device_, view_pool_, nullptr);
  vkDestroyDescriptorSetLayout(device_, view_layout_, nullptr);
  free_buffer(ring_);
  vkDestroySemaphore(device_, acquire_semaphore_, nullptr);
  vkDestroySemaphore(device_, present_semaphore_, nullptr);
  vkDestroyFence(device_, frame_fence_, nullptr);
  // Frees frame_cmd_ along with the pool.
  vkDestroyCommandPool(device_, command_pool_, nullptr);
  vkDestroyDevice(device_, nullptr);
  device_ = VK_NULL_HANDLE;
  if (surface_) vkDestroySurfaceKHR(instance_, surface_, nullptr);
  surface_ = VK_NULL_HANDLE;
  // Kept almost to the end, so that messages about the teardown itself still reach the sink.
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance_, messenger_, nullptr);
  }
  vkDestroyInstance(instance_, nullptr);
  instance_ = VK_NULL_HANDLE;
}

}  // namespace

// If init fails, the half-built renderer is destroyed on return and its destructor releases what
// was made, so the caller gets either a working renderer or just the error.
base::Result<std::unique_ptr<Renderer>> Renderer::create(const RendererConfig& config) {
  auto renderer = std::make_unique<VulkanRenderer>();
  TW_TRY_VOID(renderer->init(config));
  return std::unique_ptr<Renderer>(std::move(renderer));
}

}  // namespace eng::render

namespace eng::render {
// The names are literals, so the returned view stays valid for the whole run. A value outside the
// enum reads as Internal.
std::string_view render_error_kind_name(RenderErrorKind kind) {
  switch (kind) {
    case RenderErrorKind::Internal: return "Internal";
    case RenderErrorKind::OutOfMemory: return "OutOfMemory";
    case RenderErrorKind::Validation: return "Validation";
    case RenderErrorKind::DeviceLost: return "DeviceLost";
  }
  return "Internal";
}
}  // namespace eng::render
