/*
 * Flattens weapon records into text fields keyed by member name and pulls their linked names into
 * lists. tosvik_zone_weapons picks the weapon assets of a zone and tosvik_weapon_def converts
 * each, walking the schema to format raw bytes or resolved values. The sorrel_weapon_field
 * functions then look up that text, the f32 one parsing its first number. Asset links and script
 * string numbers are resolved against the same zone, so a record must be passed with the zone it
 * came from. Separately, tosvik_image_levels cuts a pixel buffer into mip levels.
 */
#include "tosvik/weapons/weapons.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/utf8.hpp"
#include "drelk/schema/types.hpp"
#include "tosvik/convert/convert.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;

std::string tosvik_float_text(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  char buf[128];
  // Fixed notation without a precision gives the shortest digits that read back as the same float.
  // Even the smallest floats need fewer than 50 characters, so the buffer cannot run out.
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::vector<std::string> tosvik_float_texts(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> out;
  // One to three bytes left over at the end are ignored.
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    float f;
    std::memcpy(&f, bytes.data() + at, 4);
    out.push_back(tosvik_float_text(f));
  }
  return out;
}

std::vector<std::uint16_t> tosvik_le_u16s(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> out;
  for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2)
    out.push_back(static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8));
  return out;
}

// Formats element number index of an array starting at offset. One- and two-byte values print as
// unsigned and four-byte ones as signed unless the type is float. An element that runs past raw,
// or one of another size, gives no value.
std::optional<std::string> tosvik_format_element(std::span<const std::uint8_t> raw, std::uint32_t offset,
                                                 std::uint32_t size, std::string_view type, std::uint64_t index) {
  // index is 64 bits wide, so the product and sum are not cut to 32 bits.
  std::uint64_t at = offset + index * size;
  if (at + size > raw.size()) return std::nullopt;
  const std::uint8_t* p = raw.data() + at;
  if (size == 1) return std::to_string(p[0]);
  if (size == 2) return std::to_string(static_cast<std::uint16_t>(p[0] | p[1] << 8));
  if (size == 4) {
    std::uint32_t w = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    if (type == "float") {
      float f;
      std::memcpy(&f, &w, 4);
      return tosvik_float_text(f);
    }
    return std::to_string(static_cast<std::int32_t>(w));
  }
  return std::nullopt;
}

namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& s : parts) out += (out.empty() ? "" : " ") + s;
  return out;
}

// A link without an index, or with one beyond the asset list, gives an empty name. Otherwise the
// name loses its reference marks, so a model stored as ",worldmodel_rifle" is reported as
// "worldmodel_rifle".
std::string asset_name_at(const TosvikZone& zone, const drelk::AssetLink& link) {
  if (!link.index || *link.index >= zone.assets.size()) return {};
  return tosvik_strip_ref_marks(zone.assets[*link.index].name);
}

// Writes one text per named schema member into fields, replacing text already there under the same
// name. A type unknown to the schema adds nothing.
void flatten(const TosvikZone& zone, const GenericStruct& s, std::unordered_map<std::string, std::string>& fields) {
  const zs::Schema& schema = tosvik_schema();
  const zs::TypeDef* t = schema.type(s.type_name);
  if (!t) return;
  for (const zs::Member& m : t->members) {
    if (!m.name) continue;
    zs::ResolvedType r = zs::schema_resolve_type(schema.types, m.type);
    // The pointer may be on the member itself or hidden inside its typedef. Either way the inline
    // bytes are not the value, so the resolved value from the record is used instead.
    bool pointer = m.ptr + r.ptr != 0;
    if (pointer || zs::schema_is_compound(schema.types, r.name)) {
      const drelk::GenericValue* v = drelk::generic_struct_member(s, *m.name);
      if (!v) continue;
      if (const auto* list = std::get_if<gv::Structs>(v)) {
        // Of the struct lists only sound aliases become text, by the soundName of their first
        // item. An empty alias list still makes a field, with empty text.
        if (m.type != "SndAliasCustom") continue;
        std::string text;
        if (!list->items.empty())
          if (const GenericStruct* alias = drelk::generic_get_struct(list->items.front(), "name"))
            text = drelk::generic_get_string(*alias, "soundName").value_or(std::string());
        fields[*m.name] = text;
      } else if (const auto* b = std::get_if<gv::Bytes>(v)) {
        // Byte arrays of other element types get no field.
        if (r.name == "float") fields[*m.name] = join(tosvik_float_texts(b->data));
      } else if (const auto* str = std::get_if<gv::String>(v)) {
        fields[*m.name] = str->value.value_or(std::string());
      } else if (const auto* a = std::get_if<gv::Asset>(v)) {
        fields[*m.name] = asset_name_at(zone, a->link);
      }
      continue;
    }
    // Array sizes on the member and on its typedef multiply: 2 on one and 3 on the other make 6
    // elements.
    std::uint64_t count = 1;
    for (std::uint32_t d : m.arr) count *= d;
    for (std::uint32_t d : r.dims) count *= d;
    if (count == 0) count = 1;
    // The size of 4 stands when the name is neither a primitive nor a known type.
    std::uint32_t size = 4;
    if (auto p = zs::schema_primitive_size(r.name)) size = *p;
    else if (const zs::TypeDef* rt = schema.type(r.name)) size = rt->size;
    std::vector<std::string> parts;
    // Elements that do not fit in raw are left out, so the field can have fewer numbers than the
    // array, or be empty.
    for (std::uint64_t i = 0; i < count; ++i)
      if (auto e = tosvik_format_element(s.raw, m.offset, size, r.name, i)) parts.push_back(std::move(*e));
    fields[*m.name] = join(parts);
  }
}

std::string script_string(const TosvikZone& zone, std::uint16_t k) {
  return k < zone.script_strings.size() ? zone.script_strings[k] : std::string();
}

std::vector<std::uint8_t> bytes_of(const GenericStruct& s, std::string_view member) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, member);
  if (const auto* b = v ? std::get_if<gv::Bytes>(v) : nullptr) return b->data;
  return {};
}

}  // namespace

SorrelWeaponDef tosvik_weapon_def(const TosvikZone& zone, const GenericStruct& weapon) {
  SorrelWeaponDef out;
  out.name = drelk::generic_get_string(weapon, "szInternalName").value_or(std::string());
  const GenericStruct* def = drelk::generic_get_struct(weapon, "weapDef");
  if (def) flatten(zone, *def, out.fields);
  // Must come after the weapDef pass, as values on the outer record override it: iClipSize 10 in
  // weapDef and 30 here ends up as "30".
  flatten(zone, weapon, out.fields);
  if (def) {
    // Empty slots stay in as empty names, so a position in the list is still the slot number.
    for (const drelk::AssetLink& l : drelk::generic_get_items(*def, "gunXModel")) out.gun_models.push_back(asset_name_at(zone, l));
    for (const drelk::AssetLink& l : drelk::generic_get_items(*def, "worldModel"))
      out.world_models.push_back(asset_name_at(zone, l));
    if (const drelk::GenericValue* h = drelk::generic_struct_member(*def, "handXModel"))
      if (const auto* a = std::get_if<gv::Asset>(h)) out.hand_model = asset_name_at(zone, a->link);
    auto keys = tosvik_le_u16s(bytes_of(*def, "notetrackSoundMapKeys"));
    auto values = tosvik_le_u16s(bytes_of(*def, "notetrackSoundMapValues"));
    // Keys and values pair up by position, up to the shorter list. Script string 0 marks an unused
    // slot and is skipped.
    for (std::size_t i = 0; i < std::min(keys.size(), values.size()); ++i)
      if (keys[i] != 0) out.notetrack_sounds.emplace_back(script_string(zone, keys[i]), script_string(zone, values[i]));
  }
  for (auto& a : drelk::generic_get_strings(weapon, "szXAnims")) out.anim_names.push_back(a.value_or(std::string()));
  for (std::uint16_t k : tosvik_le_u16s(bytes_of(weapon, "hideTags")))
    if (k != 0) out.hide_tags.push_back(script_string(zone, k));
  return out;
}

std::vector<SorrelWeaponDef> tosvik_zone_weapons(const TosvikZone& zone) {
  std::vector<SorrelWeaponDef> out;
  for (const TosvikAsset& a : zone.assets)
    if (a.type == static_cast<std::uint32_t>(TosvikAssetType::Weapon)) out.push_back(tosvik_weapon_def(zone, a.value));
  return out;
}

// An absent field and an empty one look the same here. sorrel_weapon_field_f32 gives no value for
// either.
std::string sorrel_weapon_field(const SorrelWeaponDef& weapon, std::string_view key) {
  auto it = weapon.fields.find(std::string(key));
  return it == weapon.fields.end() ? std::string() : it->second;
}

std::optional<float> sorrel_weapon_field_f32(const SorrelWeaponDef& weapon, std::string_view key) {
  auto it = weapon.fields.find(std::string(key));
  if (it == weapon.fields.end()) return std::nullopt;
  std::string_view text = it->second;
  std::size_t at = 0;
  // The first token, tokens being separated by white space.
  while (at < text.size()) {
    std::size_t next = at;
    if (!base::is_unicode_whitespace(base::decode_utf8_at(text, next))) break;
    at = next;
  }
  std::size_t end = at;
  while (end < text.size()) {
    std::size_t next = end;
    if (base::is_unicode_whitespace(base::decode_utf8_at(text, next))) break;
    end = next;
  }
  std::string token(text.substr(at, end - at));
  if (token.empty()) return std::nullopt;
  std::string_view t = token;
  // std::from_chars rejects a leading plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  float f = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), f, std::chars_format::general);
  // On a range error from_chars leaves f untouched, so the token is parsed again as a double and
  // narrowed.
  if (ec == std::errc::result_out_of_range) {
    double d = std::strtod(std::string(t).c_str(), nullptr);
    return static_cast<float>(d);
  }
  // The whole token must be a number: "12abc" gives no value rather than 12.
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return f;
}

// Levels are packed one after another, each half the size of the one before. An unknown format, or
// data too short for any level, rejects the whole image, while spare bytes at the end are ignored.
std::optional<TextureLevels> tosvik_image_levels(const drelk::ImagePixels& load) {
  auto fourcc = [](const char* s) {
    return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
           static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
  };
  TextureLevels out;
  if (load.format == 21 || load.format == 22) out.format = 0;
  else if (load.format == 28) out.format = 4;
  else if (load.format == 50) out.format = 3;
  else if (load.format == fourcc("DXT1")) out.format = 5;
  else if (load.format == fourcc("DXT3")) out.format = 6;
  else if (load.format == fourcc("DXT5")) out.format = 7;
  else return std::nullopt;
  out.width = load.dimensions[0];
  out.height = load.dimensions[1];
  unsigned count = load.level_count == 0 ? 1 : load.level_count;
  std::size_t at = 0;
  for (unsigned i = 0; i < count; ++i) {
    // Sides halve down to a minimum of 1. A 16-bit side is 0 after 16 shifts anyway, and the check
    // keeps the shift count within the width of int.
    std::uint64_t w = std::max<std::uint64_t>(1, i < 16 ? out.width >> i : 0);
    std::uint64_t h = std::max<std::uint64_t>(1, i < 16 ? out.height >> i : 0);
    std::uint64_t n = 0;
    switch (out.format) {
      case 0: n = w * h * 4; break;
      case 3:
      case 4: n = w * h; break;
      // Compressed formats store 4x4 blocks, with partial blocks rounded up. A 64x32 level is 16 *
      // 8 blocks, 1024 bytes at 8 bytes each, and a 1x1 level still takes a whole block.
      case 5: n = ((h + 3) / 4) * ((w + 3) / 4) * 8; break;
      default: n = ((h + 3) / 4) * ((w + 3) / 4) * 16; break;
    }
    if (at + n > load.data.size()) return std::nullopt;
    out.levels.emplace_back(load.data.begin() + static_cast<std::ptrdiff_t>(at),
                            load.data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return out;
}

}  // namespace tosvik
