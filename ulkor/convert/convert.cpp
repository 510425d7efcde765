#include "ulkor/convert/convert.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/access.hpp"
#include "ulkor/zone/schema.hpp"

namespace ulkor {
namespace {

namespace gv = drelk::gv;

std::int64_t int_of(const GenericStruct& s, std::string_view path) {
  return drelk::member_value_to_int(ulkor_member_value(s.type_name, s.raw, path));
}
float float_of(const GenericStruct& s, std::string_view path) {
  return drelk::member_value_to_float(ulkor_member_value(s.type_name, s.raw, path));
}
template <class T>
T narrow(const GenericStruct& s, std::string_view path) {
  return static_cast<T>(static_cast<std::uint64_t>(int_of(s, path)));
}

const GenericStruct* first_struct(const GenericStruct& s, std::string_view member) {
  const GenericValue* v = drelk::generic_struct_member(s, member);
  const auto* list = v ? std::get_if<gv::Structs>(v) : nullptr;
  return list && !list->items.empty() ? &list->items.front() : nullptr;
}

std::string string_member(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_string(s, member).value_or(std::string());
}

template <class T, class F>
std::vector<T> unpack(const std::vector<std::uint8_t>& bytes, std::size_t size, F&& make) {
  std::vector<T> out;
  out.reserve(bytes.size() / size);
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) out.push_back(make(bytes.data() + at));
  return out;
}

drelk::AssetLink remap_link(const std::vector<std::optional<std::uint32_t>>& map, const drelk::AssetLink& link) {
  if (!link.index || *link.index >= map.size()) return {};
  return drelk::AssetLink{map[*link.index]};
}

// Trailing NULs removed, earlier ones kept.
std::string fixed_text(std::span<const std::uint8_t> bytes) {
  std::string s = base::utf8_lossy(bytes);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::uint8_t> ulkor_array_bytes(const GenericStruct& s, std::string_view member) {
  const GenericValue* v = drelk::generic_struct_member(s, member);
  if (!v) return {};
  if (const auto* b = std::get_if<gv::Bytes>(v)) return b->data;
  std::vector<std::uint8_t> out;
  if (const auto* list = std::get_if<gv::Structs>(v))
    for (const auto& e : list->items) out.insert(out.end(), e.raw.begin(), e.raw.end());
  return out;
}

std::array<float, 3> ulkor_member_vec3(const GenericStruct& s, std::string_view member) {
  std::array<float, 3> out{};
  const auto offset = ulkor_member_offset(s.type_name, member);
  if (!offset) return out;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = *offset + 4 * i;
    if (at + 4 <= s.raw.size()) out[i] = base::load_le<float>(s.raw.data() + at);
  }
  return out;
}

std::size_t ulkor_technique_entry_of_slot(std::size_t s) {
  if (s < 7) return s;
  if (s <= 13) return 2 * s - 6;
  if (s <= 23) return s + 22;
  return s + 25;
}

drelk::ImageAsset ulkor_convert_image(const GenericStruct& img) {
  drelk::ImageAsset out;
  out.width = narrow<std::uint16_t>(img, "width");
  out.height = narrow<std::uint16_t>(img, "height");
  out.depth = narrow<std::uint16_t>(img, "depth");
  if (const GenericStruct* texture = first_struct(img, "texture"))
    if (const GenericStruct* load = first_struct(*texture, "loadDef")) {
      drelk::ImagePixels p;
      p.level_count = narrow<std::uint8_t>(*load, "levelCount");
      p.flags = narrow<std::uint8_t>(*load, "flags");
      p.format = narrow<std::uint32_t>(*load, "format");
      p.dimensions = {out.width, out.height, out.depth};
      if (load->raw.size() > 16) p.data.assign(load->raw.begin() + 16, load->raw.end());
      out.pixels = std::move(p);
    }
  out.name = string_member(img, "name");
  const std::int64_t map_type = int_of(img, "mapType");
  out.map_type = static_cast<std::uint32_t>(map_type);
  out.kind = map_type >= 3 && map_type <= 5 ? static_cast<drelk::ImageKind>(map_type - 3) : drelk::ImageKind::Other;
  out.semantic = narrow<std::uint8_t>(img, "semantic");
  out.category = narrow<std::uint8_t>(img, "category");
  return out;
}

drelk::TechniqueSetAsset ulkor_convert_technique_set(const std::string& name, const GenericStruct& set) {
  drelk::TechniqueSetAsset out;
  out.name = name;
  out.world_vertex_format = narrow<std::uint8_t>(set, "worldVertFormat");
  return out;
}

drelk::MaterialAsset ulkor_convert_material(const GenericStruct& m, const AssetRemap& remap) {
  drelk::MaterialAsset out;
  const GenericStruct* info = first_struct(m, "info");
  std::array<std::uint8_t, 59> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i] = narrow<std::uint8_t>(m, "stateBitsEntry[" + std::to_string(i) + "]");
  for (std::size_t s = 0; s < out.state_bits_entry.size(); ++s) out.state_bits_entry[s] = entries[ulkor_technique_entry_of_slot(s)];
  if (const GenericValue* v = drelk::generic_struct_member(m, "textureTable"))
    if (const auto* list = std::get_if<gv::Structs>(v))
      for (const GenericStruct& t : list->items) {
        drelk::MaterialTexture tex;
        tex.name_hash = narrow<std::uint32_t>(t, "nameHash");
        tex.name_start = narrow<std::uint8_t>(t, "nameStart");
        tex.name_end = narrow<std::uint8_t>(t, "nameEnd");
        tex.sampler_state = t.raw.size() >= 7 ? t.raw[6] : 0;
        tex.semantic = narrow<std::uint8_t>(t, "semantic");
        switch (tex.semantic) {
          case 1: tex.category = drelk::TextureCategory::Function; break;
          case 2: tex.category = drelk::TextureCategory::Color; break;
          case 5: tex.category = drelk::TextureCategory::Normal; break;
          case 8: tex.category = drelk::TextureCategory::Specular; break;
          case 11: tex.category = drelk::TextureCategory::Water; break;
          default: tex.category = drelk::TextureCategory::Other; break;
        }
        if (const GenericStruct* u = first_struct(t, "u"))
          if (const GenericValue* image = drelk::generic_struct_member(*u, "image"))
            if (const auto* ref = std::get_if<gv::Asset>(image)) tex.image = remap(ref->link);
        out.textures.push_back(tex);
      }
  out.constants = unpack<drelk::MaterialConstant>(ulkor_array_bytes(m, "constantTable"), 32, [](const std::uint8_t* p) {
    drelk::MaterialConstant c;
    c.name_hash = base::load_le<std::uint32_t>(p);
    c.name = fixed_text({p + 4, 12});
    for (int i = 0; i < 4; ++i) c.literal[i] = base::load_le<float>(p + 16 + 4 * i);
    return c;
  });
  out.state_bits = unpack<std::pair<std::uint32_t, std::uint32_t>>(
      ulkor_array_bytes(m, "stateBitsTable"), 8,
      [](const std::uint8_t* p) { return std::pair(base::load_le<std::uint32_t>(p), base::load_le<std::uint32_t>(p + 4)); });
  if (info) {
    out.name = string_member(*info, "name");
    out.game_flags = narrow<std::uint8_t>(*info, "gameFlags");
    out.sort_key = narrow<std::uint8_t>(*info, "sortKey");
    out.surface_type_bits = narrow<std::uint32_t>(*info, "surfaceTypeBits");
  }
  out.state_flags = narrow<std::uint8_t>(m, "stateFlags");
  out.camera_region = narrow<std::uint8_t>(m, "cameraRegion");
  if (const GenericValue* v = drelk::generic_struct_member(m, "techniqueSet"))
    if (const auto* ref = std::get_if<gv::Asset>(v)) out.technique_set = remap(ref->link);
  return out;
}

drelk::ModelSurface ulkor_convert_surface(const GenericStruct& s) {
  drelk::ModelSurface out;
  if (const GenericStruct* info = first_struct(s, "vertInfo")) {
    for (int i = 0; i < 4; ++i) out.blend_counts[i] = narrow<std::int16_t>(*info, "vertCount[" + std::to_string(i) + "]");
    out.blend_data = unpack<std::uint16_t>(ulkor_array_bytes(*info, "vertsBlend"), 2,
                                           [](const std::uint8_t* p) { return base::load_le<std::uint16_t>(p); });
  }
  out.vertices = unpack<drelk::PackedVertex>(ulkor_array_bytes(s, "verts0"), 32, [](const std::uint8_t* p) {
    drelk::PackedVertex v;
    std::memcpy(&v, p, 32);
    return v;
  });
  const auto indices = unpack<std::uint16_t>(ulkor_array_bytes(s, "triIndices"), 2,
                                             [](const std::uint8_t* p) { return base::load_le<std::uint16_t>(p); });
  for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) out.triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
  if (const GenericValue* v = drelk::generic_struct_member(s, "vertList"))
    if (const auto* list = std::get_if<gv::Structs>(v))
      for (const GenericStruct& r : list->items)
        out.rigid_lists.push_back({narrow<std::uint16_t>(r, "boneOffset"), narrow<std::uint16_t>(r, "vertCount"),
                                   narrow<std::uint16_t>(r, "triOffset"), narrow<std::uint16_t>(r, "triCount")});
  out.tile_mode = narrow<std::uint8_t>(s, "tileMode");
  out.deformed = int_of(s, "deformed") != 0;
  out.vert_count = narrow<std::uint16_t>(s, "vertCount");
  out.tri_count = narrow<std::uint16_t>(s, "triCount");
  out.base_tri_index = narrow<std::uint16_t>(s, "baseTriIndex");
  out.base_vert_index = narrow<std::uint16_t>(s, "baseVertIndex");
  return out;
}

drelk::XModelAsset ulkor_convert_model(const GenericStruct& m, const std::vector<std::string>& script_strings,
                                       const AssetRemap& remap) {
  drelk::XModelAsset out;
  out.quats = unpack<std::array<std::int16_t, 4>>(ulkor_array_bytes(m, "quats"), 8, [](const std::uint8_t* p) {
    return std::array<std::int16_t, 4>{base::load_le<std::int16_t>(p), base::load_le<std::int16_t>(p + 2),
                                       base::load_le<std::int16_t>(p + 4), base::load_le<std::int16_t>(p + 6)};
  });
  const std::int64_t bones = int_of(m, "numBones"), roots = int_of(m, "numRootBones");
  const std::size_t limit = bones - roots >= 1 ? static_cast<std::size_t>(bones - roots) : 0;
  auto trans = unpack<drelk::Vec3f>(ulkor_array_bytes(m, "trans"), 12, [](const std::uint8_t* p) {
    return drelk::Vec3f{base::load_le<float>(p), base::load_le<float>(p + 4), base::load_le<float>(p + 8)};
  });
  if (trans.size() > limit) trans.resize(limit);
  out.trans = std::move(trans);
  out.base_mats = unpack<drelk::BaseMatrix>(ulkor_array_bytes(m, "baseMat"), 32, [](const std::uint8_t* p) {
    drelk::BaseMatrix b;
    for (int i = 0; i < 4; ++i) b.quat[i] = base::load_le<float>(p + 4 * i);
    for (int i = 0; i < 3; ++i) b.trans[i] = base::load_le<float>(p + 16 + 4 * i);
    return b;
  });
  const float lods = float_of(m, "numLods");
  const std::int64_t lod_count = std::isnan(lods) ? 0 : std::clamp<std::int64_t>(int_of(m, "numLods"), 0, 4);
  for (std::int64_t i = 0; i < lod_count; ++i) {
    const std::string p = "lodInfo[" + std::to_string(i) + "]::";
    out.lods.push_back({float_of(m, p + "dist"), narrow<std::uint16_t>(m, p + "numsurfs"),
                        narrow<std::uint16_t>(m, p + "surfIndex")});
  }
  out.name = string_member(m, "name");
  out.num_bones = static_cast<std::uint8_t>(bones);
  out.num_root_bones = static_cast<std::uint8_t>(roots);
  for (std::uint16_t n : unpack<std::uint16_t>(ulkor_array_bytes(m, "boneNames"), 2,
                                               [](const std::uint8_t* p) { return base::load_le<std::uint16_t>(p); }))
    out.bone_names.push_back(n < script_strings.size() ? script_strings[n] : std::string());
  out.parents = ulkor_array_bytes(m, "parentList");
  if (const GenericValue* v = drelk::generic_struct_member(m, "surfs"))
    if (const auto* list = std::get_if<gv::Structs>(v))
      for (const GenericStruct& s : list->items) out.surfaces.push_back(ulkor_convert_surface(s));
  for (const drelk::AssetLink& link : drelk::generic_get_items(m, "materialHandles")) out.materials.push_back(remap(link));
  out.radius = float_of(m, "radius");
  out.mins = ulkor_member_vec3(m, "mins");
  out.maxs = ulkor_member_vec3(m, "maxs");
  out.contents = narrow<std::int32_t>(m, "contents");
  return out;
}

drelk::Zone ulkor_convert_zone(const UlkorZone& zone) {
  std::vector<std::optional<std::uint32_t>> map(zone.assets.size());
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < zone.assets.size(); ++i) {
    const std::uint8_t t = zone.assets[i].type;
    if (t >= 4 && t <= 8) {
      map[i] = static_cast<std::uint32_t>(selected.size());
      selected.push_back(i);
    }
  }
  const AssetRemap remap = [&map](const drelk::AssetLink& link) { return remap_link(map, link); };
  drelk::Zone out;
  out.script_strings = zone.script_strings;
  out.assets.reserve(selected.size());
  for (std::size_t i : selected) {
    const UlkorAsset& a = zone.assets[i];
    drelk::ZoneAsset z;
    switch (a.type) {
      case 4:
        z.type = static_cast<std::uint32_t>(drelk::AssetType::XAnimParts);
        z.value = drelk::GenericAsset{a.name, ulkor_copy_detached(a.value)};
        break;
      case 5:
        z.type = static_cast<std::uint32_t>(drelk::AssetType::XModel);
        z.value = ulkor_convert_model(a.value, zone.script_strings, remap);
        break;
      case 6:
        z.type = static_cast<std::uint32_t>(drelk::AssetType::Material);
        z.value = ulkor_convert_material(a.value, remap);
        break;
      case 7:
        z.type = static_cast<std::uint32_t>(drelk::AssetType::TechniqueSet);
        z.value = ulkor_convert_technique_set(a.name, a.value);
        break;
      default:
        z.type = static_cast<std::uint32_t>(drelk::AssetType::Image);
        z.value = ulkor_convert_image(a.value);
        break;
    }
    out.assets.push_back(std::move(z));
  }
  return out;
}

}  // namespace ulkor
