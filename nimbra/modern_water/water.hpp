#pragma once
// The package's modern water: a host marks its water surfaces with
// AtmosWater; the package hides each one and shows a copy drawn with its own
// water material in its place, keeps the copies in step with their surfaces,
// tells whether the camera is under water, softens the edges of host meshes
// and keeps a map of the water heights that it offers as a rain shelter.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "nimbra/atmos.hpp"

namespace nimbra::clouds {
struct HostSky;
struct OwnSkyCube;
}  // namespace nimbra::clouds

namespace nimbra::modern_water {

// ---- what a host puts on a water surface ------------------------------------

// Marker: a water surface that the package replaces.
struct AtmosWater {};
// Marker: draw the water on the surface's own mesh (no grid, no waves).
struct OwnMesh {};
// Marker: the surface's own mesh fades its edges in its vertex alpha.
struct FadeEdges {};
// The least water depth (m) to colour and foam by.
struct WaterDepth {
  float depth = 0.0f;
};
// The host's own water colour, linear.
struct WaterTint {
  glm::vec4 color{1.0f};
};
// The size and kind of a body of water: wave height and length scales and a
// kind code (1 puddle, 2 pond, 3 river, 4 sea, 0 other). The rest is not read.
struct alignas(16) WaterBody {
  float wave_height_scale = 1.0f;
  float wave_length_scale = 1.0f;
  float kind = 0.0f;
  float rest[5] = {};
};
static_assert(sizeof(WaterBody) == 32);

// How a river flows.
struct UvVelocity {
  float u = 0, v = 0;
};
struct UvAxis {
  float speed = 0, u = 0, v = 0;
};
struct WorldVelocity {
  float x = 0, z = 0;
};
struct FlowMap {
  float speed = 0;
  eng::Handle<eng::Image> map;
};
struct WaterFlow {
  std::variant<UvVelocity, UvAxis, WorldVelocity, FlowMap> flow;
};

// ---- what the package puts on entities ----------------------------------------

// On a copy: the surface it stands for, that surface's visibility before the
// package hid it, and whether the copy is drawn on the surface's own mesh.
struct ModernCopy {
  eng::Entity source;
  eng::Visibility visibility = eng::Visibility::Inherited;
  bool on_mesh = false;
};
// On a surface: its soft-edge mesh.
struct EdgeMesh {
  eng::Handle<eng::Mesh> mesh;
};
// Marker on a surface: the soft-edge step has dealt with it.
struct EdgeChecked {};

// ---- resources -----------------------------------------------------------------

// Whether the package camera is under a water copy, and how deep (m).
struct Underwater {
  float depth = 0.0f;
  bool under = false;
};

// Main-memory copies of recently added flat meshes, kept for 600 runs of the cache.
struct FlatMeshes {
  struct Entry {
    eng::Mesh mesh;
    std::uint32_t stored = 0;
  };
  std::uint32_t counter = 0;
  std::unordered_map<eng::AssetId, Entry> meshes;
};

// The host's own light on the water, linear RGB.
struct WaterAmbient {
  glm::vec3 color{0.0f};
};

// ---- the water material ------------------------------------------------------------

// The water material is the standard material extended by the water block
// below and four images; its fragment stage is the package's water shader.
using WaterMaterial = eng::ExtendedMaterial;
inline constexpr std::string_view kModernWaterShaderPath = "embedded://nimbra/modern_water.frag";
// The vertex stage: moves the package's grid by the waves.
inline constexpr std::string_view kModernWaterVertexPath = "embedded://nimbra/modern_water.vert";
// The water block and the waves, included by both stages.
inline constexpr std::string_view kModernWaterWavesPath = "embedded://nimbra/modern_water_waves.glsl";
std::string_view modern_water_shader_source();
std::string_view modern_water_vertex_source();
std::string_view modern_water_waves_source();

// The water block, in the shader's order. `clock` carries the elapsed time
// (x, seconds, wrapped every hour) since the engine's view block has none,
// and in y 1 when `depth` holds the scene's depth (the prepass's motion
// image: z the depth, w 1 where something was drawn).
struct ModernWater {
  glm::vec4 waves{0}, wind{0}, light{0}, body{0}, scatter{0}, absorb{0}, sun_dir{0}, sun_color{0};
  glm::vec4 foam{0}, ssr{0}, flow{0}, flow_look{0}, paint_info{0}, tint{0}, sky_rot{0}, extra{0}, kind{0};
  glm::vec4 clock{0};
  eng::ImageRef sky, history, flow_map, paint, depth;
};
// Texture slots of the water material, in order.
enum WaterSlot : std::size_t { kSkySlot, kHistorySlot, kFlowMapSlot, kPaintSlot, kDepthSlot, kSlotCount };

// True for a material that is a water material.
bool is_water_material(const WaterMaterial& m);
// The block and images of a water material (zeros for another material).
ModernWater modern_water_of(const WaterMaterial& m);
void set_modern_water(WaterMaterial& m, const ModernWater& w);
// The template: every field zero, the standard part premultiplied,
// roughness 1, reflectance 0, double-sided without culling.
WaterMaterial make_template_material();

// The template material's handle, made on first use.
struct WaterTemplate {
  eng::Handle<WaterMaterial> handle;
};

// ---- pure rules -------------------------------------------------------------------------

// The material's `flow` for a surface's flow.
glm::vec4 flow_vector(const WaterFlow& flow);
// The grid a copy that is not on its own mesh is drawn on: four cells a
// metre over the top face of the box, at most 256 a side.
eng::Mesh grid_mesh(const eng::Aabb& box);
// A global transform split into scale, rotation and translation; the x scale
// carries the sign of the determinant.
eng::Transform split_transform(const glm::mat4& m);

// The water body's colour and its absorption per metre for `water.tint` t.
struct BodyColour {
  glm::vec3 scatter{0}, absorb{0};
};
BodyColour body_colour(float tint);

// The shared look of every water material, computed from the tunables
// once a frame.
struct SharedLook {
  glm::vec4 waves{0}, light{0}, body{0}, foam{0}, flow_look{0};
  glm::vec2 wind_dir{0};
  float ripples = 0;
  BodyColour colour;
  float brightness = 1, absorption = 1;
};
SharedLook shared_look();
// scatter and absorb of one material, given its tint.
void material_colour(const SharedLook& look, const glm::vec4& tint, glm::vec4& scatter, glm::vec4& absorb);

// The sky the water reflects and its rotation (x, y, z, w), first that
// applies: the package's own sky cube (its finished cube when its flag is
// set, else the first), unturned; the host's sky when it holds a cube,
// turned as the camera's sky box; the camera's sky box; none.
struct WaterSky {
  eng::ImageRef image;
  glm::vec4 rotation{0, 0, 0, 1};
};
WaterSky water_sky(const clouds::OwnSkyCube* own, const clouds::HostSky* host, const eng::Skybox* camera_sky);

// The fog colour under water at `depth` metres, darkness n.
glm::vec3 underwater_fog_colour(float tint, float brightness, float depth, float darkness);
// Whether a point (world) is under a grid copy placed by `copy` with box
// `box`; the depth of the water's top above it when it is.
std::optional<float> under_box(const glm::mat4& copy, const eng::Aabb& box, glm::vec3 p);
// The distance along +y from `p` to the first triangle of `mesh` placed by
// `at`, if any.
std::optional<float> ray_up_hit(const eng::Mesh& mesh, const glm::mat4& at, glm::vec3 p);

// Whether the flat mesh cache keeps a copy of this mesh.
bool flat_mesh_qualifies(const eng::Mesh& mesh);
// One run of the cache over the meshes announced as added.
void flat_cache_run(FlatMeshes& cache, const std::vector<std::pair<eng::AssetId, const eng::Mesh*>>& added);

// The soft-edge counters (process-wide, never reset).
std::uint32_t softened_surfaces();
std::uint32_t unsoftened_surfaces();

// ---- soft edge mesh ------------------------------------------------------------------------

// A copy of the mesh, subdivided to at least 600 triangles, whose vertex
// alpha falls from 1 inside to 0 at the outline; nothing when the mesh does
// not qualify (no triangles, more than 4000, too many covered cells).
std::optional<eng::Mesh> build_edge_mesh(const eng::Mesh& mesh);

// ---- shelter map -------------------------------------------------------------------------------

// The half-metre cells [x0, x1) x [z0, z1) a copy covers and its height (cm).
struct ShelterBox {
  std::int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0, height_cm = 0;
  auto operator<=>(const ShelterBox&) const = default;
};
ShelterBox shelter_box(const glm::mat4& world, const eng::Aabb& box, const ModernCopy& copy);
inline constexpr std::uint32_t kShelterCells = 512;
inline constexpr float kNoWater = -1000000.0f;
// The 512 x 512 heights (row z, column x) painted from sorted boxes.
std::vector<float> paint_shelter(const std::vector<ShelterBox>& sorted);

// The boxes the current shelter map was built from.
struct AutoShelter {
  std::vector<ShelterBox> boxes;
};
// The current shelter map.
struct WaterShelter {
  eng::Handle<eng::Image> map;
};

// ---- the plugin -------------------------------------------------------------------------------

struct ModernWaterPlugin : eng::LayerPlugin<kLayer> {
  void build(eng::App& app) override;
};

// The systems, in the plugin's order.
void replace_map_water(eng::World& world);
void copy_material_upkeep(eng::World& world);
void water_look(eng::World& world);
void water_shelter(eng::World& world);
void follow_surfaces(eng::World& world);
void underwater_test(eng::World& world);
void flat_mesh_cache(eng::World& world);
void soft_edges(eng::World& world);

}  // namespace nimbra::modern_water
