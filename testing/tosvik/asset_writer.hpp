#pragma once
// Writers of the Sorrel asset kinds the converters take, each writing one
// asset at the current position of a zone writer (its list entry's pointer
// word must be inline), in the order the reader walks the asset's members.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/tosvik/zone_writer.hpp"

namespace testing::tosvik {

using Vec3 = std::array<float, 3>;

void write_raw_file(SorrelZoneWriter& w, std::string_view name, std::string_view text);
void write_map_ents(SorrelZoneWriter& w, std::string_view name, std::string_view entity_text);
void write_game_world_mp(SorrelZoneWriter& w, std::string_view name);
void write_technique_set(SorrelZoneWriter& w, std::string_view name, std::uint8_t world_vert_format);

struct LightSpec {
  std::uint8_t type = 1;
  Vec3 color{1, 1, 1}, dir{0, 0, -1}, origin{};
  float radius = 0;
};
void write_com_world(SorrelZoneWriter& w, std::string_view name, const std::vector<LightSpec>& lights);

struct ImageSpec {
  std::string name;
  std::uint8_t map_type = 3;  // 2-D
  std::uint16_t width = 4, height = 4, depth = 1;
  std::uint32_t format = 21;
  std::vector<std::uint8_t> pixels;  // none: no load definition
};
void write_image(SorrelZoneWriter& w, const ImageSpec& image);

struct TextureSpec {
  std::uint32_t name_hash = 0;
  std::uint8_t semantic = 2;
  // Pointer word of the image: kInline writes `image` in place.
  std::uint32_t pointer = kInline;
  ImageSpec image;
};
struct MaterialSpec {
  std::string name;
  std::uint8_t game_flags = 0, sort_key = 0;
  std::uint32_t technique_pointer = kNull;  // a reference word, or kInline for `technique`
  std::string technique;
  std::vector<TextureSpec> textures;
  std::vector<std::uint8_t> state_bits_entry;  // up to 48 bytes; empty: zeros
};
void write_material(SorrelZoneWriter& w, const MaterialSpec& material);

struct WorldVertexSpec {
  Vec3 xyz{};
  std::array<float, 2> uv{}, lmap{};
  std::uint32_t normal = 0;
};
struct SurfaceSpec {
  std::uint32_t first_vertex = 0, base_index = 0;
  std::uint16_t vertex_count = 0, tri_count = 0;
  std::uint32_t material_pointer = kNull;  // usually a reference to the material's entry
  Vec3 mins{}, maxs{};
  std::uint8_t lightmap = 0;
};
struct BrushModelSpec {
  Vec3 mins{}, maxs{};
  std::uint16_t surface_count = 0, first_surface = 0;
};
struct GfxWorldSpec {
  std::string name, base_name;
  std::vector<WorldVertexSpec> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<SurfaceSpec> surfaces;
  std::vector<BrushModelSpec> models;
  Vec3 mins{}, maxs{};
  std::array<std::uint32_t, 6> ranges{};  // lit, trans, emissive: begin and end
};
void write_gfx_world(SorrelZoneWriter& w, const GfxWorldSpec& world);

struct ClipBrushSpec {
  Vec3 mins{}, maxs{};
  std::int32_t contents = 1;
  std::uint16_t first_side = 0, side_count = 0;  // into `sides`
};
struct ClipSideSpec {
  std::uint32_t plane = 0;  // index into `planes`
  std::uint16_t material = 0;
};
struct ClipPlaneSpec {
  Vec3 normal{};
  float dist = 0;
};
struct ClipMapSpec {
  std::string name;
  std::vector<ClipPlaneSpec> planes;
  std::vector<std::pair<std::string, std::int32_t>> materials;  // name, contents
  std::vector<ClipSideSpec> sides;
  std::vector<ClipBrushSpec> brushes;
  // One leaf-brush node holding every brush, and one sub-model on it.
  Vec3 mins{}, maxs{};
  std::uint32_t map_ents_pointer = kNull;  // usually a reference to the map entities' entry
};
void write_clip_map(SorrelZoneWriter& w, const ClipMapSpec& clip);

struct ModelSurfaceSpec {
  std::vector<std::array<std::uint8_t, 32>> vertices;  // packed vertices as stored
  std::vector<std::array<std::uint16_t, 3>> triangles;
};
struct ModelSpec {
  std::string name;
  std::uint8_t bones = 1, root_bones = 1;
  // Every bone's script string number (none: no bone lists) and base matrix
  // (identity when none given).
  std::vector<std::uint16_t> bone_names;
  std::vector<std::array<float, 7>> base_mats;  // rotation x, y, z, w, then translation
  // Per non-root bone (bones - root_bones of each are written): the distance
  // back to its parent (default: under bone 0), its rotation as four 16-bit
  // values x, y, z, w (default: identity) and its offset from the parent.
  std::vector<std::uint8_t> parents;
  std::vector<std::array<std::int16_t, 4>> quats;
  std::vector<Vec3> trans;
  std::uint32_t material_pointer = kNull;  // one per surface, usually a reference
  std::vector<std::uint32_t> material_pointers;  // else these, one per surface
  std::vector<ModelSurfaceSpec> surfaces;  // one level of detail
  Vec3 mins{}, maxs{};
};
void write_model(SorrelZoneWriter& w, const ModelSpec& model);

// Entity string text from (key, value) lists, one block per entity.
std::string entity_string(const std::vector<std::vector<std::pair<std::string, std::string>>>& entities);

struct GlassDefSpec {
  float half_thickness = 0.125f;
  std::array<float, 4> tex_vecs{1, 0, 0, 1};  // row 0, then row 1
  std::uint32_t material_pointer = kNull, shattered_pointer = kNull;  // reference words
};
struct GlassPieceSpec {
  std::array<float, 4> frame{0, 0, 0, 1};  // quaternion x, y, z, w
  Vec3 origin{};
  std::array<float, 2> tex_origin{};
  std::uint8_t def_index = 0, vert_count = 0, fan_count = 0;
};
struct FxWorldSpec {
  std::string name;
  std::vector<GlassDefSpec> defs;
  std::vector<GlassPieceSpec> pieces;
  std::vector<std::array<std::int16_t, 2>> geo;  // initial geometry, one point per element
};
void write_fx_world(SorrelZoneWriter& w, const FxWorldSpec& fx);

}  // namespace testing::tosvik
