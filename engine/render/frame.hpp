#pragma once
// The render world: what one frame draws, extracted from the main world.
// The renderer owns GPU objects behind small ids; 0 is "none".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/post/effects.hpp"

namespace eng::render {

struct MeshId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(MeshId, MeshId) = default;
};
struct ImageId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(ImageId, ImageId) = default;
};
struct MaterialId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(MaterialId, MaterialId) = default;
};

// A buffer of the renderer's that compute passes write and read and that
// materials' shaders read (std430, as the shader declares it).
struct StorageBufferId {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(StorageBufferId, StorageBufferId) = default;
};

// Textures of the standard material; none falls back to a neutral texture.
struct StandardMaterialDesc {
  StandardMaterialParams params;
  ImageId base_color_texture;
  ImageId metallic_roughness_texture;  // roughness in G, metallic in B
  ImageId normal_map_texture;          // tangent space, on UV0
  ImageId emissive_texture;
  ImageId occlusion_texture;  // R
  ImageId lightmap_texture;   // on UV1; replaces the ambient term when present
};

// A material with its own shader stages. The fragment (and optionally vertex)
// stage is an embedded:// path of the shader registry. Set 1 holds the uniform
// block at binding 0 (when not empty) and the textures at bindings 1..n.
struct CustomMaterialDesc {
  std::string vertex_shader = "embedded://eng/render/mesh.vert";
  std::string fragment_shader;
  std::vector<std::uint8_t> uniform_data;  // std140 layout, as the shader declares it
  std::vector<ImageId> textures;
  AlphaMode alpha_mode;
  CullMode cull_mode = CullMode::Back;
  float depth_bias = 0.0f;
  // Read-only storage buffers at the bindings after the textures (none: an
  // empty buffer of 16 zero bytes).
  std::vector<StorageBufferId> storage_buffers;
};

// What a texture slot of a material extension samples.
enum class TextureSlotKind : std::uint8_t { Texture2d, Cube };
struct ExtensionTexture {
  TextureSlotKind kind = TextureSlotKind::Texture2d;
  ImageId image;  // none: white for 2-D slots, black for cube slots
};

// The standard material extended by a game material: everything of the
// standard material (its block and textures in set 1, alpha modes, culling,
// depth bias, the vertex stage) stays, and the extension adds set 2 (its
// uniform block at binding 0 when not empty, its textures at bindings 1..n)
// and its own fragment stage for the main pass, and optionally for the
// prepass (which otherwise runs the standard one). An own vertex stage, when
// given, serves both passes; it gets the draw's placement as push constants
// (as a custom material's does) and its draws are not culled by the mesh's
// bounds, since it may move the vertices. The fragment stage includes
// embedded://eng/render/standard_material.glsl and calls its functions. A
// fragment stage that does not compile is reported once (see
// Renderer::take_shader_errors) and the material draws as its standard part.
struct ExtendedMaterialDesc {
  StandardMaterialDesc standard;
  std::string vertex_shader;  // empty: the standard vertex stage
  std::string fragment_shader;
  // Writes the prepass outputs of embedded://eng/render/prepass_io.glsl; empty: the standard prepass stage.
  std::string prepass_fragment_shader;
  std::vector<std::uint8_t> uniform_data;  // std140, as the shader declares it
  std::vector<ExtensionTexture> textures;
};

struct Viewport {
  glm::uvec2 position{0, 0};
  glm::uvec2 size{0, 0};
  float min_depth = 0.0f;
  float max_depth = 1.0f;
};

enum class FogFalloff : std::uint8_t { Linear, Exponential, ExponentialSquared, Atmospheric };

struct FogSettings {
  glm::vec4 color{1, 1, 1, 1};  // linear; alpha is the fog's full opacity
  FogFalloff falloff = FogFalloff::Linear;
  float start = 0.0f;    // Linear
  float end = 100.0f;    // Linear
  float density = 0.05f; // Exponential kinds
  // Atmospheric: light lost on the way (1 - e^(-distance * extinction)) and
  // fog colour gained (1 - e^(-distance * inscattering)), per channel, per metre.
  glm::vec3 extinction{0.05f};
  glm::vec3 inscattering{0.05f};
  // The first directional light's glow in the fog: colour (alpha its
  // strength; 0 none) added to the fog colour as the view looks towards the
  // light, gathered more tightly the higher the exponent.
  glm::vec4 directional_light_color{0, 0, 0, 0};
  float directional_light_exponent = 8.0f;
};

// How a camera's materials filter the shadow maps: one hardware 2 x 2
// lookup, a Gaussian of 3 x 3 lookups, or a few lookups turned every frame
// for temporal anti-aliasing to gather.
enum class ShadowFilter : std::uint8_t { Hardware2x2, Gaussian, Temporal };

struct CameraView {
  glm::mat4 world_from_view{1.0f};  // the camera's global transform
  float fov_y = 0.7853982f;  // radians
  float near = 0.1f;
  float far = 1000.0f;
  // Above 0: an orthographic view this many world units tall (the width
  // follows the aspect); fov_y is then unused.
  float ortho_height = 0.0f;
  int order = 0;
  std::optional<Viewport> viewport;  // none covers the whole target
  bool window_target = true;         // else target_image
  ImageId target_image;
  // Linear; none keeps what is there (a view-model camera drawn over the
  // world camera). Depth is cleared for every camera.
  std::optional<glm::vec4> clear_color;
  bool hdr = false;  // lit in Rgba16Float (an HDR target already is)
  // False: the lit picture (after its effects) is not written into the
  // target but held for the next camera of the frame drawing into the same
  // target without a clear colour, which starts from it instead of the
  // target's pixels; with no such camera it is not written at all.
  bool write_output = true;
  std::uint64_t render_layers = 1;  // bit n: layer n
  float exposure = 1.0f;  // multiplies lit radiance
  std::optional<FogSettings> fog;
  ImageId skybox;  // cube image
  // After drawing, the drawn rectangle goes into this face of this cube (none: no copy).
  ImageId cube_copy_target;
  std::uint32_t cube_copy_face = 0;
  float skybox_brightness = 1.0f;  // texels times this times the exposure
  glm::vec4 skybox_rotation{0, 0, 0, 1};  // quaternion (x, y, z, w) turning the view direction before the lookup
  std::string gpu_span;  // name of the camera's GPU time span; empty: "cam" and its order
  std::uint32_t max_cascades = 4;  // directional shadow cascades this view keeps, nearest first
  float mip_bias = 0.0f;  // added to the level of detail of the standard material's textures
  ShadowFilter shadow_filter = ShadowFilter::Hardware2x2;
  // The prepass: before the main pass, the opaque and masked draws of
  // materials with the standard vertex stage lay down depth (the main pass
  // then shades each pixel once) and write world-space normals (xyz, w 1
  // where drawn) and motion since the previous frame (xy, in target UV units)
  // into HDR render targets of the target's size, for later passes to read
  // (the motion target also holds the depth, 0 near to 1 far, in z and 1 in
  // w where drawn).
  bool depth_prepass = false;
  ImageId normal_prepass_target;
  ImageId motion_prepass_target;
  // Where the camera was last frame (its global transform then), for
  // motion; none: where it is now.
  std::optional<glm::mat4> previous_world_from_view;
  // Samples a pixel of the prepass and main pass (1 single-sampled; 2, 4
  // or 8 multisampled, resolved before the effects).
  std::uint32_t msaa_samples = 1;
  // Effects run on the lit colour before it reaches the target.
  PostEffects post;
  // Before its draws, the camera's rectangle is filled from this HDR render
  // target (a lower-resolution world drawn by an earlier camera of the
  // frame) by a two-pass edge-adaptive upscale, its second pass sharpening
  // by `upscale_sharpness` (0 none to 1 most); the draws then go over it.
  // None, or an image not yet drawn: the clear colour or what is there.
  ImageId upscale_from;
  float upscale_sharpness = 0.0f;
};

enum class LightKind : std::uint8_t { Directional, Point, Spot };

// How a directional light's shadow is split along the camera's view: the
// first cascade reaches `first_cascade_far_bound`, the last
// `max_distance`, the ones between are spaced geometrically; each begins
// `overlap_proportion` of the previous one's far bound before that bound.
struct CascadeSettings {
  std::uint32_t count = 4;  // 1 to 4
  float min_distance = 0.1f;
  float max_distance = 150.0f;
  float first_cascade_far_bound = 10.0f;
  float overlap_proportion = 0.2f;
};

struct LightData {
  LightKind kind = LightKind::Point;
  glm::vec3 color{1, 1, 1};  // linear
  // Directional: illuminance reaching a surface facing it; point and spot:
  // luminous intensity per steradian. Both before the camera's exposure.
  float intensity = 1.0f;
  glm::vec3 position{0, 0, 0};
  glm::vec3 direction{0, 0, -1};  // where the light points (directional, spot)
  float range = 20.0f;
  float radius = 0.0f;  // point and spot: the source sphere's radius, metres (0 a point)
  float inner_angle = 0.0f;  // spot, radians from the axis
  float outer_angle = 0.7853982f;
  std::uint64_t render_layers = ~0ull;
  // Shadows: the first two shadowed directional lights (cascaded maps of
  // Frame::directional_shadow_map_size) and the eight shadowed spot and four
  // shadowed point lights nearest the camera (512 x 512 maps, six for a
  // point light) are drawn with shadows. The depth bias moves the looked-up
  // point towards the light, in metres; the normal bias moves it along the
  // surface normal, in texels of the map.
  bool shadows = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 1.8f;
  CascadeSettings cascades;  // directional
  // Directional: scatters light in the volumetric fog of cameras that have it.
  bool volumetric = false;
  // Directional: apparent diameter in degrees widening the shadow's edges
  // (0: hard), and whether materials darken its shadow by contact shadows.
  float soft_shadow_size = 0.0f;
  bool contact_shadows = false;
  // Point and spot: the near plane of their shadow maps, metres.
  float shadow_near = 0.05f;
};

// A fog volume placed in the world: its box is the cube [-0.5, 0.5]^3 that
// world_from_local puts in the world.
struct FogVolumeView {
  FogVolume settings;
  glm::mat4 world_from_local{1.0f};
};
// The most fog volumes a camera's volumetric fog marches (the first ones of the frame).
constexpr std::uint32_t kMaxFogVolumes = 8;

constexpr std::uint32_t kMaxReflectionProbes = 8;

// The most joints one skinned draw may use.
constexpr std::uint32_t kMaxJoints = 256;

struct DrawItem {
  MeshId mesh;
  MaterialId material;
  glm::mat4 world_from_local{1.0f};
  std::uint64_t render_layers = 1;
  // A skinned draw takes its vertices' transforms from
  // Frame::joint_matrices[skin_offset, skin_offset + skin_joints) (each a
  // joint's world transform times its inverse bind matrix) instead of
  // world_from_local; draws of one skeleton share the range. It is not
  // culled by the mesh's bounds. A range past the frame's matrices, more than
  // kMaxJoints joints, or a mesh naming a joint past the range is not drawn.
  std::uint32_t skin_offset = 0;
  std::uint32_t skin_joints = 0;  // 0: not skinned
  bool casts_shadows = true;
  bool receives_shadows = true;
  // False: drawn whatever the mesh's bounds say about the view.
  bool frustum_culled = true;
  // Where the mesh was last frame, for motion vectors; none: where it is now.
  std::optional<glm::mat4> previous_world_from_local;
  // Distances from the camera (metres) between which the draw is drawn,
  // nearer bound included; measured to its bounding sphere when
  // `range_to_bounds`, else to its origin. None: at any distance.
  std::optional<glm::vec2> visible_range;
  bool range_to_bounds = false;
  std::uint32_t tag = 0;  // the mesh's tag, handed to its shaders
};

// 2-D overlay drawn over a target after its cameras: triangles in target
// pixels (origin top-left, y down), without depth, blended with straight
// alpha in the order given.
struct OverlayVertex {
  glm::vec2 position{0, 0};
  glm::vec2 uv{0, 0};
  glm::vec4 color{1, 1, 1, 1};  // linear, multiplies the texture
};

struct OverlayBatch {
  std::uint32_t first_vertex = 0;
  std::uint32_t vertex_count = 0;  // a multiple of 3
  ImageId texture;                 // none: white
  // A custom material whose stages are the overlay's (vertex stage
  // embedded://eng/render/overlay.vert); none: texture times vertex colour.
  MaterialId material;
  std::optional<glm::ivec4> scissor;  // x, y, width, height in target pixels
};

struct Overlay {
  bool window_target = true;  // else target_image (a render target)
  ImageId target_image;
  std::optional<glm::vec4> clear_color;  // linear; none draws over what is there
  std::vector<OverlayVertex> vertices;
  std::vector<OverlayBatch> batches;
};

// A reflection probe: a cube map (with mip levels for rougher surfaces)
// whose influence is the box world_from_local puts the cube [-1, 1]^3 at. A
// mesh whose bounds' centre lies in a probe's box reflects that probe (the
// first such in the list); with box projection the reflection is looked up
// where the reflected ray leaves the box, as seen from the box's centre.
struct ReflectionProbe {
  ImageId cube;
  glm::mat4 world_from_local{1.0f};
  float intensity = 1.0f;  // multiplies the texels (linear radiance)
  bool box_projection = true;
};

// An irradiance volume: a 3-D image of the light reaching each cell (linear
// RGB, RGB9E5 or RGBA16F) spread over the box world_from_local puts the cube
// [-1, 1]^3 at. A mesh whose bounds' centre lies in a volume's box takes its
// ambient light from the volume (the first such in the list) instead of the
// frame's ambient light; lightmaps still win. An ambient-cube volume holds
// six colours per cell (one per axis direction, the light arriving from
// it) in a texture of nx x 2ny x 3nz texels: the face of direction axis a
// (x, y, z) and sign h (0 positive, 1 negative) of cell (i, j, k) at texel
// (i, h * ny + j, a * nz + k); a surface takes the faces its normal looks
// towards, weighted by the squared normal.
struct IrradianceVolume {
  ImageId volume;
  glm::mat4 world_from_local{1.0f};
  float intensity = 1.0f;
  bool ambient_cube = false;
};
constexpr std::uint32_t kMaxIrradianceVolumes = 4;

// One resource of a compute dispatch's set 0, at the binding of its place in
// the list: a uniform block (std140), a texture sampled with its own sampler
// (or `sampler` when given), a storage image (a 2-D image of any layer count
// as an image2DArray, a 3-D one as an image3D; mip 0) or a storage buffer.
enum class ComputeBindingKind : std::uint8_t { Uniform, Texture, StorageImage, ReadOnlyBuffer, ReadWriteBuffer };
struct ComputeBinding {
  ComputeBindingKind kind = ComputeBindingKind::Uniform;
  std::vector<std::uint8_t> uniform_data;  // Uniform
  ImageId image;                           // Texture, StorageImage
  std::optional<ImageSampler> sampler;     // Texture
  StorageBufferId buffer;                  // ReadOnlyBuffer, ReadWriteBuffer
};
// One dispatch: a compute stage (an embedded:// path ending in ".comp"), its
// bindings and the workgroups it runs. A dispatch naming an image or buffer
// the renderer does not have is skipped.
struct ComputeDispatch {
  std::string shader;
  std::vector<ComputeBinding> bindings;
  glm::uvec3 groups{1, 1, 1};
};
// A copy of an image's first level, every layer, into another image of the
// same size, layer count and format. The source is a storage image or a
// render target; a copy naming an image the renderer does not have, or two
// unlike images, is skipped.
struct ComputeImageCopy {
  ImageId source;
  ImageId destination;
};
// Dispatches recorded one after the other inside one GPU time span
// ("compute" when unnamed), in the render world's phase (before every
// camera) or in a camera's (right before the first camera of that order
// draws), then the pass's image copies in order, after the span. What they
// write is made visible to every later pass of the frame that reads it:
// vertex, fragment and compute stages.
struct ComputePass {
  std::string gpu_span;
  std::optional<int> camera_order;
  std::vector<ComputeDispatch> dispatches;
  std::vector<ComputeImageCopy> copies{};
};

struct Frame {
  std::vector<CameraView> cameras;
  std::vector<DrawItem> draws;
  std::vector<LightData> lights;
  std::vector<glm::mat4> joint_matrices;  // of the skinned draws
  std::vector<ReflectionProbe> reflection_probes;  // the first kMaxReflectionProbes are used
  std::vector<IrradianceVolume> irradiance_volumes;  // the first kMaxIrradianceVolumes are used
  std::vector<FogVolumeView> fog_volumes;  // for cameras with volumetric fog
  std::uint32_t directional_shadow_map_size = 2048;  // 64 to 8192
  glm::vec3 ambient_color{1, 1, 1};
  float ambient_brightness = 0.0f;  // ambient radiance = color * brightness
  // Seconds since the previous frame, for effects that change over time
  // (auto-exposure's adaptation, film grain).
  float delta_seconds = 1.0f / 60.0f;
  // The clock materials animate by (seconds of virtual time).
  double elapsed_seconds = 0.0;
  // Drawn after every camera: render-target overlays first, in order, then the window's.
  std::vector<Overlay> overlays;
  // The caller's word on which draws changed: when `draws_listed` is set,
  // the previous render call had as many draws and only those at the places
  // in `changed_draws` may differ from it (skinned draws are listed whenever
  // their joints may have moved), so the renderer looks at no others. The
  // renderer still compares every draw when its previous call did not get as
  // far as the draws.
  bool draws_listed = false;
  std::vector<std::uint32_t> changed_draws;
  // Compute passes, in the order given within each phase.
  std::vector<ComputePass> compute_passes;
  // Volumetric fog is laid over a single-sampled camera's opaque draws and
  // sky before its blended draws go on (a window in front of the air stays
  // clear of it); otherwise over the finished lit colour.
  bool fog_before_transparents = false;
  // Not shown (a loading card covers it): draws wait for the pipeline
  // variants they ask for instead of drawing with the whole program
  // meanwhile, so the driver builds each stage once (HiddenFrames).
  bool hidden = false;
};

}  // namespace eng::render
