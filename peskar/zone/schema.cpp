/*
 * Parses the embedded schema once, adjusts it, and answers questions about Grenmark's structs from
 * it. An asset type is found in two steps, from struct name to the schema's kind and from kind to
 * number. Member reads take a struct's raw bytes and look up the layout in that same schema.
 */
#include "peskar/zone/schema.hpp"

namespace peskar {

const drelk::zone::schema::Schema& peskar_schema() {
  // The changes are made inside the initialiser, so no caller sees the schema without them, and a
  // first use from several threads still builds it once.
  static const drelk::zone::schema::Schema parsed = [] {
    drelk::zone::schema::Schema s = drelk::zone::schema::load_embedded_schema(peskar_schema_text());
    s.computed_indices = true;
    // The document gives item windows no rule for their name: it is text.
    s.rules["windowDef_t"].members["name"].string = true;
    return s;
  }();
  return parsed;
}

std::uint8_t peskar_asset_type_of_kind(std::string_view kind) {
  struct Tag {
    std::string_view name;
    std::uint8_t number;
  };
  // The numbers must match the positions in the reader's asset table. No kind gives 0, 11, 19, 25,
  // 26 or 30 to 35.
  static constexpr Tag kTags[] = {
      {"AssetPhysPreset", 1},     {"AssetPhysConstraints", 2}, {"AssetDestructibleDef", 3}, {"AssetXAnim", 4},
      {"AssetXModel", 5},         {"AssetMaterial", 6},        {"AssetTechniqueSet", 7},    {"AssetImage", 8},
      {"AssetSoundBank", 9},      {"AssetSoundPatch", 10},     {"AssetClipMapPvs", 12},     {"AssetComWorld", 13},
      {"AssetGameWorldSp", 14},   {"AssetGameWorldMp", 15},    {"AssetMapEnts", 16},        {"AssetGfxWorld", 17},
      {"AssetLightDef", 18},      {"AssetFont", 20},           {"AssetMenuList", 21},       {"AssetMenu", 22},
      {"AssetLocalize", 23},      {"AssetWeapon", 24},         {"AssetSoundDriverGlobals", 27}, {"AssetFx", 28},
      {"AssetImpactFx", 29},      {"AssetRawFile", 36},        {"AssetStringTable", 37},    {"AssetPackIndex", 38},
      {"AssetXGlobals", 39},      {"AssetDDL", 40},            {"AssetGlasses", 41},        {"AssetEmblemSet", 42},
  };
  for (const Tag& t : kTags)
    if (t.name == kind) return t.number;
  // 255 lies outside the 43 types, so it can't be taken for a real one.
  return 255;
}

std::uint8_t peskar_asset_type_of(std::string_view type) {
  const std::string* kind = peskar_schema().asset_kind(type);
  return kind ? peskar_asset_type_of_kind(*kind) : 255;
}

drelk::MemberValue peskar_member_value(std::string_view type, std::span<const std::uint8_t> bytes,
                                       std::string_view path) {
  // A bit-field in a 64-bit unit is read from all eight bytes.
  return drelk::generic_member_value(peskar_schema(), type, bytes, path, /*wide_bit_fields=*/true);
}

std::int64_t peskar_get_int(const drelk::GenericStruct& s, std::string_view path) {
  return drelk::member_value_to_int(peskar_member_value(s.type_name, s.raw, path));
}

}  // namespace peskar
