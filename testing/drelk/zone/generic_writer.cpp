/*
 * Writes structs described by a schema into a zone, placing pointed data in the order the schema's
 * members give. A GenStruct holds raw bytes plus a list of pointed data keyed by member path.
 * write_generic_asset puts out the bytes, then write_members walks the schema and hands each path
 * that has data to write_pointee, which may call back into either of them. A struct's bytes thus
 * precede whatever its members point to.
 */
#include "testing/drelk/zone/generic_writer.hpp"

#include <stdexcept>

#include "base/env.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace testing::drelk {
namespace schema = ::drelk::zone::schema;

namespace {
const schema::Schema& S() { return ::drelk::zone::zone_schema(); }

std::string join(std::string_view prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : std::string(prefix) + "::" + std::string(name);
}

// Element count of the combined dimensions: {2, 3} gives 6. No dimensions give 1, and so does a
// zero dimension, so the callers' loops run at least once.
std::uint64_t product(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b = {}) {
  std::uint64_t p = 1;
  for (auto d : a) p *= d;
  for (auto d : b) p *= d;
  return p == 0 ? 1 : p;
}

const GenData* find(const GenStruct& s, const std::string& path) {
  for (const auto& [k, v] : s.pointers)
    if (k == path) return &v;
  return nullptr;
}

const schema::Rules* rules_of(std::string_view type) { return S().rules_of(type); }

bool has_arraysize(std::string_view type) {
  const auto* r = rules_of(type);
  if (!r) return false;
  for (const auto& [k, v] : r->members)
    if (v.arraysize) return true;
  return false;
}

// The rule scope as the reader keeps it: (type, path prefix), innermost last.
using Scope = std::vector<std::pair<std::string, std::string>>;

void write_members(ZoneWriter& w, const GenStruct& s, std::string_view type, const std::string& data_prefix,
                   Scope scope);

// Looks from the innermost type outwards for a rule on the member's path relative to that type.
// served receives the type whose rule matched, or the innermost type when none did; write_members
// uses it to look for rules on single array elements.
const schema::MemberRules* rules_in_scope(const Scope& scope, std::string_view name, std::string* served) {
  for (std::size_t i = scope.size(); i-- > 0;) {
    const auto* r = rules_of(scope[i].first);
    if (!r) continue;
    auto it = r->members.find(join(scope[i].second, name));
    if (it != r->members.end()) {
      *served = scope[i].first;
      return &it->second;
    }
  }
  *served = scope.empty() ? std::string() : scope.back().first;
  return nullptr;
}

// The pointed data of one pointer, mirroring the reader's cases.
void write_pointee(ZoneWriter& w, const GenData& d, std::uint32_t depth, const schema::ResolvedType& pointee,
                   const schema::Member& member, const schema::MemberRules* rules) {
  // The string and asset kinds return before the block push further down, so a rule's block
  // applies to structs and raw bytes alone.
  if (d.kind == GenData::Kind::String) {
    w.string(d.text);
    return;
  }
  if (d.kind == GenData::Kind::Strings) {
    // The whole word table comes first, then the strings that are present; a missing one has a
    // zero word and no data.
    std::vector<std::uint8_t> words;
    for (const auto& s : d.strings)
      for (int k = 0; k < 4; ++k) words.push_back(s ? 0xFF : 0);
    w.data(words, 4);
    for (const auto& s : d.strings)
      if (s) w.string(*s);
    return;
  }
  if (d.kind == GenData::Kind::Asset) {
    // The slot comes just before the asset and goes with the kInsert word that point() stored for
    // it.
    if (d.assets.at(0)->insert) w.insert_slot();
    write_generic_asset(w, *d.assets.at(0));
    return;
  }
  if (d.kind == GenData::Kind::Assets) {
    std::vector<std::uint8_t> words;
    for (const auto& a : d.assets) {
      std::uint32_t word = !a ? kNull : a->insert ? kInsert : kInline;
      for (int k = 0; k < 4; ++k) words.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
    }
    w.data(words, 4);
    for (const auto& a : d.assets)
      if (a) {
        if (a->insert) w.insert_slot();
        write_generic_asset(w, *a);
      }
    return;
  }
  const bool pushed = rules && rules->block;
  if (pushed) w.push_block(schema::block_number_of_name(*rules->block));
  if (depth >= 2) {
    // One pointer word per struct, then each struct as a depth-1 pointee.
    std::vector<std::uint8_t> words(4 * d.structs.size(), 0xFF);
    w.data(words, 4);
    for (const GenStruct& s : d.structs) {
      GenData one = GenData::of_structs({s});
      write_pointee(w, one, 1, pointee, member, rules);
    }
  } else {
    // Alignment starts from the type, a forced value on the pointee replaces it, and a numeric
    // allocalign rule wins over both; zero becomes 1.
    schema::Layout layout = schema::schema_type_layout(S().types, pointee.name);
    std::uint32_t align = pointee.force_align.value_or(layout.align);
    if (rules && rules->allocalign)
      if (auto a = base::parse_u32(*rules->allocalign)) align = *a;
    if (align == 0) align = 1;
    const bool compound = schema::schema_is_compound(S().types, pointee.name);
    if (d.kind == GenData::Kind::Bytes) {
      w.data(d.bytes, align);
    } else if (compound && d.structs.size() == 1 && has_arraysize(pointee.name)) {
      // A lone struct with an arraysize rule among its members goes out with any bytes tail()
      // added, and its members are walked without the check used below.
      w.data(d.structs[0].bytes.bytes(), align);
      write_members(w, d.structs[0], pointee.name, "", {});
    } else {
      // The array is laid out as one run and the structs' pointed data follows in turn;
      // interleaving them would break up the array.
      std::vector<std::uint8_t> all;
      for (const GenStruct& s : d.structs) all.insert(all.end(), s.bytes.bytes().begin(), s.bytes.bytes().end());
      w.data(all, align);
      const bool walk = schema::schema_type_walk_contains(S().types, pointee.name) && pointee.dims.empty() &&
                        member.pointee_arr.empty();
      if (walk)
        for (const GenStruct& s : d.structs) write_members(w, s, pointee.name, "", {});
    }
  }
  if (pushed) w.pop_block();
}

// The members of a struct (or of a nested struct at `data_prefix`), in reading order.
void write_members(ZoneWriter& w, const GenStruct& s, std::string_view type, const std::string& data_prefix,
                   Scope scope) {
  if (!schema::schema_type_walk_contains(S().types, type)) return;
  // scope is passed by value, so this entry is gone when the call returns and sibling members do
  // not see it.
  scope.emplace_back(std::string(type), std::string());
  for (const schema::Member* m : schema::schema_members_in_order(S(), type)) {
    schema::ResolvedType rt = schema::schema_resolve_type(S().types, m->type);
    const std::uint32_t depth = m->ptr + rt.ptr;
    const std::string name = m->name ? *m->name : std::string();
    if (depth == 0) {
      if (!schema::schema_is_compound(S().types, rt.name) || !schema::schema_type_walk_contains(S().types, rt.name))
        continue;
      // An embedded struct's bytes are already part of its parent, so this only descends to its
      // pointers. Rule paths get the bare member name while data paths carry the index: for
      // element 1 of a two-element member foo, rules see foo and data foo[1].
      Scope inner = scope;
      if (!m->anon)
        for (auto& e : inner) e.second = join(e.second, name);
      std::uint64_t n = product(m->arr, rt.dims);
      for (std::uint64_t i = 0; i < n; ++i) {
        std::string p = m->anon ? data_prefix : join(data_prefix, n > 1 ? name + "[" + std::to_string(i) + "]" : name);
        write_members(w, s, rt.name, p, inner);
      }
      continue;
    }
    std::string served;
    const schema::MemberRules* member_rules = rules_in_scope(scope, name, &served);
    std::uint64_t n = product(m->arr);
    for (std::uint64_t i = 0; i < n; ++i) {
      std::string elem = m->arr.empty() ? join(data_prefix, name) : join(data_prefix, name + "[" + std::to_string(i) + "]");
      const GenData* d = find(s, elem);
      if (!d) continue;
      const schema::MemberRules* rules = member_rules;
      // A rule written for one element, such as foo[1], replaces the rule for the whole member.
      if (!m->arr.empty())
        if (const auto* r = rules_of(served)) {
          auto it = r->members.find(name + "[" + std::to_string(i) + "]");
          if (it != r->members.end()) rules = &it->second;
        }
      write_pointee(w, *d, depth, rt, *m, rules);
    }
  }
}

}  // namespace

GenStruct::GenStruct(std::string_view t) : type(t), bytes(t) {}

// Sets the pointer word and records the data together, so that write_members finds data for the
// word set here.
GenStruct& GenStruct::point(std::string_view path, GenData data) {
  bytes.ptr(path, data.kind == GenData::Kind::Asset && data.assets.at(0)->insert ? kInsert : kInline);
  pointers.push_back(Pointer{std::string(path), std::move(data)});
  return *this;
}
GenStruct& GenStruct::text(std::string_view path, std::string_view s) { return point(path, GenData::of_string(std::string(s))); }
GenStruct& GenStruct::tail(std::span<const std::uint8_t> extra) {
  bytes.mutable_bytes().insert(bytes.mutable_bytes().end(), extra.begin(), extra.end());
  return *this;
}

GenData GenData::of_structs(std::vector<GenStruct> s) {
  GenData d;
  d.kind = Kind::Structs;
  d.structs = std::move(s);
  return d;
}
GenData GenData::of_bytes(std::vector<std::uint8_t> b) {
  GenData d;
  d.kind = Kind::Bytes;
  d.bytes = std::move(b);
  return d;
}
GenData GenData::of_string(std::string s) {
  GenData d;
  d.kind = Kind::String;
  d.text = std::move(s);
  return d;
}
GenData GenData::of_strings(std::vector<std::optional<std::string>> s) {
  GenData d;
  d.kind = Kind::Strings;
  d.strings = std::move(s);
  return d;
}
// The one asset is stored as the first entry of assets, which point() and write_pointee read with
// at(0).
GenData GenData::of_asset(GenAsset a) {
  GenData d;
  d.kind = Kind::Asset;
  d.assets.push_back(std::make_shared<GenAsset>(std::move(a)));
  return d;
}
// A null entry is allowed and becomes a null word with no asset behind it.
GenData GenData::of_assets(std::vector<std::shared_ptr<GenAsset>> a) {
  GenData d;
  d.kind = Kind::Assets;
  d.assets = std::move(a);
  return d;
}

// Throws std::invalid_argument for a type the schema lacks, before anything of this asset is
// written.
void write_generic_asset(ZoneWriter& w, const GenAsset& asset) {
  const std::string& type = asset.value.type;
  const schema::TypeDef* def = S().type(type);
  if (!def) throw std::invalid_argument("no schema type " + type);
  const auto* rules = rules_of(type);
  // A type whose rule names block 0 has its own bytes there and its pointed data in block 4, hence
  // the two pushes and two pops.
  const bool temp = rules && rules->type.block && schema::block_number_of_name(*rules->type.block) == 0;
  std::uint32_t align = std::max<std::uint32_t>(def->align, 1);
  if (rules && rules->type.allocalign) align = std::max<std::uint32_t>(*rules->type.allocalign, 1);
  if (temp) w.push_block(0);
  w.data(asset.value.bytes.bytes(), align);
  if (temp) w.push_block(4);
  write_members(w, asset.value, type, "", {});
  if (temp) {
    w.pop_block();
    w.pop_block();
  }
}

}  // namespace testing::drelk
