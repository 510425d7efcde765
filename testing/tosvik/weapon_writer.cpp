/*
 * Writes a weapon into a zone as a root struct followed by the data its pointers announce. Pointer
 * words are set from whether the spec has the matching data, and the same conditions later decide
 * whether that data is written, so the two must be changed together. Scalars are set by member
 * name, with their width taken from the schema.
 */
#include "testing/tosvik/weapon_writer.hpp"

#include <cstring>
#include <stdexcept>

#include "drelk/schema/types.hpp"
#include "tosvik/zone/schema.hpp"

namespace testing::tosvik {
namespace zs = ::drelk::zone::schema;

namespace {
// The schema's resolved type picks the setter, so a typedef is handled like its base type. Types
// not listed are written as 32-bit integers, and the casts drop fractions: 2.9 for an integer
// member is stored as 2. An unknown member throws.
void set_scalar(SorrelStruct& s, std::string_view type, const std::string& member, double v) {
  const zs::Schema& schema = ::tosvik::tosvik_schema();
  auto at = zs::schema_member_offset(schema, type, member);
  if (!at) throw std::logic_error("no member " + member);
  std::string t = zs::schema_resolve_type(schema.types, at->member->type).name;
  if (t == "float") s.f32(member, static_cast<float>(v));
  else if (t == "bool" || t == "uchar" || t == "char") s.u8(member, static_cast<std::uint8_t>(v));
  else if (t == "ushort" || t == "uint16_t" || t == "int16_t") s.u16(member, static_cast<std::uint16_t>(v));
  else s.i32(member, static_cast<std::int32_t>(v));
}
std::uint32_t word(bool present) { return present ? kInline : kNull; }
// Writes exactly n little-endian values whatever the size of v: missing ones are zero and those
// past n are dropped.
void u16_array(SorrelZoneWriter& w, const std::vector<std::uint16_t>& v, std::size_t n) {
  std::vector<std::uint8_t> b(2 * n, 0);
  for (std::size_t i = 0; i < v.size() && i < n; ++i) {
    b[2 * i] = static_cast<std::uint8_t>(v[i]);
    b[2 * i + 1] = static_cast<std::uint8_t>(v[i] >> 8);
  }
  w.data(b, 2);
}
// As u16_array, but for pointer words, with missing ones set to kNull.
void words(SorrelZoneWriter& w, const std::vector<std::uint32_t>& v, std::size_t n) {
  std::vector<std::uint32_t> all(n, kNull);
  for (std::size_t i = 0; i < v.size() && i < n; ++i) all[i] = v[i];
  w.u32s(all);
}
// One SndAliasCustom: its name record, then the alias name.
void sound(SorrelZoneWriter& w, const std::string& alias) {
  // Two inline pointers, one leading to the other, and the string last.
  w.u32s({kInline});
  w.u32s({kInline});
  w.string(alias);
}
}  // namespace

void write_weapon(SorrelZoneWriter& w, const WeaponSpec& spec) {
  SorrelStruct root("WeaponCompleteDef");
  root.ptr("szInternalName", kInline).ptr("weapDef", word(spec.with_def));
  root.ptr("szDisplayName", word(!spec.display_name.empty())).ptr("hideTags", word(!spec.hide_tags.empty()));
  root.ptr("szXAnims", word(!spec.anims.empty()));
  for (const auto& [k, v] : spec.complete_values) set_scalar(root, "WeaponCompleteDef", k, v);
  w.begin_root(root.bytes());
  w.string(spec.name);
  if (spec.with_def) {
    SorrelStruct def("WeaponDef");
    def.ptr("gunXModel", word(!spec.gun_models.empty())).ptr("worldModel", word(!spec.world_models.empty()));
    def.ptr("notetrackSoundMapKeys", word(!spec.notetrack_keys.empty()));
    def.ptr("notetrackSoundMapValues", word(!spec.notetrack_values.empty()));
    def.ptr("locationDamageMultipliers", word(spec.location_damage.has_value()));
    for (const auto& [member, alias] : spec.sounds) def.ptr(member, kInline);
    for (const auto& [k, v] : spec.def_values) set_scalar(def, "WeaponDef", k, v);
    w.data(def.bytes(), 4);
    // The WeaponDef's pointers in declaration order.
    const zs::Schema& schema = ::tosvik::tosvik_schema();
    // The order comes from the schema and not from the spec, since spec.sounds is sorted by name
    // and would put the aliases in the wrong places.
    for (const zs::Member& m : schema.type("WeaponDef")->members) {
      const std::string& n = *m.name;
      if (n == "gunXModel" && !spec.gun_models.empty()) words(w, spec.gun_models, 16);
      if (n == "worldModel" && !spec.world_models.empty()) words(w, spec.world_models, 16);
      if (n == "notetrackSoundMapKeys" && !spec.notetrack_keys.empty()) u16_array(w, spec.notetrack_keys, 16);
      if (n == "notetrackSoundMapValues" && !spec.notetrack_values.empty()) u16_array(w, spec.notetrack_values, 16);
      if (n == "locationDamageMultipliers" && spec.location_damage) {
        // Unlike the arrays above, this is written at the size given, without padding, so the spec
        // has to bring the full count.
        std::vector<std::uint8_t> b(spec.location_damage->size() * 4);
        std::memcpy(b.data(), spec.location_damage->data(), b.size());
        w.data(b, 4);
      }
      if (auto it = spec.sounds.find(n); it != spec.sounds.end()) sound(w, it->second);
    }
  }
  if (!spec.display_name.empty()) w.string(spec.display_name);
  if (!spec.hide_tags.empty()) u16_array(w, spec.hide_tags, 32);
  if (!spec.anims.empty()) {
    // An animation that is not set gets a null word and no string, which keeps words and strings
    // in step: {"idle", none, "fire"} gives inline, null, inline, 34 more nulls, then two strings.
    std::vector<std::uint32_t> ws;
    for (const auto& a : spec.anims) ws.push_back(a ? kInline : kNull);
    words(w, ws, 37);
    for (const auto& a : spec.anims)
      if (a) w.string(*a);
  }
  w.end_root();
}

}  // namespace testing::tosvik
