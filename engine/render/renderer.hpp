#pragma once
// The Vulkan 1.3 renderer: device, GPU meshes, images, materials, render
// targets and the frame loop. It runs without a window (offscreen targets
// only) or with a window surface handed over by the window layer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/gpu_memory.hpp"
#include <filesystem>
#include <optional>

#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/shader.hpp"

namespace eng::render {

enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };

struct RendererConfig {
  std::string application_name = "tarnwick";
  // Validation layers, when they are installed.
  bool validation = false;
  // With validation: also the checks of synchronisation between passes.
  bool sync_validation = false;
  // A window surface: the instance extensions it needs and a function that
  // makes a VkSurfaceKHR (returned as an integer) for a VkInstance (passed as a pointer).
  std::vector<std::string> surface_extensions;
  std::function<std::uint64_t(void* instance)> create_surface;
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  PresentMode present_mode = PresentMode::AutoVsync;
  // Shader sources (path, text) registered before the renderer compiles its
  // own programs, which then include them: a program's modules replacing the
  // engine's (its fog, say) are given here rather than added afterwards.
  std::vector<std::pair<std::string, std::string>> shaders;
  // The folder compiled stages are kept in between runs (ShaderWordsCache);
  // none: every stage is compiled each run.
  std::optional<std::filesystem::path> shader_cache;
};

struct DeviceInfo {
  std::string name;
  std::string kind;  // "discrete", "integrated", "virtual", "cpu", "other"
  std::uint32_t api_version = 0;
  float max_anisotropy = 1.0f;
  bool bc_textures = false;
  bool multi_draw = false;  // runs of different meshes go out as one indirect call
};

// GPU time of one camera's rendering ("cam0", "cam-1", ...) and of the
// shadow passes inside it ("cam0/shadows"), measured with GPU timestamps
// when timing is on.
struct GpuSpan {
  std::string name;
  double milliseconds = 0;
};

// How one view's draws went to the GPU in one of its passes: instanced calls
// of the standard vertex stage ("sets"), the draws those calls drew
// ("bins"), and draws of materials with a vertex stage of their own, which
// are never instanced and take a call each ("unbatchable").
struct PassDraws {
  std::uint32_t sets = 0;
  std::uint32_t bins = 0;
  std::uint32_t unbatchable = 0;
  friend bool operator==(const PassDraws&, const PassDraws&) = default;
};
// The passes of a view: a camera's opaque and alpha-masked draws, in its
// main pass and in its prepass; a shadow-map view's casters.
enum class DrawPass : std::uint8_t { Opaque, Alpha, Shadow, Prepass, PrepassAlpha };
inline constexpr std::size_t kDrawPasses = 5;

// One view of the last frame recorded: a camera, or one shadow map drawn
// for it (a directional light's cascade or a local light's face).
struct ViewDraws {
  std::uint32_t camera = 0;  // the camera's place in the frame's order of drawing
  std::optional<int> camera_order;  // none for a shadow-map view
  bool shadow = false;
  std::optional<std::uint32_t> shadow_layer;  // the shadow map's layer in its array
  bool directional = false;                   // shadow-map view: of a directional light
  glm::uvec2 size{0, 0};
  std::string format;  // the colour target's format ("D32Float" for shadow maps)
  // A camera's: lit in HDR, the image it draws to (none: the window) and that target's size.
  bool hdr = false;
  std::optional<std::uint32_t> target_image;
  glm::uvec2 target_size{0, 0};
  bool writes_output = true;  // false: its picture is left for a later camera to write
  // The passes the view has, with their counts (none: no such pass).
  std::array<std::optional<PassDraws>, kDrawPasses> passes{};
  std::optional<std::uint32_t> transparent;  // a camera's blended draws, back to front
  // Distinct values among the opaque main pass's instanced calls and draws:
  // pipelines, material sets, meshes and lightmap textures (none counts once).
  std::uint32_t pipelines = 0, materials = 0, meshes = 0, lightmaps = 0;
};

struct FrameStats {
  std::uint64_t frames = 0;
  // The spans of the last frame the GPU finished (empty with timing off).
  std::vector<GpuSpan> gpu_spans;
  double record_seconds = 0;  // renderer CPU time of the last frame (recording, not waiting)
  std::uint32_t draws = 0;    // draw calls reaching the driver (a multi-draw is one)
  std::uint32_t draw_commands = 0;  // the meshes' draws within them (one a run of a mesh)
  std::uint32_t instances = 0;  // meshes they drew (repeats of a mesh and material share a call)
  std::uint32_t gpu_clusterings = 0;  // cameras whose lights compute passes sorted into clusters
  // Target pixels the frame's overlays drew (a window overlay drawn only
  // where it changed counts that rectangle).
  std::uint64_t overlay_pixels = 0;
  std::uint32_t pipelines = 0;  // material pipelines in the cache
  // Pipelines and shader variants still being made on worker threads as the
  // frame was submitted.
  std::uint32_t pipelines_compiling = 0;
  std::uint64_t mesh_buffer_bytes = 0;  // the shared vertex and index buffers meshes are placed in
  // Their labels (fragment shader and variant), in the order they were made.
  std::vector<std::string> pipeline_labels;
  std::uint32_t validation_errors = 0;  // messages of the validation layers, when on
  // The views of the last frame in the order recorded (empty unless view
  // statistics are on).
  std::vector<ViewDraws> views;
  // The device memory the renderer holds now, by kind.
  GpuMemoryUse memory;
};

// What kind of failure a render error is.
enum class RenderErrorKind : std::uint8_t { Internal, OutOfMemory, Validation, DeviceLost };
// "Internal", "OutOfMemory", "Validation", "DeviceLost".
std::string_view render_error_kind_name(RenderErrorKind kind);

class Renderer {
 public:
  static base::Result<std::unique_ptr<Renderer>> create(const RendererConfig& config);
  virtual ~Renderer() = default;

  virtual const DeviceInfo& device() const = 0;
  virtual ShaderRegistry& shaders() = 0;
  // Composes and compiles every registered stage (.vert and .frag); the first error stops.
  virtual base::Result<void> compile_all_shaders() = 0;

  virtual base::Result<MeshId> create_mesh(const Mesh& mesh) = 0;
  virtual void destroy_mesh(MeshId id) = 0;
  // Uploads an image; compressed formats need device support.
  virtual base::Result<ImageId> create_image(const Image& image) = 0;
  // An Rgba8Srgb image cameras can render into and materials can sample.
  virtual base::Result<ImageId> create_render_target(std::uint32_t width, std::uint32_t height) = 0;
  // An Rgba16Float render target: linear values above 1 survive for the
  // materials that sample it; read back clamped and sRGB-encoded.
  virtual base::Result<ImageId> create_hdr_render_target(std::uint32_t width, std::uint32_t height) = 0;
  virtual void destroy_image(ImageId id) = 0;
  // Layer `layer` of an image's first mip level as stored (for a compute
  // pass's storage image: Rgba16Float texels as half floats), for tests and
  // tools; waits for the GPU.
  virtual base::Result<std::vector<std::uint8_t>> read_image_layer(ImageId id, std::uint32_t layer) = 0;

  // Storage buffers, filled with `data` (at least 16 bytes are made). Writes
  // reach the GPU before the next frame's passes run; reading back waits
  // for the GPU.
  virtual base::Result<StorageBufferId> create_storage_buffer(std::span<const std::uint8_t> data) = 0;
  virtual base::Result<void> write_storage_buffer(StorageBufferId id, std::size_t offset,
                                                  std::span<const std::uint8_t> data) = 0;
  virtual base::Result<std::vector<std::uint8_t>> read_storage_buffer(StorageBufferId id) = 0;
  virtual void destroy_storage_buffer(StorageBufferId id) = 0;

  virtual base::Result<MaterialId> create_material(const StandardMaterialDesc& desc) = 0;
  virtual base::Result<MaterialId> create_material(const CustomMaterialDesc& desc) = 0;
  virtual base::Result<void> update_material(MaterialId id, const StandardMaterialDesc& desc) = 0;
  virtual base::Result<void> update_material(MaterialId id, const CustomMaterialDesc& desc) = 0;
  // An extended material; its extension's shape (fragment stage, block size,
  // texture slots) is fixed at creation.
  virtual base::Result<MaterialId> create_material(const ExtendedMaterialDesc& desc) = 0;
  virtual base::Result<void> update_material(MaterialId id, const ExtendedMaterialDesc& desc) = 0;
  virtual void destroy_material(MaterialId id) = 0;
  // Compiler messages of material shaders that failed (each shader once);
  // their materials draw with the standard material instead.
  virtual std::vector<std::string> take_shader_errors() = 0;

  virtual bool has_window() const = 0;
  virtual void resize_window(std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_present_mode(PresentMode mode) = 0;
  // GPU timestamps around each camera (see FrameStats::gpu_spans); off by
  // default, and unavailable on devices without timestamps.
  virtual void set_gpu_timing(bool on) = 0;
  // Per-view draw counts in FrameStats::views; off by default.
  virtual void set_view_stats(bool on) = 0;
  // Frames the GPU may queue ahead of presentation; 0 is the default (2).
  virtual void set_frame_latency(std::uint32_t frames) = 0;
  // Local lights sorted into each camera's clusters by a compute pass
  // instead of on the CPU (the same lists either way); off by default.
  virtual void set_gpu_clustering(bool on) = 0;
  // The cluster lists of the `camera`-th camera drawn in the last frame (in
  // the order drawn), as the shaders read them; for tests; waits for the GPU.
  virtual base::Result<ClusterGrid> read_clusters(std::uint32_t camera) = 0;

  // Records and submits every camera of the frame, ordered by `order`, and
  // presents when a camera drew to the window.
  virtual base::Result<void> render(const Frame& frame) = 0;
  // The pixels of a render target, or of the last frame drawn to the window,
  // as 8-bit sRGB RGBA rows top to bottom.
  virtual base::Result<Image> read_target(ImageId id) = 0;
  virtual base::Result<Image> read_window() = 0;
  // Waits until the device is idle.
  virtual void wait_idle() = 0;

  virtual const FrameStats& stats() const = 0;
  // The kind of the last failure a call returned.
  virtual RenderErrorKind last_error_kind() const = 0;
  // Validation-layer errors since the last call.
  virtual std::vector<std::string> take_validation_messages() = 0;
  // Destroys the GPU device (for testing the device-loss path); every later
  // call fails with a DeviceLost error.
  virtual void destroy_device() = 0;
};

}  // namespace eng::render
