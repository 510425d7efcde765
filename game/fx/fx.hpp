#pragma once
// The effects runtime: named effect definitions of the loaded zones played
// on the game's own particles. Gameplay code queues a request by name with a
// placement (fx_queue_play); fx_update turns requests into instances, spawns
// and moves their particles and writes the frame's sprite quads into one
// mesh per (material, view, slot) batch, drawn with the effect material.
// Everything lives in the one resource FxState, made afresh at every match.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "drelk/fx/effect.hpp"
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/records/request.hpp"
#include "game/models/asset_records.hpp"

namespace content {
struct Content;
}
namespace drelk {
struct MaterialAsset;
}
namespace eng::physics {
class SpatialQuery;
}
namespace weapons {
struct WeaponStats;
}

namespace fx {

inline constexpr float kInch = 0.0254f;

struct Now {
  friend bool operator==(const Now&, const Now&) = default;
};
struct At {
  double ms = 0;
  friend bool operator==(const At&, const At&) = default;
};
using When = std::variant<Now, At>;

// One queued effect: a name (leading commas removed) or a loaded definition id.
struct FxRequest {
  When when = Now{};
  std::variant<std::string, std::uint32_t> name;
  FxPlacement placement = WorldPlacement{};
  glm::vec3 tint{1.0f};
  float scale = 1.0f;
  std::uint8_t view = 0;  // 0 every camera; 1 only slot's first-person view; 2 every camera but that view
  std::uint8_t slot = 0;
  bool endless = false;
};

// The resolved visual of one element.
struct VisualNone {};
struct VisualMaterial {
  std::uint16_t index = 0;
};
struct VisualModel {
  std::uint16_t index = 0;
};
struct VisualEffect {
  std::uint32_t def = 0;
};
struct VisualDecal {
  drelk::fx::DecalVisual marks;
};
using ElemVisual = std::variant<VisualNone, VisualMaterial, VisualModel, VisualEffect, VisualDecal>;

struct FxDef {
  std::string name;
  std::vector<drelk::fx::ElemDef> elems;  // looping, then one-shot, then emission elements
  std::uint32_t looping_count = 0, one_shot_count = 0, emission_count = 0;
  std::uint32_t flags = 0;
  std::uint32_t looping_life_msec = 0;
  std::vector<std::vector<ElemVisual>> visuals;  // per element, per named visual
};

// The effect material's values: params x 1 additive / 0 alpha-blended, y
// brightness (times the camera's exposure), z feather distance (metres), w 0.
// A pull material (`pull`) draws a pull batch: its vertex stage reads the
// vertices from `verts` by vertex number instead of the mesh's attributes.
struct FxMaterial {
  glm::vec4 params{0.0f, 1000.0f, 0.0f, 0.0f};
  eng::ImageRef texture;
  eng::Handle<eng::StorageBuffer> verts;
  bool pull = false;
};
// The engine material drawing these values with the effect shader.
eng::CustomMaterial fx_custom_material(const FxMaterial& m);
inline constexpr const char* kFxShaderPath = "embedded://tarnwick/fx.frag";
inline constexpr const char* kFxVertexPath = "embedded://tarnwick/fx.vert";
inline constexpr const char* kFxPullVertexPath = "embedded://tarnwick/fx_pull.vert";
std::string_view fx_vertex_source();
std::string_view fx_pull_vertex_source();

// One vertex of a pull batch (48 bytes): position relative to the batch and
// the quad's ball radius; texture coordinates and the corner's place across
// the quad; linear colour.
struct FxVertex {
  glm::vec4 pos{0.0f};
  glm::vec4 uv_corner{0.0f};
  glm::vec4 color{0.0f};
};
// The vertices' bytes, fields in order, little-endian f32.
std::vector<std::uint8_t> fx_vertices_bytes(std::span<const FxVertex> vertices);
// A pull batch's vertex store: a read-only storage buffer of 4 x `capacity`
// vertices (the first of `vertices`, zeros after them).
eng::StorageBuffer fx_vertex_store(std::span<const FxVertex> vertices, std::uint32_t capacity);
// A new storage buffer of four zero vertices (an element material's `verts`).
eng::Handle<eng::StorageBuffer> fx_vertex_buffer(eng::Assets<eng::StorageBuffer>& buffers);
// The most quads a pull batch holds, whatever TARNWICK_FXPULLSIZE asks:
// 768 KiB of vertices a batch.
inline constexpr std::uint32_t kFxPullMaxQuads = 4096;
// The pull capacity for TARNWICK_FXPULLSIZE's value: the next power of two
// at or above max(n, 16) (16 for unset, empty or not a number), at most
// kFxPullMaxQuads.
std::uint32_t fx_pull_capacity(std::optional<std::string_view> size_text);
std::string_view fx_fragment_source();

// Marker of every effect-model entity (the batch marker, fx::FxBatch, is in
// fx/request, where the performance switches can see it).
struct FxModel {};

// A sprite quad: corners in order around the quad (world metres).
struct Quad {
  std::array<glm::vec3, 4> corners{};
  std::array<glm::vec2, 4> uvs{};
  std::array<glm::vec4, 4> colors{};
  float depth = 0.0f;
  bool lit = false;
};

struct BatchKey {
  std::uint16_t material = 0;
  std::uint8_t view = 0;
  std::uint8_t slot = 0;  // 0 for view 0
  friend auto operator<=>(const BatchKey&, const BatchKey&) = default;
};
// The key as batches compare it: slots only count for views 1 and 2.
BatchKey batch_key(std::uint16_t material, std::uint8_t view, std::uint8_t slot);
// The render layer of a view and slot: 0; 1 or 27 + slot; 31 + slot.
unsigned fx_render_layer(std::uint8_t view, std::uint8_t slot);

// A batch in pull mode: its own material, its vertex store, its capacity in
// quads (it only grows) and the frames left in which its material is marked
// changed after the store grew.
struct PullPart {
  eng::Handle<eng::CustomMaterial> material;
  eng::Handle<eng::StorageBuffer> verts;
  std::uint32_t capacity = 16;
  std::uint8_t rebind = 0;
};
struct Batch {
  eng::Handle<eng::Mesh> mesh;
  eng::Entity entity;
  std::optional<PullPart> pull;  // none: a mesh batch
  bool emptied = true;
};

struct FxSound {
  std::string alias;
  glm::vec3 position{0.0f};
};

struct FxInstance {
  std::optional<std::vector<std::pair<std::uint16_t, std::uint32_t>>> counters;  // absent: free slot
  std::optional<eng::Entity> follow;
  WorldPlacement placement;
  double start_ms = 0;
  std::uint32_t def = 0;
  std::uint32_t live = 0;
  glm::vec3 tint{1.0f};
  float scale = 1.0f;
  std::uint8_t view = 0, slot = 0;
  bool endless = false;
};

struct RestingPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1, 0, 0, 0};
};
struct CasePhysics {
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 velocity{0.0f};
  glm::vec3 spin{0.0f};
  std::uint8_t bounces = 0;
};
struct Sample {
  glm::vec3 position{0.0f};
  double ms = 0;
};
struct Puff {
  glm::vec3 offset{0.0f};
  float angle = 0.0f;
};

enum class Rest : std::uint8_t { NoModel, Moving, Resting };

struct FxParticle {
  Rest rest = Rest::NoModel;
  RestingPose resting;
  std::optional<CasePhysics> physics;
  std::optional<Sample> last_sample;
  std::vector<eng::Entity> models;
  std::optional<float> ground;
  std::optional<glm::vec3> prev;
  WorldPlacement frame;
  std::vector<Puff> puffs;
  double spawn_ms = 0;
  std::uint32_t slot = 0;
  std::uint16_t elem = 0, visual_index = 0, ordinal = 0;
  std::uint32_t seed = 0;
  float life_ms = 1.0f;
  glm::vec3 offset{0.0f};  // inches, in the frame's axes
  float emit_acc = 0.0f, emit_dist = 0.0f;
  bool follow = false, updated = false, collided = false;
};

struct CameraRecord {
  bool valid = false;
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, -1.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
};

struct PreloadEntry {
  std::string name;
  std::uint8_t view = 0, slot = 0;
};

// The effect names a weapon definition gives its shots.
struct WeaponFxNames {
  std::optional<std::string> view_flash, world_flash, view_shell_eject, world_shell_eject;
};
// A spent shell's effect waiting for the shell to land.
struct RestingEffect {
  double due_ms = 0;
  glm::vec3 position{0.0f};
  std::string name;
};
// A shooter's run of shots for the smoke wisps.
struct WispBurst {
  double last_ms = 0;
  std::uint32_t count = 0;
  glm::vec3 muzzle{0.0f};
  std::uint8_t view = 0, slot = 0;
};
// A flesh hit waiting for its victim's death at the shooter's hand.
struct PendingFleshHit {
  eng::Entity victim, shooter;
  double expires_ms = 0;
  glm::vec3 point{0.0f}, direction{0.0f};
  std::int32_t impact_type = 0;
  bool head = false;
};

// A mark queued by a decal element: the outside game's material name, where
// it was aimed (metres; direction the surface normal), its own x axis before
// the turn, sRGB colour bytes, half-width in inches and the turn in radians.
struct MarkRequest {
  std::string material;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
  glm::vec3 tangent{1.0f, 0.0f, 0.0f};
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
  float size = 0.0f;
  float angle = 0.0f;
};
// A placed mark: its axes already scaled by the full width, its centre and linear colour.
struct MarkInstance {
  glm::vec3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
  glm::vec3 position{0.0f};
  glm::vec4 color{1.0f};
};
// The static marks of one material: one entity, one mesh.
struct MarkBatch {
  eng::Entity entity;
  eng::Handle<eng::Mesh> mesh;
  std::uint64_t ordinal = 0;
  std::deque<MarkInstance> marks;
  bool dirty = false;
};

// One effect light asked for this frame (radius and camera distance in inches).
struct FxLightEntry {
  glm::vec3 position{0.0f};
  float radius = 0.0f;
  glm::vec3 color{1.0f};  // intensity included
  float camera_distance = 0.0f;
  std::uint8_t view = 0;
  std::uint8_t slot = 0;
};
// A shot's muzzle light until it expires (showcase mode).
struct MuzzleLight {
  double expires_ms = 0;
  glm::vec3 position{0.0f};
  std::uint8_t view = 0;
  std::uint8_t slot = 0;
};
// Marker of a pooled effect-light entity.
struct FxLight {};

inline constexpr std::size_t kMaxMarks = 512;
// Marks on moving bodies are kept to this many as well (the oldest goes).
inline constexpr std::size_t kMaxMovingMarks = 64;

inline constexpr std::size_t kMaxParticles = 4096;
inline constexpr std::uint64_t kMaxModelParticles = 96;
inline constexpr std::int64_t kMaxOneShotCount = 256;

struct FxState {
  // This frame's showcase look (fx_showcase_on), set by fx_update before it
  // spawns anything, for the spawns that have no world at hand.
  bool showcase = false;
  // Definitions and their lookups (a cached none is final for the match).
  std::vector<FxDef> defs;
  std::unordered_map<std::string, std::optional<std::uint32_t>> def_cache;
  std::vector<FxRequest> requests;
  // Element materials and effect models.
  std::vector<eng::Handle<eng::CustomMaterial>> elem_materials;
  std::vector<FxMaterial> elem_material_values;
  std::vector<bool> blended;
  std::unordered_map<std::string, std::optional<std::uint16_t>> material_cache;
  std::vector<std::vector<std::pair<eng::Handle<eng::Mesh>, eng::Handle<eng::StandardMaterial>>>> effect_models;
  std::unordered_map<std::string, std::optional<std::uint16_t>> model_cache;
  // Sprite batches.
  std::map<BatchKey, Batch> batches;
  std::map<std::uint32_t, eng::Handle<eng::Mesh>> pull_meshes;  // by capacity in quads
  std::map<BatchKey, std::vector<Quad>> frame_batches;
  std::vector<FxSound> sounds;
  // Weapon and bullet impact effects.
  std::unordered_map<std::string, std::pair<WeaponFxNames, bool>> weapon_fx_names;  // names, view effects preloaded
  bool impact_table_tried = false;
  std::optional<drelk::fx::ImpactTable> impact_table;
  std::vector<std::int32_t> impact_types_seen;
  std::vector<RestingEffect> resting_effects;
  std::map<eng::Entity, WispBurst> wisp_bursts;
  std::vector<PendingFleshHit> pending_flesh_hits;
  // Effect lights: this frame's list, the shots' muzzle lights and the light entities.
  std::vector<FxLightEntry> frame_lights;
  std::vector<MuzzleLight> muzzle_lights;
  std::vector<eng::Entity> light_pool;
  // Impact marks.
  std::vector<MarkRequest> pending_marks;
  std::unordered_map<std::string, std::optional<eng::Handle<eng::StandardMaterial>>> mark_materials;
  std::unordered_map<eng::AssetId, MarkBatch> mark_batches;
  std::deque<eng::AssetId> mark_order;
  std::deque<eng::Entity> moving_marks;
  // The simulation.
  double now_ms = 0;
  std::vector<FxInstance> instances;
  std::vector<std::uint32_t> free_slots;
  std::uint32_t seed_counter = 0;
  CameraRecord camera;
  bool warmed_up = false;
  std::vector<PreloadEntry> preload;
  std::vector<FxParticle> particles;
  std::uint64_t model_particles = 0;
  // Frame statistics (seconds) and the frames they cover.
  double perf_total = 0, perf_clouds = 0, perf_lighting = 0, perf_meshes = 0;
  std::uint32_t perf_frames = 0;
  // The same for the effects log, taken out every two seconds.
  double log_total = 0, log_clouds = 0, log_lighting = 0, log_meshes = 0;
  std::uint32_t log_frames = 0;
};

// The asset stores the runtime writes; any may be absent (headless runs
// without a renderer still simulate).
struct FxAssets {
  eng::Assets<eng::Mesh>* meshes = nullptr;
  eng::Assets<eng::CustomMaterial>* fx_materials = nullptr;
  eng::Assets<eng::StandardMaterial>* materials = nullptr;
  eng::Assets<eng::Image>* images = nullptr;
  eng::Assets<eng::StorageBuffer>* buffers = nullptr;
  models::AssetRecords records;  // beside the mesh and material stores
};
// A system that takes them declares it writes the stores and the records
// (mesh_bounds::MeshBoxes, content::MaterialInfos).
FxAssets fx_assets(eng::World& world);

// A placement from a global transform: translation, and the normalised
// rotation applied to the outside game's x, y and z axes.
WorldPlacement placement_from_transform(const glm::mat4& m);
// Queues one play of a named effect now (tint and scale 1, not endless);
// leading commas are removed and an empty name queues nothing.
void fx_queue_play(FxState& state, std::string_view name, const FxPlacement& placement, std::uint8_t view = 0,
                   std::uint8_t slot = 0);
// The same for a world that may have no effects state yet (nothing then).
void fx_queue_play(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view = 0,
                   std::uint8_t slot = 0);
std::string_view trim_commas(std::string_view name);
// The two state words an element material draws with: those of the entry its
// emissive technique names, else its unlit technique's, else the table's
// first (an entry of 255 or beyond the table names none); (0, 0) without a table.
std::pair<std::uint32_t, std::uint32_t> effect_state_words(const drelk::MaterialAsset& m);
// Drawn additively: destination blend one, source blend one, source alpha or
// inverse destination colour (the first state word's bits 4-7 and 0-3).
bool effect_blend_additive(std::uint32_t first_word);
// Update system: every play in the world's PlayRequests (asked for by the
// code below the runtime) queued as fx_queue_play does, in the order asked;
// the list emptied.
void fx_take_play_requests(eng::World& world);

// The definition id of an effect name, loading it on first use.
std::optional<std::uint32_t> fx_def_lookup(FxState& state, content::Content* content, const FxAssets& assets,
                                           std::string_view name);

// Pure samplers of a particle's look and motion.
float fx_draw(std::uint32_t seed, std::uint32_t k);
float hash01(std::uint32_t seed);
struct Segment {
  std::size_t i = 0;
  float f = 0.0f;
};
Segment segment_of(std::size_t n, float t);
struct Displacement {
  glm::vec3 local{0.0f}, world{0.0f};  // inches
};
Displacement sample_displacement(const drelk::fx::ElemDef& e, glm::vec3 draws, float t, float life_ms);
glm::vec3 sample_velocity(const drelk::fx::ElemDef& e, glm::vec3 draws, float t, const WorldPlacement& frame,
                          float gravity, float age_s);
struct VisualSample {
  glm::vec3 color{1.0f};  // linear
  float alpha = 1.0f;
  float width = 0.0f, height = 0.0f;  // inches
  float rotation = 0.0f;
  float model_scale = 1.0f;
};
VisualSample sample_visual(const drelk::fx::ElemDef& e, std::uint32_t seed, float t, float life_ms);
glm::quat sample_model_rotation(const drelk::fx::ElemDef& e, std::uint32_t seed, const WorldPlacement& frame,
                                float time_ms);
struct AtlasFrame {
  glm::vec2 offset{0.0f}, size{1.0f};
};
AtlasFrame atlas_frame(const drelk::fx::ElemDef& e, std::uint32_t seed, std::uint16_t ordinal, float t, float age_ms);
Quad build_quad(glm::vec3 centre, glm::vec3 a, glm::vec3 b, float width, float height, float rotation,
                const AtlasFrame& uv);
std::vector<Puff> cloud_puffs(std::uint32_t seed);
glm::vec3 outside_to_engine(glm::vec3 v);
// One sRGB channel (0..1) in linear form.
float srgb_to_linear(float c);

// Sprite batch meshes: quads in the given (depth, index) order, corners
// relative to `origin`, padded with degenerate quads to a power of two (at least 16).
eng::Mesh quads_mesh(const std::vector<Quad>& quads, const std::vector<std::pair<float, std::uint32_t>>& order,
                     glm::vec3 origin);
// The vertices of a pull batch: the quads in `order` relative to `origin`
// (at most `capacity` of them), then zero vertices up to four per quad of
// `capacity`.
std::vector<FxVertex> pull_vertices(const std::vector<Quad>& quads,
                                    const std::vector<std::pair<float, std::uint32_t>>& order, glm::vec3 origin,
                                    std::uint32_t capacity);
// The shared index mesh of pull batches of `capacity` quads: vertex n at
// position (n, 0, 0), the quads' index pattern; made once per capacity.
eng::Handle<eng::Mesh> pull_index_mesh(FxState& state, eng::Assets<eng::Mesh>& meshes, std::uint32_t capacity);

// The mesh of one mark batch: a quad per mark on its axes, and one unused
// vertex at height 1000 x ordinal - 2,000,000 that keeps batches' bounds apart.
struct MarkFrame {
  glm::vec3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
  glm::vec3 t{0.0f};
  glm::vec4 color{1.0f};
};
eng::Mesh marks_mesh(const std::vector<MarkFrame>& marks, std::uint64_t ordinal);
// The mark's axes from its normal, tangent and turn: x the tangent made
// perpendicular to the normal and turned, y = normal x x, z the normal.
std::array<glm::vec3, 3> mark_axes(glm::vec3 normal, glm::vec3 tangent, float angle);
// Places every pending mark (the effect pass's mark step).
void place_marks(FxState& state, eng::World& world, content::Content* content, const FxAssets& assets);

// Effect lighting.
struct MuzzleLightConfig {
  float lifetime_ms = 60, radius = 220, strength = 1;
};
// None when `fx.muzzle_light` is 0 or below.
std::optional<MuzzleLightConfig> muzzle_light_config();
struct LightContribution {
  glm::vec3 color{0.0f};
  glm::vec3 direction{0.0f, 1.0f, 0.0f};  // from the point towards the light
};
struct LightList {
  glm::vec3 base{0.0f};
  std::vector<LightContribution> contributions;
};
struct Sun {
  glm::vec3 color{1.0f};  // linear, times illuminance
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
};
struct LightContext {
  std::function<glm::vec3(glm::vec3)> grid;  // the map's light grid; none gives a black base
  std::optional<Sun> sun;
  const eng::physics::SpatialQuery* spatial = nullptr;
  float gain = 0.0f;  // effect lights' share (showcase)
  std::span<const FxLightEntry> lights;
  std::span<const fire::SmokeLight> fires;
};
LightList fx_light_at(const LightContext& ctx, glm::vec3 point);
// The lighting amounts (A for the map's endless effects, B for the rest) from TARNWICK_FXLIT.
std::pair<float, float> fx_lit_amounts(std::optional<std::string_view> env);
// Resource: this app's lighting amounts, read from TARNWICK_FXLIT when the
// effects plugin is built (without it, the amounts of an unset switch).
struct FxLitAmounts {
  float endless = 1.0f;  // the map's endless effects
  float rest = 0.0f;
};
// Keeps the valid lights (finite, radius above 1 inch), colours not below 0,
// nearest first, at most `cap`; `dropped` receives how many were invalid.
std::vector<FxLightEntry> effect_lights_kept(std::vector<FxLightEntry> entries, std::size_t cap, std::size_t& dropped);

// The one-shot count of an element for the instance draw u and density d.
std::int64_t one_shot_count(const drelk::fx::ElemDef& e, float u, float density);
// The looping emissions of numbers 0, 1, ... that density d keeps.
bool density_keeps(float density, std::uint32_t n);

// The entry and exit entries of the impact table for a weapon impact type (none for 0 and above 8).
std::optional<std::pair<std::size_t, std::size_t>> impact_entries(std::int32_t impact_type);
// The match's impact table, looked up once in the loaded zones.
const drelk::fx::ImpactTable* fx_impact_table(FxState& state, const content::Content* content);
// A weapon's effect names from its definition (or a substitute of its class), cached for the match.
WeaponFxNames weapon_effect_names(FxState& state, const content::Content* content, const weapons::WeaponStats& w);
// The surface type index (of the 29 names) under a bullet's end point, from a short ray along its path.
std::optional<std::size_t> impact_surface(const eng::physics::SpatialQuery& spatial, const eng::World& world,
                                          glm::vec3 from, glm::vec3 to);

struct FxPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Systems (registered by the plugin; public for tests).
void fx_reset_state(eng::World& world);
void fx_play_sounds(eng::World& world);
void fx_update(eng::World& world);
void fx_place_map_effects(eng::World& world);
void play_weapon_effects(eng::World& world);
void fx_impact_effects(eng::World& world);
void fx_test_log(eng::World& world);

}  // namespace fx
