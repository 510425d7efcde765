#pragma once
// The render plugin: mesh, image and material assets, cameras, lights, fog
// and skyboxes. Each frame the Extract schedule brings the render world
// (ExtractedFrame) up to date with what changed and draws it, on the main
// thread or on the render thread (RenderPlugin::render_thread); assets
// reach the GPU when something first draws them and follow their
// Modified/Removed events. Runs offscreen when there is no window.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/error.hpp"
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/skin.hpp"

namespace eng {

using render::ImageId;
using render::MaterialId;
using render::MeshId;

// An image named either by asset handle or by a RenderAssets id.
struct ImageRef {
  Handle<Image> asset;
  ImageId direct;
  ImageRef() = default;
  ImageRef(Handle<Image> h) : asset(std::move(h)) {}
  ImageRef(ImageId id) : direct(id) {}
  bool valid() const { return asset.valid() || bool(direct); }
};

// The standard physically based material. Colours are linear; textures
// left empty use a neutral texture.
struct StandardMaterial : StandardMaterialParams {
  ImageRef base_color_texture;
  ImageRef metallic_roughness_texture;  // roughness in G, metallic in B
  ImageRef normal_map_texture;          // tangent space, on UV0
  ImageRef emissive_texture;
  ImageRef occlusion_texture;  // R
  ImageRef lightmap_texture;   // on UV1; replaces the ambient term
};

// The bytes of a storage buffer as the shaders declare them (std430): an
// asset that compute passes write and read (compute_world.hpp) and custom
// materials' stages read.
struct StorageBuffer {
  std::vector<std::uint8_t> data;
};

// A material with its own GLSL stages, found by embedded:// path in the
// renderer's own shaders or among the sources given to register_embedded.
// Set 1 holds the uniform block (binding 0, std140, when not empty) and the
// textures (bindings 1..n).
struct CustomMaterial {
  std::string vertex_shader = "embedded://eng/render/mesh.vert";
  std::string fragment_shader;
  std::vector<std::uint8_t> uniform_data;
  std::vector<ImageRef> textures;
  AlphaMode alpha_mode;
  CullMode cull_mode = CullMode::Back;
  float depth_bias = 0.0f;
  // Read-only storage buffers (set 1, after the textures), visible to both stages.
  std::vector<Handle<StorageBuffer>> storage_buffers;
};

// The standard material extended by a game material: the standard part
// stays as it is, the extension adds its uniform block (set 2, binding 0,
// std140), its textures (set 2, bindings 1..n, 2-D or cube) and its own
// fragment stages for the main pass and, optionally, the prepass (embedded://
// paths, as for CustomMaterial), and optionally its own vertex stage for
// both (placement as push constants, not culled by the mesh's bounds). A stage that does not compile is reported
// once as a render error and the material draws as its standard part. The
// extension's shape (stages, block size, slot kinds) is fixed for a GPU
// copy: changing it makes a new one.
struct ExtendedMaterial {
  StandardMaterial standard;
  std::string vertex_shader;  // empty: the standard vertex stage
  std::string fragment_shader;
  std::string prepass_fragment_shader;
  std::vector<std::uint8_t> uniform_data;
  struct Texture {
    render::TextureSlotKind kind = render::TextureSlotKind::Texture2d;
    ImageRef image;
  };
  std::vector<Texture> textures;
};

// GPU objects by id, for what is made and changed every frame (glyph
// atlases, UI materials, overlay targets): uploads are queued and the ids are
// valid at once. Scene content uses asset handles instead.
class RenderAssets {
 public:
  // Writers add objects, or change those they added themselves: two of
  // them need no order (eng::kWritesCommute).
  using writes_commute = void;
  ImageId add_image(Image image);
  void set_image(ImageId id, Image image);
  // As set_image, and the pixel buffer comes back once it is uploaded
  // (take_spent_data), for a caller that rewrites an image every frame and
  // fills the same buffers again instead of allocating new ones.
  void set_image_reusing(ImageId id, Image image);
  // A buffer given with set_image_reusing for this id and uploaded since,
  // contents and size as given; none when no such buffer waits. At most two
  // wait per image; removing the image drops them.
  std::optional<std::vector<std::uint8_t>> take_spent_data(ImageId id);
  // An image cameras and overlays render into (Rgba8Srgb), also a texture.
  ImageId add_render_target(glm::uvec2 size);
  void remove_image(ImageId id);

  MaterialId add_material(StandardMaterial material);
  MaterialId add_material(CustomMaterial material);
  // The material as last given; null for unknown ids or the other kind.
  const StandardMaterial* standard_material(MaterialId id) const;
  const CustomMaterial* custom_material(MaterialId id) const;
  void set_material(MaterialId id, StandardMaterial material);
  void set_material(MaterialId id, CustomMaterial material);
  void remove_material(MaterialId id);

  // Registers a GLSL source under an embedded:// path for custom materials.
  void add_shader(std::string path, std::string source);

  // Used by the render plugin.
  struct Op;
  std::vector<Op>& pending();
  void give_back(std::uint32_t id, std::vector<std::uint8_t> data);
  void drop_spent(std::uint32_t id);
  RenderAssets();
  ~RenderAssets();
  RenderAssets(RenderAssets&&) noexcept;
  RenderAssets& operator=(RenderAssets&&) noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct Mesh3d {
  Handle<Mesh> mesh;
  using required_components = Requires<Transform, Visibility>;
};
struct MeshMaterial3d {
  Handle<StandardMaterial> material;
};
struct CustomMaterial3d {
  Handle<CustomMaterial> material;
};
struct ExtendedMaterial3d {
  Handle<ExtendedMaterial> material;
};

// Bit n set: on layer n (0 to 63). Entities without it are on layer 0 only;
// cameras without it see layer 0 only.
struct RenderLayers {
  std::uint64_t mask = 1;
  static RenderLayers layer(unsigned n) { return {n < 64 ? (1ull << n) : 0}; }
  static RenderLayers none() { return {0}; }
  RenderLayers with(unsigned n) const { return {mask | (n < 64 ? (1ull << n) : 0)}; }
  RenderLayers without(unsigned n) const { return {mask & ~(n < 64 ? (1ull << n) : 0)}; }
  bool intersects(const RenderLayers& o) const { return (mask & o.mask) != 0; }
  friend bool operator==(const RenderLayers&, const RenderLayers&) = default;
};

struct PerspectiveProjection {
  float fov_y = 0.7853982f;  // radians
  float near = 0.1f;
  float far = 1000.0f;
};

// An orthographic view: on a camera it takes the place of the perspective of
// its PerspectiveProjection. The view is `height` times `scale` world units
// tall, centred on the camera; its width follows the viewport's aspect.
struct OrthographicProjection {
  float near = 0.0f;
  float far = 1000.0f;
  float height = 2.0f;
  float scale = 1.0f;
};

// Exposure of a camera as an EV100 value: lit radiance (lux, lumens,
// nits) is scaled by 1 / (1.2 * 2^ev100).
struct Exposure {
  float ev100 = 9.7f;
  float multiplier() const;
  // The EV100 value whose multiplier is `m`.
  static Exposure from_multiplier(float m);
};

struct RenderTarget {
  bool window = true;  // the primary window
  ImageRef image;      // a render-target image, when not the window
  static RenderTarget primary_window() { return {}; }
  static RenderTarget to_image(ImageRef image) { return {false, std::move(image)}; }
};

enum class ClearColorKind : std::uint8_t { Default, Custom, None };
struct ClearColorConfig {
  ClearColorKind kind = ClearColorKind::Default;  // Default: the ClearColor resource
  glm::vec4 color{0, 0, 0, 1};                    // Custom, linear
  static ClearColorConfig custom(glm::vec4 c) { return {ClearColorKind::Custom, c}; }
  static ClearColorConfig none() { return {ClearColorKind::None, {}}; }
};

// The default clear colour (linear).
struct ClearColor {
  glm::vec4 color{0.043f, 0.043f, 0.043f, 1.0f};
};

// Whether a camera writes its picture (after its effects) into its target,
// or skips that and leaves the picture for the next camera drawing into the
// same target without clearing, which goes on from it (a world camera
// followed by a gun camera: one picture, written once by the second).
enum class CameraOutputMode : std::uint8_t { Write, Skip };

struct Camera {
  int order = 0;
  bool is_active = true;
  std::optional<render::Viewport> viewport;  // physical pixels of the target
  RenderTarget target;
  ClearColorConfig clear_color;
  bool hdr = false;
  CameraOutputMode output_mode = CameraOutputMode::Write;
  using required_components = Requires<Transform, PerspectiveProjection, Exposure>;
};

// Lights. Directional: illuminance in lux, shining along its forward (-z).
// Shadows of a light: the switch, the depth bias (metres towards the light)
// and the normal bias (texels of its map along the surface normal).
// A soft size (the light's apparent diameter in degrees; none: hard edges)
// widens each shadow edge by how far the receiver lies behind its blocker.
// The contact-shadow flag lets materials darken this light's shadow term by
// the camera's screen-space contact march (ContactShadows); a camera's
// contact-shadow pass then leaves such a light to the materials.
struct DirectionalLight {
  glm::vec3 color{1, 1, 1};
  float illuminance = 2000.0f;
  bool shadows_enabled = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 1.8f;
  std::optional<float> soft_shadow_size;
  bool contact_shadows = false;
  using required_components = Requires<Transform>;
};
// Marker: a directional light that scatters in the volumetric fog of cameras.
struct VolumetricLight {};
// How a directional light's shadow is split into cascades; without it the defaults.
struct CascadeShadowConfig {
  render::CascadeSettings settings;
};
// On a camera: the directional lights' cascades its view keeps, nearest first (0: none).
struct ShadowCascadeLimit {
  std::uint32_t max = 4;
};
// On a camera: the level-of-detail bias of its materials' textures (levels;
// below 0 sharper), and how its materials filter the shadow maps (without
// it: one hardware 2 x 2 lookup).
struct MipBias {
  float bias = 0.0f;
};
using ShadowFilteringMethod = render::ShadowFilter;

// The size of the directional lights' shadow maps (each cascade's square).
struct DirectionalLightShadowMap {
  std::uint32_t size = 2048;
};
// Markers: a mesh that casts no shadow; a mesh that no shadow falls on; a
// mesh drawn even where its bounds lie outside the view (its vertices are
// placed where the bounds do not follow, as a skinned mesh's are).
struct NotShadowCaster {};
// A mesh seen only at some distances from the camera (metres): it comes in
// across the start margin and goes across the end margin, measured to its
// bounds when `use_aabb`, else to its origin. Drawn from the middle of the
// start margin to the middle of the end margin (no cross-fade), in the
// camera's passes and its shadow maps alike.
struct VisibilityRange {
  glm::vec2 start_margin{0.0f, 0.0f};
  glm::vec2 end_margin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  bool use_aabb = false;
  friend bool operator==(const VisibilityRange&, const VisibilityRange&) = default;
};
struct NotShadowReceiver {};
struct NoFrustumCulling {};
// A 32-bit value of the mesh's own that its material's shaders read
// (v_mesh_tag; mesh.skin.w in a material's own vertex stage), so that
// per-instance state needs no material of its own. Without it: 0.
struct MeshTag {
  std::uint32_t value = 0;
  friend bool operator==(const MeshTag&, const MeshTag&) = default;
};
// Point: luminous power in lumens. A `radius` above 0 (metres) makes the
// source a sphere of that size: its highlights on glossy surfaces widen and
// soften as a lamp's would, for the same power.
struct PointLight {
  glm::vec3 color{1, 1, 1};
  float intensity = 100000.0f;
  float range = 20.0f;
  float radius = 0.0f;
  bool shadows_enabled = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 0.6f;
  float shadow_map_near_z = 0.05f;  // metres: casters nearer the light cast nothing
  using required_components = Requires<Transform>;
};
// Spot: lumens like a point light, in a cone along its forward (-z), its
// source a sphere of `radius` as a point light's.
struct SpotLight {
  glm::vec3 color{1, 1, 1};
  float intensity = 100000.0f;
  float range = 20.0f;
  float radius = 0.0f;
  float inner_angle = 0.0f;
  float outer_angle = 0.7853982f;
  bool shadows_enabled = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 0.6f;
  float shadow_map_near_z = 0.05f;  // metres: casters nearer the light cast nothing
  using required_components = Requires<Transform>;
};
// Light reaching every surface from everywhere: colour times brightness (nits).
struct AmbientLight {
  glm::vec3 color{1, 1, 1};
  float brightness = 80.0f;
};

// Light probes as entities: the box their GlobalTransform puts the cube
// [-1, 1]^3 at is where they act. A reflection probe's cube map (with mip
// levels for rough surfaces) is reflected by meshes whose bounds' centre
// lies in its box; an irradiance volume's 3-D image (RGB9E5 or RGBA16F, at
// least two slices) gives them their ambient light.
struct ReflectionProbe {
  ImageRef cube;
  float intensity = 1.0f;
  bool box_projection = true;
  using required_components = Requires<Transform>;
};
struct IrradianceVolume {
  ImageRef volume;
  float intensity = 1.0f;
  bool ambient_cube = false;  // six faces per cell (render::IrradianceVolume)
  using required_components = Requires<Transform>;
};

// The prepass of a camera (drawn before its main pass): DepthPrepass lays
// depth down first; NormalPrepass and MotionVectorPrepass write world
// normals and the motion since the previous frame into an HDR image
// (Image::hdr_target) of the camera's target size. Motion follows the
// camera's and the meshes' global transforms from frame to frame.
struct DepthPrepass {};
struct NormalPrepass {
  ImageRef target;
};
struct MotionVectorPrepass {
  ImageRef target;
};

// A copy of a camera's lit colour before its effects run, into an HDR
// image (Image::hdr_target) of the camera's target size, for screen-space
// reflections to read in the next frame.
struct LitColorCopy {
  ImageRef target;
};

// On a camera: before its draws, its rectangle is filled from `image` (an
// HDR render target, Image::hdr_target, into which a camera of a lower
// order drew the world at a lower resolution) by an edge-adaptive upscale
// and a robust sharpening of `sharpness` (0 none to 1 most); its own draws
// go over that. Until the image has been drawn the camera clears as usual.
struct UpscaleSource {
  ImageRef image;
  float sharpness = 0.0f;
};

// A resource: every single-sampled camera's volumetric fog is laid over its
// opaque draws and sky before its blended draws are drawn (a window or a
// sprite in front of the air is not fogged over); without it the fog goes
// over the finished lit colour.
struct FogBeforeTransparents {};

// Distance fog on a camera.
struct DistanceFog {
  render::FogSettings settings;
};

// After a camera draws into its image target, the rectangle it drew (its
// viewport, else the whole target) is copied into layer `face` of the cube
// image `cube` at the same place: a cube written face by face, or a strip of
// a face at a time, by ordinary cameras. The cube must have the target's
// format (Rgba16Float for an HDR target) and faces at least that large; a
// copy that does not fit is skipped (warned once).
struct CubeFaceCopy {
  ImageRef cube;
  std::uint32_t face = 0;  // 0..5: +x, -x, +y, -y, +z, -z
};

// A cube-map sky behind a camera's scene; texels scaled by brightness (nits).
// The view direction is turned by `rotation` before the cube is looked up.
struct Skybox {
  ImageRef image;
  float brightness = 1000.0f;
  glm::quat rotation{1, 0, 0, 0};
};

// On a camera: the name its GPU time span is reported under (diagnostics
// "render/<name>/elapsed_gpu"); cameras sharing a name add up in a frame.
struct GpuSpanName {
  std::string name;
};

// Captures the next frame of a render-target image (or of the primary window
// when `image` is not valid): delivered as a ScreenshotCaptured message, and
// written as a PNG file when `path` is not empty.
struct ScreenshotRequest {
  std::filesystem::path path;
  ImageRef image;
};
struct ScreenshotCaptured {
  std::filesystem::path path;
  Image image;  // 8-bit sRGB RGBA
};
struct ScreenshotSaved {
  std::filesystem::path path;
  bool ok = false;
  std::string error;
};

// A render failure: its kind (Internal, OutOfMemory, Validation, DeviceLost)
// and message. Sent as a message after the handler has answered.
struct RenderError {
  render::RenderErrorKind kind = render::RenderErrorKind::Internal;
  std::string message;
};

enum class RenderErrorAnswer : std::uint8_t { KeepRendering, StopRendering };

// Called with each render error and the main world. Without a handler,
// validation errors keep rendering and every other kind stops it. Errors of
// single assets (a bad mesh, a shader that does not build) are reported as
// Internal without asking: that asset is skipped and rendering goes on.
struct RenderErrorHandler {
  std::function<RenderErrorAnswer(World&, const RenderError&)> handle;
};

// Statistics of the last frame the renderer drew.
struct RenderStats {
  std::uint64_t frames = 0;
  double record_seconds = 0;   // renderer CPU time recording the frame
  double extract_seconds = 0;  // copying the render world out of the main world
  // The renderer's render call: waiting for the GPU to finish the previous
  // frame, then recording and submitting this one.
  double render_seconds = 0;
  std::uint32_t draws = 0;
  // Target pixels the frame's 2-D overlays drew: a window overlay drawn
  // alone (no camera drawing into the window) draws only where it changed.
  std::uint64_t overlay_pixels = 0;
  std::uint32_t validation_errors = 0;  // with validation on
  // The material pipelines made so far and their labels, in the order made
  // (the list only grows: each frame appends the new ones).
  std::uint32_t pipelines = 0;
  std::vector<std::string> pipeline_labels;
  // Pipelines and shader variants still being made on the renderer's workers.
  std::uint32_t pipelines_compiling = 0;
  std::string device;
  // How each view's draws were grouped, while RenderDiagnostics::view_stats is on.
  std::vector<render::ViewDraws> views;
  // The device memory the renderer holds, by kind.
  render::GpuMemoryUse memory;
};

// Set while the frames drawn are hidden from view (a loading card covers the
// window): the renderer then waits for a camera's pipeline variants rather
// than drawing with the whole program while they are made, since no one
// sees the frame and a software device would compile both.
struct HiddenFrames {
  bool hidden = false;
};

// GPU time per camera, published while `gpu_timing` is on: one series per
// span, named "render/" + span + "/elapsed_gpu" (milliseconds), the span
// being "cam" and the camera's order ("cam0", "cam-1"), and its shadow
// passes nested inside it ("cam0/shadows").
struct RenderDiagnostics {
  bool gpu_timing = false;
  bool view_stats = false;  // RenderStats::views
  std::map<std::string, DiagnosticSeries> series;
};

// How each camera's point and spot lights are sorted into its clusters: by
// compute passes on the GPU (the default) or on the CPU; the lists and the
// picture are the same either way.
struct LightClustering {
  bool gpu = true;
};

struct RenderPlugin : EnginePlugin {
  bool validation = false;  // Vulkan validation layers, when installed
  // Records and submits each frame on a render thread of its own, one frame
  // behind the main world: the main thread extracts and resolves the next
  // frame while the last one is drawn, and hears of a frame's errors,
  // statistics and shader messages when it next waits for it (the next
  // frame, read_render_target, destroy_render_device, a window closing).
  // Frames with screenshot requests are waited for at once. Off (the
  // default): each frame is drawn on the main thread within its update.
  bool render_thread = false;
  // Where the renderer keeps compiled shader stages between runs; none (the
  // default): it compiles every stage each run.
  std::optional<std::filesystem::path> shader_cache;
  void build(App& app) override;
  // Registers the PNG loader for images with the asset server, when there is one.
  void finish(App& app) override;
};

// The render world extracted this frame: cameras, draws, lights and 2-D
// overlays. Cameras and draws name assets (in the side lists, resolved to GPU
// objects by the render system); overlays name RenderAssets ids.
struct ExtractedFrame {
  render::Frame frame;
  struct DrawAssets {
    AssetId mesh;
    AssetId material;
    bool custom = false;
    bool extended = false;
  };
  std::vector<DrawAssets> draw_assets;   // one per frame.draws entry
  // frame.draws and draw_assets are kept from frame to frame, a place per
  // drawn entity: a place whose entity is gone or hidden holds an empty
  // draw (no mesh) until it is reused. The places written this frame, and
  // whether every place may have changed (the first frame, a camera's motion
  // vectors switched on or off).
  std::vector<std::uint32_t> changed_draws;
  bool all_draws_changed = true;
  std::vector<ImageRef> camera_targets;  // one per camera; empty for the window
  std::vector<ImageRef> camera_skyboxes;  // one per camera; empty for none
  std::vector<ImageRef> camera_cube_copies;  // one per camera; empty without a CubeFaceCopy
  std::vector<ImageRef> camera_normal_targets;  // one per camera; empty without a normal prepass
  std::vector<ImageRef> camera_motion_targets;  // one per camera; empty without a motion prepass
  std::vector<ImageRef> camera_lit_copy_targets;  // one per camera; empty without a lit colour copy
  std::vector<ImageRef> camera_upscale_sources;  // one per camera; empty without an UpscaleSource
  std::vector<ImageRef> probe_images;     // one per frame.reflection_probes entry
  std::vector<ImageRef> volume_images;    // one per frame.irradiance_volumes entry
};

// Where a world position lands on a camera's target, in pixels from the
// top-left corner of the target (inside the camera's viewport when it has
// one); none behind the camera or outside its depth range.
std::optional<glm::vec2> world_to_viewport(const Camera& camera, const GlobalTransform& camera_transform,
                                           const PerspectiveProjection& projection, glm::uvec2 target_size,
                                           glm::vec3 world_position);
std::optional<glm::vec2> world_to_viewport(const Camera& camera, const GlobalTransform& camera_transform,
                                           const OrthographicProjection& projection, glm::uvec2 target_size,
                                           glm::vec3 world_position);

// Destroys the GPU device (the device-loss test path); the next frame reports
// a DeviceLost render error.
void destroy_render_device(World& world);

// Reads a render-target image back (waits for the GPU). Fails before the
// renderer exists, or for an image no camera has drawn into.
base::Result<Image> read_render_target(World& world, const ImageRef& image);

// Systems of the Extract schedule, in order.
enum class RenderSystems { Extract, Render };

}  // namespace eng
