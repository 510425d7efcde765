/*
 * Turns a zone of generic structs into a ::drelk::Zone of typed assets. convert_zone picks the
 * asset types it handles, gives them new indices and passes a remap function to the material and
 * model converters, so their links follow the new numbering. The Converter argument holds what
 * varies between sources: the member reader, sizes and optional hooks. Single members are read by
 * name through the reader, while arrays are fetched with member_bytes and cut into fixed-size
 * records by unpack.
 */
#include "drelk/optional_zone/convert.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "base/utf8.hpp"

namespace drelk::optional_zone {
namespace {

// Gives null when the member is missing, is not a struct list or is an empty list. The pointer
// refers into s, so it is good only while s lives unchanged.
const GenericStruct* first_struct(const GenericStruct& s, std::string_view member) {
  const GenericValue* v = generic_struct_member(s, member);
  const auto* list = v ? std::get_if<gv::Structs>(v) : nullptr;
  return list && !list->items.empty() ? &list->items.front() : nullptr;
}

std::string string_member(const GenericStruct& s, std::string_view member) {
  return generic_get_string(s, member).value_or(std::string());
}

// Cuts the bytes into records of size bytes and drops an incomplete tail: 70 bytes at size 32 give
// 2 records. The size must not be 0, and make may read just size bytes from its pointer.
template <class T, class F>
std::vector<T> unpack(std::span<const std::uint8_t> bytes, std::size_t size, F&& make) {
  std::vector<T> out;
  out.reserve(bytes.size() / size);
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) out.push_back(make(bytes.data() + at));
  return out;
}

std::vector<std::uint16_t> u16s(std::span<const std::uint8_t> bytes) {
  return unpack<std::uint16_t>(bytes, 2, [](const std::uint8_t* p) { return base::load_le<std::uint16_t>(p); });
}

// A link without an index, or with one beyond the map, becomes a default link. A link to an asset
// that was not selected gets the empty slot of the map.
AssetLink remap_link(const std::vector<std::optional<std::uint32_t>>& map, const AssetLink& link) {
  if (!link.index || *link.index >= map.size()) return {};
  return AssetLink{map[*link.index]};
}

// Trailing NULs removed, earlier ones kept.
std::string fixed_text(std::span<const std::uint8_t> bytes) {
  std::string s = base::utf8_lossy(bytes);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

TextureCategory texture_class(std::uint8_t semantic) {
  switch (semantic) {
    case 1: return TextureCategory::Function;
    case 2: return TextureCategory::Color;
    case 5: return TextureCategory::Normal;
    case 8: return TextureCategory::Specular;
    case 11: return TextureCategory::Water;
    default: return TextureCategory::Other;
  }
}

}  // namespace

// The path can carry an array index, as in "vertCount[2]".
std::int64_t MemberReader::integer(const GenericStruct& s, std::string_view path) const {
  return member_value_to_int(value(s.type_name, s.raw, path));
}
float MemberReader::real(const GenericStruct& s, std::string_view path) const {
  return member_value_to_float(value(s.type_name, s.raw, path));
}

// Gives the same flat bytes whether the member was held as a byte block or as a list of structs,
// whose raw bytes are joined in order. A missing member or one of another kind gives no bytes,
// which unpack turns into an empty list.
std::vector<std::uint8_t> member_bytes(const GenericStruct& s, std::string_view member) {
  const GenericValue* v = generic_struct_member(s, member);
  if (!v) return {};
  if (const auto* b = std::get_if<gv::Bytes>(v)) return b->data;
  std::vector<std::uint8_t> out;
  if (const auto* list = std::get_if<gv::Structs>(v))
    for (const auto& e : list->items) out.insert(out.end(), e.raw.begin(), e.raw.end());
  return out;
}

std::vector<float> bytes_to_floats(std::span<const std::uint8_t> bytes) {
  return unpack<float>(bytes, 4, [](const std::uint8_t* p) { return base::load_le<float>(p); });
}

ImageAsset convert_image(const Converter& c, const GenericStruct& img) {
  const MemberReader& r = c.reader;
  ImageAsset out;
  out.width = r.narrow<std::uint16_t>(img, "width");
  out.height = r.narrow<std::uint16_t>(img, "height");
  out.depth = r.narrow<std::uint16_t>(img, "depth");
  // The pixels stay unset when either the texture or its loadDef is absent; the image itself is
  // still converted.
  if (const GenericStruct* texture = first_struct(img, "texture"))
    if (const GenericStruct* load = first_struct(*texture, "loadDef")) {
      ImagePixels p;
      p.level_count = r.narrow<std::uint8_t>(*load, "levelCount");
      p.flags = r.narrow<std::uint8_t>(*load, "flags");
      p.format = r.narrow<std::uint32_t>(*load, "format");
      // Relies on width, height and depth having been read above.
      p.dimensions = {out.width, out.height, out.depth};
      // The raw bytes start with a header of load_def_header bytes, and all that follows is pixel
      // data. If there is nothing past the header, the data stays empty.
      if (load->raw.size() > c.load_def_header)
        p.data.assign(load->raw.begin() + static_cast<std::ptrdiff_t>(c.load_def_header), load->raw.end());
      out.pixels = std::move(p);
    }
  out.name = string_member(img, "name");
  const std::int64_t map_type = r.integer(img, "mapType");
  out.map_type = static_cast<std::uint32_t>(map_type);
  // Map types 3, 4 and 5 become the ImageKind values 0, 1 and 2. The test uses the full 64-bit
  // value, so a large number cannot be narrowed into that range.
  out.kind = map_type >= 3 && map_type <= 5 ? static_cast<ImageKind>(map_type - 3) : ImageKind::Other;
  out.semantic = r.narrow<std::uint8_t>(img, "semantic");
  out.category = r.narrow<std::uint8_t>(img, "category");
  return out;
}

// Carries over just the name and the vertex format. The name comes from the asset, not from a
// member of the struct.
TechniqueSetAsset convert_technique_set(const Converter& c, const std::string& name, const GenericStruct& set) {
  TechniqueSetAsset out;
  out.name = name;
  out.world_vertex_format = c.reader.narrow<std::uint8_t>(set, "worldVertFormat");
  return out;
}

MaterialAsset convert_material(const Converter& c, const GenericStruct& m, const AssetRemap& remap) {
  const MemberReader& r = c.reader;
  MaterialAsset out;
  // The source's entries are read first and then spread over the output slots, because the two
  // tables can differ in length and order.
  std::vector<std::uint8_t> entries(c.state_bits_entries);
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i] = r.narrow<std::uint8_t>(m, "stateBitsEntry[" + std::to_string(i) + "]");
  for (std::size_t s = 0; s < out.state_bits_entry.size(); ++s) {
    const auto e = c.entry_of_slot ? c.entry_of_slot(s) : std::nullopt;
    // 0xFF marks a slot with no source entry: no hook is set, the hook knows no match, or its
    // index is out of range.
    out.state_bits_entry[s] = e && *e < entries.size() ? entries[*e] : 0xFF;
  }
  for (const GenericStruct& t : generic_get_structs(m, "textureTable")) {
    MaterialTexture tex;
    tex.name_hash = r.narrow<std::uint32_t>(t, "nameHash");
    tex.name_start = r.narrow<std::uint8_t>(t, "nameStart");
    tex.name_end = r.narrow<std::uint8_t>(t, "nameEnd");
    // Taken by position from raw byte 6, not by member name; a record shorter than 7 bytes gives
    // 0.
    tex.sampler_state = t.raw.size() >= 7 ? t.raw[6] : 0;
    tex.semantic = r.narrow<std::uint8_t>(t, "semantic");
    tex.category = texture_class(tex.semantic);
    // The image link sits one level down, in the first struct of "u". If that struct is missing or
    // "image" is not an asset reference, the texture keeps its default image.
    if (const GenericStruct* u = first_struct(t, "u"))
      if (const GenericValue* image = generic_struct_member(*u, "image"))
        if (const auto* ref = std::get_if<gv::Asset>(image)) tex.image = remap(ref->link);
    out.textures.push_back(tex);
  }
  // Each record is 32 bytes: the name hash at 0, a 12-byte name at 4 and four floats from 16 on.
  out.constants = unpack<MaterialConstant>(member_bytes(m, "constantTable"), 32, [](const std::uint8_t* p) {
    MaterialConstant k;
    k.name_hash = base::load_le<std::uint32_t>(p);
    k.name = fixed_text({p + 4, 12});
    for (int i = 0; i < 4; ++i) k.literal[i] = base::load_le<float>(p + 16 + 4 * i);
    return k;
  });
  out.state_bits = unpack<std::pair<std::uint32_t, std::uint32_t>>(
      member_bytes(m, "stateBitsTable"), 8,
      [](const std::uint8_t* p) { return std::pair(base::load_le<std::uint32_t>(p), base::load_le<std::uint32_t>(p + 4)); });
  // Without an "info" struct the material is still returned, with its name, flags, sort key and
  // surface bits at their defaults.
  if (const GenericStruct* info = first_struct(m, "info")) {
    out.name = string_member(*info, "name");
    out.game_flags = r.narrow<std::uint8_t>(*info, "gameFlags");
    out.sort_key = r.narrow<std::uint8_t>(*info, "sortKey");
    out.surface_type_bits = r.narrow<std::uint32_t>(*info, "surfaceTypeBits");
  }
  out.state_flags = r.narrow<std::uint8_t>(m, "stateFlags");
  out.camera_region = r.narrow<std::uint8_t>(m, "cameraRegion");
  if (const GenericValue* v = generic_struct_member(m, "techniqueSet"))
    if (const auto* ref = std::get_if<gv::Asset>(v)) out.technique_set = remap(ref->link);
  return out;
}

ModelSurface convert_surface(const Converter& c, const GenericStruct& s) {
  const MemberReader& r = c.reader;
  ModelSurface out;
  if (const GenericStruct* info = first_struct(s, "vertInfo")) {
    for (int i = 0; i < 4; ++i) out.blend_counts[i] = r.narrow<std::int16_t>(*info, "vertCount[" + std::to_string(i) + "]");
    out.blend_data = u16s(member_bytes(*info, "vertsBlend"));
  }
  // Copied as a block, so the first 32 bytes of PackedVertex must match the stored layout;
  // changing that type's fields changes what is read here.
  out.vertices = unpack<PackedVertex>(member_bytes(s, "verts0"), 32, [](const std::uint8_t* p) {
    PackedVertex v;
    std::memcpy(&v, p, 32);
    return v;
  });
  const auto indices = u16s(member_bytes(s, "triIndices"));
  // Three indices make one triangle and leftovers are dropped: 7 indices give 2 triangles.
  for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) out.triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
  for (const GenericStruct& l : generic_get_structs(s, "vertList"))
    out.rigid_lists.push_back({r.narrow<std::uint16_t>(l, "boneOffset"), r.narrow<std::uint16_t>(l, "vertCount"),
                               r.narrow<std::uint16_t>(l, "triOffset"), r.narrow<std::uint16_t>(l, "triCount")});
  out.tile_mode = r.narrow<std::uint8_t>(s, "tileMode");
  // The member is looked up only if the converter says its source has one; otherwise the flag is
  // false.
  out.deformed = c.reads_deformed && r.integer(s, "deformed") != 0;
  // These counts are the stored ones and are not compared with the lists built above, so the two
  // can differ.
  out.vert_count = r.narrow<std::uint16_t>(s, "vertCount");
  out.tri_count = r.narrow<std::uint16_t>(s, "triCount");
  out.base_tri_index = r.narrow<std::uint16_t>(s, "baseTriIndex");
  out.base_vert_index = r.narrow<std::uint16_t>(s, "baseVertIndex");
  return out;
}

XModelAsset convert_model(const Converter& c, const GenericStruct& m, const std::vector<std::string>& script_strings,
                          const AssetRemap& remap) {
  const MemberReader& r = c.reader;
  XModelAsset out;
  out.quats = unpack<std::array<std::int16_t, 4>>(member_bytes(m, "quats"), 8, [](const std::uint8_t* p) {
    return std::array<std::int16_t, 4>{base::load_le<std::int16_t>(p), base::load_le<std::int16_t>(p + 2),
                                       base::load_le<std::int16_t>(p + 4), base::load_le<std::int16_t>(p + 6)};
  });
  // The stored run holds four floats per non-root bone (x, y, z and a fourth
  // the record drops), as the base game's models do: one offset per 16 bytes,
  // as many as there are non-root bones.
  const std::int64_t bones = r.integer(m, "numBones"), roots = r.integer(m, "numRootBones");
  // With 20 bones and 1 root the limit is 19. A root count equal to or above the bone count gives
  // 0, and testing the signed difference first keeps it from wrapping to a huge size.
  const std::size_t limit = bones - roots >= 1 ? static_cast<std::size_t>(bones - roots) : 0;
  auto trans = unpack<Vec3f>(member_bytes(m, "trans"), 16, [](const std::uint8_t* p) {
    return Vec3f{base::load_le<float>(p), base::load_le<float>(p + 4), base::load_le<float>(p + 8)};
  });
  // Extra offsets are cut off, but a list that is too short is not padded.
  if (trans.size() > limit) trans.resize(limit);
  out.trans = std::move(trans);
  // Each record is 32 bytes: four rotation floats, three offset floats and four last bytes that
  // are not read.
  out.base_mats = unpack<BaseMatrix>(member_bytes(m, "baseMat"), 32, [](const std::uint8_t* p) {
    BaseMatrix b;
    for (int i = 0; i < 4; ++i) b.quat[i] = base::load_le<float>(p + 4 * i);
    for (int i = 0; i < 3; ++i) b.trans[i] = base::load_le<float>(p + 16 + 4 * i);
    return b;
  });
  // The hook runs when quats, trans and base_mats are filled. The name, bone counts, parents,
  // radius and contents are assigned afterwards, so anything it writes to those is replaced.
  if (c.model_extra) c.model_extra(r, m, out);
  out.name = string_member(m, "name");
  out.num_bones = static_cast<std::uint8_t>(bones);
  out.num_root_bones = static_cast<std::uint8_t>(roots);
  // Bone names are indices into the zone's script strings. An index out of range adds an empty
  // name and is not skipped, so later names keep their bone's position.
  for (std::uint16_t n : u16s(member_bytes(m, "boneNames")))
    out.bone_names.push_back(n < script_strings.size() ? script_strings[n] : std::string());
  out.parents = member_bytes(m, "parentList");
  for (const GenericStruct& s : generic_get_structs(m, "surfs")) out.surfaces.push_back(convert_surface(c, s));
  // Each handle adds one entry even if its target was not kept, so material positions stay as in
  // the source.
  for (const AssetLink& link : generic_get_items(m, "materialHandles")) out.materials.push_back(remap(link));
  out.radius = r.real(m, "radius");
  out.contents = r.narrow<std::int32_t>(m, "contents");
  return out;
}

::drelk::Zone convert_zone(const Converter& c, const Zone& zone) {
  // Maps old asset indices to new ones. Types 4, 9 and 6 in a row give 0, none and 1. The map is
  // filled completely before any asset is converted, since a link may point to an asset further
  // on.
  std::vector<std::optional<std::uint32_t>> map(zone.assets.size());
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < zone.assets.size(); ++i) {
    const std::uint8_t t = zone.assets[i].type;
    if (t >= 4 && t <= 8) {
      map[i] = static_cast<std::uint32_t>(selected.size());
      selected.push_back(i);
    }
  }
  // Holds map by reference, so it must not be kept beyond this call.
  const AssetRemap remap = [&map](const AssetLink& link) { return remap_link(map, link); };
  ::drelk::Zone out;
  // Copied whole and in order, so indices into the script strings stay valid in the new zone.
  out.script_strings = zone.script_strings;
  out.assets.reserve(selected.size());
  for (std::size_t i : selected) {
    const Asset& a = zone.assets[i];
    ZoneAsset z;
    switch (a.type) {
      case 4:
        z.type = static_cast<std::uint32_t>(AssetType::XAnimParts);
        // Without an animation hook the generic value is kept, as a copy made by copy_detached.
        z.value = GenericAsset{a.name, c.animation ? c.animation(a.value) : copy_detached(a.value)};
        break;
      case 5:
        z.type = static_cast<std::uint32_t>(AssetType::XModel);
        z.value = convert_model(c, a.value, zone.script_strings, remap);
        break;
      case 6:
        z.type = static_cast<std::uint32_t>(AssetType::Material);
        z.value = convert_material(c, a.value, remap);
        break;
      case 7:
        z.type = static_cast<std::uint32_t>(AssetType::TechniqueSet);
        z.value = convert_technique_set(c, a.name, a.value);
        break;
      // Only type 8 gets here, as the selection lets through just 4 to 8. Widening that range
      // needs a new case, or the added type would be converted as an image.
      default:
        z.type = static_cast<std::uint32_t>(AssetType::Image);
        z.value = convert_image(c, a.value);
        break;
    }
    // One asset is added per selected index and in the same order, which is what makes the numbers
    // in map correct.
    out.assets.push_back(std::move(z));
  }
  return out;
}

}  // namespace drelk::optional_zone
