/*
 * Parses the embedded zone schema once per process and answers questions about it: block and asset
 * numbers, reading order, member rules, sizes, pointer tests and rule expressions. Rule
 * expressions also rest on thread-local records: element cursors and recent arrays stored by the
 * caller are what the expression hooks look up later, so both must be stored on the same thread
 * before an expression needs them. Clearing the records drops them together with the cached
 * pointer answers.
 */
#include "tosvik/zone/schema.hpp"

#include <cmath>
#include <span>
#include <unordered_map>

#include "base/panic.hpp"

#include "drelk/generic/access.hpp"
#include "drelk/schema/types.hpp"

namespace tosvik {

const zs::Schema& tosvik_schema() {
  // Function-local statics initialise once; other threads wait for the first.
  static const zs::Schema parsed = [] {
    zs::Schema s = zs::load_embedded_schema(tosvik_schema_text());
    // A reorder group goes back at max(0, min(R, p) - b); the derived
    // reading order is filled again with that rule.
    s.reorder_style = zs::ReorderStyle::Clamped;
    // Has to come after the style is set, because this call derives the order from it.
    zs::schema_prepare(s);
    return s;
  }();
  return parsed;
}

// Matching is exact and case-sensitive, so a misspelt or lower-case name lands in block 3 with no
// error, just as XFILE_BLOCK_VIRTUAL does by having no line of its own.
std::uint32_t tosvik_block_number(std::string_view name) {
  if (name == "XFILE_BLOCK_TEMP") return 0;
  if (name == "XFILE_BLOCK_PHYSICAL") return 1;
  if (name == "XFILE_BLOCK_RUNTIME") return 2;
  if (name == "XFILE_BLOCK_LARGE") return 4;
  if (name == "XFILE_BLOCK_CALLBACK") return 5;
  if (name == "XFILE_BLOCK_VERTEX") return 6;
  if (name == "XFILE_BLOCK_INDEX") return 7;
  return 3;
}

// Goes in two steps, root type to kind name through the schema, then kind name to number through
// the table: Material gives AssetMaterial, which gives 5. A miss at either step returns
// kNoAssetType, so a kind added to the schema needs a row here too.
std::uint32_t tosvik_asset_type_of(const zs::Schema& schema, std::string_view type) {
  static constexpr std::pair<std::string_view, std::uint32_t> kKinds[] = {
      {"AssetPhysPreset", 0},         {"AssetPhysCollMap", 1},   {"AssetXAnim", 2},         {"AssetXModel", 4},
      {"AssetMaterial", 5},           {"AssetPixelShader", 6},   {"AssetVertexShader", 7},  {"AssetVertexDecl", 8},
      {"AssetTechniqueSet", 9},       {"AssetImage", 10},        {"AssetSound", 11},        {"AssetSoundCurve", 12},
      {"AssetLoadedSound", 13},       {"AssetClipMapMp", 15},    {"AssetComWorld", 16},     {"AssetGameWorldSp", 17},
      {"AssetGameWorldMp", 18},       {"AssetMapEnts", 19},      {"AssetFxWorld", 20},      {"AssetGfxWorld", 21},
      {"AssetLightDef", 22},          {"AssetFont", 24},         {"AssetMenuList", 25},     {"AssetMenu", 26},
      {"AssetLocalize", 27},          {"AssetWeapon", 28},       {"AssetFx", 30},           {"AssetImpactFx", 31},
      {"AssetRawFile", 36},           {"AssetStringTable", 37},  {"AssetLeaderboard", 38},  {"AssetStructuredDataDef", 39},
      {"AssetTracer", 40},            {"AssetVehicle", 41},      {"AssetAddonMapEnts", 42},
  };
  const std::string* kind = schema.asset_kind(type);
  if (!kind) return kNoAssetType;
  for (const auto& [name, number] : kKinds)
    if (name == *kind) return number;
  return kNoAssetType;
}

std::vector<const zs::Member*> tosvik_member_order(const zs::Schema& schema, std::string_view type) {
  if (!schema.type(type)) base::panic("no entry found for key", "tosvik/zone");
  // The moved group goes back where its first-named member stood, limited to
  // the shortened order, less the group's members declared before it.
  return zs::schema_reading_order(schema, type);
}

FoundRules tosvik_member_rules(const zs::Schema& schema, const std::vector<RuleScope>& scopes, std::string_view key) {
  std::string joined;
  // Counts down from the innermost scope, so a rule close to the member hides one for the same
  // member further out. Testing i before decrementing keeps the unsigned index from wrapping and
  // lets an empty list fall through.
  for (std::size_t i = scopes.size(); i-- > 0;) {
    const RuleScope& s = scopes[i];
    const zs::Rules* rules = schema.rules_of(s.type);
    if (!rules) continue;
    std::string_view k = key;
    // With prefix data, the key buffer is looked up as data::buffer. joined is declared outside
    // this block so that the view k is still valid at the lookup.
    if (!s.prefix.empty()) {
      joined = s.prefix + "::" + std::string(key);
      k = joined;
    }
    if (auto it = rules->members.find(k); it != rules->members.end()) return {it->second, s.frame, true};
  }
  return {{}, scopes.empty() ? 0 : scopes.back().frame, false};
}

namespace {

struct ThreadRecords {
  std::unordered_map<std::string, std::uint64_t> cursors;
  std::unordered_map<std::string, std::pair<std::vector<std::uint8_t>, std::uint32_t>> arrays;
  std::unordered_map<std::string, bool> pointers;
  std::uint64_t serial = 0;  // the schema the pointer answers belong to
};
ThreadRecords& records() {
  thread_local ThreadRecords r;
  return r;
}

}  // namespace

namespace thread_records {
// serial is kept: with the map empty, no answer is left that could belong to another schema.
void clear() {
  ThreadRecords& r = records();
  r.cursors.clear();
  r.arrays.clear();
  r.pointers.clear();
}
void set_element_cursor(std::string_view type, std::uint64_t index) { records().cursors[std::string(type)] = index; }
std::optional<std::uint64_t> element_cursor(std::string_view type) {
  auto& c = records().cursors;
  auto it = c.find(std::string(type));
  if (it == c.end()) return std::nullopt;
  return it->second;
}
void record_recent_array(std::string_view name, std::vector<std::uint8_t> bytes, std::uint32_t element_size) {
  records().arrays[std::string(name)] = {std::move(bytes), element_size};
}
std::optional<std::int32_t> recent_array_element(std::string_view name, std::uint64_t index) {
  auto& a = records().arrays;
  auto it = a.find(std::string(name));
  if (it == a.end()) return std::nullopt;
  const auto& [bytes, size] = it->second;
  // Keeps index * size + 4 within 64 bits, as a wrapped offset could pass the length test below.
  // With size 8, index 2 starts at byte 16 and needs 20 bytes.
  if (size != 0 && index > (UINT64_MAX - 4) / size) return std::nullopt;
  std::uint64_t at = index * size;
  if (at + 4 > bytes.size()) return std::nullopt;
  std::uint32_t v = static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                    static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  return static_cast<std::int32_t>(v);
}
std::size_t pointer_cache_size() { return records().pointers.size(); }
}  // namespace thread_records

bool tosvik_type_holds_pointers(const zs::Schema& schema, std::string_view type) {
  ThreadRecords& r = records();
  // Answers are keyed by type name alone, so they are dropped when a schema with another serial
  // comes in.
  if (r.serial != schema.serial) {
    r.pointers.clear();
    r.serial = schema.serial;
  }
  std::string key(type);
  if (auto it = r.pointers.find(key); it != r.pointers.end()) return it->second;
  bool v = !schema.types.empty() && zs::schema_type_walk_contains(schema.types, type, 0);
  r.pointers.emplace(std::move(key), v);
  return v;
}

std::optional<std::uint32_t> prim_type_size(std::string_view name) { return zs::schema_primitive_size(name); }

zs::Layout tosvik_type_size(const zs::Schema& schema, std::string_view name) {
  // Primitives come first and are aligned to their own size; a name that is neither primitive nor
  // in the schema never reaches the layout call.
  if (auto s = prim_type_size(name)) return {*s, *s};
  const zs::TypeDef* t = schema.type(name);
  if (!t) return {4, 4};
  return zs::schema_type_layout(schema.types, name);
}

namespace {
struct Hooks final : drelk::RuleExprHooks {
  std::optional<std::uint64_t> element_cursor(std::string_view type) const override {
    return thread_records::element_cursor(type);
  }
  std::optional<std::int32_t> recent_array_element(std::string_view name, std::uint64_t index) const override {
    return thread_records::recent_array_element(name, index);
  }
};
}  // namespace

base::Result<std::int64_t> tosvik_eval_rule_expr(std::string_view expr, std::span<const EvalFrame> frames,
                                                 std::size_t current) {
  // Holds no data, so one object serves all threads; each call reads the records of the thread it
  // runs on.
  static const Hooks hooks;
  std::vector<drelk::ContextEntry> ctx;
  ctx.reserve(frames.size());
  // Entries keep the order of frames, so current picks the same struct in both.
  for (const EvalFrame& f : frames) ctx.push_back({f.type, f.bytes});
  return drelk::eval_rule_expr(tosvik_schema(), expr, ctx, current, &hooks);
}

ScalarValue tosvik_member_value(const zs::Schema& schema, std::string_view type, std::span<const std::uint8_t> raw,
                                std::string_view path) {
  drelk::MemberValue v = drelk::generic_member_value(schema, type, raw, path, /*wide_bit_fields=*/true);
  switch (v.kind) {
    case drelk::MemberValue::Kind::Integer: return {ScalarValue::Kind::Integer, v.integer, 0};
    case drelk::MemberValue::Kind::Float: return {ScalarValue::Kind::Float, 0, v.real};
    case drelk::MemberValue::Kind::Absent: break;
  }
  return {};
}

std::int64_t scalar_to_int(const ScalarValue& v) {
  if (v.kind == ScalarValue::Kind::Integer) return v.integer;
  if (v.kind == ScalarValue::Kind::Float) {
    // NaN fails both comparisons below and would reach the cast, where its result is undefined.
    if (std::isnan(v.real)) return 0;
    // As a float this literal rounds to 2^63, one above INT64_MAX. The next float down is 2^63 -
    // 2^39, which the cast can hold.
    if (v.real >= 9.2233720e18f) return INT64_MAX;
    if (v.real <= -9.2233720e18f) return INT64_MIN;
    return static_cast<std::int64_t>(v.real);
  }
  return 0;
}

float scalar_to_float(const ScalarValue& v) {
  if (v.kind == ScalarValue::Kind::Float) return v.real;
  // Integers beyond 2^24 can lose low bits: 16777217 becomes 16777216.
  if (v.kind == ScalarValue::Kind::Integer) return static_cast<float>(v.integer);
  return 0;
}

std::int64_t tosvik_member_int(const drelk::GenericStruct& s, std::string_view path) {
  return scalar_to_int(tosvik_member_value(tosvik_schema(), s.type_name, s.raw, path));
}

float tosvik_member_float(const drelk::GenericStruct& s, std::string_view path) {
  return scalar_to_float(tosvik_member_value(tosvik_schema(), s.type_name, s.raw, path));
}

}  // namespace tosvik
