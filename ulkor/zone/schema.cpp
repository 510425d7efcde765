/*
 * Answers questions about the embedded schema: asset type numbers, block numbers, member order,
 * member values and offsets. The queries that need the schema share the one parsed copy from
 * ulkor_schema.
 */
#include "ulkor/zone/schema.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "drelk/optional_zone/walk.hpp"
#include "drelk/schema/types.hpp"

namespace ulkor {

const schema::Schema& ulkor_schema() {
  // Parsed on the first call and kept for the whole run. computed_indices is set inside the lambda
  // because the finished object is const.
  static const schema::Schema parsed = [] {
    schema::Schema s = schema::load_embedded_schema(ulkor_schema_text());
    s.computed_indices = true;
    return s;
  }();
  return parsed;
}

std::uint8_t ulkor_asset_type_of_kind(std::string_view kind) {
  struct Tag {
    std::string_view name;
    std::uint8_t number;
  };
  // The numbers are positions in kAssetTypes of the zone reader, so the two tables must change
  // together. A kind not listed here gives kNotAnAsset.
  static constexpr Tag kTags[] = {
      {"AssetPhysPreset", 1},      {"AssetPhysConstraints", 2}, {"AssetDestructibleDef", 3},
      {"AssetXAnim", 4},           {"AssetXModel", 5},          {"AssetMaterial", 6},
      {"AssetTechniqueSet", 7},    {"AssetImage", 8},           {"AssetSound", 9},
      {"AssetLoadedSound", 10},    {"AssetClipMapPvs", 12},     {"AssetComWorld", 13},
      {"AssetGameWorldSp", 14},    {"AssetGameWorldMp", 15},    {"AssetMapEnts", 16},
      {"AssetGfxWorld", 17},       {"AssetLightDef", 18},       {"AssetFont", 20},
      {"AssetMenuList", 21},       {"AssetMenu", 22},           {"AssetLocalize", 23},
      {"AssetWeapon", 24},         {"AssetSoundDriverGlobals", 25}, {"AssetFx", 26},
      {"AssetImpactFx", 27},       {"AssetRawFile", 32},        {"AssetStringTable", 33},
      {"AssetPackIndex", 34},
  };
  for (const Tag& t : kTags)
    if (t.name == kind) return t.number;
  return kNotAnAsset;
}

std::uint8_t ulkor_asset_type_of(std::string_view type) {
  // Goes from struct to kind to number; LocalizeEntry ends at 23. A type without a kind and a kind
  // without a number both give kNotAnAsset.
  const std::string* kind = ulkor_schema().asset_kind(type);
  return kind ? ulkor_asset_type_of_kind(*kind) : kNotAnAsset;
}

std::uint32_t ulkor_block_number(std::string_view name) { return drelk::optional_zone::block_number(name); }

std::vector<const schema::Member*> ulkor_member_order(std::string_view type) {
  return drelk::optional_zone::member_order(ulkor_schema(), type);
}

ScalarValue ulkor_member_value(std::string_view type, std::span<const std::uint8_t> bytes, std::string_view path) {
  // A bit-field in a 64-bit unit is read from all eight bytes.
  return drelk::generic_member_value(ulkor_schema(), type, bytes, path, /*wide_bit_fields=*/true);
}

std::optional<std::uint32_t> ulkor_member_offset(std::string_view type, std::string_view member) {
  const schema::TypeDef* t = ulkor_schema().type(type);
  if (!t) return std::nullopt;
  // Looks only at the type's direct members and returns the first match. Unnamed members are
  // passed over, and an unknown type and an unknown member give the same empty result.
  for (const auto& m : t->members)
    if (m.name && *m.name == member) return m.offset;
  return std::nullopt;
}

}  // namespace ulkor
