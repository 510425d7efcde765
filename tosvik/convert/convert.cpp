#include "tosvik/convert/convert.hpp"
#include "tosvik/convert/bytes_at.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/number.hpp"
#include "base/panic.hpp"
#include "base/utf8.hpp"
#include "drelk/entity/entity.hpp"
#include "drelk/generic/value.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;

namespace {

using detail::u8_at;
using detail::u16_at;
using detail::u32_at;
using detail::i32_at;
using detail::f32_at;
using detail::vec3_at;

// Scalars of a raw image at their schema offsets; 0 when the image is short.
// Bounds stored as midpoint and half size.
std::pair<drelk::Vec3f, drelk::Vec3f> bounds_at(std::span<const std::uint8_t> b, std::size_t at) {
  drelk::Vec3f mid = vec3_at(b, at), half = vec3_at(b, at + 12), mins{}, maxs{};
  for (int i = 0; i < 3; ++i) {
    mins[i] = mid[i] - half[i];
    maxs[i] = mid[i] + half[i];
  }
  return {mins, maxs};
}

const GenericStruct* first_struct(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_struct(s, member);
}
std::string string_of(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_string(s, member).value_or(std::string());
}
std::optional<std::uint32_t> asset_ref(const GenericStruct& s, std::string_view member) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, member);
  if (!v) return std::nullopt;
  if (const auto* a = std::get_if<gv::Asset>(v)) return a->link.index;
  return std::nullopt;
}

template <class T, class F>
std::vector<T> records(std::span<const std::uint8_t> bytes, std::size_t size, F make) {
  std::vector<T> out;
  if (size == 0) return out;
  out.reserve(bytes.size() / size);
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) out.push_back(make(bytes.subspan(at, size)));
  return out;
}

bool converted_kind(std::uint32_t type) {
  switch (type) {
    case 0: case 4: case 5: case 9: case 10: case 14: case 15: case 16: case 18: case 19: case 21: case 36:
      return true;
  }
  return false;
}

drelk::AssetLink link(std::optional<std::uint32_t> p) { return drelk::AssetLink{p}; }

// The base game's asset type number of a converted Sorrel kind.
std::uint32_t harnak_type(std::uint32_t sorrel) {
  using drelk::AssetType;
  switch (sorrel) {
    case 0: return static_cast<std::uint32_t>(AssetType::PhysPreset);
    case 4: return static_cast<std::uint32_t>(AssetType::XModel);
    case 5: return static_cast<std::uint32_t>(AssetType::Material);
    case 9: return static_cast<std::uint32_t>(AssetType::TechniqueSet);
    case 10: return static_cast<std::uint32_t>(AssetType::Image);
    case 14:
    case 15: return static_cast<std::uint32_t>(AssetType::ClipMapPvs);
    case 16: return static_cast<std::uint32_t>(AssetType::ComWorld);
    case 18: return static_cast<std::uint32_t>(AssetType::GameWorldMp);
    case 19: return static_cast<std::uint32_t>(AssetType::MapEnts);
    case 21: return static_cast<std::uint32_t>(AssetType::GfxWorld);
    case 36: return static_cast<std::uint32_t>(AssetType::RawFile);
  }
  base::panic("asset kind outside the conversion", "tosvik/convert");
}

}  // namespace

std::string tosvik_strip_ref_marks(std::string_view name) {
  while (!name.empty() && name.front() == ',') name.remove_prefix(1);
  return std::string(name);
}

std::vector<std::uint8_t> tosvik_member_bytes(const GenericStruct& s, std::string_view member) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, member);
  if (!v) return {};
  if (const auto* b = std::get_if<gv::Bytes>(v)) return b->data;
  if (const auto* l = std::get_if<gv::Structs>(v)) {
    std::vector<std::uint8_t> out;
    for (const GenericStruct& e : l->items) out.insert(out.end(), e.raw.begin(), e.raw.end());
    return out;
  }
  return {};
}

std::vector<std::uint32_t> tosvik_collect_asset_refs(const GenericStruct& s) {
  std::vector<std::uint32_t> out;
  for (const drelk::GenericMember& m : s.members) {
    if (const auto* a = std::get_if<gv::Asset>(&m.value)) {
      if (a->link.index) out.push_back(*a->link.index);
    } else if (const auto* l = std::get_if<gv::Assets>(&m.value)) {
      for (const drelk::AssetLink& k : l->links)
        if (k.index) out.push_back(*k.index);
    } else if (const auto* st = std::get_if<gv::Structs>(&m.value)) {
      for (const GenericStruct& e : st->items) {
        auto inner = tosvik_collect_asset_refs(e);
        out.insert(out.end(), inner.begin(), inner.end());
      }
    }
  }
  return out;
}

// ---- sun, ComWorld

namespace {
// The numbers of an entity value: its pieces between runs of Unicode white
// space, each read as a 32-bit float; pieces that are not numbers are skipped.
std::vector<float> numbers_in(std::string_view text) {
  std::vector<float> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (base::is_unicode_whitespace(base::decode_utf8_at(text, next))) {
      i = next;
      continue;
    }
    std::size_t end = i;
    while (end < text.size()) {
      std::size_t after = end;
      if (base::is_unicode_whitespace(base::decode_utf8_at(text, after))) break;
      end = after;
    }
    if (auto f = base::parse_f32(text.substr(i, end - i))) out.push_back(*f);
    i = end;
  }
  return out;
}
// A value holding one number, trimmed of Unicode white space at both ends.
std::optional<float> one_number(std::string_view text) { return base::parse_f32(base::trim_unicode(text)); }
std::string entity_text(const GenericStruct& s) {
  std::vector<std::uint8_t> b = tosvik_member_bytes(s, "entityString");
  std::string text = base::utf8_lossy(b);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
}  // namespace

SunSettings tosvik_sun_settings(const TosvikZone& map) {
  SunSettings sun;
  for (const TosvikAsset& a : map.assets) {
    if (a.type != static_cast<std::uint32_t>(TosvikAssetType::MapEnts)) continue;
    auto entities = drelk::parse_entity_string(entity_text(a.value));
    for (const auto& e : entities) {
      if (drelk::ent_classname(e) != "worldspawn") continue;
      auto colour = drelk::ent_get(e, "suncolor");
      auto light = drelk::ent_get(e, "sunlight");
      auto dir = drelk::ent_get(e, "sundirection");
      if (!colour || !light || !dir) break;
      auto c = numbers_in(*colour);
      auto l = one_number(*light);
      auto d = numbers_in(*dir);
      if (c.size() < 3 || !l || d.size() < 3) break;
      sun.present = true;
      sun.sun_colour = {c[0], c[1], c[2]};
      sun.sunlight = *l;
      sun.sun_direction = {d[0], d[1], d[2]};
      auto amb = drelk::ent_get(e, "ambient");
      sun.ambient = amb ? one_number(*amb).value_or(0.0f) : 0.0f;
      auto lc = drelk::ent_get(e, "_color");
      auto lcn = lc ? numbers_in(*lc) : std::vector<float>{};
      sun.light_colour = lcn.size() >= 3 ? std::array<float, 3>{lcn[0], lcn[1], lcn[2]} : std::array<float, 3>{1, 1, 1};
      return sun;
    }
    break;
  }
  for (const TosvikAsset& a : map.assets) {
    if (a.type != static_cast<std::uint32_t>(TosvikAssetType::ComWorld)) continue;
    for (const GenericStruct& l : drelk::generic_get_structs(a.value, "primaryLights")) {
      if (u8_at(l.raw, 0) != 1) continue;
      float r = f32_at(l.raw, 4), g = f32_at(l.raw, 8), b = f32_at(l.raw, 12);
      float m = std::max({0.001f, r, g, b});
      sun.present = true;
      sun.sun_colour = {r / m, g / m, b / m};
      sun.sunlight = m;
      float dz = std::clamp(f32_at(l.raw, 24), -1.0f, 1.0f);
      constexpr float kDeg = 57.29578f;
      sun.sun_direction = {-std::asin(dz) * kDeg, std::atan2(f32_at(l.raw, 20), f32_at(l.raw, 16)) * kDeg, 0};
      sun.ambient = 0;
      sun.light_colour = {1, 1, 1};
      return sun;
    }
    break;
  }
  return sun;
}

drelk::ComWorldAsset tosvik_convert_com_world(const GenericStruct& s) {
  drelk::ComWorldAsset out;
  out.name = string_of(s, "name");
  for (const GenericStruct& l : drelk::generic_get_structs(s, "primaryLights")) {
    drelk::ComPrimaryLight p;
    p.type = u8_at(l.raw, 0);
    p.can_use_shadow_map = u8_at(l.raw, 1) != 0;
    p.exponent = u8_at(l.raw, 2);
    for (int i = 0; i < 3; ++i) {
      p.color[i] = f32_at(l.raw, 4 + 4 * i);
      p.dir[i] = f32_at(l.raw, 16 + 4 * i);
      p.origin[i] = f32_at(l.raw, 28 + 4 * i);
    }
    p.radius = f32_at(l.raw, 40);
    p.cos_half_fov_outer = f32_at(l.raw, 44);
    p.cos_half_fov_inner = f32_at(l.raw, 48);
    p.def_name = drelk::generic_get_string(l, "defName");
    out.lights.push_back(std::move(p));
  }
  return out;
}

// ---- GfxWorld

drelk::GfxWorldAsset tosvik_convert_gfx_world(const GenericStruct& s, const RefResolver& resolve, const SunSettings& sun) {
  drelk::GfxWorldAsset w;
  const GenericStruct* draw = first_struct(s, "draw");
  const GenericStruct* dpvs = first_struct(s, "dpvs");
  if (draw) {
    auto idx = tosvik_member_bytes(*draw, "indices");
    w.indices = records<std::uint16_t>(idx, 2, [](auto r) { return u16_at(r, 0); });
    if (const GenericStruct* vd = first_struct(*draw, "vd")) {
      auto verts = tosvik_member_bytes(*vd, "vertices");
      w.vertices = records<drelk::WorldVertex>(verts, 44, [](std::span<const std::uint8_t> r) {
        drelk::WorldVertex v;
        v.position = vec3_at(r, 0);
        v.binormal_sign = f32_at(r, 12);
        for (int i = 0; i < 4; ++i) v.color[i] = r[16 + i];
        v.tex_coord = {f32_at(r, 20), f32_at(r, 24)};
        v.lmap_coord = {f32_at(r, 28), f32_at(r, 32)};
        v.normal = u32_at(r, 36);
        v.tangent = u32_at(r, 40);
        return v;
      });
    }
    for (const GenericStruct& lm : drelk::generic_get_structs(*draw, "lightmaps"))
      w.lightmaps.push_back({link(resolve(asset_ref(lm, "primary"))), link(resolve(asset_ref(lm, "secondary")))});
    auto probes = drelk::generic_get_items(*draw, "reflectionProbes");
    auto origins = drelk::generic_get_structs(*draw, "reflectionProbeOrigins");
    for (std::size_t i = 0; i < origins.size(); ++i) {
      drelk::ReflectionProbe p;
      p.origin = vec3_at(origins[i].raw, 0);
      if (i < probes.size()) p.image = link(resolve(probes[i].index));
      w.reflection_probes.push_back(p);
    }
  }
  if (dpvs) {
    auto bounds = drelk::generic_get_structs(*dpvs, "surfacesBounds");
    std::size_t k = 0;
    for (const GenericStruct& surf : drelk::generic_get_structs(*dpvs, "surfaces")) {
      if (surf.raw.size() < 24) base::panic("Sorrel surface shorter than its struct", "tosvik/convert");
      drelk::WorldSurface out;
      out.material = link(resolve(asset_ref(surf, "material")));
      if (k < bounds.size()) std::tie(out.mins, out.maxs) = bounds_at(bounds[k].raw, 0);
      out.first_vertex = i32_at(surf.raw, 4);
      out.base_index = i32_at(surf.raw, 12);
      out.vertex_count = u16_at(surf.raw, 8);
      out.tri_count = u16_at(surf.raw, 10);
      out.lightmap_index = surf.raw[20];
      out.reflection_probe_index = surf.raw[21];
      out.primary_light_index = surf.raw[22];
      out.flags = surf.raw[23];
      w.surfaces.push_back(out);
      ++k;
    }
    for (const GenericStruct& inst : drelk::generic_get_structs(*dpvs, "smodelDrawInsts")) {
      if (inst.raw.size() < 63) base::panic("Sorrel static model shorter than its struct", "tosvik/convert");
      drelk::StaticModelInstance m;
      m.model = link(resolve(asset_ref(inst, "model")));
      m.origin = vec3_at(inst.raw, 0);
      for (int a = 0; a < 3; ++a) m.axis[a] = vec3_at(inst.raw, 12 + 12 * a);
      m.scale = f32_at(inst.raw, 48);
      m.cull_dist = u16_at(inst.raw, 56);
      m.flags = inst.raw[62];
      w.static_models.push_back(m);
    }
    const std::size_t at[6] = {12, 16, 20, 24, 36, 40};
    for (int i = 0; i < 6; ++i) w.surface_ranges[i] = u32_at(dpvs->raw, at[i]);
  }
  if (const GenericStruct* sky = first_struct(s, "skies")) {
    auto starts = tosvik_member_bytes(*sky, "skyStartSurfs");
    w.sky_start_surfs = records<std::int32_t>(starts, 4, [](auto r) { return i32_at(r, 0); });
    w.sky_image = link(resolve(asset_ref(*sky, "skyImage")));
  }
  std::tie(w.mins, w.maxs) = bounds_at(s.raw, 216);
  for (const GenericStruct& m : drelk::generic_get_structs(s, "models")) {
    drelk::WorldModel out;
    std::tie(out.mins, out.maxs) = bounds_at(m.raw, 24);
    out.surface_count = u16_at(m.raw, 52);
    out.first_surface = u16_at(m.raw, 54);
    w.models.push_back(out);
  }
  if (const GenericStruct* g = first_struct(s, "lightGrid")) {
    auto rows = tosvik_member_bytes(*g, "rowDataStart");
    w.light_grid.row_data_start = records<std::uint16_t>(rows, 2, [](auto r) { return u16_at(r, 0); });
    w.light_grid.raw_row_data = tosvik_member_bytes(*g, "rawRowData");
    auto entries = tosvik_member_bytes(*g, "entries");
    w.light_grid.entries = records<drelk::LightGridEntry>(entries, 4, [](std::span<const std::uint8_t> r) {
      drelk::LightGridEntry e{};
      e.colors_index = u16_at(r, 0);
      e.primary_light_index = r[2];
      e.needs_trace = r[3];
      return e;
    });
    auto colours = tosvik_member_bytes(*g, "colors");
    w.light_grid.colors = records<std::array<std::array<std::uint8_t, 3>, 56>>(colours, 168, [](std::span<const std::uint8_t> r) {
      std::array<std::array<std::uint8_t, 3>, 56> c{};
      for (int i = 0; i < 56; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = r[3 * i + j];
      return c;
    });
    w.light_grid.row_axis = u32_at(g->raw, 20);
    w.light_grid.col_axis = u32_at(g->raw, 24);
    for (int i = 0; i < 3; ++i) {
      w.light_grid.mins[i] = u16_at(g->raw, 8 + 2 * i);
      w.light_grid.maxs[i] = u16_at(g->raw, 14 + 2 * i);
    }
  }
  if (const GenericStruct* f = first_struct(s, "sun")) {
    if (f->raw.empty()) base::panic("Sorrel sun flare without bytes", "tosvik/convert");
    drelk::SunFlare& sf = w.sun_flare;
    sf.has_valid_data = f->raw[0] != 0;
    sf.sprite_material = link(resolve(asset_ref(*f, "spriteMaterial")));
    sf.flare_material = link(resolve(asset_ref(*f, "flareMaterial")));
    const auto& r = f->raw;
    sf.sprite_size = f32_at(r, 12);
    sf.flare_min_size = f32_at(r, 16);
    sf.flare_min_dot = f32_at(r, 20);
    sf.flare_max_size = f32_at(r, 24);
    sf.flare_max_dot = f32_at(r, 28);
    sf.flare_max_alpha = f32_at(r, 32);
    sf.flare_fade_in_time = i32_at(r, 36);
    sf.flare_fade_out_time = i32_at(r, 40);
    sf.blind_min_dot = f32_at(r, 44);
    sf.blind_max_dot = f32_at(r, 48);
    sf.blind_max_darken = f32_at(r, 52);
    sf.blind_fade_in_time = i32_at(r, 56);
    sf.blind_fade_out_time = i32_at(r, 60);
    sf.glare_min_dot = f32_at(r, 64);
    sf.glare_max_dot = f32_at(r, 68);
    sf.glare_max_lighten = f32_at(r, 72);
    sf.glare_fade_in_time = i32_at(r, 76);
    sf.glare_fade_out_time = i32_at(r, 80);
    sf.sun_fx_position = vec3_at(r, 84);
  }
  w.sun.name = "sun";
  if (sun.present) {
    w.sun.ambient_scale = sun.ambient;
    w.sun.ambient_color = sun.light_colour;
    w.sun.sun_light = sun.sunlight;
    w.sun.sun_color = sun.sun_colour;
    w.sun.angles = sun.sun_direction;
  } else {
    w.sun.ambient_scale = 0;
    w.sun.ambient_color = {1, 1, 1};
    w.sun.sun_light = 1;
    w.sun.sun_color = {1, 1, 1};
    w.sun.angles = {-60, 0, 0};
  }
  w.sun.diffuse_fraction = 0;
  w.sun.diffuse_color = {0, 0, 0};
  for (int i = 0; i < 3; ++i) w.sun_color_from_map[i] = w.sun.sun_color[i] * w.sun.sun_light;
  w.name = string_of(s, "name");
  w.base_name = string_of(s, "baseName");
  return w;
}

// ---- materials, images, raw files, physics presets

drelk::MaterialAsset tosvik_convert_material(const GenericStruct& s, const RefResolver& resolve) {
  drelk::MaterialAsset m;
  if (s.raw.size() < 77) base::panic("Sorrel material shorter than its struct", "tosvik/convert");
  if (const GenericStruct* info = first_struct(s, "info")) {
    m.name = tosvik_strip_ref_marks(string_of(*info, "name"));
    m.game_flags = u8_at(info->raw, 4);
    m.sort_key = u8_at(info->raw, 5);
    m.surface_type_bits = info->raw.size() >= 20 ? u32_at(info->raw, 16) : 0;
  }
  m.state_flags = s.raw[75];
  m.camera_region = s.raw[76];
  // The base game's first 14 techniques take the byte of Sorrel's same
  // technique (48 entries at 24; Sorrel interleaves fog variants after the
  // emissive one); the later ones have no counterpart.
  static constexpr std::uint8_t kStateBitsFrom[14] = {0, 1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21};
  m.state_bits_entry.fill(0xFF);
  for (std::size_t i = 0; i < std::size(kStateBitsFrom); ++i) m.state_bits_entry[i] = s.raw[24 + kStateBitsFrom[i]];
  m.technique_set = link(resolve(asset_ref(s, "techniqueSet")));
  for (const GenericStruct& t : drelk::generic_get_structs(s, "textureTable")) {
    drelk::MaterialTexture tex;
    tex.name_hash = u32_at(t.raw, 0);
    tex.name_start = u8_at(t.raw, 4);
    tex.name_end = u8_at(t.raw, 5);
    tex.sampler_state = u8_at(t.raw, 6);
    tex.semantic = u8_at(t.raw, 7);
    if (tex.name_hash == 0xEB529B4Du && tex.semantic == 5) continue;
    switch (tex.semantic) {
      case 1: tex.category = drelk::TextureCategory::Function; break;
      case 2: tex.category = drelk::TextureCategory::Color; break;
      case 5: tex.category = drelk::TextureCategory::Normal; break;
      case 8: tex.category = drelk::TextureCategory::Specular; break;
      case 11: tex.category = drelk::TextureCategory::Water; break;
      default: tex.category = drelk::TextureCategory::Other; break;
    }
    if (const GenericStruct* u = first_struct(t, "u")) tex.image = link(resolve(asset_ref(*u, "image")));
    m.textures.push_back(tex);
  }
  auto consts = tosvik_member_bytes(s, "constantTable");
  m.constants = records<drelk::MaterialConstant>(consts, 32, [](std::span<const std::uint8_t> r) {
    drelk::MaterialConstant c;
    c.name_hash = u32_at(r, 0);
    c.name = base::utf8_lossy(r.subspan(4, 12));
    while (!c.name.empty() && c.name.back() == '\0') c.name.pop_back();
    for (int i = 0; i < 4; ++i) c.literal[i] = f32_at(r, 16 + 4 * i);
    return c;
  });
  auto bits = tosvik_member_bytes(s, "stateBitsTable");
  m.state_bits = records<std::pair<std::uint32_t, std::uint32_t>>(bits, 8, [](auto r) {
    return std::pair<std::uint32_t, std::uint32_t>{u32_at(r, 0), u32_at(r, 4)};
  });
  return m;
}

drelk::ImageAsset tosvik_convert_image(const GenericStruct& s) {
  drelk::ImageAsset img;
  if (s.raw.size() < 7) base::panic("Sorrel image shorter than its struct", "tosvik/convert");
  img.name = tosvik_strip_ref_marks(string_of(s, "name"));
  img.map_type = s.raw[4];
  img.kind = img.map_type == 3 ? drelk::ImageKind::Map2D
             : img.map_type == 4 ? drelk::ImageKind::Map3D
             : img.map_type == 5 ? drelk::ImageKind::Cube
                                 : drelk::ImageKind::Other;
  img.semantic = s.raw[5];
  img.category = s.raw[6];
  img.width = u16_at(s.raw, 20);
  img.height = u16_at(s.raw, 22);
  img.depth = u16_at(s.raw, 24);
  if (const GenericStruct* tex = first_struct(s, "texture"))
    if (const GenericStruct* load = first_struct(*tex, "loadDef"); load && load->raw.size() >= 16) {
      std::uint32_t size = u32_at(load->raw, 12);
      if (size != 0) {
        drelk::ImagePixels px;
        px.level_count = load->raw[0];
        px.flags = static_cast<std::uint8_t>(u32_at(load->raw, 4));
        px.format = u32_at(load->raw, 8);
        px.dimensions = {img.width, img.height, img.depth};
        if (load->raw.size() >= 16ull + size) px.data.assign(load->raw.begin() + 16, load->raw.begin() + 16 + size);
        if (px.format == 21 && img.name.size() > 16 && img.name.starts_with("*reflection_probe"))
          for (std::size_t i = 3; i < px.data.size() / 4 * 4; i += 4) px.data[i] = 128;
        img.pixels = std::move(px);
      }
    }
  return img;
}

drelk::RawFileAsset tosvik_convert_raw_file(const GenericStruct& s, std::string_view asset_name) {
  drelk::RawFileAsset out;
  out.name = tosvik_strip_ref_marks(asset_name);
  std::int32_t compressed = i32_at(s.raw, 4);
  std::int32_t len = i32_at(s.raw, 8);
  const GenericStruct* data = first_struct(s, "data");
  if (!data) return out;
  if (compressed > 0) {
    std::vector<std::uint8_t> z = tosvik_member_bytes(*data, "compressedBuffer");
    if (len <= 0 || len > (64 << 20)) return out;
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(len));
    uLongf n = static_cast<uLongf>(plain.size());
    if (uncompress(plain.data(), &n, z.data(), static_cast<uLong>(z.size())) != Z_OK) return out;
    plain.resize(n);
    out.bytes = std::move(plain);
    return out;
  }
  std::vector<std::uint8_t> b = tosvik_member_bytes(*data, "buffer");
  if (len >= 0 && static_cast<std::size_t>(len) < b.size()) b.resize(static_cast<std::size_t>(len));
  out.bytes = std::move(b);
  return out;
}

drelk::PhysPresetAsset tosvik_convert_phys_preset(const GenericStruct& s) {
  drelk::PhysPresetAsset p;
  p.name = string_of(s, "name");
  p.sound_alias_prefix = string_of(s, "sndAliasPrefix");
  p.mass = f32_at(s.raw, 8);
  p.bounce = f32_at(s.raw, 12);
  p.friction = f32_at(s.raw, 16);
  p.bullet_force_scale = f32_at(s.raw, 20);
  p.explosive_force_scale = f32_at(s.raw, 24);
  p.pieces_spread_fraction = f32_at(s.raw, 32);
  p.pieces_upward_velocity = f32_at(s.raw, 36);
  return p;
}

// ---- the driver

namespace {

struct PairHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::string>& k) const {
    return std::hash<std::string>{}(k.second) ^ (std::size_t{k.first} * 0x9E3779B97F4A7C15ull);
  }
};
std::uint64_t key(int tag, std::uint32_t index) { return (std::uint64_t(tag) << 32) | index; }

drelk::AssetValue convert_one(const TosvikAsset& a, const TosvikZone& zone, const RefResolver& resolve,
                              const SunSettings& sun) {
  switch (static_cast<TosvikAssetType>(a.type)) {
    case TosvikAssetType::PhysPreset: return tosvik_convert_phys_preset(a.value);
    case TosvikAssetType::Material: return tosvik_convert_material(a.value, resolve);
    case TosvikAssetType::Image: return tosvik_convert_image(a.value);
    case TosvikAssetType::RawFile: return tosvik_convert_raw_file(a.value, a.name);
    case TosvikAssetType::ComWorld: return tosvik_convert_com_world(a.value);
    case TosvikAssetType::GfxWorld: return tosvik_convert_gfx_world(a.value, resolve, sun);
    case TosvikAssetType::TechniqueSet: {
      drelk::TechniqueSetAsset t;
      t.name = tosvik_strip_ref_marks(a.name);
      std::int64_t n = tosvik_member_int(a.value, "worldVertFormat");
      t.world_vertex_format = static_cast<std::uint8_t>(n & 0xFF);
      return t;
    }
    case TosvikAssetType::GameWorldMp: return drelk::GameWorldMpAsset{a.name};
    case TosvikAssetType::MapEnts: return drelk::MapEntsAsset{a.name, entity_text(a.value)};
    case TosvikAssetType::XModel: return tosvik_convert_model(a.value, zone, resolve);
    case TosvikAssetType::ClipMapSp:
    case TosvikAssetType::ClipMapMp: return tosvik_convert_clip_map(a.value, resolve);
    default: break;
  }
  base::panic("asset kind outside the conversion", "tosvik/convert");
}

}  // namespace

ConvertedWorld tosvik_convert_world(const TosvikZone& map, const TosvikZone* common) {
  std::unordered_map<std::pair<std::uint32_t, std::string>, std::uint32_t, PairHash> names;
  if (common)
    for (std::uint32_t i = 0; i < common->assets.size(); ++i) {
      const TosvikAsset& a = common->assets[i];
      if (!converted_kind(a.type) || a.name.starts_with(',')) continue;
      names[{a.type, a.name}] = i;
    }
  std::vector<std::pair<int, std::uint32_t>> list;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  std::vector<std::uint32_t> work;
  for (std::uint32_t i = 0; i < map.assets.size(); ++i) {
    const TosvikAsset& a = map.assets[i];
    if (!converted_kind(a.type)) continue;
    std::optional<std::pair<std::uint32_t, std::string>> ref_key;
    if (a.name.starts_with(',')) {
      ref_key = {{a.type, a.name.substr(1)}};
    } else if (a.type == static_cast<std::uint32_t>(TosvikAssetType::XModel)) {
      for (const GenericStruct& lod : drelk::generic_get_structs(a.value, "lodInfo")) {
        const GenericStruct* surfs = first_struct(lod, "modelSurfs");
        if (!surfs) continue;
        auto n = drelk::generic_get_string(*surfs, "name");
        if (n && n->starts_with(',')) {
          ref_key = {{a.type, a.name}};
          break;
        }
      }
    }
    index[key(0, i)] = static_cast<std::uint32_t>(list.size());
    if (ref_key && common) {
      if (auto it = names.find(*ref_key); it != names.end()) {
        std::uint32_t c = it->second;
        if (auto e = index.find(key(1, c)); e != index.end()) {
          index[key(0, i)] = e->second;
          continue;
        }
        index[key(1, c)] = static_cast<std::uint32_t>(list.size());
        list.emplace_back(1, c);
        work.push_back(c);
        continue;
      }
    }
    list.emplace_back(0, i);
  }
  if (common)
    while (!work.empty()) {
      std::uint32_t c = work.back();
      work.pop_back();
      for (std::uint32_t r : tosvik_collect_asset_refs(common->assets[c].value)) {
        if (r >= common->assets.size() || !converted_kind(common->assets[r].type)) continue;
        if (index.contains(key(1, r))) continue;
        index[key(1, r)] = static_cast<std::uint32_t>(list.size());
        list.emplace_back(1, r);
        work.push_back(r);
      }
    }
  auto resolver = [&](int tag) -> RefResolver {
    return [&, tag](std::optional<std::uint32_t> i) -> std::optional<std::uint32_t> {
      if (!i) return std::nullopt;
      auto it = index.find(key(tag, *i));
      if (it == index.end()) return std::nullopt;
      return it->second;
    };
  };
  RefResolver map_ref = resolver(0), common_ref = resolver(1);
  SunSettings sun = tosvik_sun_settings(map);
  ConvertedWorld out;
  out.zone.assets.reserve(list.size());
  for (const auto& [tag, i] : list) {
    if (tag == 1 && !common) base::panic("common-zone entry without a common zone", "tosvik/convert");
    const TosvikAsset& a = tag == 0 ? map.assets[i] : common->assets[i];
    out.zone.assets.push_back({harnak_type(a.type), convert_one(a, tag == 0 ? map : *common, tag == 0 ? map_ref : common_ref, sun)});
  }
  out.zone.script_strings = map.script_strings;
  out.glass = tosvik_glass_pieces(map, map_ref);
  return out;
}

drelk::Zone tosvik_convert_zone(const TosvikZone& zone) { return tosvik_convert_world(zone, nullptr).zone; }

}  // namespace tosvik
