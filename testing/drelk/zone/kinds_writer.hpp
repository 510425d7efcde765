#pragma once
// Writers of the larger hand-read kinds (images, technique sets, materials,
// models, the clip map, the world), each writing an asset's data at the
// current position as the reader walks it. A nested asset is either written
// inline (a spec) or named by a pointer word (a reference to an earlier slot,
// or null).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "drelk/zone/kinds.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace testing::drelk {

using ::drelk::Vec3f;

// Fixed-size record bytes with little-endian puts at byte offsets.
class Rec {
 public:
  explicit Rec(std::size_t size) : b_(size, 0) {}
  Rec& u8(std::size_t at, std::uint8_t v);
  Rec& u16(std::size_t at, std::uint16_t v);
  Rec& u32(std::size_t at, std::uint32_t v);
  Rec& i32(std::size_t at, std::int32_t v) { return u32(at, static_cast<std::uint32_t>(v)); }
  Rec& f32(std::size_t at, float v);
  Rec& vec3(std::size_t at, const Vec3f& v);
  Rec& bytes(std::size_t at, std::span<const std::uint8_t> v);
  std::span<const std::uint8_t> view() const { return b_; }
  std::vector<std::uint8_t>& raw() { return b_; }

 private:
  std::vector<std::uint8_t> b_;
};

// Header in block 0, its data in block 4; end_asset pops both.
void begin_asset(ZoneWriter& w, const Rec& header);
void end_asset(ZoneWriter& w);

struct ImagePixelsSpec {
  std::uint8_t level_count = 1, flags = 0;
  std::array<std::uint16_t, 3> dimensions{1, 1, 1};
  std::uint32_t format = 21;
  std::vector<std::uint8_t> data;
};
struct ImageSpec {
  std::string name;
  std::uint32_t map_type = 3;
  std::uint16_t width = 1, height = 1, depth = 1;
  std::uint8_t semantic = 0, category = 0;
  std::optional<ImagePixelsSpec> pixels;
  bool insert_pixels = false;  // the load definition pointer is Insert
};
void write_image(ZoneWriter& w, const ImageSpec& spec);

struct ShaderSpec {
  std::string name;
  std::vector<std::uint8_t> program;  // a multiple of 4 bytes
  bool program_inline = true;
};
struct ArgSpec {
  std::uint16_t type = 0, dest = 0;
  std::uint32_t value = 0;  // the pointer word for literal types
  std::array<float, 4> literal{};  // written when the type is a literal one and `value` is inline
};
struct PassSpec {
  bool vertex_decl = false;
  std::optional<ShaderSpec> vertex_shader, pixel_shader;
  std::array<std::uint8_t, 3> arg_counts{};  // their sum is the number of args written
  std::vector<ArgSpec> args;
};
struct TechniqueSpec {
  std::string name;
  std::vector<PassSpec> passes;
};
struct TechniqueSetSpec {
  std::string name;
  std::uint8_t world_vertex_format = 0;
  std::vector<std::pair<std::size_t, TechniqueSpec>> techniques;  // (slot, technique)
  std::array<std::uint32_t, 34> slot_words{};  // words of the slots not given a technique
};
void write_technique_set(ZoneWriter& w, const TechniqueSetSpec& spec);

// An inline asset or a pointer word.
template <class Spec>
using Nested = std::variant<std::uint32_t, Spec>;

struct WaterSpec {
  std::int32_t m = 0, n = 0;
  bool tables_inline = true;
  Nested<ImageSpec> image = kNull;
};
struct TextureSpec {
  std::uint32_t name_hash = 0;
  std::uint8_t name_start = 0, name_end = 0, sampler_state = 0, semantic = 2;
  Nested<ImageSpec> image = kNull;
  std::optional<WaterSpec> water;  // used when semantic is 11; none writes a null word
};
// A texture of the given semantic and image, other fields zero.
TextureSpec texture(std::uint8_t semantic, Nested<ImageSpec> image, std::uint32_t name_hash = 0);

struct ConstantSpec {
  std::uint32_t name_hash = 0;
  std::string name;  // up to 12 bytes
  std::array<float, 4> literal{};
};
struct MaterialSpec {
  std::string name;
  std::uint8_t game_flags = 0, sort_key = 0, state_flags = 0, camera_region = 0;
  std::uint32_t surface_type_bits = 0;
  Nested<TechniqueSetSpec> technique_set = kNull;
  std::vector<TextureSpec> textures;
  std::optional<std::uint32_t> textures_word;  // a reference instead of an inline table
  std::uint8_t texture_count = 0;              // used with textures_word
  std::vector<ConstantSpec> constants;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> state_bits;
};
struct MaterialWritten {
  std::uint32_t texture_table = 0;  // address of the inline texture table
};
MaterialWritten write_material(ZoneWriter& w, const MaterialSpec& spec);

struct SurfaceSpec {
  std::uint8_t tile_mode = 0;
  bool deformed = false;
  std::array<std::int16_t, 4> blend_counts{};
  std::vector<std::uint16_t> blend_data;  // as many as the counts ask
  std::vector<::drelk::PackedVertex> vertices;
  std::vector<std::array<std::uint16_t, 3>> triangles;
  std::vector<::drelk::RigidVertList> rigid_lists;
  std::uint16_t base_tri_index = 0, base_vert_index = 0;
};
// One rigid triangle of these corners, its normal packed as facing +z.
SurfaceSpec triangle_surface(const Vec3f& a, const Vec3f& b, const Vec3f& c);
// The stored plane, s and t quadruples of a collision triangle with these
// corners (what ::drelk::coll_tri_corners turns back into corners).
std::array<float, 12> coll_tri_planes(const std::array<Vec3f, 3>& corners);

struct CollSurfaceSpec {
  std::vector<std::array<float, 12>> triangles;  // plane, s, t quadruples
  Vec3f mins{}, maxs{};
  std::int32_t contents = 0, surface_flags = 0;
};
struct ModelSpec {
  std::string name;
  std::uint8_t num_bones = 0, num_root_bones = 0;
  std::vector<std::uint16_t> bone_names;  // script string indices
  std::vector<std::uint8_t> parents;
  std::vector<std::array<std::int16_t, 4>> quats;
  std::vector<Vec3f> trans;
  std::vector<::drelk::BaseMatrix> base_mats;
  std::vector<SurfaceSpec> surfaces;
  std::vector<Nested<MaterialSpec>> materials;  // one per surface
  std::vector<::drelk::ModelLod> lods;
  std::uint16_t lod_count_override = 0xFFFF;  // the stored numLods when not 0xFFFF
  std::vector<CollSurfaceSpec> coll_surfs;
  std::int32_t contents = 0;
  float radius = 0;
  Vec3f mins{}, maxs{};
  bool bone_info = false;  // writes numBones bone information records
  std::optional<std::string> phys_preset;  // an inline preset of that name
  // One physics geometry whose brush has this many sides (each with an inline
  // plane) and `phys_edges` edge bytes; none when 0.
  std::uint32_t phys_brush_sides = 0, phys_edges = 0;
};
void write_model(ZoneWriter& w, const ModelSpec& spec);

struct ClipBrushSpec {
  Vec3f mins{}, maxs{};
  std::int32_t contents = 1;
  std::uint32_t first_side = 0, side_count = 0;  // into the clip map's side list
  std::optional<std::uint32_t> side_word;         // overrides the side reference
  std::array<std::int16_t, 6> axial_materials{};  // -x, -y, -z, +x, +y, +z; -1 for none
};
struct ClipSideSpec {
  std::uint32_t plane = 0;
  std::uint32_t material = 0;
  std::optional<std::uint32_t> plane_word;  // overrides the plane reference
};
ClipSideSpec clip_side(std::uint32_t plane, std::uint32_t material);
ClipBrushSpec clip_brush(const Vec3f& mins, const Vec3f& maxs, std::uint32_t first_side = 0,
                         std::uint32_t side_count = 0);

struct LeafBrushNodeSpec {
  std::vector<std::uint16_t> brushes;  // a leaf when not empty
  std::array<std::uint16_t, 2> children{};
};
struct ClipSubModelSpec {
  Vec3f mins{}, maxs{};
  float radius = 0;
  std::int32_t leaf_brush_node = 0;
  std::uint16_t first_aabb = 0, aabb_count = 0;  // the sub-model's AABB tree nodes
};
// A static model of the clip map; its model is written inline after the list.
struct ClipStaticModelSpec {
  ModelSpec model;
  Vec3f origin{};
  std::array<float, 9> inv_scaled_axis{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3f abs_mins{}, abs_maxs{};
};
// A physics preset written inline.
struct PhysPresetSpec {
  std::string name, sound_alias_prefix;
  float mass = 10.0f, bounce = 0.2f, friction = 0.5f, bullet_force_scale = 1.0f, explosive_force_scale = 1.0f;
  float pieces_spread_fraction = 0.3f, pieces_upward_velocity = 60.0f;
};
void write_phys_preset(ZoneWriter& w, const PhysPresetSpec& spec);
// A world light list (the map's primary lights), outside-game units and axes.
struct PrimaryLightSpec {
  std::uint8_t type = 3;  // 2 spot, 3 omni
  Vec3f color{1, 1, 1}, dir{0, 0, -1}, origin{};
  float radius = 0, cos_half_fov_outer = 0, cos_half_fov_inner = 0;
};
void write_com_world(ZoneWriter& w, std::string_view name, const std::vector<PrimaryLightSpec>& lights);
// A dynamic entity of the clip map: its model and preset written inline
// after the definitions (none: a null link).
struct DynEntitySpec {
  std::uint32_t type = 1;
  std::array<float, 4> quat{0, 0, 0, 1};  // x, y, z, w
  Vec3f origin{};
  std::optional<ModelSpec> model;
  std::optional<PhysPresetSpec> phys_preset;
  std::int32_t health = 0;
};
struct ClipMapSpec {
  std::string name;
  std::vector<::drelk::ClipPlane> planes;
  bool planes_null = false;
  std::vector<::drelk::ClipMaterial> materials;
  std::vector<ClipSideSpec> sides;
  std::vector<LeafBrushNodeSpec> leaf_brush_nodes;
  std::vector<Vec3f> verts;
  std::vector<std::uint16_t> tri_indices;  // a multiple of 3
  std::vector<ClipStaticModelSpec> static_models;
  std::vector<::drelk::ClipPartition> partitions;
  std::vector<::drelk::ClipAabbTree> aabb_trees;
  std::vector<ClipSubModelSpec> submodels;
  std::vector<ClipBrushSpec> brushes;
  std::optional<std::pair<std::string, std::string>> map_ents;  // (name, entity text) inline
  std::vector<DynEntitySpec> dyn_entities;  // the first of the two lists
};
struct ClipMapWritten {
  std::uint32_t planes = 0, sides = 0;  // addresses of the plane and side arrays
};
ClipMapWritten write_clip_map(ZoneWriter& w, const ClipMapSpec& spec);

struct WorldSurfaceSpec {
  std::size_t material = 0;  // index into the world's materials
  std::int32_t first_vertex = 0;
  std::uint16_t vertex_count = 0, tri_count = 0;
  std::int32_t base_index = 0;
  std::uint8_t lightmap_index = 0, reflection_probe_index = 0, primary_light_index = 0, flags = 0;
  Vec3f mins{}, maxs{};
};
struct WorldSpec {
  std::string name, base_name;
  std::vector<std::uint16_t> indices;
  std::vector<::drelk::WorldVertex> vertices;
  std::vector<MaterialSpec> materials;  // written inline at their first use, referenced after
  std::vector<WorldSurfaceSpec> surfaces;
  std::vector<::drelk::WorldModel> models;
  std::vector<std::pair<ImageSpec, ImageSpec>> lightmaps;
  std::vector<std::pair<ImageSpec, Vec3f>> probes;
  Vec3f mins{}, maxs{};
  std::string sun_name;
  Vec3f sun_color{1, 1, 1}, sun_angles{};
  std::optional<::drelk::WorldLightGrid> light_grid;  // its lists are written inline
  // One cell with a portal per word (the portal's cell pointer), each with one vertex.
  std::vector<std::uint32_t> portal_cell_words;
  // Or cells with boxes and portals, each portal naming a cell by its index
  // (an index past the list names the address just past the cells).
  struct CellSpec {
    Vec3f mins{}, maxs{};
    std::vector<std::pair<std::uint32_t, std::vector<Vec3f>>> portals;
  };
  std::vector<CellSpec> cells;
  std::vector<std::pair<ModelSpec, Vec3f>> static_models;  // (model, origin)
  std::optional<ImageSpec> sky_image;
  // The sun-flare record (its material links are written empty).
  std::optional<::drelk::SunFlare> sun_flare;
};
void write_world(ZoneWriter& w, const WorldSpec& spec);

}  // namespace testing::drelk
