#include "ulkor/zone/schema.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "drelk/schema/types.hpp"

namespace ulkor {

const schema::Schema& ulkor_schema() {
  static const schema::Schema parsed = schema::load_embedded_schema(ulkor_schema_text());
  return parsed;
}

std::uint8_t ulkor_asset_type_of_kind(std::string_view kind) {
  struct Tag {
    std::string_view name;
    std::uint8_t number;
  };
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
  const std::string* kind = ulkor_schema().asset_kind(type);
  return kind ? ulkor_asset_type_of_kind(*kind) : kNotAnAsset;
}

std::uint32_t ulkor_block_number(std::string_view name) {
  static constexpr std::string_view kNames[] = {"XFILE_BLOCK_TEMP",    "XFILE_BLOCK_RUNTIME",
                                                "XFILE_BLOCK_LARGE_RUNTIME", "XFILE_BLOCK_PHYSICAL_RUNTIME",
                                                "XFILE_BLOCK_VIRTUAL", "XFILE_BLOCK_LARGE",
                                                "XFILE_BLOCK_PHYSICAL"};
  for (std::uint32_t i = 0; i < 7; ++i)
    if (kNames[i] == name) return i;
  return 4;
}

std::vector<const schema::Member*> ulkor_member_order(std::string_view type) {
  const schema::Schema& s = ulkor_schema();
  const schema::TypeDef* t = s.type(type);
  if (!t) base::panic("no entry found for key", "ulkor/zone/schema");
  std::vector<const schema::Member*> order;
  for (const auto& m : t->members) order.push_back(&m);
  const schema::Rules* rules = s.rules_of(type);
  if (!rules || !rules->type.reorder) return order;
  std::vector<std::string> list;
  for (const auto& n : *rules->type.reorder)
    if (n != "...") list.push_back(n);
  if (list.empty()) return order;
  auto named = [&](std::string_view n) {
    return std::find_if(order.begin(), order.end(), [&](const schema::Member* m) { return m->name && *m->name == n; });
  };
  auto first = named(list[0]);
  if (first == order.end()) return order;
  const std::size_t p = static_cast<std::size_t>(first - order.begin());
  std::size_t before = 0;
  for (std::size_t i = 0; i < p; ++i)
    if (order[i]->name && std::find(list.begin(), list.end(), *order[i]->name) != list.end()) ++before;
  std::vector<const schema::Member*> moved;
  for (const auto& n : list)
    if (auto it = named(n); it != order.end() && std::find(moved.begin(), moved.end(), *it) == moved.end())
      moved.push_back(*it);
  schema::drop_named_members(order, list);
  const std::size_t at = std::min(order.size(), p >= before ? p - before : 0);
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
  return order;
}

ScalarValue ulkor_member_value(std::string_view type, std::span<const std::uint8_t> bytes, std::string_view path) {
  return drelk::generic_member_value(ulkor_schema(), type, bytes, path);
}

std::optional<std::uint32_t> ulkor_member_offset(std::string_view type, std::string_view member) {
  const schema::TypeDef* t = ulkor_schema().type(type);
  if (!t) return std::nullopt;
  for (const auto& m : t->members)
    if (m.name && *m.name == member) return m.offset;
  return std::nullopt;
}

}  // namespace ulkor
