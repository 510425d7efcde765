#pragma once
// The uniform blocks the mesh shaders read, packed from the render world
// without Vulkan: the per-camera view block (matrices, exposure, fog), the
// per-camera light list and the standard material's block. The structs are
// std140 mirrors of the declarations in builtin_shaders.cpp.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/frame.hpp"

namespace eng::render {

// What the shaders' fixed light arrays hold.
constexpr std::uint32_t kMaxDirectional = 8;
constexpr std::uint32_t kMaxLocal = 1024;  // point and spot lights a camera sees, in clusters
// The clusters local lights are sorted into: screen tiles times depth slices.
constexpr std::uint32_t kClusterX = 16, kClusterY = 9, kClusterZ = 24;
constexpr std::uint32_t kClusters = kClusterX * kClusterY * kClusterZ;
constexpr std::uint32_t kMaxClusterIndices = 1u << 16;
// Shadowed lights: directional ones with up to four cascades each, spot
// lights with one map, point lights with six (one per cube face). Eight of
// each kind: the game's lamp shadows place up to eight lamps, all of one
// kind or mixed. Past a kind's eight the nearest keep their maps and
// PackedLights::unshadowed counts the rest.
constexpr std::uint32_t kMaxShadowedDirectional = 2;
constexpr std::uint32_t kMaxCascades = 4;
constexpr std::uint32_t kMaxShadowedSpot = 8;
constexpr std::uint32_t kMaxShadowedPoint = 8;
constexpr std::uint32_t kLocalShadowMapSize = 512;
constexpr std::uint32_t kLocalShadowLayers = kMaxShadowedSpot + 6 * kMaxShadowedPoint;

struct ViewBlock {
  glm::mat4 view_from_world;
  glm::mat4 clip_from_view;
  glm::mat4 clip_from_world;
  glm::mat4 world_from_clip;
  glm::vec4 camera_position;
  glm::vec4 fog_color;
  glm::vec4 fog_params;  // x: 0 off, 1 linear, 2 exponential, 3 squared; y start or density; z end
  glm::vec4 misc;        // exposure, skybox brightness, viewport width and height
  glm::mat4 previous_clip_from_world;  // the camera last frame (motion vectors)
  glm::vec4 fog_extinction;    // atmospheric fog, per metre (rgb)
  glm::vec4 fog_inscattering;  // atmospheric fog, per metre (rgb)
  glm::vec4 fog_directional;   // rgb the directional glow's colour times its strength, w its exponent
  glm::vec4 clock;    // x seconds of the materials' clock (wrapping every hour), y the frame's delta
  glm::vec4 contact;  // the camera's contact shadows: x linear steps (0 none), y thickness, z length, w intensity
  glm::vec4 viewport;  // xy the drawn rectangle's origin in the target (pixels), zw its size
  // x 1 while set 0's prepass depth (binding 12) holds this camera's, 0 without; y, z the viewport's depth range
  glm::vec4 prepass;
  glm::vec4 sampling;  // x the textures' mip bias, y the shadow filter (0 hardware 2x2, 1 Gaussian, 2 temporal)
};
struct DirectionalBlock {
  glm::vec4 direction_to_light;
  glm::vec4 color;
  glm::uvec4 shadow;  // x: 1 + its slot in directional_shadows, 0 without a shadow; y: 1 volumetric; z: 1 contact shadows
};
struct LocalBlock {
  glm::vec4 position_range;
  glm::vec4 color;
  glm::vec4 spot_direction;
  glm::vec4 spot_params;  // x: 1 for a spot, y: angle scale, z: angle offset, w: the source's radius
  glm::uvec4 shadow;      // x: 1 + its first layer in local_shadows, 0 without; y: 1 for six cube faces
};
struct DirectionalShadowBlock {
  glm::mat4 clip_from_world[kMaxCascades];
  glm::vec4 far_bounds;   // view depth each cascade reaches
  glm::vec4 texel_world;  // world size of one map texel, per cascade
  glm::vec4 params;       // x depth bias, y normal bias, z cascade count, w first layer
};
struct LocalShadowBlock {
  glm::mat4 clip_from_world;
  glm::vec4 params;  // x depth bias, y normal bias, z world size of a texel at 1 m, w layer
};
struct ProbeBlock {
  glm::mat4 local_from_world;  // into the influence box's [-1, 1]^3
  glm::vec4 center;            // xyz the box's centre in the world
  glm::vec4 params;            // x intensity, y 1 for an ambient-cube volume, y last mip level, z 1 box projection
};
struct VolumeBlock {
  glm::mat4 local_from_world;  // into the volume's [-1, 1]^3
  glm::vec4 params;            // x intensity
};
struct LightsBlock {
  glm::uvec4 counts;  // x directional, y local, z reflection probes, w irradiance volumes
  glm::vec4 ambient;
  DirectionalBlock directional[kMaxDirectional];
  ProbeBlock probes[kMaxReflectionProbes];
  VolumeBlock volumes[kMaxIrradianceVolumes];
  DirectionalShadowBlock directional_shadows[kMaxShadowedDirectional];
  LocalShadowBlock local_shadows[kLocalShadowLayers];
};
// A camera's lights: the uniform block, and the local lights the clusters index.
struct PackedLights {
  LightsBlock block{};
  std::vector<LocalBlock> local;
  // Local lights that asked for a shadow map and got none: more of their
  // kind than kMaxShadowedSpot or kMaxShadowedPoint were nearer.
  std::uint32_t unshadowed = 0;
};

// The local lights of each cluster of a camera's view: the grid's header as
// the shaders read it, each cluster's (first index, count), and the indices
// into the local lights.
struct ClusterGrid {
  glm::uvec4 params{kClusterX, kClusterY, kClusterZ, 0};  // w: indices
  glm::vec4 depth{0};  // x near, y slices per log unit of depth, zw viewport origin in pixels
  std::vector<glm::uvec2> clusters;
  std::vector<std::uint32_t> indices;
  bool overflowed = false;  // more than kMaxClusterIndices: the last clusters lost lights
};
// The clusters one light reaches: x0..x1 by y0..y1 by z0..z1 (inclusive;
// x1 < x0 when it reaches none).
struct ClusterBox {
  std::int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1, z0 = 0, z1 = -1;
};
// Each light's box of clusters, and the grid's header (params.w the indices
// the lists hold once cut to kMaxClusterIndices, `overflowed` when cut);
// `clusters` and `indices` are left alone. What cluster_lights sorts by, and
// what the GPU's clustering is handed.
void cluster_boxes(std::span<const LocalBlock> lights, const glm::mat4& view_from_world,
                   const glm::mat4& clip_from_view, float near, float far, glm::uvec2 vp_position, ClusterGrid& grid,
                   std::vector<ClusterBox>& boxes);
// Sorts each light (the sphere of its range) into the clusters it reaches
// in a view `vp_size` pixels large at `vp_position`, with depth slices spaced
// logarithmically from `near` to `far`. Lights wholly outside the view reach none.
void cluster_lights(std::span<const LocalBlock> lights, const glm::mat4& view_from_world,
                    const glm::mat4& clip_from_view, float near, float far, glm::uvec2 vp_position,
                    glm::uvec2 vp_size, ClusterGrid& grid);
// The cluster of a fragment at pixel (x, y) of the target at view depth `depth`, as the shaders find it.
std::uint32_t cluster_of(const ClusterGrid& grid, glm::vec2 pixel, glm::uvec2 vp_size, float depth);
struct StandardBlock {
  glm::vec4 base_color;
  glm::vec4 emissive;
  glm::vec4 params0;
  glm::vec4 params1;
  glm::uvec4 flags;
};
static_assert(sizeof(ViewBlock) == 512);
static_assert(sizeof(LightsBlock) == 32 + 48 * kMaxDirectional + 96 * kMaxReflectionProbes + 80 * kMaxIrradianceVolumes +
                                         304 * kMaxShadowedDirectional + 80 * kLocalShadowLayers);
static_assert(sizeof(LocalBlock) == 80);
static_assert(sizeof(StandardBlock) == 80);

// A right-handed perspective projection with depth 0 at the near plane and 1 at the far one.
glm::mat4 perspective_rh_zo(float fov_y, float aspect, float near, float far);
// Right-handed, depth 0 at `near` to 1 at `far`, `height` world units tall.
glm::mat4 orthographic_rh_zo(float height, float aspect, float near, float far);
// The camera's projection, perspective or orthographic.
glm::mat4 camera_clip_from_view(const CameraView& cam, float aspect);

// The part of a target a camera draws into: its viewport clipped to the
// target (the whole target without one). An empty size draws nothing.
struct ViewRect {
  glm::uvec2 position{0, 0};
  glm::uvec2 size{0, 0};
  float min_depth = 0.0f;
  float max_depth = 1.0f;
};
ViewRect camera_rect(const CameraView& cam, glm::uvec2 target_size);

// The fog's colour and parameters as the view block holds them (zeros without fog).
void pack_fog(const std::optional<FogSettings>& fog, glm::vec4& color, glm::vec4& params);

// The view block of a camera drawing into a viewport of `viewport_size` pixels.
ViewBlock pack_view(const CameraView& cam, glm::uvec2 viewport_size);

// Where cascades begin and end along the camera's view (count clamped to 1..4).
struct CascadeBounds {
  std::uint32_t count = 1;
  float near[kMaxCascades] = {};
  float far[kMaxCascades] = {};
};
CascadeBounds cascade_bounds(const CascadeSettings& settings);

// A shadow map to draw: its view, the map (directional array or local
// array) and layer, and the layers of the light that casts it.
struct ShadowView {
  glm::mat4 clip_from_world{1.0f};
  bool directional = false;
  std::uint32_t layer = 0;
  std::uint64_t light_layers = ~0ull;
};

// What a camera's shadows need: the camera, its aspect ratio and the size of
// the directional maps. Null for no shadows.
struct ShadowContext {
  const CameraView* camera = nullptr;
  float aspect = 1.0f;
  std::uint32_t directional_map_size = 2048;
  std::uint32_t max_cascades = 4;  // the view's nearest cascades only; 0: no directional shadows
};

// The lights a camera sees (sharing a render layer with it): the first
// kMaxDirectional directional lights in frame order, then the kMaxLocal point
// and spot lights nearest to `eye`. With `shadows`, the shadowed lights it
// keeps (the first directional ones, the nearest spot and point ones, up to
// the limits above) get their shadow blocks, and `views` the maps to draw.
PackedLights pack_lights(std::span<const LightData> lights, std::uint64_t camera_layers, glm::vec3 eye,
                         glm::vec3 ambient, const ShadowContext* shadows = nullptr,
                         std::vector<ShadowView>* views = nullptr);

// The orthographic view of one cascade: a light-space box around the bounding
// sphere of the camera's view between `near` and `far`, reaching back
// `caster_reach` metres towards the light for casters, moved in whole texels
// so the map does not shimmer as the camera moves. `texel_world` gets the
// world size of one texel.
glm::mat4 cascade_clip_from_world(const CameraView& cam, float aspect, float near, float far,
                                  glm::vec3 direction, std::uint32_t map_size, float caster_reach, float& texel_world);
// A spot light's view (its cone, out to its range) and a point light's view of cube face `face` (+x, -x, +y, -y, +z, -z).
glm::mat4 spot_clip_from_world(const LightData& light);
glm::mat4 point_face_clip_from_world(glm::vec3 position, float range, int face, float near = 0.05f);

// The probe a point is influenced by: the first whose box holds it, or -1.
int probe_at(std::span<const ReflectionProbe> probes, glm::vec3 point);
// Likewise for irradiance volumes.
int volume_at(std::span<const IrradianceVolume> volumes, glm::vec3 point);

// The standard material's block (flags: 1 unlit, 2 fog, 4 normal map,
// 8 lightmap, 16 flip normal y, 32 double-sided).
StandardBlock pack_standard(const StandardMaterialDesc& desc);

// Frustum planes (normal xyz, w, unit normals pointing inwards: n.p + w >= 0
// inside) of a clip space with depth 0..1.
using Frustum = std::array<glm::vec4, 6>;
Frustum frustum_planes(const glm::mat4& clip_from_world);
// True when a sphere lies wholly outside one of the planes.
bool sphere_outside(const Frustum& planes, glm::vec3 center, float radius);

}  // namespace eng::render
