/*
 * Builds single assets for a test zone, each as a root struct followed by the data it points to. A
 * writer fills a SorrelStruct, where a pointer member is kInline (its data follows in the stream),
 * kNull (nothing follows) or a reference to data written earlier; then it opens the root, writes
 * the pieces in a fixed order and closes the root. The emptiness test that picks a pointer has to
 * match the one that guards its data, or the stream no longer agrees with its header. Array
 * entries are laid out by hand in zeroed byte vectors, so bytes that are not set stay zero.
 */
#include "testing/tosvik/asset_writer.hpp"

#include <cstring>
#include <stdexcept>

namespace testing::tosvik {

namespace {
std::vector<std::uint8_t> text_bytes(std::string_view s, bool nul) {
  std::vector<std::uint8_t> b(s.begin(), s.end());
  if (nul) b.push_back(0);
  return b;
}
// Stores the float's bits lowest byte first, whatever the host's order. The four bytes at `at`
// have to exist already, as the put functions never grow the buffer.
void put_f32(std::vector<std::uint8_t>& b, std::size_t at, float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
}
void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t w) {
  b[at] = static_cast<std::uint8_t>(w);
  b[at + 1] = static_cast<std::uint8_t>(w >> 8);
}
// Bounds as midpoint and half size.
void put_bounds(std::vector<std::uint8_t>& b, std::size_t at, Vec3 mins, Vec3 maxs) {
  // Fills 24 bytes: three midpoints, then three half sizes. An axis from -8 to 24 gives 8 and 16.
  for (int i = 0; i < 3; ++i) {
    put_f32(b, at + 4 * i, (mins[i] + maxs[i]) / 2);
    put_f32(b, at + 12 + 4 * i, (maxs[i] - mins[i]) / 2);
  }
}
}  // namespace

// Entities and keys keep the order given, and a repeated key is written again. Nothing is escaped,
// so keys and values must not hold a double quote. The pair classname, light becomes the line
// "classname" "light" between the braces.
std::string entity_string(const std::vector<std::vector<std::pair<std::string, std::string>>>& entities) {
  std::string out;
  for (const auto& e : entities) {
    out += "{\n";
    for (const auto& [k, v] : e) out += "\"" + k + "\" \"" + v + "\"\n";
    out += "}\n";
  }
  return out;
}

void write_raw_file(SorrelZoneWriter& w, std::string_view name, std::string_view text) {
  SorrelStruct root("RawFile");
  // The length leaves out the closing zero that the data carries: "abc" gives len 3 and 4 bytes of
  // data.
  root.ptr("name", kInline).i32("len", static_cast<std::int32_t>(text.size())).ptr("data::buffer", kInline);
  w.begin_root(root.bytes());
  w.string(name);
  w.data(text_bytes(text, true));
  w.end_root();
}

void write_map_ents(SorrelZoneWriter& w, std::string_view name, std::string_view entity_text) {
  SorrelStruct root("MapEnts");
  // Here the count takes in the closing zero, unlike in write_raw_file(): "abc" gives 4.
  root.ptr("name", kInline).ptr("entityString", kInline).i32("numEntityChars", static_cast<std::int32_t>(entity_text.size() + 1));
  w.begin_root(root.bytes());
  w.string(name);
  w.data(text_bytes(entity_text, true));
  w.end_root();
}

void write_game_world_mp(SorrelZoneWriter& w, std::string_view name) {
  SorrelStruct root("GameWorldMp");
  root.ptr("name", kInline);
  w.begin_root(root.bytes());
  w.string(name);
  w.end_root();
}

void write_technique_set(SorrelZoneWriter& w, std::string_view name, std::uint8_t format) {
  SorrelStruct root("MaterialTechniqueSet");
  root.ptr("name", kInline).u8("worldVertFormat", format);
  w.begin_root(root.bytes());
  w.string(name);
  w.end_root();
}

void write_com_world(SorrelZoneWriter& w, std::string_view name, const std::vector<LightSpec>& lights) {
  SorrelStruct root("ComWorld");
  root.ptr("name", kInline).u32("primaryLightCount", static_cast<std::uint32_t>(lights.size()));
  root.ptr("primaryLights", lights.empty() ? kNull : kInline);
  w.begin_root(root.bytes());
  w.string(name);
  if (!lights.empty()) {
    std::vector<std::uint8_t> arr;
    for (const LightSpec& l : lights) {
      // The size is looked up but the fields go to fixed offsets: type at 0, colour at 4,
      // direction at 16, origin at 28, radius at 40. The entry therefore has to be at least 44
      // bytes long.
      std::vector<std::uint8_t> b(sorrel_size("ComPrimaryLight"), 0);
      b[0] = l.type;
      for (int i = 0; i < 3; ++i) {
        put_f32(b, 4 + 4 * i, l.color[i]);
        put_f32(b, 16 + 4 * i, l.dir[i]);
        put_f32(b, 28 + 4 * i, l.origin[i]);
      }
      put_f32(b, 40, l.radius);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    w.data(arr, 4);
  }
  w.end_root();
}

void write_image(SorrelZoneWriter& w, const ImageSpec& image) {
  SorrelStruct root("GfxImage");
  root.u8("mapType", image.map_type).u16("width", image.width).u16("height", image.height).u16("depth", image.depth);
  root.ptr("name", kInline).ptr("texture::loadDef", image.pixels.empty() ? kNull : kInline);
  w.begin_root(root.bytes());
  // Reading order: the other members, then name, then texture.
  w.string(image.name);
  if (!image.pixels.empty()) {
    w.push_block(0);
    // A 16-byte header with the pixels joined on, sent as one write so that no padding can come
    // between them. The size at 12 counts the pixels alone: 64 pixel bytes give 64 there and a
    // write of 80.
    std::vector<std::uint8_t> load(16, 0);
    load[0] = 1;
    put_u32(load, 8, image.format);
    put_u32(load, 12, static_cast<std::uint32_t>(image.pixels.size()));
    load.insert(load.end(), image.pixels.begin(), image.pixels.end());
    w.data(load, 4);
    w.pop_block();
  }
  w.end_root();
}

void write_material(SorrelZoneWriter& w, const MaterialSpec& m) {
  SorrelStruct root("Material");
  root.ptr("info::name", kInline).u8("info::gameFlags", m.game_flags).u8("info::sortKey", m.sort_key);
  // Stored in one byte, so a material can have at most 255 textures.
  root.u8("textureCount", static_cast<std::uint8_t>(m.textures.size()));
  root.ptr("techniqueSet", m.technique_pointer).ptr("textureTable", m.textures.empty() ? kNull : kInline);
  if (!m.state_bits_entry.empty()) root.bytes_at(root.offset_of("stateBitsEntry"), m.state_bits_entry);
  w.begin_root(root.bytes(), 4);
  w.string(m.name);
  // The technique set is a root of its own, written whole inside the material, between its name
  // and its texture table. For any other pointer value nothing is written here.
  if (m.technique_pointer == kInline) write_technique_set(w, m.technique, 0);
  if (!m.textures.empty()) {
    std::vector<std::uint8_t> arr;
    for (const TextureSpec& t : m.textures) {
      std::vector<std::uint8_t> b(12, 0);
      put_u32(b, 0, t.name_hash);
      b[7] = t.semantic;
      put_u32(b, 8, t.pointer);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    w.data(arr, 4);
    // Inline images come after the whole table, in table order, and not each behind its entry.
    // Entries with another pointer value add nothing.
    for (const TextureSpec& t : m.textures)
      if (t.pointer == kInline) write_image(w, t.image);
  }
  w.end_root();
}

void write_gfx_world(SorrelZoneWriter& w, const GfxWorldSpec& g) {
  SorrelStruct root("GfxWorld");
  root.ptr("name", kInline).ptr("baseName", kInline);
  root.u32("surfaceCount", static_cast<std::uint32_t>(g.surfaces.size()));
  root.u32("draw::vertexCount", static_cast<std::uint32_t>(g.vertices.size()));
  root.ptr("draw::vd::vertices", g.vertices.empty() ? kNull : kInline);
  root.u32("draw::indexCount", static_cast<std::uint32_t>(g.indices.size()));
  root.ptr("draw::indices", g.indices.empty() ? kNull : kInline);
  root.i32("modelCount", static_cast<std::int32_t>(g.models.size()));
  root.ptr("models", g.models.empty() ? kNull : kInline);
  std::vector<std::uint8_t> bounds(24, 0);
  put_bounds(bounds, 0, g.mins, g.maxs);
  root.bytes_at(root.offset_of("bounds"), bounds);
  const char* ranges[6] = {"dpvs::litOpaqueSurfsBegin", "dpvs::litOpaqueSurfsEnd", "dpvs::litTransSurfsBegin",
                           "dpvs::litTransSurfsEnd", "dpvs::emissiveSurfsBegin", "dpvs::emissiveSurfsEnd"};
  // The six range limits are copied as given, with no check against the surface count, so the spec
  // has to list its surfaces in matching order.
  for (int i = 0; i < 6; ++i) root.u32(ranges[i], g.ranges[i]);
  root.ptr("dpvs::surfaces", g.surfaces.empty() ? kNull : kInline);
  root.ptr("dpvs::surfacesBounds", g.surfaces.empty() ? kNull : kInline);
  w.begin_root(root.bytes());
  w.string(g.name);
  w.string(g.base_name);
  // draw: vertices, then indices.
  if (!g.vertices.empty()) {
    std::vector<std::uint8_t> arr;
    for (const WorldVertexSpec& v : g.vertices) {
      // A vertex takes 44 bytes. The float 1 at 12 and the four 255 bytes at 16 are the same for
      // every vertex, and the last four bytes stay zero.
      std::vector<std::uint8_t> b(44, 0);
      for (int i = 0; i < 3; ++i) put_f32(b, 4 * i, v.xyz[i]);
      put_f32(b, 12, 1);
      b[16] = b[17] = b[18] = b[19] = 255;
      put_f32(b, 20, v.uv[0]);
      put_f32(b, 24, v.uv[1]);
      put_f32(b, 28, v.lmap[0]);
      put_f32(b, 32, v.lmap[1]);
      put_u32(b, 36, v.normal);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    w.data(arr, 4);
  }
  if (!g.indices.empty()) {
    std::vector<std::uint8_t> arr;
    // Low byte first: index 258 becomes 2, 1.
    for (std::uint16_t i : g.indices) {
      arr.push_back(static_cast<std::uint8_t>(i));
      arr.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    w.data(arr, 2);
  }
  if (!g.models.empty()) {
    std::vector<std::uint8_t> arr;
    for (const BrushModelSpec& m : g.models) {
      std::vector<std::uint8_t> b(60, 0);
      // The same box is written twice, at 0 and at 24.
      put_bounds(b, 0, m.mins, m.maxs);
      put_bounds(b, 24, m.mins, m.maxs);
      put_u16(b, 52, m.surface_count);
      put_u16(b, 54, m.first_surface);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    w.data(arr, 4);
  }
  // dpvs: the surfaces (their material pointers follow the array), then their bounds.
  if (!g.surfaces.empty()) {
    // Both arrays are filled in one pass, so entry i of the bounds belongs to surface i.
    std::vector<std::uint8_t> arr, bnd;
    for (const SurfaceSpec& s : g.surfaces) {
      std::vector<std::uint8_t> b(24, 0);
      put_u32(b, 4, s.first_vertex);
      put_u16(b, 8, s.vertex_count);
      put_u16(b, 10, s.tri_count);
      put_u32(b, 12, s.base_index);
      put_u32(b, 16, s.material_pointer);
      b[20] = s.lightmap;
      arr.insert(arr.end(), b.begin(), b.end());
      std::vector<std::uint8_t> bb(24, 0);
      put_bounds(bb, 0, s.mins, s.maxs);
      bnd.insert(bnd.end(), bb.begin(), bb.end());
    }
    w.data(arr, 4);
    // An inline material would have to sit between the two arrays, and this function writes none,
    // so such a pointer is refused. The throw comes after the surfaces are written and with the
    // root still open, so the writer cannot be carried on with.
    for (const SurfaceSpec& s : g.surfaces)
      if (s.material_pointer == kInline) throw std::logic_error("write materials as their own entries");
    w.data(bnd, 4);
  }
  w.end_root();
}

void write_clip_map(SorrelZoneWriter& w, const ClipMapSpec& c) {
  SorrelStruct root("clipMap_t");
  root.ptr("name", kInline);
  root.i32("planeCount", static_cast<std::int32_t>(c.planes.size())).ptr("planes", c.planes.empty() ? kNull : kInline);
  root.u32("numMaterials", static_cast<std::uint32_t>(c.materials.size()));
  root.ptr("materials", c.materials.empty() ? kNull : kInline);
  root.u32("numBrushSides", static_cast<std::uint32_t>(c.sides.size()));
  root.ptr("brushsides", c.sides.empty() ? kNull : kInline);
  // One node and one submodel are announced whatever the spec holds, which is why both are written
  // below even when there are no brushes.
  root.u32("leafbrushNodesCount", 1).ptr("leafbrushNodes", kInline);
  root.u32("numLeafBrushes", static_cast<std::uint32_t>(c.brushes.size()));
  root.ptr("leafbrushes", c.brushes.empty() ? kNull : kInline);
  root.u32("numSubModels", 1).ptr("cmodels", kInline);
  root.u16("numBrushes", static_cast<std::uint16_t>(c.brushes.size()));
  root.ptr("brushes", c.brushes.empty() ? kNull : kInline).ptr("brushBounds", c.brushes.empty() ? kNull : kInline);
  // map_ents_pointer goes in as given, and no entity data is written here to go with it.
  root.ptr("brushContents", c.brushes.empty() ? kNull : kInline).ptr("mapEnts", c.map_ents_pointer);
  w.begin_root(root.bytes());
  w.string(c.name);
  std::uint32_t planes_at = 0;
  if (!c.planes.empty()) {
    std::vector<std::uint8_t> arr;
    for (const ClipPlaneSpec& p : c.planes) {
      std::vector<std::uint8_t> b(20, 0);
      for (int i = 0; i < 3; ++i) put_f32(b, 4 * i, p.normal[i]);
      put_f32(b, 12, p.dist);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    // The start of the array is kept so that sides can refer back to single planes.
    planes_at = w.data(arr, 4);
  }
  if (!c.materials.empty()) {
    std::vector<std::uint8_t> arr;
    for (const auto& [name, contents] : c.materials) {
      std::vector<std::uint8_t> b(12, 0);
      // Each name pointer is inline, so the names follow once the table is complete, one per entry
      // and in the same order.
      put_u32(b, 0, kInline);
      put_u32(b, 8, static_cast<std::uint32_t>(contents));
      arr.insert(arr.end(), b.begin(), b.end());
    }
    w.data(arr, 4);
    for (const auto& m : c.materials) w.string(m.first);
  }
  std::uint32_t sides_at = 0;
  if (!c.sides.empty()) {
    std::vector<std::uint8_t> arr;
    for (const ClipSideSpec& s : c.sides) {
      std::vector<std::uint8_t> b(8, 0);
      // A plane takes 20 bytes, so plane 3 lies 60 bytes past planes_at. The index is not checked,
      // and sides need a spec with planes, since planes_at stays 0 without them.
      put_u32(b, 0, ref(planes_at + 20 * s.plane));
      put_u16(b, 4, s.material);
      arr.insert(arr.end(), b.begin(), b.end());
    }
    sides_at = w.data(arr, 4);
  }
  // leafbrushes, then the one node naming them.
  std::uint32_t leaf_at = 0;
  if (!c.brushes.empty()) {
    std::vector<std::uint8_t> arr;
    // Lists every brush once, 0 to n - 1, as 16-bit indices. The brush counts in the node and the
    // root are 16-bit too, so 65535 brushes is the limit.
    for (std::size_t i = 0; i < c.brushes.size(); ++i) {
      arr.push_back(static_cast<std::uint8_t>(i));
      arr.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    leaf_at = w.data(arr, 2);
  }
  std::vector<std::uint8_t> node(20, 0);
  put_u16(node, 2, static_cast<std::uint16_t>(c.brushes.size()));
  put_u32(node, 8, c.brushes.empty() ? kNull : ref(leaf_at));
  w.data(node, 4);
  std::vector<std::uint8_t> model(68, 0);
  put_bounds(model, 0, c.mins, c.maxs);
  w.data(model, 4);
  if (!c.brushes.empty()) {
    std::vector<std::uint8_t> arr, bounds, contents;
    for (const ClipBrushSpec& b : c.brushes) {
      std::vector<std::uint8_t> r(36, 0);
      put_u16(r, 0, b.side_count);
      // A side takes 8 bytes, so first_side 6 refers to sides_at + 48. Just a start and a count
      // are stored, so a brush's sides have to be consecutive in c.sides.
      put_u32(r, 4, b.side_count ? ref(sides_at + 8 * b.first_side) : kNull);
      arr.insert(arr.end(), r.begin(), r.end());
      std::vector<std::uint8_t> bb(24, 0);
      put_bounds(bb, 0, b.mins, b.maxs);
      bounds.insert(bounds.end(), bb.begin(), bb.end());
      std::vector<std::uint8_t> cc(4, 0);
      put_u32(cc, 0, static_cast<std::uint32_t>(b.contents));
      contents.insert(contents.end(), cc.begin(), cc.end());
    }
    // Three parallel arrays, all in brush order: the brushes, their bounds and their contents. The
    // first two are aligned to 128, the last to 4.
    w.data(arr, 128);
    w.data(bounds, 128);
    w.data(contents, 4);
  }
  w.end_root();
}

void write_model(SorrelZoneWriter& w, const ModelSpec& m) {
  SorrelStruct root("XModel");
  // The count is one byte, so a model can have at most 255 surfaces. All of them belong to the
  // single level of detail.
  const auto n = static_cast<std::uint8_t>(m.surfaces.size());
  root.ptr("name", kInline).u8("numBones", m.bones).u8("numRootBones", m.root_bones).u8("numsurfs", n).u8("numLods", 1);
  const bool bone_lists = !m.bone_names.empty();
  // 5 bones with 2 roots give 3. The comparison covers a model with as many roots as bones or
  // more, where the difference would be zero or wrap to a huge size.
  const std::size_t non_root = bone_lists && m.bones > m.root_bones ? m.bones - m.root_bones : 0;
  root.ptr("boneNames", bone_lists ? kInline : kNull).ptr("baseMat", bone_lists ? kInline : kNull);
  // Parents, rotations and offsets exist just for the bones past the roots, so the three pointers
  // are inline or null together.
  for (const char* list : {"parentList", "quats", "trans"}) root.ptr(list, non_root ? kInline : kNull);
  root.ptr("materialHandles", n ? kInline : kNull);
  root.u16("lodInfo[0]::numsurfs", n).ptr("lodInfo[0]::modelSurfs", n ? kInline : kNull);
  std::vector<std::uint8_t> bounds(24, 0);
  put_bounds(bounds, 0, m.mins, m.maxs);
  root.bytes_at(root.offset_of("bounds"), bounds);
  w.begin_root(root.bytes());
  w.string(m.name);
  if (bone_lists) {
    std::vector<std::uint8_t> names;
    // Written at its own length, so bone_names needs one entry per bone to agree with numBones.
    for (std::uint16_t b : m.bone_names) names.insert(names.end(), {std::uint8_t(b), std::uint8_t(b >> 8)});
    w.data(names, sorrel_align("ScriptString"));
    if (non_root) {
      // Parents one byte each, rotations 8 bytes each (aligned to 2),
      // offsets three floats each.
      std::vector<std::uint8_t> parents, quats, trans;
      for (std::size_t k = 0; k < non_root; ++k) {
        // Entry k belongs to bone root_bones + k. Where the spec gives no parent, the byte is that
        // same number: with one root the defaults run 1, 2, 3.
        parents.push_back(k < m.parents.size() ? m.parents[k] : static_cast<std::uint8_t>(m.root_bones + k));
        // A bone without a given rotation gets three zeros and 32767, the largest 16-bit value.
        const std::array<std::int16_t, 4> q =
            k < m.quats.size() ? m.quats[k] : std::array<std::int16_t, 4>{0, 0, 0, 32767};
        for (std::int16_t c : q) quats.insert(quats.end(), {std::uint8_t(c), std::uint8_t(std::uint16_t(c) >> 8)});
        const Vec3 t = k < m.trans.size() ? m.trans[k] : Vec3{};
        for (float f : t) {
          std::uint8_t bytes[4];
          std::memcpy(bytes, &f, 4);
          trans.insert(trans.end(), bytes, bytes + 4);
        }
      }
      w.data(parents, 1);
      w.data(quats, 2);
      w.data(trans, 4);
    }
    std::vector<std::uint8_t> mats;
    // Unlike the three lists above, this one covers the root bones as well. Each bone takes 32
    // bytes: seven floats from the spec, or the default, and a closing 1.
    for (std::size_t k = 0; k < m.bones; ++k) {
      const std::array<float, 7> b =
          k < m.base_mats.size() ? m.base_mats[k] : std::array<float, 7>{0, 0, 0, 1, 0, 0, 0};
      for (float f : {b[0], b[1], b[2], b[3], b[4], b[5], b[6], 1.0f}) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &f, 4);
        mats.insert(mats.end(), bytes, bytes + 4);
      }
    }
    w.data(mats, sorrel_align("DObjAnimMat"));
  }
  if (n) {
    // The list counts just when it has one pointer per surface. With 3 surfaces and 2 pointers it
    // is passed over, and material_pointer is written three times.
    w.u32s(m.material_pointers.size() == n ? m.material_pointers : std::vector<std::uint32_t>(n, m.material_pointer));
    // The level's surfaces: their header in temporary memory, the rest in block 3.
    SorrelStruct surfs("XModelSurfs");
    surfs.ptr("name", kInline).ptr("surfs", kInline).u16("numsurfs", n);
    // Blocks nest: 0 for the header, 3 on top of it for the name and the surface array, then 6 for
    // vertices or 7 for indices. Every push needs its pop, hence the two at the end.
    w.push_block(0);
    w.data(surfs.bytes(), 4);
    w.push_block(3);
    w.string(m.name + "_lod0");
    std::vector<std::uint8_t> arr;
    for (const ModelSurfaceSpec& s : m.surfaces) {
      SorrelStruct x("XSurface");
      x.u16("vertCount", static_cast<std::uint16_t>(s.vertices.size()));
      x.u16("triCount", static_cast<std::uint16_t>(s.triangles.size()));
      x.ptr("verts0", s.vertices.empty() ? kNull : kInline).ptr("triIndices", s.triangles.empty() ? kNull : kInline);
      arr.insert(arr.end(), x.bytes().begin(), x.bytes().end());
    }
    w.data(arr, 4);
    // A second pass, because the whole surface array comes before any vertices or indices. Each
    // surface then adds its vertices and its indices, skipping whichever its entry marked null.
    for (const ModelSurfaceSpec& s : m.surfaces) {
      if (!s.vertices.empty()) {
        std::vector<std::uint8_t> v;
        // The vertices arrive as encoded records, and their bytes are joined unchanged.
        for (const auto& r : s.vertices) v.insert(v.end(), r.begin(), r.end());
        w.push_block(6);
        w.data(v, 16);
        w.pop_block();
      }
      if (!s.triangles.empty()) {
        std::vector<std::uint8_t> t;
        for (const auto& tri : s.triangles)
          for (std::uint16_t i : tri) {
            t.push_back(static_cast<std::uint8_t>(i));
            t.push_back(static_cast<std::uint8_t>(i >> 8));
          }
        w.push_block(7);
        w.data(t, 16);
        w.pop_block();
      }
    }
    w.pop_block();
    w.pop_block();
  }
  w.end_root();
}

void write_fx_world(SorrelZoneWriter& w, const FxWorldSpec& fx) {
  SorrelStruct root("FxWorld");
  root.ptr("name", kInline);
  root.u32("glassSys::defCount", static_cast<std::uint32_t>(fx.defs.size()));
  root.u32("glassSys::initPieceCount", static_cast<std::uint32_t>(fx.pieces.size()));
  root.u32("glassSys::initGeoDataCount", static_cast<std::uint32_t>(fx.geo.size()));
  root.ptr("glassSys::defs", fx.defs.empty() ? kNull : kInline);
  root.ptr("glassSys::initPieceStates", fx.pieces.empty() ? kNull : kInline);
  root.ptr("glassSys::initGeoData", fx.geo.empty() ? kNull : kInline);
  w.begin_root(root.bytes());
  w.string(fx.name);
  if (!fx.defs.empty()) {
    std::vector<std::uint8_t> defs;
    for (const GlassDefSpec& d : fx.defs) {
      SorrelStruct s("FxGlassDef");
      s.f32("halfThickness", d.half_thickness);
      // Copies 16 bytes of the spec's memory to offset 4 as they are, in the host's byte order,
      // unlike put_f32().
      s.bytes_at(4, {reinterpret_cast<const std::uint8_t*>(d.tex_vecs.data()), 16});
      // Both material pointers go in as given, and no material is written after the definitions.
      s.ptr("material", d.material_pointer).ptr("materialShattered", d.shattered_pointer);
      defs.insert(defs.end(), s.bytes().begin(), s.bytes().end());
    }
    w.data(defs, 4);
  }
  if (!fx.pieces.empty()) {
    std::vector<std::uint8_t> states;
    for (const GlassPieceSpec& p : fx.pieces) {
      // A piece takes 52 bytes: frame at 0, origin at 16, texture origin at 32, and three single
      // bytes from 48. The gaps at 28 to 31 and 40 to 47 and the last byte stay zero.
      std::vector<std::uint8_t> s(52, 0);
      std::memcpy(s.data(), p.frame.data(), 16);
      std::memcpy(s.data() + 16, p.origin.data(), 12);
      std::memcpy(s.data() + 32, p.tex_origin.data(), 8);
      s[48] = p.def_index, s[49] = p.vert_count, s[50] = p.fan_count;
      states.insert(states.end(), s.begin(), s.end());
    }
    w.data(states, 4);
  }
  if (!fx.geo.empty()) {
    // Each entry is 4 raw bytes, so entry i starts at 4 * i and the buffer can be sized up front.
    std::vector<std::uint8_t> geo(fx.geo.size() * 4);
    for (std::size_t i = 0; i < fx.geo.size(); ++i) std::memcpy(geo.data() + 4 * i, fx.geo[i].data(), 4);
    w.data(geo, 4);
  }
  w.end_root();
}

}  // namespace testing::tosvik
