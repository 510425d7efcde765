/*
 * Holds the decoded form of the larger assets, from the top-level asset structs down to the small
 * records in their vectors. The model and world walks fill one such struct from start to end and
 * return it. PackedVertex and WorldVertex are filled by copying stored bytes, so their field order
 * and sizes are part of the format; the other model and world types are filled field by field and
 * can be rearranged more freely. Some stored counts are kept next to the vectors they describe,
 * and the two can differ when an array was absent.
 */
#pragma once
// The larger hand-read kinds: materials, technique sets, images, models,
// the clip map and the world. Plain values that own their data; every link
// to another asset is an AssetLink into the zone's asset list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/lightgrid/light_grid.hpp"

namespace drelk {

using Vec3f = std::array<float, 3>;

// ---- Materials, technique sets, images ----

enum class TextureCategory : std::uint8_t { Function, Color, Normal, Specular, Water, Other };
TextureCategory texture_category_of(std::uint8_t semantic);

// Keeps the stored semantic byte beside the category, so that grouping textures does not lose the
// exact value.
struct MaterialTexture {
  std::uint32_t name_hash = 0;
  std::uint8_t name_start = 0, name_end = 0, sampler_state = 0, semantic = 0;
  TextureCategory category = TextureCategory::Other;
  AssetLink image;
  friend bool operator==(const MaterialTexture&, const MaterialTexture&) = default;
};

struct MaterialConstant {
  std::uint32_t name_hash = 0;
  std::string name;
  std::array<float, 4> literal{};
  friend bool operator==(const MaterialConstant&, const MaterialConstant&) = default;
};

struct MaterialAsset {
  std::string name;
  std::uint8_t game_flags = 0, sort_key = 0;
  std::uint32_t surface_type_bits = 0;
  // Has as many entries as kTechniqueSlots, but spells out the 34, so a change to one does not
  // carry over to the other.
  std::array<std::uint8_t, 34> state_bits_entry{};
  std::uint8_t state_flags = 0, camera_region = 0;
  AssetLink technique_set;
  std::vector<MaterialTexture> textures;
  std::vector<MaterialConstant> constants;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> state_bits;
};

struct Shader {
  std::string name;
  std::vector<std::uint8_t> program;
};
struct MaterialArg {
  std::uint16_t type = 0, dest = 0;
  std::uint32_t value = 0;
  friend bool operator==(const MaterialArg&, const MaterialArg&) = default;
};
struct MaterialPass {
  // An empty optional means the pass has no such shader, which differs from a shader whose program
  // is empty.
  std::optional<Shader> vertex_shader, pixel_shader;
  std::vector<MaterialArg> args;
};
struct Technique {
  std::string name;
  std::vector<MaterialPass> passes;
};
inline constexpr std::size_t kTechniqueSlots = 34;
struct TechniqueSetAsset {
  std::string name;
  std::uint8_t world_vertex_format = 0;
  // A missing technique leaves its slot empty and does not move the later ones up, so a slot
  // number keeps its meaning.
  std::array<std::optional<Technique>, kTechniqueSlots> techniques;
};

enum class ImageKind : std::uint8_t { Map2D = 0, Map3D = 1, Cube = 2, Other = 3 };
ImageKind image_kind_of(std::uint32_t map_type);

struct ImagePixels {
  std::uint8_t level_count = 0, flags = 0;
  std::array<std::uint16_t, 3> dimensions{};
  std::uint32_t format = 0;
  std::vector<std::uint8_t> data;
};
// Has both the raw map_type and the kind. The kind starts as Other, so an image that was never
// classified does not pass for a 2D map, whose value is 0.
struct ImageAsset {
  std::string name;
  std::uint32_t map_type = 0;
  ImageKind kind = ImageKind::Other;
  std::uint8_t semantic = 0, category = 0;
  std::uint16_t width = 0, height = 0, depth = 0;
  // Empty when the asset carries no pixel data, so test it before use.
  std::optional<ImagePixels> pixels;
};

// ---- Models ----

// The outside game's 32-byte packed vertex, as stored.
struct PackedVertex {
  // The order of the fields is the stored order: position at byte 0, sign at 12, colour at 16,
  // texture coordinates at 20, normal at 24 and tangent at 28.
  Vec3f position{};
  float binormal_sign = 0;
  std::array<std::uint8_t, 4> color{};
  std::uint32_t tex_coord = 0;  // two halves
  std::uint32_t normal = 0;
  std::uint32_t tangent = 0;
};
// 12 + 4 + 4 + 4 + 4 + 4 = 32 with no padding. Two swapped fields of equal size would still pass.
static_assert(sizeof(PackedVertex) == 32);

struct RigidVertList {
  std::uint16_t bone_offset = 0, vert_count = 0, tri_offset = 0, tri_count = 0;
  friend bool operator==(const RigidVertList&, const RigidVertList&) = default;
};

struct ModelSurface {
  std::uint8_t tile_mode = 0;
  bool deformed = false;
  // The counts as stored. For loops over vertices or triangles use the sizes of the vectors, which
  // are empty if the pointer led to no data.
  std::uint16_t vert_count = 0, tri_count = 0, base_tri_index = 0, base_vert_index = 0;
  std::array<std::int16_t, 4> blend_counts{};
  // One flat run of values for all four groups. When present, its length is c0 + 3 c1 + 5 c2 + 7
  // c3, with counts below 1 taken as 0.
  std::vector<std::uint16_t> blend_data;
  std::vector<PackedVertex> vertices;
  std::vector<RigidVertList> rigid_lists;
  std::vector<std::array<std::uint16_t, 3>> triangles;
};

struct ModelLod {
  float dist = 0;
  std::uint16_t surf_count = 0, first_surf = 0;
  friend bool operator==(const ModelLod&, const ModelLod&) = default;
};

// Stored for every bone, roots included, and with a float quaternion, unlike the sixteen-bit quats
// of the non-root bones.
struct BaseMatrix {
  std::array<float, 4> quat{};
  Vec3f trans{};
};

// The triangles are corner points worked out from stored planes. The box is the stored one and is
// not recomputed, even when unusable triangles were left out.
struct CollSurface {
  std::vector<std::array<Vec3f, 3>> triangles;
  Vec3f mins{}, maxs{};
  std::int32_t contents = 0, surface_flags = 0;
};

struct XModelAsset {
  std::string name;
  std::uint8_t num_bones = 0, num_root_bones = 0;
  std::vector<std::string> bone_names;
  // Parents, quats and trans have num_bones - num_root_bones entries at most, so they are shorter
  // than bone_names in a model with roots and cannot be indexed by the same number.
  std::vector<std::uint8_t> parents;
  std::vector<std::array<std::int16_t, 4>> quats;
  std::vector<Vec3f> trans;
  std::vector<BaseMatrix> base_mats;
  std::vector<ModelSurface> surfaces;
  // Read with the same count as the surfaces but through its own pointer, so one of the two lists
  // can be empty while the other is filled.
  std::vector<AssetLink> materials;
  std::vector<ModelLod> lods;
  std::vector<CollSurface> coll_surfs;
  std::int32_t contents = 0;
  float radius = 0;
  Vec3f mins{}, maxs{};
};

// Corners of a collision triangle from its plane and its s and t vectors
// (n, d), (s, s_w), (t, t_w); none when degenerate or not finite.
std::optional<std::array<Vec3f, 3>> coll_tri_corners(const std::array<float, 12>& planes);

// ---- Clip map ----

struct ClipPlane {
  Vec3f normal{};
  float dist = 0;
};
struct ClipStaticModel {
  AssetLink model;
  Vec3f origin{};
  std::array<float, 9> inv_scaled_axis{};
  Vec3f abs_mins{}, abs_maxs{};
};
struct ClipMaterial {
  std::string name;
  std::int32_t surface_flags = 0, content_flags = 0;
};
struct LeafBrushNode {
  std::vector<std::uint16_t> brushes;
  std::array<std::uint16_t, 2> children{};  // offsets relative to the node; 0 for none
  std::uint16_t leaf_brush_count = 0;       // the stored i16, kept as u16
  // The cast brings back the sign: a stored 0xFFFF is -1 and so an inner node, as is 0, while 1 or
  // more is a leaf. Compared as unsigned, 0xFFFF would count as 65535 brushes.
  bool inner() const { return static_cast<std::int16_t>(leaf_brush_count) < 1; }
};
struct ClipPartition {
  std::int32_t first_tri = 0;
  std::uint8_t tri_count = 0;
};
struct ClipAabbTree {
  Vec3f origin{}, half_size{};
  std::uint16_t material_index = 0, child_count = 0;
  std::int32_t first_child_or_partition = 0;
};
struct ClipSubModel {
  Vec3f mins{}, maxs{};
  float radius = 0;
  std::int32_t leaf_brush_node = 0;
  std::uint16_t first_aabb = 0, aabb_count = 0;
};
struct ClipBrush {
  Vec3f mins{};
  std::int32_t contents = 0;
  Vec3f maxs{};
  std::vector<std::uint32_t> side_planes;
  std::vector<std::uint32_t> side_materials;
  std::array<std::int16_t, 6> axial_materials{};
};
struct DynEntityDef {
  std::uint32_t type = 0;
  std::array<float, 4> quat{};
  Vec3f origin{};
  AssetLink model, destroy_fx, destroy_pieces, phys_preset;
  std::uint16_t brush_model = 0, phys_brush_model = 0;
  std::int32_t health = 0, contents = 0;
};
struct ClipMapAsset {
  std::string name;
  std::vector<ClipPlane> planes;
  std::vector<ClipStaticModel> static_models;
  std::vector<ClipMaterial> materials;
  std::vector<LeafBrushNode> leaf_brush_nodes;
  std::vector<Vec3f> verts;
  std::vector<std::uint16_t> tri_indices;
  std::vector<ClipPartition> partitions;
  std::vector<ClipAabbTree> aabb_trees;
  std::vector<ClipSubModel> submodels;
  std::vector<ClipBrush> brushes;
  AssetLink map_ents;
  std::array<std::uint16_t, 2> dyn_entity_counts{};
  std::vector<DynEntityDef> dyn_entities;
};

// ---- World ----

struct WorldVertex {
  // Stored order again: position at 0, sign at 12, colour at 16, the two coordinate pairs at 20
  // and 28, normal at 36 and tangent at 40, which makes 44 bytes. Unlike PackedVertex, the texture
  // coordinates are full floats.
  Vec3f position{};
  float binormal_sign = 0;
  std::array<std::uint8_t, 4> color{};
  std::array<float, 2> tex_coord{}, lmap_coord{};
  std::uint32_t normal = 0, tangent = 0;
};
static_assert(sizeof(WorldVertex) == 44);

struct ReflectionProbe {
  AssetLink image;
  Vec3f origin{};
};
struct WorldLightmap {
  AssetLink primary, secondary;
};
struct WorldLightGrid {
  std::array<std::uint16_t, 3> mins{}, maxs{};
  std::uint32_t row_axis = 0, col_axis = 0;
  // One entry per row, which is maxs - mins + 1 along row_axis. It is empty when row_axis is not
  // 0, 1 or 2 or when the bounds are reversed.
  std::vector<std::uint16_t> row_data_start;
  std::vector<std::uint8_t> raw_row_data;
  std::vector<LightGridEntry> entries;
  // Each element is 56 colours of three bytes, 168 bytes in all.
  std::vector<std::array<std::array<std::uint8_t, 3>, 56>> colors;
};
struct WorldModel {
  Vec3f mins{}, maxs{};
  std::uint16_t surface_count = 0, first_surface = 0;
};
struct SunFlare {
  // The walk fills the other fields whatever this flag says, so a user of the flare has to test it
  // first.
  bool has_valid_data = false;
  AssetLink sprite_material, flare_material;
  float sprite_size = 0, flare_min_size = 0, flare_min_dot = 0, flare_max_size = 0, flare_max_dot = 0,
        flare_max_alpha = 0;
  std::int32_t flare_fade_in_time = 0, flare_fade_out_time = 0;
  float blind_min_dot = 0, blind_max_dot = 0, blind_max_darken = 0;
  std::int32_t blind_fade_in_time = 0, blind_fade_out_time = 0;
  float glare_min_dot = 0, glare_max_dot = 0, glare_max_lighten = 0;
  std::int32_t glare_fade_in_time = 0, glare_fade_out_time = 0;
  Vec3f sun_fx_position{};
};
struct SunParams {
  std::string name;
  float ambient_scale = 0;
  Vec3f ambient_color{};
  float diffuse_fraction = 0, sun_light = 0;
  Vec3f sun_color{}, diffuse_color{}, angles{};
};
struct WorldSurface {
  AssetLink material;
  std::int32_t first_vertex = 0;
  std::uint16_t vertex_count = 0, tri_count = 0;
  std::int32_t base_index = 0;
  // The indexes are kept as stored and the walk does not compare them with the lightmap or probe
  // lists. Check the range before using them.
  std::uint8_t lightmap_index = 0, reflection_probe_index = 0, primary_light_index = 0, flags = 0;
  Vec3f mins{}, maxs{};
};
struct StaticModelInstance {
  AssetLink model;
  float cull_dist = 0;
  Vec3f origin{};
  // Three vectors, with the scale kept apart and not multiplied in by the walk.
  std::array<Vec3f, 3> axis{};
  float scale = 0;
  std::uint8_t flags = 0;
};
// An opening of a cell into another: the cell's index among the world's
// cells (-1: a cell pointer that names none of them) and its polygon.
struct WorldPortal {
  std::int32_t cell = -1;
  std::vector<Vec3f> vertices;
};
// A box of the world and its openings, for culling by what the eye's cell sees.
struct WorldCell {
  Vec3f mins{}, maxs{};
  std::vector<WorldPortal> portals;
};
struct GfxWorldAsset {
  std::string name;
  std::string base_name;
  std::vector<std::uint16_t> indices;
  std::vector<std::int32_t> sky_start_surfs;
  AssetLink sky_image;
  std::vector<ReflectionProbe> reflection_probes;
  std::vector<WorldLightmap> lightmaps;
  WorldLightGrid light_grid;
  std::vector<WorldModel> models;
  std::vector<WorldVertex> vertices;
  SunFlare sun_flare;
  SunParams sun;
  Vec3f sun_color_from_map{};
  Vec3f mins{}, maxs{};
  std::vector<WorldSurface> surfaces;
  std::vector<StaticModelInstance> static_models;
  // In stored order, none left out, because WorldPortal::cell is a position in this vector.
  // Sorting or removing cells would break the portals.
  std::vector<WorldCell> cells;
  std::array<std::uint32_t, 6> surface_ranges{};  // lit, decal, emissive: begin and end each
};

}  // namespace drelk
