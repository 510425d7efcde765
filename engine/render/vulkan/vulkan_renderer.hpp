#pragma once
// The Vulkan renderer's private declarations, shared by its sources:
// device.cpp (instance, device, start and shutdown), memory.cpp (buffers,
// images, meshes, samplers), materials.cpp (shaders, programs, pipelines,
// materials), frames.cpp (the frame loop, cameras, swapchain, read-back) and
// overlay.cpp (the 2-D overlay pass). Only those files include it.
#include <vulkan/vulkan.h>

// Vulkan structs are filled field by field after their sType.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <array>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <glm/mat4x4.hpp>

#include "engine/render/blocks.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/gpu_memory.hpp"
#include "engine/render/post/post_blocks.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/shader_cache.hpp"

#define TW_VK(call)                                              \
  do {                                                           \
    VkResult tw_vk_r_ = (call);                                  \
    if (tw_vk_r_ != VK_SUCCESS) return fail_vk(#call, tw_vk_r_); \
  } while (0)

namespace eng::render::vulkan {

// One descriptor of `set` at `binding`, pointing at an image or a buffer.
inline VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding, VkDescriptorType type,
                                             const VkDescriptorImageInfo* image) {
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set;
  w.dstBinding = binding;
  w.descriptorCount = 1;
  w.descriptorType = type;
  w.pImageInfo = image;
  return w;
}
inline VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding, VkDescriptorType type,
                                             const VkDescriptorBufferInfo* buffer) {
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set;
  w.dstBinding = binding;
  w.descriptorCount = 1;
  w.descriptorType = type;
  w.pBufferInfo = buffer;
  return w;
}

// Validation messages, collected for the app's render error handling.
struct DebugSink {
  FrameStats* stats = nullptr;
  std::mutex mutex;
  std::vector<std::string> messages;
};

constexpr VkFormat kTargetFormat = VK_FORMAT_R8G8B8A8_SRGB;
constexpr VkFormat kHdrFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;
constexpr VkDeviceSize kFrameRingBytes = 4u << 20;

// Interleaved vertex of every GPU mesh; missing attributes get neutral values.
struct Vertex {
  float position[3];
  float normal[3];
  float tangent[4];
  float uv0[2];
  float uv1[2];
  float color[4];
  std::uint16_t joints[4];
  float weights[4];
};
static_assert(sizeof(Vertex) == 96);

struct MeshPush {
  glm::mat4 world_from_local;
  glm::vec4 normal_matrix[3];
  glm::uvec4 skin;  // first joint matrix, joint count
};
static_assert(sizeof(MeshPush) == 128);  // the push-constant size every device has
// One drawn mesh as the standard vertex stage reads it (set 0, binding 3);
// it opens with MeshPush's layout, which a material's own vertex stage gets
// as push constants.
struct InstanceRecord {
  glm::mat4 world_from_local;
  glm::vec4 normal_matrix[3];
  glm::uvec4 skin;  // first joint matrix, joint count, receives shadows
  glm::mat4 previous_world_from_local;
  glm::uvec4 material{0};  // x: the material's entry in the standard values table
};
static_assert(sizeof(InstanceRecord) == 208 && offsetof(InstanceRecord, previous_world_from_local) == sizeof(MeshPush));

struct Buffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void* mapped = nullptr;
  GpuMemoryKind kind = GpuMemoryKind::Other;
  VkDeviceSize bytes = 0;  // of the memory allocated for it, as counted in the ledger
};

struct GpuImage {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;  // owned by the sampler cache
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT;
  std::uint32_t width = 0, height = 0, mips = 1, layers = 1, depth = 1;
  bool cube = false;
  bool render_target = false;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  std::uint32_t samples = 1;
  GpuMemoryKind kind = GpuMemoryKind::Other;
  VkDeviceSize bytes = 0;  // of the memory allocated for it, as counted in the ledger
  // A storage image: its view for compute passes (mip 0, a 2-D array over
  // every layer, or the 3-D volume), made on first use.
  bool storage = false;
  VkImageView storage_view = VK_NULL_HANDLE;
  // A quad it textures hides what lies beneath (image_opaque of its source).
  bool opaque = false;
};

// First-fit places in a buffer of `capacity` elements: free runs are kept
// sorted and merged with their neighbours when given back.
class SpanAllocator {
 public:
  explicit SpanAllocator(std::uint32_t capacity = 0) : capacity_(capacity) {
    if (capacity > 0) free_.push_back({0, capacity});
  }
  std::optional<std::uint32_t> take(std::uint32_t count) {
    if (count == 0) return 0u;
    for (std::size_t i = 0; i < free_.size(); ++i) {
      if (free_[i].count < count) continue;
      const std::uint32_t first = free_[i].first;
      free_[i].first += count;
      free_[i].count -= count;
      if (free_[i].count == 0) free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
      return first;
    }
    return std::nullopt;
  }
  void give(std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    auto at =
        std::lower_bound(free_.begin(), free_.end(), first, [](const Run& r, std::uint32_t f) { return r.first < f; });
    at = free_.insert(at, {first, count});
    if (auto next = at + 1; next != free_.end() && at->first + at->count == next->first) {
      at->count += next->count;
      free_.erase(next);
    }
    if (at != free_.begin()) {
      auto prev = at - 1;
      if (prev->first + prev->count == at->first) {
        prev->count += at->count;
        free_.erase(at);
      }
    }
  }
  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t free_count() const {
    std::uint32_t n = 0;
    for (const Run& r : free_) n += r.count;
    return n;
  }

 private:
  struct Run {
    std::uint32_t first, count;
  };
  std::uint32_t capacity_ = 0;
  std::vector<Run> free_;
};

// Shared vertex and index buffers (32-bit indices) meshes are placed in, so
// that draws of different meshes bind them once and go out as one
// multi-draw.
struct MeshBlock {
  Buffer vertices, indices;
  SpanAllocator vertex_spans, index_spans;
};

struct GpuMesh {
  std::uint32_t block = 0;  // into mesh_blocks_
  std::uint32_t first_vertex = 0, vertex_count = 0;
  std::uint32_t first_index = 0;
  std::uint32_t count = 0;  // indices (a mesh given none gets 0..n-1)
  glm::vec3 center{0};
  float radius = 0;  // of the bounding sphere around center
  std::uint32_t joint_limit = 0;  // highest joint index + 1; 0 without joints
  bool has_uv1 = false;  // its own second UV set (else the first is repeated there)
};

struct Program {
  VkShaderModule vert = VK_NULL_HANDLE;
  VkShaderModule frag = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  bool has_ubo = false;
  std::uint32_t textures = 0;
  std::uint32_t storage_buffers = 0;  // custom materials: read-only buffers after the textures
  bool standard_vertex = false;  // positions come straight from the mesh: safe to cull by its bounds
  bool reads_prepass_depth = false;  // the fragment stage reads the camera's prepass depth
  std::string frag_path;  // for variants without unused lighting features
  std::uint32_t frag_features = 0;  // kMaterialTable: its fragment stage reads the standard values table
  bool variant = false;   // shares its layouts with the program it varies
  std::uint32_t base = 0;  // the program a variant varies
  // Extended materials: set 1 is the standard program's layout (not owned),
  // set 2 the extension's block and texture slots.
  bool extended = false;
  VkDescriptorSetLayout ext_layout = VK_NULL_HANDLE;
  bool ext_ubo = false;
  std::vector<TextureSlotKind> ext_textures;
};

struct GpuMaterial {
  std::uint32_t program = 0;  // index into programs_
  AlphaMode alpha;
  CullMode cull = CullMode::Back;
  float depth_bias = 0;
  Buffer ubo;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  bool custom = false;
  std::vector<ImageId> textures;  // what the set points at, for re-writes
  // Extended materials: set 2 and its block; `fallback` when the extension's
  // shader failed and the material draws as its standard part.
  bool extended = false;
  bool fallback = false;
  std::uint32_t prepass_program = ~0u;  // what the prepass draws it with; ~0: not in the prepass
  Buffer ext_ubo;
  VkDescriptorSet ext_set = VK_NULL_HANDLE;
  VkDescriptorPool ext_pool = VK_NULL_HANDLE;
  std::uint32_t id = 0;
  // The material's entry in the standard values table (~0: none, a custom material).
  std::uint32_t slot = ~0u;
  // Materials of one batch draw alike but for their table entries (one
  // program, alpha mode, cull mode, depth bias and images), so their draws
  // share binds, multi-draws and instanced calls; a material batching with
  // no other has its own id here.
  std::uint32_t batch = 0;
};

inline bool same_batch(const GpuMaterial* a, const GpuMaterial* b) {
  return a == b || (a != nullptr && b != nullptr && a->batch == b->batch);
}

// A draw a view sees, with what it draws resolved.
struct DrawRef {
  const GpuMesh* mesh;
  const GpuMaterial* material;
  float depth;  // view-space z of the bounds' centre (negative in front; blended draws only)
  std::uint32_t index = 0;  // into the frame's draws
  std::uint32_t mesh_flags = 0;  // its record's flags (shadow receiving, probe, volume)
};

// A draw in a kept order, with what culling and recording read of it, so a
// view walks one packed list.
struct OrderedDraw {
  glm::vec3 center{0};
  float radius = 0;
  std::uint64_t layers = 0;
  const GpuMesh* mesh = nullptr;
  const GpuMaterial* material = nullptr;
  std::uint32_t index = 0;
  std::uint32_t flags = 0;  // kCullBySphere, kHasRange, kShadowSphere
  std::uint32_t mesh_flags = 0;
};
inline constexpr std::uint32_t kCullBySphere = 1, kHasRange = 2, kCastsShadows = 4, kShadowSphere = 8;

// What every view of a frame needs of a draw, worked out once a frame: its
// mesh and material, its bounding sphere in the world, its record's flags
// and the key opaque draws sort by (program, alpha mode, material, mesh).
// The instance record itself is written straight into the records buffer
// (which no frame in flight reads while draws are resolved), so a moved
// draw touches as little memory as it can.
struct DrawInfo {
  const GpuMesh* mesh = nullptr;  // null: not drawn (unknown mesh or material, a skin that does not fit)
  const GpuMaterial* material = nullptr;
  glm::vec3 center{0};
  float radius = 0;
  bool cull = false;  // by the sphere: not skinned and the standard vertex stage
  std::uint32_t mesh_flags = 0;  // the record's shadow receiving, probe and volume
  std::uint64_t sort_key = 0;
};

// What the command buffer has bound within one camera's pass.
struct BoundState {
  VkPipeline pipeline = VK_NULL_HANDLE;
  const GpuMaterial* material = nullptr;
  std::uint32_t block = ~0u;  // the mesh block whose buffers are bound
  bool view = false;
};

// A depth array the shadow passes draw into, one view per layer for drawing
// and one over all layers for sampling.
struct ShadowArray {
  GpuImage image;
  std::vector<VkImageView> layer_views;
  std::uint32_t size = 0, layers = 0;
};

// Lighting features a camera's frame uses; its main pass runs fragment stages compiled without the rest.
enum : std::uint32_t { kLocalLighting = 1, kShadowLighting = 2, kProbeLighting = 4, kVolumeLighting = 8, kAllLighting = 15 };
// A stage variant for opaque surfaces: compiled without the alpha test's discard.
constexpr std::uint32_t kOpaqueSurface = 16;
// A standard or extended material's fragment stage behind the standard vertex
// stage reads its standard values from the table (set 0, binding 13) at the
// entry the draw's record names, rather than from its own block.
constexpr std::uint32_t kMaterialTable = 32;
// A main-pass variant for one shadow filter (a camera's): the filter's kind
// plus one in these two bits (0: the whole stage, choosing at run time).
constexpr std::uint32_t kShadowFilterShift = 6, kShadowFilterBits = 3u << kShadowFilterShift;
// A main-pass variant for shadowed directional lights that are all hard (1)
// or all soft (2) in these two bits (0: the whole stage, either per light).
constexpr std::uint32_t kSoftDirectionalShift = 8, kSoftDirectionalBits = 3u << kSoftDirectionalShift;
// A main-pass variant for a camera none of whose local lights has a shadow
// (the local lights' shadow lookups left out), and one for a camera none of
// whose directional lights gives light (the directional lights' loop left
// out: each turn would add nothing, and its shadow lookups cost every
// fragment even where their light is black).
constexpr std::uint32_t kNoLocalShadows = 1u << 10, kNoDirectionalLight = 1u << 11;

// Set 0's dynamic offsets: the view block, the light block, the clustered lights.
using ViewOffsets = std::array<std::uint32_t, 3>;

// One camera effect pass (post.cpp): its fragment stage reads the inputs
// (bindings 1..n; the first over source_rect) and writes out over out_rect.
constexpr std::uint32_t kMaxPostInputs = 6;
struct PostPassDesc {
  const char* fragment = nullptr;
  PostBlock* block = nullptr;
  std::array<GpuImage*, kMaxPostInputs> inputs{};
  std::uint32_t input_count = 0;
  ViewRect source_rect;
  GpuImage* out = nullptr;
  ViewRect out_rect;
  bool additive = false;
  std::uint32_t nearest_inputs = 0;  // bit i: input i is sampled without filtering (depth)
  const char* span = nullptr;  // timed as "cam<order>/post/<span>"
  int order = 0;
  // Set 0 (the camera's view, lights and shadow maps) at these offsets, for passes that read it.
  const ViewOffsets* view_offsets = nullptr;
  void add_input(GpuImage* img) {
    if (input_count < kMaxPostInputs) inputs[input_count++] = img;
  }
};

// What a camera's effects carry from frame to frame, found again by the
// camera's target, order and viewport corner.
using PostStateKey = std::tuple<bool, std::uint32_t, int, std::uint32_t, std::uint32_t>;
struct PostState {
  std::array<GpuImage, 2> exposure;  // 1x1: last frame's and this frame's auto-exposure
  int current = 0;
  bool primed = false;  // `exposure[current]` holds a measured exposure
  // Temporal anti-aliasing: the last result and the one being made, of the target's size.
  std::array<GpuImage, 2> history;
  int history_current = 0;
  bool history_valid = false;
  std::uint64_t last_frame = 0;
};
constexpr std::uint32_t kMaxBloomMips = 8;

// What a camera's lights, clusters and culled draws are worked out from,
// compared bit for bit: its view block (after any jitter), its place and
// settings, and the frame's lights then (lights_version).
struct ViewKey {
  std::uint64_t layers = 0;
  std::uint64_t lights_version = 0;
  ViewBlock vb{};
  glm::mat4 world_from_view{0.0f};
  float fov_y = 0, near = 0, far = 0;
  std::uint32_t max_cascades = 0, shadow_map_size = 0;
  glm::uvec2 rect_position{0}, rect_size{0};
  float min_depth = 0, max_depth = 0;
  std::uint32_t cells_version = 0;  // of the world's cells culled by (0 in the lights' key); no padding: keys compare as bytes
};
static_assert(sizeof(ViewKey) == 8 + 8 + sizeof(ViewBlock) + 64 + 12 + 8 + 16 + 8 + 4);

// One shadow map's casters as culled last, with what they were culled by.
struct CasterCache {
  bool valid = false;
  glm::mat4 clip_from_world{0.0f};
  std::uint64_t light_layers = 0;
  std::uint64_t epoch = 0;  // the caster order's epoch then
  std::size_t seen = 0;     // the entries of its log then
  bool uses_eye = false;      // a caster with a visibility range was looked at
  glm::vec3 eye{0.0f};
  std::vector<DrawRef> casters;
  // What drawing these casters wrote and called in the previous frame: the
  // record indices and draw commands from its cursors on, and one
  // multi-draw a mesh block. While the casters, the buffers and the cursors
  // are as then, what was written stands and the calls are made again.
  struct Recorded {
    bool valid = false;
    std::uint64_t call = 0, buffers = 0;  // recording_call_ and recording_buffers_ then
    std::uint32_t first_instance = 0, first_command = 0, instances = 0, commands = 0, drawn = 0;
    struct Block {
      std::uint32_t block, first, count;
    };
    std::vector<Block> blocks;
  } recorded;
};

// The calls record_draws made for a kept list of draws, made again while
// the list, what it was drawn with and the record-index and command buffers
// are as then (the indices and commands it wrote there still stand). Only
// lists whose calls are settled are kept this way: every program and
// pipeline looked up was the one to stay, and no draw pushed constants.
struct DrawTape {
  enum class Op : std::uint8_t { Pipeline, View, Material, Block, Draws };
  struct Step {
    Op op;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    const GpuMaterial* material = nullptr;
    std::uint32_t first = 0, count = 0;  // a mesh block; or commands of a multi-draw
  };
  bool valid = false;
  std::uint64_t call = 0, buffers = 0;  // recording_call_ and recording_buffers_ then
  VkFormat format = VK_FORMAT_UNDEFINED;
  bool prepass = false, depth_loaded = false;
  std::uint32_t samples = 1, features = 0;
  std::uint32_t first_instance = 0, first_command = 0, instances = 0, commands = 0, drawn = 0;
  std::vector<Step> steps;
};

// What one camera slot (a camera's place in the frame's order of drawing)
// worked out last frame: its lights, shadow views and cluster region (valid
// for `key`), and its culled draws (also for the kept orders' versions).
// A camera drawn as then reuses them.
struct ViewCache {
  bool lights_valid = false;
  ViewKey key;
  std::uint64_t cluster_epoch = 0;  // the cluster buffer its region was written in
  PackedLights lights;
  std::vector<ShadowView> shadow_views;
  bool culled = false;
  ViewKey cull_key;  // the key without the lights
  std::uint64_t opaque_epoch = 0, transparent_epoch = 0;  // the orders' epochs then
  std::size_t opaque_seen = 0, transparent_seen = 0;      // and the entries of their logs
  std::vector<DrawRef> opaque, transparent;
  DrawTape opaque_tape;  // the main pass's opaque draws as recorded last
  std::vector<CasterCache> casters;  // one per shadow view
};

struct PipelineKey {
  std::uint32_t program;
  AlphaModeKind blend;
  VkFormat color_format;
  bool skybox;
  bool depth_only = false;  // a shadow pass: the vertex stage only, no colour
  bool prepass = false;     // normals and motion into two HDR attachments
  bool depth_loaded = false;  // the main pass after a depth prepass: equal depths pass
  std::uint32_t samples = 1;  // the camera's multisampling
  auto operator<=>(const PipelineKey&) const = default;
};

// What a graphics pipeline is made of (pipeline_builder.cpp); the rest is
// the same for every pipeline: triangle lists, filled, counter-clockwise
// fronts, culling and one viewport and scissor set while drawing.
enum class PipelineVertices : std::uint8_t { None, Mesh, Overlay };
constexpr std::size_t kMaxPipelineColors = 2;
struct GraphicsPipelineDesc {
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkShaderModule vert = VK_NULL_HANDLE;
  VkShaderModule frag = VK_NULL_HANDLE;  // none: the vertex stage alone (depth only)
  PipelineVertices vertices = PipelineVertices::None;
  std::uint32_t samples = 1;
  bool depth_test = false, depth_write = false;
  VkCompareOp depth_compare = VK_COMPARE_OP_LESS;
  bool dynamic_cull = false;  // the cull mode is set while drawing
  bool depth_bias = false;    // depth bias on, its values set while drawing
  VkPipelineColorBlendAttachmentState blend{};  // of every colour attachment
  std::span<const VkFormat> color_formats;      // at most kMaxPipelineColors
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
};
VkResult make_graphics_pipeline(VkDevice device, const GraphicsPipelineDesc& desc, VkPipeline& pipeline);
// Colour written as it comes, or added to what is there as factor times each side.
VkPipelineColorBlendAttachmentState blend_off();
VkPipelineColorBlendAttachmentState blend_added(VkBlendFactor src, VkBlendFactor dst, VkBlendFactor src_alpha,
                                                VkBlendFactor dst_alpha);

class VulkanRenderer final : public Renderer, public CellCulling {
 public:
  ~VulkanRenderer() override { shutdown(); }

  base::Result<void> init(const RendererConfig& config);

  const DeviceInfo& device() const override { return info_; }
  ShaderRegistry& shaders() override { return shaders_; }
  base::Result<void> compile_all_shaders() override;

  base::Result<MeshId> create_mesh(const Mesh& mesh) override;
  void destroy_mesh(MeshId id) override;
  base::Result<ImageId> create_image(const Image& image) override;
  base::Result<ImageId> create_render_target(std::uint32_t width, std::uint32_t height) override {
    return make_render_target(width, height, kTargetFormat);
  }
  base::Result<ImageId> create_hdr_render_target(std::uint32_t width, std::uint32_t height) override {
    return make_render_target(width, height, kHdrFormat);
  }
  base::Result<ImageId> make_render_target(std::uint32_t width, std::uint32_t height, VkFormat format);
  void destroy_image(ImageId id) override;
  base::Result<MaterialId> create_material(const StandardMaterialDesc& desc) override;
  base::Result<MaterialId> create_material(const CustomMaterialDesc& desc) override;
  template <class Desc>
  base::Result<MaterialId> register_material(GpuMaterial m, const Desc& desc);
  base::Result<void> update_material(MaterialId id, const StandardMaterialDesc& desc) override;
  base::Result<void> update_material(MaterialId id, const CustomMaterialDesc& desc) override;
  base::Result<MaterialId> create_material(const ExtendedMaterialDesc& desc) override;
  base::Result<void> update_material(MaterialId id, const ExtendedMaterialDesc& desc) override;
  std::vector<std::string> take_shader_errors() override { return std::exchange(shader_errors_, {}); }
  void destroy_material(MaterialId id) override;

  bool has_window() const override { return surface_ != VK_NULL_HANDLE; }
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

  void set_gpu_timing(bool on) override {
    gpu_timing_ = on && timestamp_period_ > 0;
    if (!gpu_timing_) stats_.gpu_spans.clear();
  }
  void set_view_stats(bool on) override {
    view_stats_ = on;
    if (!on) stats_.views.clear();
  }
  void set_gpu_clustering(bool on) override {
    if (on != gpu_clustering_) ++cluster_epoch_;  // every camera's lists are sorted again the new way
    gpu_clustering_ = on;
  }
  base::Result<ClusterGrid> read_clusters(std::uint32_t camera) override;
  void set_frame_latency(std::uint32_t frames) override {
    if (frames != frame_latency_) {
      frame_latency_ = frames;
      swapchain_dirty_ = true;
    }
  }
  base::Result<void> render(const Frame& frame) override;
  void set_cells(std::shared_ptr<const VisibilityCells> cells) override;
  base::Result<Image> read_target(ImageId id) override;
  base::Result<Image> read_window() override;
  void wait_idle() override {
    if (device_ && !lost_) vkDeviceWaitIdle(device_);
  }
  const FrameStats& stats() const override { return stats_; }
  RenderErrorKind last_error_kind() const override { return last_kind_; }
  std::vector<std::string> take_validation_messages() override {
    std::lock_guard lock(debug_.mutex);
    return std::exchange(debug_.messages, {});
  }
  void destroy_device() override;

  // Compute passes and storage buffers (compute.cpp).
  base::Result<std::vector<std::uint8_t>> read_image_layer(ImageId id, std::uint32_t layer) override;
  base::Result<StorageBufferId> create_storage_buffer(std::span<const std::uint8_t> data) override;
  base::Result<void> write_storage_buffer(StorageBufferId id, std::size_t offset,
                                          std::span<const std::uint8_t> data) override;
  base::Result<std::vector<std::uint8_t>> read_storage_buffer(StorageBufferId id) override;
  void destroy_storage_buffer(StorageBufferId id) override;
  // A storage buffer for materials' descriptor sets (null when unknown).
  const Buffer* storage_buffer(StorageBufferId id) const {
    auto it = storage_buffers_.find(id.value);
    return it == storage_buffers_.end() ? nullptr : &it->second;
  }

 private:
  base::Result<void> pick_device();
  base::Result<void> create_device();
  base::Result<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags flags);
  base::Result<Buffer> make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, bool host);
  void free_buffer(Buffer& b);
  base::Result<GpuImage> make_image(VkFormat format, std::uint32_t w, std::uint32_t h, std::uint32_t mips,
                                    std::uint32_t layers, bool cube, VkImageUsageFlags usage,
                                    VkImageAspectFlags aspect, std::uint32_t depth = 1, std::uint32_t samples = 1);
  void free_image(GpuImage& img);
  // Counts an allocation under another kind than the one its usage gave it.
  void account_as(GpuImage& img, GpuMemoryKind kind);
  void account_as(Buffer& b, GpuMemoryKind kind);
  GpuMemoryLedger memory_;
  // Mesh uploads wait for no frame: create_mesh fills a staging buffer and
  // queues its copy, recorded at the start of the next frame's commands; the
  // staging buffer is freed once that frame has finished (wait_frame), as is
  // the buffer of a mesh destroyed while a frame drawing it was in flight
  // (an entry without a copy).
  struct PendingUpload {
    std::uint32_t mesh = 0;
    Buffer staging;  // the vertices, then the indices at index_from
    VkBuffer vertices_to = VK_NULL_HANDLE, indices_to = VK_NULL_HANDLE;
    VkDeviceSize vertex_offset = 0, vertex_bytes = 0;
    VkDeviceSize index_from = 0, index_offset = 0, index_bytes = 0;
  };
  std::vector<PendingUpload> pending_uploads_;
  std::vector<PendingUpload> uploads_in_flight_;
  void record_uploads(VkCommandBuffer cmd);
  void drop_pending_upload(std::uint32_t mesh);
  // Meshes live in shared blocks; a destroyed mesh's places (and a changed
  // or destroyed material's old block and sets) are given back only once the
  // frame that may still read them has finished (release_retired, from
  // wait_frame), so a mesh made meanwhile never lands on them.
  std::vector<MeshBlock> mesh_blocks_;
  base::Result<void> place_mesh(GpuMesh& gm, std::uint32_t vertices, std::uint32_t indices);
  void free_mesh_places(const GpuMesh& gm);
  std::vector<GpuMesh> retired_meshes_;
  struct RetiredMaterial {
    Buffer ubo, ext_ubo;
    VkDescriptorSet set = VK_NULL_HANDLE, ext_set = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE, ext_pool = VK_NULL_HANDLE;
  };
  std::vector<RetiredMaterial> retired_materials_;
  void release_retired();
  void free_material_parts(RetiredMaterial& m);
  // Gives a material read by the frame in flight a fresh block and sets to
  // write, retiring the ones that frame reads.
  base::Result<void> renew_material(GpuMaterial& m);
  bool registering_ = false;  // a new material is being written (no frame reads it yet)
  // The standard values table: every standard part's block by slot, kept
  // here and copied to the GPU's buffer before each frame's recording (the
  // frame before has finished by then, so no change reaches a frame drawing).
  std::vector<StandardBlock> table_values_;
  std::vector<std::uint32_t> table_free_, table_dirty_;
  bool table_all_dirty_ = true;
  Buffer table_;
  base::Result<void> upload_material_table();
  void write_table_binding();
  // Batches of standard materials by what they bind, with how many materials are in each.
  std::map<std::vector<std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> batches_;
  std::unordered_map<std::uint32_t, std::map<std::vector<std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>>::iterator>
      batch_at_;
  std::uint32_t next_batch_ = 1u << 31;
  void set_batch(GpuMaterial& m, const std::vector<std::uint32_t>* key);
  void release_batch(GpuMaterial& m);
  base::Result<void> check_material_images(std::span<const ImageId> textures,
                                           std::span<const ExtensionTexture> extension);
  base::Result<VkCommandBuffer> begin_one_shot();
  base::Result<void> end_one_shot(VkCommandBuffer cmd);
  void transition(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout);
  void attachment_barrier(VkCommandBuffer cmd, GpuImage& img, VkImageLayout layout);
  // Viewport and scissor of a camera's rectangle, y flipped (see camera_pass.cpp).
  static void set_camera_viewport(VkCommandBuffer cmd, const ViewRect& rect);
  VkSampler sampler_for(const ImageSampler& s);
  base::Result<std::uint32_t> program_for(const std::string& vert, const std::string& frag, bool has_ubo,
                                          std::uint32_t textures, std::uint32_t storage_buffers = 0,
                                          bool table = false);
  // Whether the whole program's fragment stage is compiled from the sources as they stand.
  bool whole_module_current(const Program& p);
  base::Result<void> write_material_buffers(GpuMaterial& m, std::span<const StorageBufferId> buffers);
  Buffer empty_storage_;  // what a material's missing storage buffer reads
  // `vert` empty: the standard vertex stage.
  base::Result<std::uint32_t> extended_program_for(const std::string& vert, const std::string& frag, bool ext_ubo,
                                                   const std::vector<TextureSlotKind>& kinds);
  base::Result<VkShaderModule> shader_module(const std::string& path, std::uint32_t features = kAllLighting);
  // The program compiled without the lighting features a camera does not use (itself when all are used).
  std::uint32_t program_variant(std::uint32_t program, std::uint32_t features, bool wait = false);
  // Variants' fragment stages being compiled on worker threads, by module
  // key, with what their source was composed from.
  struct ModuleJob {
    std::future<base::Result<std::vector<std::uint32_t>>> words;
    std::size_t source_hash = 0;
    std::uint64_t generation = 0;
  };
  std::map<std::string, ModuleJob, std::less<>> module_jobs_;
  // What each compiled module's source was composed from.
  struct ModuleSource {
    std::size_t hash = 0;
    std::uint64_t generation = 0;
  };
  std::map<std::string, ModuleSource, std::less<>> module_sources_;
  // Whether module `key` of `path` was compiled from the sources as they stand.
  bool module_current(const std::string& key, std::string_view path, std::uint32_t features);
  // Starts compiling `path`'s variant for `features` on a worker (unless it is compiled or being compiled).
  void start_module(const std::string& key, const std::string& path, std::uint32_t features);
  // The module words given to the driver: for the stages in
  // hidden_branch_stages_ (a CPU device's), with the uniform-block values
  // that branches read hidden from it.
  std::vector<std::uint32_t> driver_words(std::vector<std::uint32_t> words, ShaderStage stage) const;
  VkShaderStageFlags hidden_branch_stages_ = 0;
  // Whether `key`'s pipeline is made, starting it on a worker when it is not being made.
  bool pipeline_ready(const PipelineKey& key);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> variants_;
  std::uint32_t camera_features_ = kAllLighting;
  bool hidden_ = false;  // the frame being drawn is not shown (Frame::hidden)
  base::Result<void> write_standard_part(GpuMaterial& m, const StandardMaterialDesc& desc);
  base::Result<void> write_extension_set(GpuMaterial& m, std::span<const ExtensionTexture> textures);
  base::Result<VkPipeline> pipeline_for(const PipelineKey& key);
  void start_pipeline(const PipelineKey& key);
  void add_pipeline(const PipelineKey& key, VkPipeline pipeline);
  // Pipelines being made on worker threads (waited for when drawn with, and at shutdown).
  std::map<PipelineKey, std::future<VkPipeline>> pipeline_jobs_;
  void finish_jobs();
  // The pipeline and module jobs not finished yet (finished ones wait to be taken).
  std::uint32_t jobs_running() const;
  // A descriptor set of `layout` from the per-frame pool (freed when the next frame begins).
  base::Result<VkDescriptorSet> frame_set(VkDescriptorSetLayout layout);
  base::Result<VkDescriptorSet> allocate_material_set(VkDescriptorSetLayout layout, VkDescriptorPool& pool_out);
  base::Result<void> write_material_set(GpuMaterial& m, std::span<const ImageId> textures,
                                        std::span<const ImageId> fallbacks);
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
  base::Result<void> upload_joints(const Frame& frame);
  void write_joints_binding();
  base::Result<void> reserve_instances(std::size_t count);
  void write_instances_binding();
  void write_records_binding();
  base::Result<void> reserve_records(std::size_t count);
  // Whether a skinned draw's joint range and mesh agree (logged once per mesh when not).
  bool skin_fits(const Frame& frame, const DrawItem& d, const GpuMesh& mesh);
  std::unordered_map<std::uint32_t, bool> skin_warned_;
  base::Result<void> draw_camera(VkCommandBuffer cmd, const Frame& frame, const CameraView& cam, GpuImage& target);
  // The camera's drawn rectangle of `target` into its cube face (cube_copy.cpp).
  void copy_to_cube_face(VkCommandBuffer cmd, const CameraView& cam, GpuImage& target);
  std::map<std::uint32_t, bool> cube_copy_warned_;
  void blit_rect(VkCommandBuffer cmd, GpuImage& from, GpuImage& to, const ViewRect& rect);
  base::Result<GpuImage*> begin_camera_pass(VkCommandBuffer cmd, const CameraView& cam, GpuImage& target,
                                            const ViewRect& rect, bool depth_loaded);
  // The camera's pass begun again over what it drew (after passes between its draws).
  void resume_camera_pass(VkCommandBuffer cmd, GpuImage& color, GpuImage& depth, const ViewRect& rect);
  // The HDR render target a camera fills its rectangle from before its
  // draws, when it is usable this frame; else null.
  GpuImage* upscale_source(const CameraView& cam, const GpuImage& target);
  // The two edge-adaptive upscale passes from `low` (all of it) into `color` over `rect`.
  base::Result<void> upscale_into(VkCommandBuffer cmd, const CameraView& cam, GpuImage& low, GpuImage& color,
                                  const ViewRect& rect);
  // Volumetric fog over a camera's opaque draws and sky, before its blended draws.
  base::Result<void> lay_fog_before_transparents(VkCommandBuffer cmd, const CameraView& cam, GpuImage& color,
                                                 GpuImage& target, const ViewRect& rect);
  bool fog_laid_ = false;  // the camera being drawn had its fog laid before its blended draws
  base::Result<void> fog_volume_pass(VkCommandBuffer cmd, const CameraView& cam, const FogVolumeView& volume,
                                     GpuImage& lit, GpuImage& depth, GpuImage& out, const ViewRect& area);
  // Whether any of a camera's visible draws has a material reading its prepass depth.
  bool draws_read_prepass_depth(const CameraView& cam) const;
  // Some program was built from a fragment stage reading the prepass depth (never reset).
  bool any_depth_reading_program_ = false;
  std::set<std::string> depth_reading_modules_;  // shader paths whose source declares the prepass depth
  void collect_draws(const Frame& frame, const CameraView& cam, const ViewBlock& vb, std::vector<DrawRef>* opaque,
                     std::vector<DrawRef>* transparent);
  base::Result<void> record_draws(VkCommandBuffer cmd, std::span<const DrawRef> items, VkFormat color_format,
                                  const ViewOffsets& offsets, BoundState& bound, bool prepass = false,
                                  bool depth_loaded = false, DrawTape* tape = nullptr);
  // Whether `tape` may stand for recording its list again now (see DrawTape).
  bool tape_replays(const DrawTape& tape, VkFormat color_format, bool prepass, bool depth_loaded) const;
  void replay_draws(VkCommandBuffer cmd, DrawTape& tape, const ViewOffsets& offsets, BoundState& bound);
  base::Result<void> draw_skybox(VkCommandBuffer cmd, const CameraView& cam, VkFormat color_format,
                                 const ViewOffsets& offsets, BoundState& bound);
  base::Result<VkPipeline> overlay_pipeline_for(std::uint32_t program, VkFormat format, bool additive = false);
  base::Result<void> upload_overlay_vertices(const Frame& frame);
  // `damage`: draw only inside this rectangle (target pixels), keeping the
  // rest of the target; none: all of it.
  base::Result<void> draw_overlay(VkCommandBuffer cmd, const Overlay& overlay, VkDeviceSize vertex_offset,
                                  GpuImage& target, std::optional<glm::ivec4> damage = std::nullopt);
  // The frame's overlays of the window, drawn over what its cameras drew or,
  // when none did, only where they differ from what the window holds.
  base::Result<void> draw_window_overlays(VkCommandBuffer cmd, const Frame& frame, bool cameras_drew);
  base::Result<Image> read_image(GpuImage& img);
  // One layer of an image copied to the host (texel bytes each); the image
  // goes back to its layout, or to `when_undefined` if it had none.
  base::Result<std::vector<std::uint8_t>> read_layer_bytes(GpuImage& img, std::uint32_t layer, std::uint32_t texel,
                                                           VkImageLayout when_undefined);
  void shutdown();

  // Camera effects (post.cpp): the chain run after a camera with effects has
  // drawn its lit colour into `lit`, ending in its target.
  // `drawn` is the part of `rect` the camera's passes drew (smaller under a render scale).
  base::Result<void> run_post(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit, GpuImage& target,
                              const ViewRect& rect, const ViewRect& drawn);
  base::Result<void> post_pass(VkCommandBuffer cmd, const PostPassDesc& desc);
  base::Result<VkPipeline> post_pipeline_for(std::uint32_t program, VkFormat format, bool additive,
                                             std::uint32_t samples = 1, VkFormat depth_format = VK_FORMAT_UNDEFINED);
  GpuImage* post_image(std::uint32_t w, std::uint32_t h, int slot, base::Result<void>& err);
  PostState& post_state_for(const CameraView& cam);
  void prune_post_states();
  base::Result<GpuImage*> run_auto_exposure(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit,
                                            const ViewRect& rect, float delta_seconds);
  base::Result<std::pair<GpuImage*, float>> run_bloom(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit,
                                                      const ViewRect& rect);
  std::map<PostStateKey, PostState> post_states_;
  float frame_delta_seconds_ = 1.0f / 60.0f;
  // Towards the sun of the camera being drawn (world space), for contact shadows.
  std::optional<glm::vec3> post_sun_direction_;
  bool post_sun_contact_ = false;  // that sun carries the contact-shadow flag
  // The camera's set 0 offsets and the frame's fog volumes, for volumetric fog.
  ViewOffsets post_view_offsets_{};
  std::span<const FogVolumeView> post_fog_volumes_;
  GpuImage* prepass_motion_ = nullptr;
  GpuImage* prepass_normal_ = nullptr;
  std::unordered_map<std::uint32_t, bool> lit_copy_warned_;  // the motion image the current camera's prepass wrote
  std::map<std::tuple<std::uint32_t, std::uint32_t, int>, GpuImage> post_images_;
  std::map<std::tuple<std::uint32_t, VkFormat, bool, std::uint32_t, VkFormat>, VkPipeline> post_pipelines_;
  // Multisampling: the samples of the camera being drawn (what its prepass
  // and main pass pipelines and attachments have), the count a camera's ask
  // becomes on this device, and the multisampled attachments by size,
  // format, samples and use.
  std::uint32_t camera_samples_ = 1;
  std::uint32_t supported_samples(std::uint32_t asked) const;
  enum class MsaaUse : int { Color, Depth, PrepassNormal, PrepassMotion, LoadCopy };
  GpuImage* msaa_image(std::uint32_t w, std::uint32_t h, VkFormat format, std::uint32_t samples, MsaaUse use,
                       base::Result<void>& err);
  std::map<std::tuple<std::uint32_t, std::uint32_t, VkFormat, std::uint32_t, int>, GpuImage> msaa_images_;
  // Fills a multisampled colour attachment being drawn with what `from` holds over `rect`.
  base::Result<void> load_into_msaa(VkCommandBuffer cmd, GpuImage& from, VkFormat format, const ViewRect& rect);

  DeviceInfo info_;
  ShaderRegistry shaders_;
  ShaderWordsCache words_cache_;  // compiled stages kept between runs
  FrameStats stats_;
  DebugSink debug_;
  RenderErrorKind last_kind_ = RenderErrorKind::Internal;
  bool lost_ = false;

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
  bool frame_pending_ = false;

  VkDescriptorSetLayout view_layout_ = VK_NULL_HANDLE;
  VkDescriptorPool view_pool_ = VK_NULL_HANDLE;
  VkDescriptorSet view_set_ = VK_NULL_HANDLE;
  VkDescriptorPool frame_pool_ = VK_NULL_HANDLE;  // reset every frame
  Buffer ring_;
  VkDeviceSize ring_cursor_ = 0;
  Buffer joints_;  // the frame's joint matrices (set 0, binding 2), grown as needed
  // Every draw's instance record (set 0, binding 3), by its place in the
  // frame's draws, rewritten only for draws that changed; and the frame's
  // record indices of the instanced calls (binding 9), sized before recording.
  Buffer records_;
  Buffer instances_;
  std::uint32_t instance_cursor_ = 0;
  // The frame's indirect draw commands, one per run of a mesh; a run of
  // draws sharing pipeline, material and mesh block goes out as one
  // multi-draw (one draw a command where the device has no multi-draw).
  Buffer indirect_;
  std::uint32_t indirect_cursor_ = 0;
  bool multi_draw_ = false;
  // Counts of the frames recorded and of the record-index and command
  // buffers made: what a frame wrote into them lasts until either changes.
  std::uint64_t recording_call_ = 0, recording_buffers_ = 0;
  struct PendingDraws {
    std::uint32_t first = 0, count = 0;
  };
  void queue_draw(PendingDraws& pending, const GpuMesh& mesh, std::uint32_t instances, std::uint32_t first_instance);
  void flush_draws(VkCommandBuffer cmd, PendingDraws& pending);
  void bind_mesh_block(VkCommandBuffer cmd, std::uint32_t block, BoundState& bound);
  // Each camera's clustered lights (set 0, binding 6, at a per-camera offset).
  Buffer clusters_;
  VkDeviceSize cluster_region_ = 0;
  std::uint32_t cluster_cursor_ = 0;
  ClusterGrid grid_;
  bool cluster_overflow_warned_ = false;
  bool local_shadow_overflow_warned_ = false;  // more shadowed local lights than maps, said once
  std::uint64_t cluster_epoch_ = 1;  // counts cluster buffers made
  base::Result<void> reserve_clusters(std::size_t cameras);
  base::Result<std::uint32_t> push_clusters(VkCommandBuffer cmd, const PackedLights& lights, const ViewBlock& vb,
                                            const CameraView& cam, const ViewRect& rect, bool kept);
  // With GPU clustering: each camera's lights' boxes of clusters (header and
  // boxes, a region a camera), and the compute passes that sort them.
  bool gpu_clustering_ = false;
  Buffer cluster_boxes_;
  VkDeviceSize box_region_ = 0;
  std::vector<ClusterBox> boxes_;
  std::uint32_t clusters_pushed_ = 0;  // regions written or kept this frame
  base::Result<void> record_gpu_clusters(VkCommandBuffer cmd, VkDeviceSize region_offset, VkDeviceSize box_offset);
  // Per camera slot: what its lights, clusters and culling gave last (see ViewCache).
  std::vector<ViewCache> view_caches_;
  // The frame's lights and ambient light as last packed, and a count of their changes.
  std::vector<LightData> kept_lights_;
  glm::vec3 kept_ambient_{0.0f};
  std::uint64_t lights_version_ = 1;
  void note_lights(const Frame& frame);
  LightsBlock block_scratch_{};  // the camera being drawn's light block, with its probes and volumes
  // The draws whose entries in the kept opaque, transparent and caster
  // orders were rewritten, moved, added or taken out since each order's epoch
  // began (it was built, or its log grew too long): a list culled from an
  // order in the same epoch looks again at only the draws logged since.
  std::array<std::vector<std::uint32_t>, 3> order_logs_;
  std::array<std::uint64_t, 3> order_epochs_{1, 1, 1};
  void log_order_entry(int k, std::uint32_t draw);
  bool order_before(int k, const OrderedDraw& a, const OrderedDraw& b) const;
  void reorder(std::uint32_t draw);
  // Brings `list`, culled from order `k` (0 opaque, 2 casters) in `epoch`
  // with its log read to `seen`, up to date by looking again at the entries
  // logged since; false when it must be culled afresh.
  template <class Visible>
  bool patch_culled(std::vector<DrawRef>& list, int k, std::uint64_t epoch, std::size_t seen, const Visible& visible);
  std::vector<std::uint32_t> patch_places_, patch_taken_;
  std::vector<DrawRef> patched_;
  const std::vector<DrawRef>* opaque_ = nullptr;  // the camera being drawn's culled draws
  const std::vector<DrawRef>* transparent_ = nullptr;
  std::vector<DrawInfo> infos_;  // one per frame draw
  // The world's cells (null: none), a count of their changes, the cells each
  // draw culled by its sphere touches, and what the camera being drawn sees
  // of them (inactive: it culls by its view alone).
  std::shared_ptr<const VisibilityCells> cells_;
  std::uint32_t cells_version_ = 0;
  std::vector<std::vector<std::uint32_t>> draw_cells_;
  CellVisibility camera_cells_;
  // The drawn draws in the orders views walk them: opaque and masked ones by
  // sort key, blended ones by place (sorted by depth per view), shadow
  // casters by mesh. A draw whose mesh, material, sort key or shadow switch
  // changes moves to its new places (reorder); one that changes otherwise
  // (it moved) is rewritten in place; many changes at once build them
  // afresh. order_at_ gives each draw's places in the three lists (~0: not there).
  // The flags of each draw (kCullBySphere, ...; kShadowSphere: shadow views
  // cull it by its sphere) are what the orders are built from.
  std::vector<OrderedDraw> opaque_order_, transparent_order_, caster_order_;
  std::vector<std::array<std::uint32_t, 3>> order_at_;
  std::vector<std::uint32_t> draw_flags_;
  bool orders_dirty_ = true;
  void build_orders();
  OrderedDraw ordered(std::uint32_t i) const;
  // The cube maps set 0's probe array holds (black where none), and the probes last resolved for.
  std::array<ImageId, kMaxReflectionProbes> probe_images_{};
  std::vector<ReflectionProbe> resolved_probes_;
  std::array<ImageId, kMaxIrradianceVolumes> volume_images_{};
  std::vector<IrradianceVolume> resolved_volumes_;
  ImageId black_volume_;
  void write_volume_bindings(std::span<const IrradianceVolume> volumes);
  void write_probe_bindings(std::span<const ReflectionProbe> probes);
  // The draws infos_ was worked out for: a draw equal to last frame's keeps
  // its info unless it names a mesh or material made, changed or destroyed
  // since (changed_assets_, by id), or every draw is to be worked out again
  // (resolve_all_: the records buffer was made anew, the probes or volumes changed).
  std::vector<DrawItem> resolved_draws_;
  std::unordered_set<std::uint32_t> changed_assets_;
  bool resolve_all_ = true;
  void note_asset(std::uint32_t id) { changed_assets_.insert(id); }
  // Whether the previous render call (and this one, so far) resolved its
  // draws: a frame's list of changed draws is trusted only after one that did.
  bool previous_call_resolved_ = false, resolved_this_call_ = false;
  void resolve_draws(const Frame& frame);
  // Many listed draws: each listed place once, by serial, and what each needs.
  std::vector<std::uint32_t> listed_seen_, unique_listed_;
  std::uint32_t listed_serial_ = 0;
  std::vector<std::uint8_t> listed_needs_;
  std::vector<std::size_t> shadow_afresh_;  // the shadow maps culled afresh this camera

  std::vector<VkDescriptorPool> material_pools_;
  std::map<std::tuple<int, int, int, int, int, int, int>, VkSampler> samplers_;
  std::map<std::string, VkShaderModule, std::less<>> modules_;
  std::vector<Program> programs_;
  std::map<std::tuple<std::string, std::string, bool, std::uint32_t>, std::uint32_t> program_index_;
  std::map<std::tuple<std::string, std::string, bool, std::vector<TextureSlotKind>>, std::uint32_t> extended_index_;
  // Material fragment stages that failed, with the compiler's message, and
  // the messages not yet taken.
  std::map<std::string, std::string> shader_failures_;
  std::vector<std::string> shader_errors_;
  std::map<PipelineKey, VkPipeline> pipelines_;
  std::uint32_t standard_program_ = 0;
  std::uint32_t shadow_program_ = 0;  // the standard vertex stage alone, set 0 only
  std::uint32_t prepass_program_ = 0;  // the standard prepass stage
  // The standard prepass stage of opaque standard materials, without the
  // alpha test: the software driver compiles a stage holding a discard and
  // branches on its uniform block anew every frame it is drawn, and keeps
  // every copy (some 0.3 MB a frame and material).
  std::uint32_t opaque_prepass_program_ = 0;
  GpuImage* prepass_scratch(std::uint32_t w, std::uint32_t h, int which, base::Result<void>& err);
  std::map<std::tuple<std::uint32_t, std::uint32_t, int>, GpuImage> prepass_scratch_;
  std::unordered_map<std::uint32_t, bool> prepass_size_warned_;
  base::Result<void> run_prepass(VkCommandBuffer cmd, const CameraView& cam, GpuImage& target, const ViewRect& rect,
                                 const ViewOffsets& offsets);
  ShadowArray directional_shadow_maps_, local_shadow_maps_;
  VkSampler shadow_sampler_ = VK_NULL_HANDLE;
  VkSampler shadow_depth_sampler_ = VK_NULL_HANDLE;  // the directional maps read as depths (binding 10)
  std::vector<ShadowView> shadow_views_;
  glm::vec3 shadow_eye_{0.0f};  // the camera whose shadow maps are drawn, for visibility ranges
  base::Result<void> ensure_shadow_array(ShadowArray& array, std::uint32_t size, std::uint32_t layers, std::uint32_t binding);
  void free_shadow_array(ShadowArray& array);
  // The contact shadows towards a camera's sun, marched once a pixel on its
  // prepass depth before the main pass, for materials to read (set 0,
  // binding 11): as large as the largest target of a frame's cameras that
  // use it, each drawing over its own rectangle.
  GpuImage contact_mask_;
  base::Result<void> ensure_view_image(GpuImage& img, VkFormat format, std::uint32_t binding, VkDescriptorType type,
                                       VkSampler sampler, std::uint32_t w, std::uint32_t h, GpuMemoryKind kind);
  base::Result<void> ensure_contact_mask(std::uint32_t w, std::uint32_t h);
  const LightData* contact_light(const CameraView& cam, std::span<const LightData> lights);
  base::Result<void> draw_contact_mask(VkCommandBuffer cmd, const CameraView& cam, const LightData& sun,
                                       GpuImage& depth, const ViewRect& rect);
  // A copy of a camera's prepass depth for its materials to read (set 0,
  // binding 12; 1 where nothing was drawn; a multisampled prepass's first
  // sample): as large as the largest target of a frame's cameras that have
  // one, each writing its own rectangle.
  GpuImage prepass_depth_;
  base::Result<void> ensure_prepass_depth(std::uint32_t w, std::uint32_t h);
  static bool own_prepass(const CameraView& cam);
  bool copies_prepass_depth(const CameraView& cam) const;
  base::Result<void> copy_prepass_depth(VkCommandBuffer cmd, const CameraView& cam, GpuImage& depth,
                                        const ViewRect& rect);
  base::Result<void> draw_shadow_maps(VkCommandBuffer cmd, const Frame& frame, const ViewOffsets& camera_offsets,
                                      ViewCache& cache);
  std::uint32_t skybox_program_ = 0;

  std::uint32_t next_id_ = 1;
  std::unordered_map<std::uint32_t, GpuMesh> meshes_;
  std::unordered_map<std::uint32_t, GpuImage> images_;
  std::unordered_map<std::uint32_t, GpuMaterial> materials_;
  ImageId white_, flat_normal_, black_cube_;

  std::map<std::pair<std::uint32_t, std::uint32_t>, GpuImage> depth_images_;
  // HDR colour images by size: a camera's own, and the held pictures below.
  using HdrImages = std::map<std::pair<std::uint32_t, std::uint32_t>, GpuImage>;
  HdrImages hdr_images_;
  GpuImage* hdr_image_in(HdrImages& images, std::uint32_t w, std::uint32_t h, base::Result<void>& err);
  // Pictures of cameras that skipped writing their output this frame, by
  // their target: where the picture is held and the rectangle it covers.
  struct HeldPicture {
    GpuImage* image = nullptr;
    ViewRect rect;
  };
  std::map<const GpuImage*, HeldPicture> held_pictures_;
  HdrImages held_images_;
  GpuImage* held_for(std::uint32_t w, std::uint32_t h, base::Result<void>& err);
  // The held picture a camera drawing `rect` of `target` without clearing goes on from (null: none).
  GpuImage* take_held(const GpuImage& target, const ViewRect& rect);

  // The 2-D overlay pass: its stock program (made on first use), pipelines by
  // program and target format, one texture set per sampled image, and a
  // host-visible vertex buffer refilled every frame.
  std::optional<std::uint32_t> overlay_program_;
  std::map<std::tuple<std::uint32_t, VkFormat, bool>, VkPipeline> overlay_pipelines_;
  std::unordered_map<std::uint32_t, std::pair<VkDescriptorSet, VkDescriptorPool>> overlay_sets_;
  Buffer overlay_vertices_;
  std::vector<VkDeviceSize> overlay_offsets_;

  // Window.
  std::function<std::uint64_t(void*)> create_surface_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  std::vector<VkImage> swapchain_images_;
  std::vector<VkImageLayout> swapchain_layouts_;
  VkExtent2D swapchain_extent_{0, 0};
  VkSemaphore acquire_semaphore_ = VK_NULL_HANDLE;
  VkSemaphore present_semaphore_ = VK_NULL_HANDLE;
  GpuImage window_color_;
  bool window_drawn_ = false;
  // The window's one overlay as last drawn, while the window's picture is
  // that overlay alone (no camera drew into it, and the overlay covered it):
  // the next frame's overlay draws only where it differs. Gone when anything
  // else draws into the window or the picture is made again.
  std::optional<Overlay> window_overlay_;
  std::uint32_t window_width_ = 0, window_height_ = 0;
  PresentMode present_mode_ = PresentMode::AutoVsync;
  std::uint32_t frame_latency_ = 0;
  // GPU timing: a query pool with two timestamps per camera span.
  static constexpr std::uint32_t kMaxSpans = 128;
  VkQueryPool query_pool_ = VK_NULL_HANDLE;
  float timestamp_period_ = 0;  // nanoseconds per tick; 0 without timestamps
  std::uint64_t timestamp_mask_ = 0;
  bool gpu_timing_ = false;
  // Per-view draw counts: on or off, the views of the frame being recorded,
  // which of a camera's passes record_draws counts into, and the distinct
  // values of its opaque main pass.
  enum class Counting : std::uint8_t { None, Main, Prepass, Transparent };
  bool view_stats_ = false;
  std::vector<ViewDraws> recording_views_;
  Counting counting_ = Counting::None;
  std::size_t camera_view_ = 0;  // the camera's entry in recording_views_
  struct Distinct {
    std::unordered_set<VkPipeline> pipelines;
    std::unordered_set<const GpuMaterial*> materials;
    std::unordered_set<const GpuMesh*> meshes;
    std::unordered_set<std::uint32_t> lightmaps;
  } distinct_;
  void count_run(const DrawRef& first, std::size_t run, bool standard_vertex, VkPipeline pipeline);
  std::vector<std::string> pending_spans_;  // names of the spans in the frame in flight
  // Opens a GPU time span named `name` in the frame being recorded (none
  // when timing is off or the frame's spans are used up); close_span ends it.
  std::optional<std::uint32_t> open_span(VkCommandBuffer cmd, std::string name);
  void close_span(VkCommandBuffer cmd, std::optional<std::uint32_t> span);
  // Compute: pipelines by stage and binding kinds, the per-frame descriptor
  // pool, storage buffers (host-visible; writes queued until the previous
  // frame is done) and what destroy_storage_buffer let go while a frame was in flight.
  struct ComputePipeline {
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
  };
  std::map<std::pair<std::string, std::vector<VkDescriptorType>>, ComputePipeline> compute_pipelines_;
  std::map<std::string, std::string> compute_failures_;
  base::Result<const ComputePipeline*> compute_pipeline_for(const std::string& shader,
                                                            const std::vector<VkDescriptorType>& types);
  VkDescriptorPool compute_pool_ = VK_NULL_HANDLE;
  std::unordered_map<std::uint32_t, Buffer> storage_buffers_;
  struct BufferWrite {
    std::uint32_t buffer = 0;
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<BufferWrite> pending_buffer_writes_;
  base::Result<void> begin_compute_frame();
  // Records the frame's passes of one phase: the render world's (none) or a camera order's.
  base::Result<void> record_compute(VkCommandBuffer cmd, const Frame& frame, std::optional<int> camera_order);
  void record_image_copies(VkCommandBuffer cmd, const ComputePass& pass);
  base::Result<void> record_dispatch(VkCommandBuffer cmd, const ComputeDispatch& d);
  void destroy_compute();
  bool swapchain_dirty_ = true;
};

}  // namespace eng::render::vulkan
