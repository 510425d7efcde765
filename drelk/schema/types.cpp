/*
 * Answers questions about a schema's types by name, and computes once the tables that spare
 * readers from asking again. Lookups go through the typedef chain first, since the tests for
 * compounds and pointers look only at the entry they are given. schema_prepare runs the slower
 * functions over the whole type table and stores their answers in the schema, in an order where
 * later tables read earlier ones. The accessors after it read those tables. The functions at the
 * end turn asset kind and block names into numbers.
 */
#include "drelk/schema/types.hpp"

#include <atomic>

#include <algorithm>

#include "base/utf8.hpp"

namespace drelk::zone::schema {

std::optional<std::uint32_t> schema_primitive_size(std::string_view n) {
  // Switching on the length first leaves at most a few text comparisons per lookup. A new name
  // must go under the case of its own length or it will not be found.
  switch (n.size()) {
    case 3:
      if (n == "int") return 4;
      break;
    case 4:
      if (n == "char" || n == "bool" || n == "void") return 1;
      if (n == "uint" || n == "long") return 4;
      break;
    case 5:
      if (n == "uchar") return 1;
      if (n == "short") return 2;
      if (n == "float") return 4;
      break;
    case 6:
      if (n == "int8_t") return 1;
      if (n == "ushort") return 2;
      if (n == "double") return 8;
      break;
    case 7:
      if (n == "uint8_t") return 1;
      if (n == "int16_t") return 2;
      if (n == "int32_t") return 4;
      if (n == "int64_t" || n == "__int64") return 8;
      break;
    case 8:
      if (n == "uint16_t") return 2;
      if (n == "uint32_t") return 4;
      if (n == "uint64_t") return 8;
      break;
    default:
      break;
  }
  return std::nullopt;
}

Layout schema_type_layout(const NameMap<TypeDef>& types, std::string_view name) {
  // Primitives come before the table, so a schema entry with a primitive's name does not change
  // its layout. Their alignment equals their size.
  if (auto s = schema_primitive_size(name)) return {*s, *s};
  auto it = types.find(name);
  // An entry without an alignment loads as 0; raising it to 1 gives callers a value they can round
  // or divide by.
  if (it != types.end()) return {it->second.size, std::max<std::uint32_t>(it->second.align, 1)};
  return {4, 4};
}

ResolvedType schema_resolve_type(const NameMap<TypeDef>& types, std::string_view name) {
  ResolvedType r;
  r.name = std::string(name);
  // Bounded: a schema with a typedef cycle must not hang the reader.
  for (int guard = 0; guard < 64; ++guard) {
    auto it = types.find(r.name);
    if (it == types.end() || it->second.kind_tag != Kind::Typedef) break;
    const TypeDef& t = it->second;
    r.ptr += t.ptr;
    // Outer dimensions come first: a typedef of 2 over a typedef of 3 gives {2, 3}.
    r.dims.insert(r.dims.end(), t.arr.begin(), t.arr.end());
    // The first alignment met wins, so an outer typedef overrides the ones it is built on.
    if (!r.force_align) r.force_align = t.force_align;
    r.name = t.of.value_or(std::string());
    // Whatever lies below a pointer describes the pointee, so its dimensions and alignment must
    // not be mixed in. The name left here may therefore itself be a typedef.
    if (t.ptr != 0) break;
  }
  return r;
}

// Looks at this one entry and does not follow typedefs, so a typedef of a struct answers false;
// resolve the name first.
bool schema_is_compound(const NameMap<TypeDef>& types, std::string_view name) {
  auto it = types.find(name);
  return it != types.end() && (it->second.kind_tag == Kind::Struct || it->second.kind_tag == Kind::Union);
}

const Rules* schema_type_rules(const NameMap<Rules>& rules, std::string_view name) {
  auto it = rules.find(name);
  return it == rules.end() ? nullptr : &it->second;
}

void drop_named_members(std::vector<const Member*>& members, const std::vector<std::string>& names) {
  if (members.empty() || names.empty()) return;
  std::erase_if(members, [&](const Member* m) {
    // A nameless member compares as empty text, so it is dropped only if the list holds an empty
    // name.
    std::string_view n = m->name ? std::string_view(*m->name) : std::string_view();
    return std::find(names.begin(), names.end(), n) != names.end();
  });
}

bool schema_type_walk_contains(const NameMap<TypeDef>& types, std::string_view name, std::uint32_t depth) {
  // The limit ends the recursion for a type that embeds itself, at the price of answering false
  // for a pointer nested deeper than 16 levels.
  if (depth > 16) return false;
  auto it = types.find(name);
  if (it == types.end() || it->second.members.empty()) return false;
  for (const Member& m : it->second.members) {
    ResolvedType r = schema_resolve_type(types, m.type);
    // A pointer may be written on the member or hidden in its typedef, so both counts are added.
    // Only nested structs and unions are then searched; what a pointer leads to is not.
    if (m.ptr + r.ptr != 0) return true;
    if (schema_is_compound(types, r.name) && schema_type_walk_contains(types, r.name, depth + 1)) return true;
  }
  return false;
}

namespace {
std::optional<MemberAt> find_member(const Schema& schema, std::string_view type, std::string_view member, int depth) {
  if (depth > 32) return std::nullopt;
  const TypeDef* t = schema.type(type);
  if (!t) return std::nullopt;
  for (const Member& m : t->members) {
    if (m.name && !m.anon) {
      if (*m.name == member) return MemberAt{&m, m.offset};
      // A named, ordinary member is not searched inside: its fields belong to its own type and are
      // not reachable by bare name from here.
      continue;
    }
    if (m.name && *m.name == member) return MemberAt{&m, m.offset};
    ResolvedType r = schema_resolve_type(schema.types, m.type);
    // The inner offset counts from the start of the nested type, so the member's own is added: a
    // field at 4 inside an anonymous union at 8 is reported at 12.
    if (auto inner = find_member(schema, r.name, member, depth + 1))
      return MemberAt{inner->member, m.offset + inner->offset};
  }
  return std::nullopt;
}
}  // namespace

std::optional<MemberAt> schema_member_offset(const Schema& schema, std::string_view type, std::string_view member) {
  return find_member(schema, type, member, 0);
}

std::vector<const Member*> schema_members_in_order(const Schema& schema, std::string_view type) {
  return schema_members_in_order(schema, type, schema.reorder_style);
}

std::vector<const Member*> schema_members_in_order(const Schema& schema, std::string_view type, ReorderStyle style) {
  std::vector<const Member*> order;
  const TypeDef* t = schema.type(type);
  if (!t) return order;
  // The result points into the type's own member list, so it is valid only while that list stays
  // unchanged.
  for (const Member& m : t->members) order.push_back(&m);
  const Rules* rules = schema.rules_of(type);
  if (!rules || !rules->type.reorder) return order;
  const auto& list = *rules->type.reorder;
  auto name_of = [](const Member* m) { return m->name ? std::string_view(*m->name) : std::string_view(); };
  std::size_t g = 0;
  // Groups are applied one after another, each to the order the previous one left. The separator
  // is stepped over before the empty-group test, so a leading, doubled or trailing "|" is harmless
  // and the loop still advances.
  while (g <= list.size()) {
    std::vector<std::string_view> group;
    while (g < list.size() && list[g] != "|") {
      if (list[g] != "...") group.push_back(list[g]);
      ++g;
    }
    ++g;  // past "|" (or the end)
    if (group.empty()) continue;
    auto first = std::find_if(order.begin(), order.end(), [&](const Member* m) { return m->name && name_of(m) == group[0]; });
    // The first listed name fixes the place, so when no member has it the whole group is skipped.
    // Later names that match nothing are merely left out.
    if (first == order.end()) continue;
    std::size_t p = static_cast<std::size_t>(first - order.begin());
    std::size_t before = 0;
    // Group members ahead of the first-listed one are about to leave the order, which shifts the
    // place to the left by their number.
    for (std::size_t i = 0; i < p; ++i)
      if (order[i]->name && std::find(group.begin(), group.end(), name_of(order[i])) != group.end()) ++before;
    std::vector<const Member*> moved;
    for (std::string_view n : group)
      for (const Member* m : order)
        if (m->name && name_of(m) == n && std::find(moved.begin(), moved.end(), m) == moved.end()) {
          moved.push_back(m);
          break;
        }
    std::vector<const Member*> rest;
    for (const Member* m : order)
      if (std::find(moved.begin(), moved.end(), m) == moved.end()) rest.push_back(m);
    // Base: the first listed member's place less the listed members before
    // it. Clamped: that place first limited to the remaining count.
    std::size_t at = style == ReorderStyle::Clamped ? std::min(rest.size(), p) : p;
    // Clamping can make the place smaller than the number to take off. With members a, b, c, x and
    // group c, a, b, one member remains, so 2 is limited to 1 while before is 2; the test gives 0
    // where the unsigned subtraction would wrap.
    at = at >= before ? at - before : 0;
    at = std::min(at, rest.size());
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
    order = std::move(rest);
  }
  return order;
}

void schema_prepare(Schema& schema) {
  static std::atomic<std::uint64_t> serials{0};
  // Counting starts at 1, so 0 still means a schema that was never prepared. Preparing again gives
  // a new number, which makes caches keyed on the old one miss.
  schema.serial = ++serials;
  schema.holds_pointers.clear();
  schema.reading_order.clear();
  schema.has_arraysize.clear();
  // This loop must finish for all types before the member loop below, which looks up the pointer
  // answer of other types, whatever their place in the map.
  for (const auto& [name, def] : schema.types) {
    schema.holds_pointers.emplace(name, schema_type_walk_contains(schema.types, name));
    std::vector<std::uint32_t> idx;
    // The subtraction yields an index because the ordered pointers address this same member list.
    // Indices, unlike the pointers, do not depend on where the list is stored.
    for (const Member* m : schema_members_in_order(schema, name))
      idx.push_back(static_cast<std::uint32_t>(m - def.members.data()));
    schema.reading_order.emplace(name, std::move(idx));
  }
  for (const auto& [name, rules] : schema.rules) {
    bool any = false;
    for (const auto& [k, v] : rules.members) any = any || v.arraysize.has_value();
    schema.has_arraysize.emplace(name, any);
  }
  schema.member_info.clear();
  schema.walk_order.clear();
  for (const auto& [name, def] : schema.types) {
    std::vector<MemberInfo> infos;
    const Rules* rules = schema.rules_of(name);
    for (const Member& m : def.members) {
      MemberInfo info;
      if (rules && m.name)
        if (auto it = rules->members.find(*m.name); it != rules->members.end()) info.own_rules = &it->second;
      // Only dimensions written on the member count, not those from its typedef. They are
      // flattened: a member m of [2][3] is looked up as "m[0]" to "m[5]".
      if (rules && m.name && !m.arr.empty()) {
        std::uint64_t n = 1;
        for (std::uint32_t d : m.arr) n = std::min<std::uint64_t>(n * d, 1ull << 40);
        // Element rules only for the counts a struct can hold; a larger array keeps the lookup by name.
        if (n <= 4096) {
          std::vector<const MemberRules*> per(static_cast<std::size_t>(n), nullptr);
          bool any = false;
          for (std::size_t i = 0; i < per.size(); ++i)
            if (auto it = rules->members.find(*m.name + "[" + std::to_string(i) + "]"); it != rules->members.end())
              per[i] = &it->second, any = true;
          if (any) info.element_rules = std::move(per);
        }
      }
      info.resolved = schema_resolve_type(schema.types, m.type);
      info.depth = m.ptr + info.resolved.ptr;
      // The compound test must come first: at() throws for a name without an entry, and a struct
      // or union found in the type table has one from the loop above.
      info.walk = info.depth != 0 || (schema_is_compound(schema.types, info.resolved.name) &&
                                      schema.holds_pointers.at(info.resolved.name));
      const std::string& pointee = info.resolved.name;
      info.pointee_is_char = pointee == "char";
      info.pointee_asset_type = schema_asset_type(schema, pointee);
      const Layout layout = schema_type_layout(schema.types, pointee);
      info.pointee_size = layout.size;
      info.pointee_align = layout.align;
      info.pointee_compound = schema_is_compound(schema.types, pointee);
      info.pointee_has_arraysize = schema_has_arraysize(schema, pointee);
      info.pointee_holds_pointers = schema_holds_pointers(schema, pointee);
      infos.push_back(std::move(info));
    }
    // Filtering the full reading order keeps the walked members in that order. This has to happen
    // before infos is moved into its table.
    std::vector<std::uint32_t> walk;
    for (std::uint32_t i : schema.reading_order.at(name))
      if (infos[i].walk) walk.push_back(i);
    schema.walk_order.emplace(name, std::move(walk));
    schema.member_info.emplace(name, std::move(infos));
  }
  // Built last, since the plan is derived from the schema and the tables above are complete only
  // now.
  schema.read_plan = build_read_plan(schema);
}

bool schema_holds_pointers(const Schema& schema, std::string_view type) {
  auto it = schema.holds_pointers.find(type);
  if (it != schema.holds_pointers.end()) return it->second;
  return schema_type_walk_contains(schema.types, type);
}

const std::vector<std::uint32_t>* schema_reading_order_indices(const Schema& schema, std::string_view type) {
  auto it = schema.reading_order.find(type);
  return it == schema.reading_order.end() ? nullptr : &it->second;
}

const std::vector<MemberInfo>* schema_member_info(const Schema& schema, std::string_view type) {
  auto it = schema.member_info.find(type);
  return it == schema.member_info.end() ? nullptr : &it->second;
}

// Only types with rules get an entry, so a missing name reads as false and nothing is computed for
// it.
bool schema_has_arraysize(const Schema& schema, std::string_view type) {
  auto it = schema.has_arraysize.find(type);
  return it != schema.has_arraysize.end() && it->second;
}

std::vector<const Member*> schema_reading_order(const Schema& schema, std::string_view type) {
  auto it = schema.reading_order.find(type);
  const TypeDef* def = schema.type(type);
  // Without a stored order, as before preparation, the order is worked out afresh; an unknown type
  // then gives an empty list.
  if (it == schema.reading_order.end() || !def) return schema_members_in_order(schema, type);
  std::vector<const Member*> out;
  out.reserve(it->second.size());
  for (std::uint32_t i : it->second) out.push_back(&def->members[i]);
  return out;
}

std::optional<std::uint32_t> asset_kind_number(std::string_view kind) {
  struct Tag {
    std::string_view name;
    std::uint32_t number;
  };
  // Numbers are written out because they have gaps, for example at 10 and 18, so a position in the
  // table cannot stand in for them.
  static constexpr Tag kTags[] = {
      {"AssetPhysPreset", 1},    {"AssetXAnim", 2},      {"AssetXModel", 3},       {"AssetMaterial", 4},
      {"AssetTechniqueSet", 5},  {"AssetImage", 6},      {"AssetSound", 7},        {"AssetSoundCurve", 8},
      {"AssetLoadedSound", 9},   {"AssetClipMapPvs", 11}, {"AssetComWorld", 12},   {"AssetGameWorldSp", 13},
      {"AssetGameWorldMp", 14},  {"AssetMapEnts", 15},   {"AssetGfxWorld", 16},    {"AssetLightDef", 17},
      {"AssetFont", 19},         {"AssetMenuList", 20},  {"AssetMenu", 21},        {"AssetLocalize", 22},
      {"AssetWeapon", 23},       {"AssetFx", 25},        {"AssetImpactFx", 26},    {"AssetRawFile", 31},
      {"AssetStringTable", 32},
  };
  for (const Tag& t : kTags)
    if (t.name == kind) return t.number;
  return std::nullopt;
}

// Goes in two steps: "WeaponDef" gives the kind "AssetWeapon", which gives 23.
std::optional<std::uint32_t> schema_asset_type(const Schema& schema, std::string_view type) {
  const std::string* kind = schema.asset_kind(type);
  if (!kind) return std::nullopt;
  return asset_kind_number(*kind);
}

std::uint32_t block_number_of_name(std::string_view name) {
  // The position is the block number, so the order must not change and the loop bound must match
  // the length. An unknown name gives 4, the same as XFILE_BLOCK_VIRTUAL, so callers cannot tell
  // the two apart.
  static constexpr std::string_view kNames[] = {
      "XFILE_BLOCK_TEMP",    "XFILE_BLOCK_RUNTIME", "XFILE_BLOCK_LARGE_RUNTIME", "XFILE_BLOCK_PHYSICAL_RUNTIME",
      "XFILE_BLOCK_VIRTUAL", "XFILE_BLOCK_LARGE",   "XFILE_BLOCK_PHYSICAL",      "XFILE_BLOCK_VERTEX",
      "XFILE_BLOCK_INDEX"};
  for (std::uint32_t i = 0; i < 9; ++i)
    if (kNames[i] == name) return i;
  return 4;
}

bool is_never(std::string_view condition) {
  // The plain search spares most texts the trimming. A longer condition that merely contains the
  // word passes it but fails the exact comparison.
  if (condition.find("never") == std::string_view::npos) return false;
  return base::trim_unicode(condition) == "never";
}

}  // namespace drelk::zone::schema
