/*
 * Turns plain spec structs into the bytes of zone assets, using hand-kept field offsets from the
 * layout namespace. A writer fills a fixed-size Rec for the header, opens the asset with
 * begin_asset, then emits the data behind each inline pointer and closes with end_asset. The
 * stream has no labels, so the order of the writes is the format: a pointer word marked inline
 * must be matched by its data at the right turn, and a null or reference word by nothing. Arrays
 * go out as one block of records first and the data behind those records afterwards, in record
 * order. Positions returned by write_records let later records refer back to earlier ones.
 */
#include "testing/drelk/zone/kinds_writer.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "drelk/zone/hand_layout.hpp"

namespace testing::drelk {

namespace layout = ::drelk::layout;

namespace {
// Copies the value in host byte order. memcpy is used because a field offset need not suit T's
// alignment, and the range check makes a wrong offset throw instead of writing past the record.
template <class T>
void put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  if (at + sizeof(T) > b.size()) throw std::out_of_range("record: field past the end");
  std::memcpy(b.data() + at, &v, sizeof(T));
}
}  // namespace

Rec& Rec::u8(std::size_t at, std::uint8_t v) { put(b_, at, v); return *this; }
Rec& Rec::u16(std::size_t at, std::uint16_t v) { put(b_, at, v); return *this; }
Rec& Rec::u32(std::size_t at, std::uint32_t v) { put(b_, at, v); return *this; }
Rec& Rec::f32(std::size_t at, float v) { put(b_, at, v); return *this; }
// The components land at at, at + 4 and at + 8; each goes through the range check of its own, so a
// vector that overruns the record throws after its first parts were stored.
Rec& Rec::vec3(std::size_t at, const Vec3f& v) {
  for (int k = 0; k < 3; ++k) f32(at + 4 * k, v[k]);
  return *this;
}
Rec& Rec::bytes(std::size_t at, std::span<const std::uint8_t> v) {
  if (at + v.size() > b_.size()) throw std::out_of_range("record: bytes past the end");
  // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!v.empty()) std::memcpy(b_.data() + at, v.data(), v.size());
  return *this;
}

// The header goes into block 0 and everything after it into block 4, which stays current until
// end_asset. Nested assets call this again inside the outer one, so the blocks form a stack, and
// whatever a writer pushes in between it must pop before the end.
void begin_asset(ZoneWriter& w, const Rec& header) {
  w.push_block(0);
  w.data(header.view(), 4);
  w.push_block(4);
}
// Undoes both pushes of begin_asset, so the caller is back in the block it was in before the
// asset.
void end_asset(ZoneWriter& w) {
  w.pop_block();
  w.pop_block();
}

namespace {

// The pointer word for a nested item: a ready-made word goes out unchanged, while a spec gives the
// inline marker. It pairs with write_nested, which must be called on the same item later so that
// the marker is followed by data.
template <class Spec>
std::uint32_t word_of(const Nested<Spec>& n) {
  if (const auto* word = std::get_if<std::uint32_t>(&n)) return *word;
  return kInline;
}
// Calls write only when the item holds a spec. An item that holds a word has nothing in the
// stream, so calling this for each item of a list is enough to keep words and data in step.
template <class Spec, class F>
void write_nested(const Nested<Spec>& n, F&& write) {
  if (const auto* spec = std::get_if<Spec>(&n)) write(*spec);
}

// A view of the vector's own memory, valid only while the vector lives and is not resized. The
// elements go out exactly as they lie in memory, so T must have the same layout as the record in
// the zone.
template <class T>
std::span<const std::uint8_t> as_bytes(const std::vector<T>& v) {
  return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}
// For lists and optional parts: the condition passed here has to be the same one that later
// decides whether the data is written.
std::uint32_t list_word(bool present) { return present ? kInline : kNull; }

// One data block of records, one for each item, made by `record`; returns
// where the block starts.
template <class Items, class MakeRecord>
std::uint32_t write_records(ZoneWriter& w, const Items& items, MakeRecord record, std::uint32_t alignment = 4) {
  std::vector<std::uint8_t> b;
  for (const auto& item : items) {
    // The record is held in a name so that both iterators come from one object that outlives the
    // insert.
    const Rec r = record(item);
    b.insert(b.end(), r.view().begin(), r.view().end());
  }
  // One data call for all records keeps them contiguous, so record i starts at the returned
  // position plus i times the record size. The alignment applies to the start of the block, not to
  // each record.
  return w.data(b, alignment);
}

}  // namespace

// Returns three planes of four floats, each a vector followed by its dot product with the first
// corner. The first is the unit normal; for the other two, dot(s, p) minus the fourth float is 0
// at the first corner and 1 at the second, and t does the same for the third. Corners (0,0,0),
// (2,0,0), (0,4,0) give n = (0,0,1), s = (0.5,0,0) and t = (0,0.25,0), with all distances 0. The
// corners must not lie on one line.
std::array<float, 12> coll_tri_planes(const std::array<Vec3f, 3>& c) {
  using V = std::array<double, 3>;
  // The differences and products are taken in double and narrowed to float only in the result,
  // which keeps rounding small for corners far from the origin.
  auto sub = [](const Vec3f& a, const Vec3f& b) { return V{double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]}; };
  auto cross = [](const V& a, const V& b) {
    return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const V p0{c[0][0], c[0][1], c[0][2]};
  const V e1 = sub(c[1], c[0]), e2 = sub(c[2], c[0]);
  V n = cross(e1, e2);
  // This is twice the triangle's area, so it is zero for collinear corners and the divisions below
  // would not give finite values.
  const double len = std::sqrt(dot(n, n));
  for (double& x : n) x /= len;
  // s and t measure the corners' offsets along e1 and e2 within the plane.
  V s = cross(e2, n), t = cross(n, e1);
  // s is perpendicular to e2 and t to e1. Dividing by these dot products makes dot(e1, s) and
  // dot(e2, t) equal to 1; in the example above both divisors are 8.
  const double ss = dot(e1, s), tt = dot(e2, t);
  for (double& x : s) x /= ss;
  for (double& x : t) x /= tt;
  auto f = [](double v) { return static_cast<float>(v); };
  return {f(n[0]), f(n[1]), f(n[2]), f(dot(n, p0)), f(s[0]), f(s[1]), f(s[2]), f(dot(s, p0)),
          f(t[0]), f(t[1]), f(t[2]), f(dot(t, p0))};
}

// The image may be a spec to write in place or a finished pointer word. For semantic 11,
// write_material looks at the water member and ignores this image.
TextureSpec texture(std::uint8_t semantic, Nested<ImageSpec> image, std::uint32_t name_hash) {
  TextureSpec t;
  t.semantic = semantic;
  t.image = std::move(image);
  t.name_hash = name_hash;
  return t;
}

// The plane is an index into ClipMapSpec::planes, which write_clip_map turns into a reference as
// long as plane_word is not set.
ClipSideSpec clip_side(std::uint32_t plane, std::uint32_t material) {
  ClipSideSpec s;
  s.plane = plane;
  s.material = material;
  return s;
}

// The sides are a run in ClipMapSpec::sides: first_side 6 with side_count 2 means sides 6 and 7. A
// side_count of 0 gives a null side pointer, whatever first_side is.
ClipBrushSpec clip_brush(const Vec3f& mins, const Vec3f& maxs, std::uint32_t first_side, std::uint32_t side_count) {
  ClipBrushSpec b;
  b.mins = mins;
  b.maxs = maxs;
  b.first_side = first_side;
  b.side_count = side_count;
  return b;
}

// Writes the header, the name and then, if there are pixels, a head and the raw pixel bytes. The
// stored data size is taken from the pixel vector, but level count, dimensions and format are
// copied from the spec without being compared with it.
void write_image(ZoneWriter& w, const ImageSpec& s) {
  namespace l = layout::image;
  Rec h(l::kSize);
  h.u32(l::kMapType, s.map_type)
      .u32(l::kPixels, s.pixels ? (s.insert_pixels ? kInsert : kInline) : kNull)
      .u8(l::kSemantic, s.semantic)
      .u16(l::kWidth, s.width)
      .u16(l::kHeight, s.height)
      .u16(l::kDepth, s.depth)
      .u8(l::kCategory, s.category)
      .u32(l::kName, kInline);
  begin_asset(w, h);
  w.string(s.name);
  if (s.pixels) {
    namespace pl = l::pixels;
    // The slot belongs to the insert marker in the header, so it is made under the same condition
    // and before the pixel data is placed.
    if (s.insert_pixels) w.insert_slot();
    // The pixel head and bytes go into block 0, not into the block 4 that begin_asset left
    // current; the pop restores it for end_asset.
    w.push_block(0);
    Rec head(pl::kSize);
    head.u8(pl::kLevelCount, s.pixels->level_count)
        .u8(pl::kFlags, s.pixels->flags)
        .u16(pl::kDimensions, s.pixels->dimensions[0])
        .u16(pl::kDimensions + 2, s.pixels->dimensions[1])
        .u16(pl::kDimensions + 4, s.pixels->dimensions[2])
        .u32(pl::kFormat, s.pixels->format)
        .u32(pl::kDataSize, static_cast<std::uint32_t>(s.pixels->data.size()));
    w.data(head.view(), 4);
    // Alignment 1 puts the pixels directly behind their head.
    w.data(s.pixels->data, 1);
    w.pop_block();
  }
  end_asset(w);
}

namespace {
// Writes a shader into the current block without begin_asset, since it is part of a pass and not
// an asset. The length is stored in 4-byte words, so an 8-byte program gives 2, and it is stored
// even when the program itself is left out and its pointer is null.
void write_shader(ZoneWriter& w, const ShaderSpec& s) {
  namespace l = layout::technique_set::shader;
  Rec r(l::kSize);
  r.u32(l::kName, kInline)
      .u32(l::kProgram, s.program_inline ? kInline : kNull)
      .u16(l::kProgramWords, static_cast<std::uint16_t>(s.program.size() / 4));
  w.data(r.view(), 4);
  w.string(s.name);
  if (s.program_inline) w.data(s.program, 4);
}
}  // namespace

// A set has 34 technique slots. Each slot holds either a word from slot_words or, if the spec
// lists a technique for it, the inline marker with the technique written after the name.
void write_technique_set(ZoneWriter& w, const TechniqueSetSpec& s) {
  namespace l = layout::technique_set;
  Rec h(l::kSize);
  h.u32(l::kName, kInline).u8(l::kWorldVertexFormat, s.world_vertex_format);
  for (std::size_t t = 0; t < 34; ++t) h.u32(l::technique_slot(t), s.slot_words[t]);
  // This runs after the loop over slot_words so that a listed technique replaces the word given
  // for its slot.
  for (const auto& [slot, tech] : s.techniques) h.u32(l::technique_slot(slot), kInline);
  begin_asset(w, h);
  w.string(s.name);
  // Techniques must go out in slot order, whatever order the spec lists them in: slots 5 and 2 are
  // written as 2, then 5. If a slot is listed twice, the last entry wins and only that one is
  // written, which fits the single marker in the slot.
  for (std::size_t t = 0; t < 34; ++t) {
    const TechniqueSpec* tech = nullptr;
    for (const auto& [slot, spec] : s.techniques)
      if (slot == t) tech = &spec;
    // The slot carries only its word, so nothing follows for it.
    if (tech == nullptr) continue;
    Rec head(l::technique::kSize);
    head.u32(l::technique::kName, kInline)
        .u16(l::technique::kPassCount, static_cast<std::uint16_t>(tech->passes.size()));
    w.data(head.view(), 4);
    // Alignment 1 keeps the pass records directly behind the technique head, like a trailing array
    // of it.
    write_records(w, tech->passes, [&](const PassSpec& p) {
      namespace ps = l::pass;
      Rec r(ps::kSize);
      r.u32(ps::kVertexDecl, list_word(p.vertex_decl))
          .u32(ps::kVertexShader, list_word(p.vertex_shader.has_value()))
          .u32(ps::kPixelShader, list_word(p.pixel_shader.has_value()))
          .u8(ps::kArgCounts, p.arg_counts[0])
          .u8(ps::kArgCounts + 1, p.arg_counts[1])
          .u8(ps::kArgCounts + 2, p.arg_counts[2])
          .u32(ps::kArgs, list_word(!p.args.empty()));
      return r;
    }, 1);
    // What the passes point to comes after all the pass records. The order within a pass is vertex
    // declaration, vertex shader, pixel shader, arguments, and each test here repeats the one that
    // set the word in the record.
    for (const PassSpec& p : tech->passes) {
      if (p.vertex_decl) w.data(std::vector<std::uint8_t>(l::pass::kVertexDeclSize, 0), 4);
      if (p.vertex_shader) write_shader(w, *p.vertex_shader);
      if (p.pixel_shader) write_shader(w, *p.pixel_shader);
      // Skips the literals as well, which exist only for arguments.
      if (p.args.empty()) continue;
      write_records(w, p.args, [&](const ArgSpec& a) {
        Rec r(l::arg::kSize);
        r.u16(l::arg::kType, a.type).u16(l::arg::kDest, a.dest).u32(l::arg::kValue, a.value);
        return r;
      });
      // The literals wait until all argument records of the pass are out.
      for (const ArgSpec& a : p.args) {
        // Only types 1 and 7 use the value as a pointer, and only a marker means that four floats
        // follow. For other types the same bits are plain data, and any other word in types 1 and
        // 7 goes out without a literal.
        if ((a.type == 1 || a.type == 7) && (a.value == kInline || a.value == kInsert)) {
          Rec lit(l::arg::kLiteralSize);
          for (int k = 0; k < 4; ++k) lit.f32(4 * k, a.literal[k]);
          w.data(lit.view(), 4);
        }
      }
    }
    // Unlike the names of assets and shaders, a technique's name comes last, after all the data of
    // its passes.
    w.string(tech->name);
  }
  end_asset(w);
}

// Writes a material with its nested technique set, textures, constants and state bits, in that
// order. The result holds the position of the texture table, from which a later material's
// textures_word can be made; it is only set when this call wrote a table.
MaterialWritten write_material(ZoneWriter& w, const MaterialSpec& s) {
  namespace l = layout::material;
  Rec h(l::kSize);
  // With textures_word set, the table lies elsewhere and its length cannot be taken from
  // s.textures, so the spec has to give it. The count is one byte, so a table may have at most 255
  // entries.
  const auto tex_count =
      static_cast<std::uint8_t>(s.textures_word ? s.texture_count : static_cast<std::uint8_t>(s.textures.size()));
  h.u32(l::kName, kInline)
      .u8(l::kGameFlags, s.game_flags)
      .u8(l::kSortKey, s.sort_key)
      .u32(l::kSurfaceTypeBits, s.surface_type_bits)
      .u8(l::kTextureCount, tex_count)
      .u8(l::kConstantCount, static_cast<std::uint8_t>(s.constants.size()))
      .u8(l::kStateBitsCount, static_cast<std::uint8_t>(s.state_bits.size()))
      .u8(l::kStateFlags, s.state_flags)
      .u8(l::kCameraRegion, s.camera_region)
      .u32(l::kTechniqueSet, word_of(s.technique_set))
      .u32(l::kTextures, s.textures_word ? *s.textures_word : list_word(!s.textures.empty()))
      .u32(l::kConstants, list_word(!s.constants.empty()))
      .u32(l::kStateBits, list_word(!s.state_bits.empty()));
  MaterialWritten out;
  begin_asset(w, h);
  w.string(s.name);
  write_nested(s.technique_set, [&](const TechniqueSetSpec& t) { write_technique_set(w, t); });
  // A given textures_word stands for the whole table, so s.textures is not written then, even if
  // it has entries.
  if (!s.textures_word && !s.textures.empty()) {
    out.texture_table = write_records(w, s.textures, [&](const TextureSpec& t) {
      namespace tx = l::texture;
      Rec r(tx::kSize);
      // Semantic 11 makes the pointer mean a water record instead of an image. The loop below
      // branches on the same value, and both have to agree or the stream falls out of step.
      std::uint32_t word = t.semantic == 11 ? (t.water ? kInline : kNull) : word_of(t.image);
      r.u32(tx::kNameHash, t.name_hash)
          .u8(tx::kNameStart, t.name_start)
          .u8(tx::kNameEnd, t.name_end)
          .u8(tx::kSamplerState, t.sampler_state)
          .u8(tx::kSemantic, t.semantic)
          .u32(tx::kImage, word);
      return r;
    });
    // Images and water records follow the finished table in entry order; an entry whose image is a
    // plain word adds nothing.
    for (const TextureSpec& t : s.textures) {
      if (t.semantic == 11) {
        if (!t.water) continue;
        const WaterSpec& ws = *t.water;
        namespace wt = l::water;
        Rec r(wt::kSize);
        r.u32(wt::kFirstTable, list_word(ws.tables_inline))
            .u32(wt::kSecondTable, list_word(ws.tables_inline))
            .i32(wt::kM, ws.m)
            .i32(wt::kN, ws.n)
            .u32(wt::kImage, word_of(ws.image));
        w.data(r.view(), 4);
        // A zero or negative dimension gives no cells. Widening before the product keeps it out of
        // int range: 32 by 32 gives 1024 cells, each with one entry in both tables.
        const std::size_t cells = ws.m > 0 && ws.n > 0 ? std::size_t(ws.m) * std::size_t(ws.n) : 0;
        // One flag governs both table pointers, so the tables are written together or not at all.
        // Their contents are zeros, as only their lengths matter to the layout.
        if (ws.tables_inline) {
          w.data(std::vector<std::uint8_t>(cells * wt::kFirstTableEntry, 0), 4);
          w.data(std::vector<std::uint8_t>(cells * wt::kSecondTableEntry, 0), 4);
        }
        // The water's own image comes after its tables.
        write_nested(ws.image, [&](const ImageSpec& i) { write_image(w, i); });
      } else {
        write_nested(t.image, [&](const ImageSpec& i) { write_image(w, i); });
      }
    }
  }
  if (!s.constants.empty()) {
    // The constant block is aligned to 16 bytes, not to the usual 4.
    write_records(w, s.constants, [&](const ConstantSpec& c) {
      namespace ct = l::constant;
      Rec r(ct::kSize);
      r.u32(ct::kNameHash, c.name_hash);
      std::vector<std::uint8_t> name(c.name.begin(), c.name.end());
      // Cuts the name to its field so that it cannot spill out of it. A name of exactly
      // kNameLength bytes fills the field and leaves no room for a terminator.
      name.resize(std::min<std::size_t>(name.size(), ct::kNameLength));
      r.bytes(ct::kName, name);
      for (int k = 0; k < 4; ++k) r.f32(ct::kLiteral + 4 * k, c.literal[k]);
      return r;
    }, 16);
  }
  if (!s.state_bits.empty()) {
    // Each entry is a pair of 32-bit words, stored at offsets 0 and 4.
    write_records(w, s.state_bits, [&](const auto& item) {
      auto [a, b] = item;
      Rec r(l::state_bits::kSize);
      r.u32(0, a).u32(4, b);
      return r;
    });
  }
  end_asset(w);
  return out;
}

// Builds the smallest complete surface: one vertex for each corner, one triangle and one rigid
// list that covers all 3 vertices and the 1 triangle.
SurfaceSpec triangle_surface(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  SurfaceSpec s;
  for (const Vec3f& p : {a, b, c}) {
    ::drelk::PackedVertex v;
    v.position = p;
    // Every vertex gets this same packed normal, whichever way the triangle faces, so the surface
    // is no use for checking normals.
    v.normal = 0x00FE7F7Fu;
    s.vertices.push_back(v);
  }
  s.triangles = {{0, 1, 2}};
  s.rigid_lists = {{0, 3, 0, 1}};
  return s;
}

// Writes a model and everything it owns. The header's pointer words and the blocks below test the
// same conditions, and the blocks follow a fixed order: bones, surfaces, materials, collision
// surfaces, bone info, physics preset, physics geometry. The number of bones comes from the spec
// and is not derived from the bone arrays, so the caller keeps those in agreement.
void write_model(ZoneWriter& w, const ModelSpec& s) {
  namespace l = layout::xmodel;
  Rec h(l::kSize);
  const auto surf_count = static_cast<std::uint8_t>(s.surfaces.size());
  h.u32(l::kName, kInline)
      .u8(l::kNumBones, s.num_bones)
      .u8(l::kNumRootBones, s.num_root_bones)
      .u8(l::kSurfaceCount, surf_count)
      .u32(l::kBoneNames, list_word(!s.bone_names.empty()))
      .u32(l::kParents, list_word(!s.parents.empty()))
      .u32(l::kQuats, list_word(!s.quats.empty()))
      .u32(l::kTrans, list_word(!s.trans.empty()))
      .u32(l::kBaseMats, list_word(!s.base_mats.empty()))
      .u32(l::kSurfaces, list_word(!s.surfaces.empty()))
      .u32(l::kMaterials, list_word(!s.materials.empty()))
      .u32(l::kCollSurfaces, list_word(!s.coll_surfs.empty()))
      .i32(l::kCollSurfaceCount, static_cast<std::int32_t>(s.coll_surfs.size()))
      .i32(l::kContents, s.contents)
      .u32(l::kBoneInfo, list_word(s.bone_info))
      .u32(l::kPhysPreset, list_word(s.phys_preset.has_value()))
      .u32(l::kPhysGeoms, list_word(s.phys_brush_sides > 0))
      .f32(l::kRadius, s.radius)
      .vec3(l::kMins, s.mins)
      .vec3(l::kMaxs, s.maxs);
  // The header has room for kMaxLods entries; i stops there so that the writes do not run into the
  // fields behind them.
  for (std::size_t i = 0; i < s.lods.size() && i < l::kMaxLods; ++i) {
    const std::size_t at = l::kLods + l::lod::kStride * i;
    h.f32(at + l::lod::kDist, s.lods[i].dist)
        .u16(at + l::lod::kSurfaceCount, s.lods[i].surf_count)
        .u16(at + l::lod::kFirstSurface, s.lods[i].first_surf);
  }
  // 0xFFFF means no override. Any other value is stored as it stands, even if it disagrees with
  // the number of lods, which lets a caller produce a model with a wrong count.
  h.u16(l::kLodCount, s.lod_count_override != 0xFFFF ? s.lod_count_override : static_cast<std::uint16_t>(s.lods.size()));
  begin_asset(w, h);
  w.string(s.name);
  if (!s.bone_names.empty()) w.data(as_bytes(s.bone_names), 2);
  if (!s.parents.empty()) w.data(s.parents, 1);
  if (!s.quats.empty()) w.data(as_bytes(s.quats), 2);
  if (!s.trans.empty()) {
    write_records(w, s.trans, [&](const Vec3f& v) {
      Rec r(l::trans::kSize);
      r.vec3(0, v);
      return r;
    });
  }
  if (!s.base_mats.empty()) {
    write_records(w, s.base_mats, [&](const auto& b) {
      Rec r(l::base_mat::kSize);
      for (int k = 0; k < 4; ++k) r.f32(l::base_mat::kQuat + 4 * k, b.quat[k]);
      r.vec3(l::base_mat::kTrans, b.trans);
      return r;
    });
  }
  if (!s.surfaces.empty()) {
    // All surface records come first; the vertex and triangle data of each surface follow in the
    // loop below. The counts are 16 bits wide, so a surface holds at most 65535 vertices and as
    // many triangles.
    write_records(w, s.surfaces, [&](const SurfaceSpec& surf) {
      namespace su = l::surface;
      Rec r(su::kSize);
      r.u8(su::kTileMode, surf.tile_mode)
          .u8(su::kDeformed, surf.deformed ? 1 : 0)
          .u16(su::kVertCount, static_cast<std::uint16_t>(surf.vertices.size()))
          .u16(su::kTriCount, static_cast<std::uint16_t>(surf.triangles.size()))
          .u16(su::kBaseTriIndex, surf.base_tri_index)
          .u16(su::kBaseVertIndex, surf.base_vert_index)
          .u32(su::kTriangles, list_word(!surf.triangles.empty()))
          .u32(su::kBlendData, list_word(!surf.blend_data.empty()))
          .u32(su::kVertices, list_word(!surf.vertices.empty()))
          .u32(su::kRigidListCount, static_cast<std::uint32_t>(surf.rigid_lists.size()))
          .u32(su::kRigidLists, list_word(!surf.rigid_lists.empty()));
      // The four blend counts are 16-bit fields, 2 bytes apart.
      for (int k = 0; k < 4; ++k) r.u16(su::kBlendCounts + 2 * k, static_cast<std::uint16_t>(surf.blend_counts[k]));
      return r;
    });
    // The order for each surface is blend data, vertices, rigid lists, triangles, which is not the
    // order of the pointer words set above.
    for (const SurfaceSpec& surf : s.surfaces) {
      if (!surf.blend_data.empty()) w.data(as_bytes(surf.blend_data), 2);
      if (!surf.vertices.empty()) {
        // Vertices live in block 7 and triangles in block 8, each aligned to 16. The pop after
        // each one brings back the asset's block for the rigid lists and the next surface.
        w.push_block(7);
        w.data(as_bytes(surf.vertices), 16);
        w.pop_block();
      }
      if (!surf.rigid_lists.empty()) {
        // The parameter l hides the namespace alias of that name here, which is why the layout
        // below is spelled out in full.
        write_records(w, surf.rigid_lists, [&](const auto& l) {
          namespace rl = layout::xmodel::rigid_list;
          Rec r(rl::kSize);
          r.u16(rl::kBoneOffset, l.bone_offset)
              .u16(rl::kVertCount, l.vert_count)
              .u16(rl::kTriOffset, l.tri_offset)
              .u16(rl::kTriCount, l.tri_count);
          return r;
        });
      }
      if (!surf.triangles.empty()) {
        w.push_block(8);
        w.data(as_bytes(surf.triangles), 16);
        w.pop_block();
      }
    }
  }
  if (!s.materials.empty()) {
    // The table is one 4-byte pointer word for each material. Materials given as specs follow it
    // in the same order, and those given as words add nothing more.
    write_records(w, s.materials, [&](const auto& m) {
      Rec r(4);
      r.u32(0, word_of(m));
      return r;
    });
    for (const auto& m : s.materials) write_nested(m, [&](const MaterialSpec& spec) { write_material(w, spec); });
  }
  if (!s.coll_surfs.empty()) {
    write_records(w, s.coll_surfs, [&](const CollSurfaceSpec& c) {
      namespace cs = l::coll_surface;
      Rec r(cs::kSize);
      r.u32(cs::kTriangles, list_word(!c.triangles.empty()))
          .i32(cs::kTriangleCount, static_cast<std::int32_t>(c.triangles.size()))
          .vec3(cs::kMins, c.mins)
          .vec3(cs::kMaxs, c.maxs)
          .i32(cs::kContents, c.contents)
          .i32(cs::kSurfaceFlags, c.surface_flags);
      return r;
    });
    // Triangles come after all collision surface records, for each surface that has some, matching
    // the null words of the others.
    for (const CollSurfaceSpec& c : s.coll_surfs)
      if (!c.triangles.empty()) w.data(as_bytes(c.triangles), 4);
  }
  // The size follows num_bones, not the length of any bone array. The contents are zeros.
  if (s.bone_info) w.data(std::vector<std::uint8_t>(l::kBoneInfoSize * s.num_bones, 0), 4);
  // The preset is an asset inside the model, so it opens and closes its own blocks. It has just a
  // name and a mass here; write_phys_preset covers the other fields.
  if (s.phys_preset) {
    namespace pp = layout::phys_preset;
    Rec p(pp::kSize);
    p.u32(pp::kName, kInline).f32(pp::kMass, 10.0f);
    begin_asset(w, p);
    w.string(*s.phys_preset);
    end_asset(w);
  }
  // Builds a geometry list with a single entry that points to a single brush. List, entry and
  // brush are each reached through an inline pointer, so they go out one after the other before
  // any brush data.
  if (s.phys_brush_sides > 0) {
    namespace gl = l::phys_geom_list;
    namespace b = l::phys_brush;
    Rec list(gl::kSize);
    list.u32(gl::kCount, 1).u32(gl::kGeoms, kInline);
    w.data(list.view(), 4);
    Rec geom(l::phys_geom::kSize);
    geom.u32(l::phys_geom::kBrush, kInline);
    w.data(geom.view(), 4);
    Rec brush(b::kSize);
    brush.u32(b::kSideCount, s.phys_brush_sides)
        .u32(b::kSides, kInline)
        .u32(b::kEdges, kInline)
        .i32(b::kEdgeCount, static_cast<std::int32_t>(s.phys_edges))
        .u32(b::kAxialSides, kInline);
    w.data(brush.view(), 4);
    std::vector<std::uint8_t> sides;
    for (std::uint32_t i = 0; i < s.phys_brush_sides; ++i) {
      Rec side(b::kSideSize);
      // Every side points to its plane inline, so the loop after the side block writes one plane
      // for each: 3 sides give 3 side records and then 3 planes.
      side.u32(0, kInline);
      sides.insert(sides.end(), side.view().begin(), side.view().end());
    }
    w.data(sides, 4);
    for (std::uint32_t i = 0; i < s.phys_brush_sides; ++i) w.data(std::vector<std::uint8_t>(b::kPlaneSize, 0), 4);
    w.data(std::vector<std::uint8_t>(s.phys_edges, 0), 1);
    w.data(std::vector<std::uint8_t>(b::kAxialSideSize * s.phys_brush_sides, 0), 4);
  }
  end_asset(w);
}

// An empty sound alias prefix gives a null pointer and no string, so a prefix that is present but
// empty cannot be expressed.
void write_phys_preset(ZoneWriter& w, const PhysPresetSpec& s) {
  namespace pp = layout::phys_preset;
  Rec p(pp::kSize);
  p.u32(pp::kName, kInline)
      .u32(pp::kSoundAliasPrefix, s.sound_alias_prefix.empty() ? kNull : kInline)
      .f32(pp::kMass, s.mass)
      .f32(pp::kBounce, s.bounce)
      .f32(pp::kFriction, s.friction)
      .f32(pp::kBulletForceScale, s.bullet_force_scale)
      .f32(pp::kExplosiveForceScale, s.explosive_force_scale)
      .f32(pp::kPiecesSpreadFraction, s.pieces_spread_fraction)
      .f32(pp::kPiecesUpwardVelocity, s.pieces_upward_velocity);
  begin_asset(w, p);
  w.string(s.name);
  if (!s.sound_alias_prefix.empty()) w.string(s.sound_alias_prefix);
  end_asset(w);
}

// The lights need no further data: their definition name is null, so the asset ends with the light
// records.
void write_com_world(ZoneWriter& w, std::string_view name, const std::vector<PrimaryLightSpec>& lights) {
  namespace l = layout::com_world;
  namespace ll = l::light;
  Rec h(l::kSize);
  h.u32(l::kName, kInline)
      .u32(l::kLightCount, static_cast<std::uint32_t>(lights.size()))
      .u32(l::kLights, list_word(!lights.empty()));
  begin_asset(w, h);
  w.string(name);
  if (!lights.empty()) {
    write_records(w, lights, [&](const PrimaryLightSpec& p) {
      Rec r(ll::kSize);
      r.u8(ll::kType, p.type)
          .vec3(ll::kColor, p.color)
          .vec3(ll::kDir, p.dir)
          .vec3(ll::kOrigin, p.origin)
          .f32(ll::kRadius, p.radius)
          .f32(ll::kCosHalfFovOuter, p.cos_half_fov_outer)
          .f32(ll::kCosHalfFovInner, p.cos_half_fov_inner)
          .u32(ll::kDefName, kNull);
      return r;
    });
  }
  end_asset(w);
}

// Writes a collision map and returns where its planes and sides start, so that callers can make
// references into them. The order of the blocks matters beyond the format: sides refer to planes
// and brushes to sides, so each position has to be known before the records that use it are made.
ClipMapWritten write_clip_map(ZoneWriter& w, const ClipMapSpec& s) {
  namespace l = layout::clip_map;
  Rec h(l::kSize);
  // Most counts come straight from the vectors. The triangle count is the number of indices
  // divided by 3, so 6 indices give 2 triangles. With planes_null set, the plane count stays but
  // the pointer is null.
  h.u32(l::kName, kInline)
      .i32(l::kPlaneCount, static_cast<std::int32_t>(s.planes.size()))
      .u32(l::kPlanes, s.planes_null ? kNull : list_word(!s.planes.empty()))
      .u32(l::kStaticModelCount, static_cast<std::uint32_t>(s.static_models.size()))
      .u32(l::kStaticModels, list_word(!s.static_models.empty()))
      .u32(l::kMaterialCount, static_cast<std::uint32_t>(s.materials.size()))
      .u32(l::kMaterials, list_word(!s.materials.empty()))
      .u32(l::kSideCount, static_cast<std::uint32_t>(s.sides.size()))
      .u32(l::kSides, list_word(!s.sides.empty()))
      .u32(l::kLeafBrushNodeCount, static_cast<std::uint32_t>(s.leaf_brush_nodes.size()))
      .u32(l::kLeafBrushNodes, list_word(!s.leaf_brush_nodes.empty()))
      .u32(l::kVertCount, static_cast<std::uint32_t>(s.verts.size()))
      .u32(l::kVerts, list_word(!s.verts.empty()))
      .i32(l::kTriCount, static_cast<std::int32_t>(s.tri_indices.size() / 3))
      .u32(l::kTriIndices, list_word(!s.tri_indices.empty()))
      .i32(l::kPartitionCount, static_cast<std::int32_t>(s.partitions.size()))
      .u32(l::kPartitions, list_word(!s.partitions.empty()))
      .i32(l::kAabbTreeCount, static_cast<std::int32_t>(s.aabb_trees.size()))
      .u32(l::kAabbTrees, list_word(!s.aabb_trees.empty()))
      .u32(l::kSubModelCount, static_cast<std::uint32_t>(s.submodels.size()))
      .u32(l::kSubModels, list_word(!s.submodels.empty()))
      .u16(l::kBrushCount, static_cast<std::uint16_t>(s.brushes.size()))
      .u32(l::kBrushes, list_word(!s.brushes.empty()))
      .u32(l::kMapEnts, list_word(s.map_ents.has_value()))
      .u16(l::kDynEntityCounts, static_cast<std::uint16_t>(s.dyn_entities.size()))
      .u32(l::kDynEntityDefs, list_word(!s.dyn_entities.empty()));
  begin_asset(w, h);
  w.string(s.name);
  // Stays 0 if no planes are written; a side then needs its own plane_word, because there is no
  // plane block to refer to.
  std::uint32_t planes_at = 0;
  if (!s.planes.empty() && !s.planes_null) {
    planes_at = write_records(w, s.planes, [&](const auto& p) {
      Rec r(l::plane::kSize);
      r.vec3(l::plane::kNormal, p.normal).f32(l::plane::kDist, p.dist);
      return r;
    });
  }
  if (!s.static_models.empty()) {
    write_records(w, s.static_models, [&](const auto& m) {
      namespace sm = l::static_model;
      Rec r(sm::kSize);
      r.u32(sm::kModel, kInline).vec3(sm::kOrigin, m.origin).vec3(sm::kAbsMins, m.abs_mins).vec3(sm::kAbsMaxs, m.abs_maxs);
      for (int k = 0; k < 9; ++k) r.f32(sm::kInvScaledAxis + 4 * k, m.inv_scaled_axis[k]);
      return r;
    });
    // Each static model is written in full behind the table, even when two of them hold the same
    // model.
    for (const auto& m : s.static_models) write_model(w, m.model);
  }
  if (!s.materials.empty()) {
    write_records(w, s.materials, [&](const auto& m) {
      namespace cm = l::material;
      Rec r(cm::kSize);
      std::vector<std::uint8_t> name(m.name.begin(), m.name.end());
      // Same cut as for the constants of a material: a name that fills the field has no
      // terminator.
      name.resize(std::min<std::size_t>(name.size(), cm::kNameLength));
      r.bytes(cm::kName, name).i32(cm::kSurfaceFlags, m.surface_flags).i32(cm::kContentFlags, m.content_flags);
      return r;
    });
  }
  std::uint32_t sides_at = 0;
  if (!s.sides.empty()) {
    sides_at = write_records(w, s.sides, [&](const auto& side) {
      Rec r(l::side::kSize);
      // Without a plane_word, the index becomes a reference to the plane's record: plane 3 lies 3
      // record sizes after planes_at. A given word is stored unchecked, so a caller can point a
      // side anywhere.
      r.u32(l::side::kPlane, side.plane_word ? *side.plane_word : ref(planes_at + l::plane::kSize * side.plane))
          .u32(l::side::kMaterial, side.material);
      return r;
    });
  }
  if (!s.leaf_brush_nodes.empty()) {
    // A node with brushes points to a list of its own, and one without gets a count of 0 and null.
    // The two child fields are written in either case.
    write_records(w, s.leaf_brush_nodes, [&](const auto& n) {
      namespace lbn = l::leaf_brush_node;
      Rec r(lbn::kSize);
      r.u16(lbn::kLeafBrushCount, static_cast<std::uint16_t>(n.brushes.size()))
          .u32(lbn::kBrushes, list_word(!n.brushes.empty()));
      r.u16(lbn::kChildren, n.children[0]).u16(lbn::kChildren + 2, n.children[1]);
      return r;
    });
    // The brush lists are 16-bit indices, so 2-byte alignment is enough. They follow the whole
    // node table in node order.
    for (const auto& n : s.leaf_brush_nodes)
      if (!n.brushes.empty()) w.data(as_bytes(n.brushes), 2);
  }
  if (!s.verts.empty()) w.data(as_bytes(s.verts), 4);
  if (!s.tri_indices.empty()) w.data(as_bytes(s.tri_indices), 2);
  if (!s.partitions.empty()) {
    write_records(w, s.partitions, [&](const auto& p) {
      namespace pt = l::partition;
      Rec r(pt::kSize);
      r.u8(pt::kTriCount, p.tri_count).i32(pt::kFirstTri, p.first_tri);
      return r;
    });
  }
  if (!s.aabb_trees.empty()) {
    write_records(w, s.aabb_trees, [&](const auto& n) {
      namespace at = l::aabb_tree;
      Rec r(at::kSize);
      // The last field has two meanings, as the spec's name for it says: a first child or a
      // partition. It is copied as given, so the caller has to match it with child_count.
      r.vec3(at::kOrigin, n.origin).vec3(at::kHalfSize, n.half_size).u16(at::kMaterialIndex, n.material_index)
          .u16(at::kChildCount, n.child_count).i32(at::kChildren, n.first_child_or_partition);
      return r;
    });
  }
  if (!s.submodels.empty()) {
    write_records(w, s.submodels, [&](const auto& m) {
      namespace sm = l::sub_model;
      Rec r(sm::kSize);
      r.vec3(sm::kMins, m.mins).vec3(sm::kMaxs, m.maxs).f32(sm::kRadius, m.radius).i32(sm::kLeafBrushNode, m.leaf_brush_node)
          .u16(sm::kFirstAabb, m.first_aabb).u16(sm::kAabbCount, m.aabb_count);
      return r;
    });
  }
  if (!s.brushes.empty()) {
    // Brush records need the alignment from the layout, passed at the end of this call, and not
    // the default 4.
    write_records(w, s.brushes, [&](const auto& br) {
      namespace bb = l::brush;
      Rec r(bb::kSize);
      // A given side_word wins. Otherwise a brush with sides gets a reference to its first one, so
      // first_side 6 lies 6 side records after sides_at, and a brush without sides gets null.
      std::uint32_t word =
          br.side_word ? *br.side_word : (br.side_count ? ref(sides_at + l::side::kSize * br.first_side) : kNull);
      r.vec3(bb::kMins, br.mins)
          .i32(bb::kContents, br.contents)
          .vec3(bb::kMaxs, br.maxs)
          .u32(bb::kSideCount, br.side_count)
          .u32(bb::kSides, word);
      for (int k = 0; k < 6; ++k)
        r.u16(bb::kAxialMaterials + 2 * k, static_cast<std::uint16_t>(br.axial_materials[k]));
      return r;
    }, l::brush::kAlignment);
  }
  // The map entities come between the brushes and the dynamic entities.
  if (s.map_ents) write_map_ents(w, s.map_ents->first, s.map_ents->second);
  if (!s.dyn_entities.empty()) {
    namespace de = l::dyn_entity;
    write_records(w, s.dyn_entities, [&](const DynEntitySpec& d) {
      Rec r(de::kSize);
      r.u32(de::kType, d.type).vec3(de::kOrigin, d.origin).i32(de::kHealth, d.health);
      for (int k = 0; k < 4; ++k) r.f32(de::kQuat + 4 * k, d.quat[k]);
      r.u32(de::kModel, d.model ? kInline : kNull).u32(de::kPhysPreset, d.phys_preset ? kInline : kNull);
      return r;
    });
    // For each entity the model goes first and then the physics preset, each only if its word in
    // the record is inline.
    for (const DynEntitySpec& d : s.dyn_entities) {
      if (d.model) write_model(w, *d.model);
      if (d.phys_preset) write_phys_preset(w, *d.phys_preset);
    }
  }
  end_asset(w);
  return {planes_at, sides_at};
}

// Writes a world. Images, materials and models are nested assets inside it, each emitted after the
// table that points to it. Two kinds of back reference depend on the order: portals refer to
// cells, and surfaces refer to slots of the material memory.
void write_world(ZoneWriter& w, const WorldSpec& s) {
  namespace l = layout::gfx_world;
  Rec h(l::kSize);
  h.u32(l::kName, kInline)
      .u32(l::kBaseName, kInline)
      .i32(l::kIndexCount, static_cast<std::int32_t>(s.indices.size()))
      .u32(l::kIndices, list_word(!s.indices.empty()))
      .i32(l::kSurfaceCount, static_cast<std::int32_t>(s.surfaces.size()))
      .u32(l::kVertexCount, static_cast<std::uint32_t>(s.vertices.size()))
      .u32(l::kSkyImage, list_word(s.sky_image.has_value()))
      .u32(l::kVertices, list_word(!s.vertices.empty()))
      .f32(l::kSunAmbientScale, 1.0f)
      .vec3(l::kSunColor, s.sun_color)
      .vec3(l::kSunAngles, s.sun_angles)
      .vec3(l::kSunColorFromMap, s.sun_color)
      .u32(l::kProbeCount, static_cast<std::uint32_t>(s.probes.size()))
      .u32(l::kProbes, list_word(!s.probes.empty()))
      .i32(l::kLightmapCount, static_cast<std::int32_t>(s.lightmaps.size()))
      .u32(l::kLightmaps, list_word(!s.lightmaps.empty()))
      .i32(l::kModelCount, static_cast<std::int32_t>(s.models.size()))
      .u32(l::kModels, list_word(!s.models.empty()))
      .vec3(l::kMins, s.mins)
      .vec3(l::kMaxs, s.maxs)
      .i32(l::kMaterialMemoryCount, static_cast<std::int32_t>(s.materials.size()))
      .u32(l::kMaterialMemory, list_word(!s.materials.empty()))
      .u32(l::kSurfaceRanges + 4, static_cast<std::uint32_t>(s.surfaces.size()))  // the lit range's end
      .u32(l::kSurfaces, list_word(!s.surfaces.empty()));
  // portal_cell_words and cells are two ways to describe the cells, and a spec should fill only
  // one. If both are filled, this header describes the second while both sets of data are written
  // below.
  if (!s.portal_cell_words.empty()) h.i32(l::kCellCount, 1).u32(l::kCells, kInline);
  if (!s.cells.empty()) h.i32(l::kCellCount, static_cast<std::int32_t>(s.cells.size())).u32(l::kCells, kInline);
  if (s.light_grid) {
    const auto& g = *s.light_grid;
    // Mins and maxs are three 16-bit values each, so the step is 2 bytes.
    for (int k = 0; k < 3; ++k) h.u16(l::kLightGridMins + 2 * k, g.mins[k]).u16(l::kLightGridMaxs + 2 * k, g.maxs[k]);
    h.u32(l::kLightGridRowAxis, g.row_axis).u32(l::kLightGridColAxis, g.col_axis);
    h.u32(l::kLightGridRowDataStart, list_word(!g.row_data_start.empty()));
    h.u32(l::kLightGridRawRowDataSize, static_cast<std::uint32_t>(g.raw_row_data.size()))
        .u32(l::kLightGridRawRowData, list_word(!g.raw_row_data.empty()));
    h.u32(l::kLightGridEntryCount, static_cast<std::uint32_t>(g.entries.size()))
        .u32(l::kLightGridEntries, list_word(!g.entries.empty()));
    h.u32(l::kLightGridColorCount, static_cast<std::uint32_t>(g.colors.size()))
        .u32(l::kLightGridColors, list_word(!g.colors.empty()));
  }
  if (!s.static_models.empty())
    h.u32(l::kStaticModelCount, static_cast<std::uint32_t>(s.static_models.size())).u32(l::kStaticModelDrawInsts, kInline);
  if (s.sun_flare) {
    const ::drelk::SunFlare& f = *s.sun_flare;
    h.u8(l::kSunFlareHasValidData, f.has_valid_data ? 1 : 0);
    // These six go into consecutive floats, so their order in this list is the order in the zone.
    const float sizes[l::kSunFlareSizeCount] = {f.sprite_size,   f.flare_min_size, f.flare_min_dot,
                                                f.flare_max_size, f.flare_max_dot,  f.flare_max_alpha};
    for (std::size_t k = 0; k < l::kSunFlareSizeCount; ++k) h.f32(l::kSunFlareSizes + 4 * k, sizes[k]);
    h.i32(l::kSunFlareFadeInTime, f.flare_fade_in_time)
        .i32(l::kSunFlareFadeOutTime, f.flare_fade_out_time)
        .f32(l::kSunFlareBlindMinDot, f.blind_min_dot)
        .f32(l::kSunFlareBlindMaxDot, f.blind_max_dot)
        .f32(l::kSunFlareBlindMaxDarken, f.blind_max_darken)
        .i32(l::kSunFlareBlindFadeInTime, f.blind_fade_in_time)
        .i32(l::kSunFlareBlindFadeOutTime, f.blind_fade_out_time)
        .f32(l::kSunFlareGlareMinDot, f.glare_min_dot)
        .f32(l::kSunFlareGlareMaxDot, f.glare_max_dot)
        .f32(l::kSunFlareGlareMaxLighten, f.glare_max_lighten)
        .i32(l::kSunFlareGlareFadeInTime, f.glare_fade_in_time)
        .i32(l::kSunFlareGlareFadeOutTime, f.glare_fade_out_time)
        .vec3(l::kSunFxPosition, f.sun_fx_position);
  }
  std::vector<std::uint8_t> sun(s.sun_name.begin(), s.sun_name.end());
  // One byte less than the field, so that the last byte is never taken by the name.
  sun.resize(std::min<std::size_t>(sun.size(), l::kSunNameLength - 1));
  h.bytes(l::kSunName, sun);
  begin_asset(w, h);
  w.string(s.name);
  w.string(s.base_name);
  if (!s.indices.empty()) w.data(as_bytes(s.indices), 2);
  if (s.sky_image) write_image(w, *s.sky_image);
  if (!s.probes.empty()) {
    // Each probe points to its image inline, and the images follow the table in the same order.
    write_records(w, s.probes, [&](const auto& item) {
      const auto& [image, origin] = item;
      Rec r(l::probe::kSize);
      r.vec3(l::probe::kOrigin, origin).u32(l::probe::kImage, kInline);
      return r;
    });
    for (const auto& [image, origin] : s.probes) write_image(w, image);
  }
  // Makes one cell whose portals carry the given words as their cell pointers unchanged, so a
  // caller can test any pointer word there. Two words give two portals, followed by one zeroed
  // vertex for each.
  if (!s.portal_cell_words.empty()) {
    namespace pt = l::portal;
    Rec cell(l::cell::kSize);
    cell.i32(l::cell::kPortalCount, static_cast<std::int32_t>(s.portal_cell_words.size())).u32(l::cell::kPortals, kInline);
    w.data(cell.view(), 4);
    write_records(w, s.portal_cell_words, [&](std::uint32_t word) {
      Rec r(pt::kSize);
      r.u32(pt::kCell, word).u32(pt::kVertices, kInline).u8(pt::kVertexCount, 1);
      return r;
    });
    for (std::size_t i = 0; i < s.portal_cell_words.size(); ++i) w.data(std::vector<std::uint8_t>(pt::kVertexSize, 0), 4);
  }
  if (!s.cells.empty()) {
    namespace pt = l::portal;
    // All cells form one block before any portal is written, so a portal can refer to a cell that
    // comes later in the list or to its own.
    const std::uint32_t cells_at = write_records(w, s.cells, [&](const auto& c) {
      Rec cell(l::cell::kSize);
      cell.vec3(l::cell::kMins, c.mins).vec3(l::cell::kMaxs, c.maxs);
      if (!c.portals.empty())
        cell.i32(l::cell::kPortalCount, static_cast<std::int32_t>(c.portals.size())).u32(l::cell::kPortals, kInline);
      return cell;
    });
    // Portals are grouped by cell: the portal records of a cell, then the vertices of those
    // portals, and only then the next cell.
    for (const auto& c : s.cells) {
      if (c.portals.empty()) continue;
      write_records(w, c.portals, [&](const auto& item) {
        const auto& [to, points] = item;
        Rec r(pt::kSize);
        // The portal names its target by index; target 2 lies 2 cell records after cells_at. The
        // index is not compared with the number of cells.
        r.u32(pt::kCell, ref(cells_at + to * std::uint32_t(l::cell::kSize)))
            .u32(pt::kVertices, points.empty() ? 0u : kInline)
            .u8(pt::kVertexCount, static_cast<std::uint8_t>(points.size()));
        return r;
      });
      for (const auto& [to, points] : c.portals) {
        if (points.empty()) continue;
        write_records(w, points, [&](const Vec3f& p) {
          Rec r(pt::kVertexSize);
          r.vec3(0, p);
          return r;
        });
      }
    }
  }
  if (!s.lightmaps.empty()) {
    // Filling the records with 0xFF sets all their pointer words to the inline marker at once,
    // which is why the two images of each pair can follow.
    std::vector<std::uint8_t> b(l::lightmap::kSize * s.lightmaps.size(), 0xFF);
    w.data(b, 4);
    for (const auto& [primary, secondary] : s.lightmaps) {
      write_image(w, primary);
      write_image(w, secondary);
    }
  }
  if (s.light_grid) {
    const auto& g = *s.light_grid;
    // Each array has the alignment of its elements: 2 for the row starts, 1 for the raw row bytes,
    // 4 for entries and colors.
    if (!g.row_data_start.empty()) w.data(as_bytes(g.row_data_start), 2);
    if (!g.raw_row_data.empty()) w.data(g.raw_row_data, 1);
    if (!g.entries.empty()) w.data(as_bytes(g.entries), 4);
    if (!g.colors.empty()) w.data(as_bytes(g.colors), 4);
  }
  if (!s.models.empty()) {
    write_records(w, s.models, [&](const auto& m) {
      namespace md = l::model;
      Rec r(md::kSize);
      r.vec3(md::kMins, m.mins).vec3(md::kMaxs, m.maxs).u16(md::kSurfaceCount, m.surface_count).u16(md::kFirstSurface, m.first_surface);
      return r;
    });
  }
  // Every material is written into the material memory; surfaces name its slots.
  std::uint32_t memory_at = 0;
  if (!s.materials.empty()) {
    // The table depends only on the number of materials. Its position is kept because the
    // surfaces, written further down, refer to a slot here and not to the material itself.
    memory_at = write_records(w, s.materials, [&](const MaterialSpec&) {
      Rec r(l::material_memory::kSize);
      r.u32(l::material_memory::kMaterial, kInline);
      return r;
    });
    for (const MaterialSpec& m : s.materials) write_material(w, m);
  }
  // World vertices stay in the asset's own block with alignment 4, unlike model vertices, which
  // have a block to themselves.
  if (!s.vertices.empty()) w.data(as_bytes(s.vertices), 4);
  if (!s.surfaces.empty()) {
    write_records(w, s.surfaces, [&](const auto& surf) {
      namespace su = l::surface;
      Rec r(su::kSize);
      // Material 2 becomes a reference to the slot 2 records after memory_at. An index past the
      // end gives null, which is also how a spec asks for a surface without a material.
      const std::uint32_t word =
          surf.material < s.materials.size()
              ? ref(memory_at + l::material_memory::kSize * static_cast<std::uint32_t>(surf.material))
              : kNull;
      r.i32(su::kFirstVertex, surf.first_vertex)
          .u16(su::kVertexCount, surf.vertex_count)
          .u16(su::kTriCount, surf.tri_count)
          .i32(su::kBaseIndex, surf.base_index)
          .u32(su::kMaterial, word)
          .u8(su::kLightmapIndex, surf.lightmap_index)
          .u8(su::kReflectionProbeIndex, surf.reflection_probe_index)
          .u8(su::kPrimaryLightIndex, surf.primary_light_index)
          .u8(su::kFlags, surf.flags)
          .vec3(su::kMins, surf.mins)
          .vec3(su::kMaxs, surf.maxs);
      return r;
    });
  }
  if (!s.static_models.empty()) {
    write_records(w, s.static_models, [&](const auto& item) {
      const auto& [model, origin] = item;
      namespace sd = l::static_model_draw;
      Rec r(sd::kSize);
      r.f32(sd::kCullDist, 10000.0f).vec3(sd::kOrigin, origin);
      // The axes are nine floats in rows of three, so diagonal element k is float 3k + k, at byte
      // offset 16k: 0, 16 and 32. Together with the scale of 1 this places the model unrotated at
      // its origin.
      for (int k = 0; k < 3; ++k) r.f32(sd::kAxis + 16 * k, 1);  // the axes' diagonal
      r.f32(sd::kScale, 1).u32(sd::kModel, kInline);
      return r;
    });
    // The models come last, one for each draw record, just before the asset is closed.
    for (const auto& [model, origin] : s.static_models) write_model(w, model);
  }
  end_asset(w);
}

}  // namespace testing::drelk
