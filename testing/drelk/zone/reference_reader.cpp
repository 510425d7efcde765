// The schema-driven reader as it stood before its read plans: each struct's
// rules looked up by name in the scope and its rule texts interpreted on
// every read. Kept as the reference the planned reader is compared against.
#include "testing/drelk/zone/reference_reader.hpp"

#include <algorithm>

#include "base/env.hpp"
#include "base/panic.hpp"
#include "drelk/zone/walk.hpp"

namespace testing::drelk::reference {
using namespace ::drelk;
using ::drelk::zone::schema::Kind;
using ::drelk::zone::schema::Member;
using ::drelk::zone::schema::MemberRules;
using ::drelk::zone::schema::ResolvedType;
using ::drelk::zone::schema::Schema;
using ::drelk::zone::schema::TypeDef;

namespace {

// A place in the zone, held as a block number, a position and an offset within the block. The
// address is only meaningful where `has_address` is set, so callers pass the two on together.
struct ZoneLocation {
  bool has_address = false;
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  // Position and offset move by the same distance, so both keep naming the same byte; the offset
  // sum is cut to 32 bits. The third word of a pointer table is `plus(8)`.
  ZoneLocation plus(std::uint64_t d) const {
    return {has_address, block, position + d, static_cast<std::uint32_t>(offset + d)};
  }
  std::uint32_t address() const { return zone_address(block, offset); }
};
// One enclosing struct in the search for rules. `prefix` is the member path from that struct down
// to the one being read: with prefix `a::b`, its rule for member `c` is under `a::b::c`.
// `context_index` picks the entry of the read context that the rule's expressions are evaluated
// against.
struct ScopeEntry {
  std::string_view type;
  std::string prefix;
  std::size_t context_index = 0;
  const ::drelk::zone::schema::Rules* rules = nullptr;
};
using ReadContext = std::vector<ContextEntry>;
using RuleScope = std::vector<ScopeEntry>;
// The answer of a rule search. `rules` is null when no enclosing struct has an entry for the
// member; `served_type` names the struct whose table answered, which is where rules for single
// array elements are looked up.
struct ScopedRules {
  const MemberRules* rules = nullptr;
  std::size_t context_index = 0;
  std::string_view served_type;
};
// One instance read in place, with where it starts after alignment. `raw` can be longer or shorter
// than the schema size when a trailing array was sized from the data.
struct InlineStruct {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> raw;
};

// Declared early because reading is a cycle: `ref_read_members` hands each pointer member to
// `ref_read_pointer_member`, that calls `ref_read_pointer` for each slot, and this reads the
// target and walks its members again.
base::Result<GenericValue> ref_read_pointer(ZoneReader& r, ZonePointer p, std::uint32_t depth,
                                            const ResolvedType& pointee, const Member& member,
                                            const MemberRules& rules, bool use_count, std::size_t ci,
                                            const ZoneLocation& slot, ReadContext& ctx,
                                            const ::drelk::zone::schema::MemberInfo* info = nullptr);
base::Result<GenericValue> ref_read_pointer_member(ZoneReader& r, const Member& member, const ScopedRules& sr,
                                                   std::span<const std::uint8_t> raw, const ZoneLocation& loc,
                                                   ReadContext& ctx, const ResolvedType* resolved = nullptr,
                                                   const ::drelk::zone::schema::MemberInfo* info = nullptr,
                                                   std::string_view owner = {});

using zone::schema::Kind;
using zone::schema::Member;
using zone::schema::MemberRules;
using zone::schema::ResolvedType;
using zone::schema::Schema;
using zone::schema::TypeDef;


// An unknown name panics instead of returning an error, so call it only with a type that must be
// in the schema.
const TypeDef& type_or_die(const Schema& s, std::string_view name) {
  const TypeDef* t = s.type(name);
  if (!t) base::panic("no entry found for key", "drelk/zone/generic");
  return *t;
}

// One shared empty set of rules, so that a reference can be passed on where the search found
// nothing. It lives as long as the program.
const MemberRules& no_rules() {
  static const MemberRules empty;
  return empty;
}

// Number of elements over both lists of dimensions: {2, 3} and {4} give 24. No dimensions give 1,
// and so does a zero dimension, so callers can rely on at least one element.
std::uint64_t product_at_least_1(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b = {}) {
  std::uint64_t p = 1;
  for (std::uint32_t d : a) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  for (std::uint32_t d : b) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  return p == 0 ? 1 : p;
}

bool has_arraysize_rule(const Schema& s, std::string_view type) { return zone::schema::schema_has_arraysize(s, type); }

// Count rule: absent 1, negative 0.
base::Result<std::uint64_t> eval_count(const Schema& s, const MemberRules& rules, bool use_count,
                                       const ReadContext& ctx, std::size_t index) {
  // `use_count` is false for the targets behind a table of pointers: the count was already spent
  // on the table, and each entry leads to one item.
  if (!use_count || !rules.count) return 1;
  std::int64_t v = TW_TRY(eval_rule_expr(s, *rules.count, ctx, index));
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

// No rule text gives no value, which leaves the caller's alignment as it was.
std::optional<std::uint32_t> parse_allocalign(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return base::parse_u32(*text);
}

// Builds the keys that rule tables use: `a` and `b` give `a::b`, while an empty prefix gives just
// `b`.
std::string join_path(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  out += "::";
  out += name;
  return out;
}

// The view points into the schema's own string, so it must not outlive the schema. An unnamed
// member gives an empty view.
std::string_view member_name(const Member& m) { return m.name ? std::string_view(*m.name) : std::string_view(); }

// Union member choice: the first member whose condition holds, else the
// first without a condition; "never" members are never chosen.
template <class RulesOf>
base::Result<const Member*> choose_union_member(const Schema& s, const std::vector<const Member*>& order,
                                                RulesOf rules_of) {
  // Only remembered, not returned at once: a later member whose condition holds still wins over an
  // earlier one without a condition.
  const Member* fallback = nullptr;
  for (const Member* m : order) {
    auto [rules, ctx, index] = rules_of(*m);
    if (!rules || !rules->condition) {
      if (!fallback) fallback = m;
      continue;
    }
    // Tested before evaluation, so the marker is never handed to the expression evaluator.
    if (zone::schema::is_never(*rules->condition)) continue;
    std::int64_t v = TW_TRY(eval_rule_expr(s, *rules->condition, *ctx, index));
    if (v != 0) return m;
  }
  // Null when each member had a condition and none held; callers must allow for a union without a
  // choice.
  return fallback;
}

// Takes image bytes into an instance buffer up to `upto`.
base::Result<void> fill_to(ZoneReader& r, std::vector<std::uint8_t>& buf, std::uint64_t upto) {
  // The buffer only grows, and just the missing part is taken: with 12 bytes held and `upto` 20,
  // the next 8 are read. Asking again for a length already reached leaves the image position
  // alone.
  if (upto <= buf.size()) return {};
  auto bytes = TW_TRY(zone_take_bytes(r, upto - buf.size()));
  buf.insert(buf.end(), bytes.begin(), bytes.end());
  // A runtime block has no stored bytes, so zeros bring the buffer to the length asked for.
  if (is_runtime_block(r.current_block)) buf.resize(upto, 0);
  return {};
}

// What stays the same while the extent of one instance is worked out. Rules come from the table of
// the outermost type alone, so nested members are found by their full path from it. `buf` holds
// the bytes read so far and grows during the search.
struct ExtentState {
  const Schema* schema = nullptr;
  std::string_view top_type;
  const zone::schema::Rules* top_rules = nullptr;
  std::vector<std::uint8_t>* buf = nullptr;
  ReadContext* ctx = nullptr;
};

// Null both when the type has no rules and when the key is absent; no outer scope is tried.
const MemberRules* top_rule(const ExtentState& st, const std::string& key) {
  if (!st.top_rules) return nullptr;
  auto it = st.top_rules->members.find(key);
  return it == st.top_rules->members.end() ? nullptr : &it->second;
}

// True if the member at `path`, or one nested below it, has an array size rule. The added `::`
// keeps path `a` from matching a member called `ab`, while `a::n` still matches.
bool has_rule_under(const ExtentState& st, const std::string& path) {
  if (!st.top_rules) return false;
  std::string nested = path + "::";
  for (const auto& [k, v] : st.top_rules->members)
    if (v.arraysize && (k == path || k.starts_with(nested))) return true;
  return false;
}

// Evaluates a size expression with the instance's bytes so far as the current struct. A negative
// result becomes 0.
base::Result<std::uint64_t> eval_in_instance(ZoneReader&, ExtentState& st, const std::string& expr) {
  st.ctx->push_back(ContextEntry{st.top_type, *st.buf});
  auto v = eval_rule_expr(*st.schema, expr, *st.ctx, st.ctx->size() - 1);
  // Popped before the result is looked at, so a failed expression also leaves the context stack as
  // it was.
  st.ctx->pop_back();
  if (!v) return base::fail(std::move(v).error());
  return static_cast<std::uint64_t>(std::max<std::int64_t>(*v, 0));
}

// Returns the end of the data as an offset from the start of the instance, not as a size; `base`
// is where `type` begins in it. It calls `extent_over` for the members, which calls back here for
// nested types.
base::Result<std::uint64_t> extent_of(ZoneReader& r, ExtentState& st, std::string_view type, std::uint64_t base,
                                      const std::string& prefix, int depth);

// The first member in reading order with an array size rule on or below it settles the extent, and
// later members are not looked at. Without such a member the result is `fallback`.
base::Result<std::uint64_t> extent_over(ZoneReader& r, ExtentState& st, const std::vector<const Member*>& members,
                                        std::uint64_t base, const std::string& prefix, std::uint64_t fallback,
                                        int depth) {
  for (const Member* m : members) {
    std::string path = join_path(prefix, member_name(*m));
    if (!has_rule_under(st, path)) continue;
    std::uint64_t start = base + m->offset;
    const MemberRules* own = top_rule(st, path);
    ResolvedType rt = zone::schema::schema_resolve_type((*st.schema).types, m->type);
    if (own && own->arraysize) {
      // The size expression reads members that come before the array, so their bytes must be in
      // the buffer first.
      TW_TRY_VOID(fill_to(r, *st.buf, start));
      std::uint64_t n = TW_TRY(eval_in_instance(r, st, *own->arraysize));
      // An empty array ends the instance at its own start. For an array at offset 8 with 4-byte
      // elements, a count of 0 gives 8 and a count of 3 gives 20.
      if (n < 1) return start;
      std::uint64_t size = zone::schema::schema_type_layout((*st.schema).types, rt.name).size;
      std::uint64_t total = 0;
      // A product that overflows or passes 2^40 is held at 2^40, so a huge count cannot wrap round
      // to a small extent.
      if (__builtin_mul_overflow(n, size, &total) || total > (1ull << 40)) total = 1ull << 40;
      return start + total;
    }
    // The rule belongs to something nested in this member, so the search goes on inside its type,
    // with the longer path as prefix.
    return extent_of(r, st, rt.name, start, path, depth + 1);
  }
  return fallback;
}

base::Result<std::uint64_t> extent_of(ZoneReader& r, ExtentState& st, std::string_view type, std::uint64_t base,
                                      const std::string& prefix, int depth) {
  // Ends the recursion on deeply nested types; the instance then counts as ending where this type
  // begins.
  if (depth > 16) return base;
  const TypeDef* t = (*st.schema).type(type);
  // A name without a struct or union definition has no members to search, so its layout size is
  // enough.
  if (!t) return base + zone::schema::schema_type_layout((*st.schema).types, type).size;
  std::vector<const Member*> order = zone::schema::schema_reading_order((*st.schema), type);
  if (t->kind_tag == Kind::Union) {
    // Filled just up to the union's start, so a condition can see the members before the union but
    // not yet the union itself.
    TW_TRY_VOID(fill_to(r, *st.buf, base));
    struct Found {
      const MemberRules* rules;
      ReadContext* ctx;
      std::size_t index;
    };
    // Conditions read the instance's bytes so far as the current struct.
    st.ctx->push_back(ContextEntry{st.top_type, *st.buf});
    auto chosen = choose_union_member(*st.schema, order, [&](const Member& m) {
      return Found{top_rule(st, join_path(prefix, member_name(m))), st.ctx, st.ctx->size() - 1};
    });
    st.ctx->pop_back();
    if (!chosen) return base::fail(std::move(chosen).error());
    const Member* c = *chosen;
    // With no member chosen the union takes no bytes.
    if (!c) return base;
    std::string path = join_path(prefix, member_name(*c));
    // A union here ends with the chosen member, not with its largest one: at base 8, choosing a
    // 4-byte member at offset 0 gives 12 even if another member has 16 bytes. A chosen member
    // holding a sized array is measured instead.
    if (has_rule_under(st, path)) return extent_over(r, st, {c}, base, prefix, base + c->offset + c->size, depth);
    return base + c->offset + c->size;
  }
  std::uint64_t fallback = base + (t->kind_tag == Kind::Union ? 0 : t->size);
  return extent_over(r, st, order, base, prefix, fallback, depth);
}

// Decides here, from the block alone, whether the place has an address.
ZoneLocation ref_location_of(std::uint32_t block, std::uint64_t position, std::uint32_t offset) {
  return {is_addressable_block(block), block, position, offset};
}

// Searches from the innermost struct outwards and stops at the first hit, so a nested struct's own
// rule overrides one that an enclosing struct gives for the same member.
ScopedRules ref_rules_in_scope(const Schema& schema, const RuleScope& scope, std::string_view member,
                                  std::size_t innermost_context) {
  (void)schema;
  // The key is built in one buffer per thread: no allocation per lookup.
  thread_local std::string key;
  for (std::size_t i = scope.size(); i-- > 0;) {
    const auto* rules = scope[i].rules;
    if (!rules || rules->members.empty()) continue;
    key.assign(scope[i].prefix);
    if (!key.empty()) key += "::";
    key += member;
    auto it = rules->members.find(std::string_view(key));
    if (it != rules->members.end()) return {&it->second, scope[i].context_index, scope[i].type};
  }
  // Even without rules the innermost struct is reported, so the caller can still look for rules of
  // single array elements in its table.
  return {nullptr, innermost_context, scope.empty() ? std::string_view() : scope.back().type};
}

// Aligns the current block, notes the start and takes the instance's bytes. Nothing that its
// pointers lead to is read here; callers pass `raw` and the location on to `ref_read_members`.
base::Result<InlineStruct> ref_read_inline_struct(ZoneReader& r, std::string_view type, std::uint32_t alignment,
                                                      ReadContext& ctx) {
  Aligned a = zone_align(r, alignment);
  InlineStruct out{a.block, a.position, a.offset, {}};
  // In a runtime block nothing is stored, so no trailing array can be sized
  // from the bytes: the instance counts as its schema size.
  if (has_arraysize_rule(*r.schema, type) && !is_runtime_block(a.block)) {
    ExtentState st{r.schema, type, r.schema->rules_of(type), &out.raw, &ctx};
    std::uint64_t extent = TW_TRY(extent_of(r, st, type, 0, std::string(), 0));
    // Working out the extent may already have taken the leading bytes, so this takes only the
    // rest.
    TW_TRY_VOID(fill_to(r, out.raw, extent));
  } else {
    std::uint32_t size = zone::schema::schema_type_layout((*r.schema).types, type).size;
    auto bytes = TW_TRY(zone_take_bytes(r, size));
    out.raw.assign(bytes.begin(), bytes.end());
    if (is_runtime_block(a.block)) out.raw.resize(size, 0);
  }
  return out;
}

// Follows the pointers in a struct whose own bytes are already in `raw`. Targets are taken from
// the image as the walk reaches them, so the order of members decides which bytes each one gets.
// `scope` lists the enclosing structs for a member held by value and is empty for a struct reached
// through a pointer.
base::Result<GenericStruct> ref_read_members(ZoneReader& r, std::string_view type, std::vector<std::uint8_t> raw,
                                                 const ZoneLocation& loc, ReadContext& ctx, const RuleScope& scope) {
  GenericStruct out;
  out.type_name = std::string(type);
  out.raw = std::move(raw);
  // Without pointers nothing more belongs to this struct in the image, so the raw bytes are the
  // whole result and `members` stays empty.
  if (!zone::schema::schema_holds_pointers(*r.schema, type)) return out;
  // Checked before the context is pushed, so that returning early needs no pop.
  ZoneDepth guard(r);
  TW_TRY_VOID(guard.check());

  const TypeDef& def = type_or_die(*r.schema, type);
  // From here on each way out must pop this entry again, or the indexes used by outer structs
  // would go wrong.
  ctx.push_back(ContextEntry{out.type_name, out.raw});
  const std::size_t my_index = ctx.size() - 1;
  // A copy, so the caller's scope stays unchanged. The struct itself goes last with an empty
  // prefix, which makes the search try it first.
  RuleScope my_scope = scope;
  my_scope.push_back({std::string_view(out.type_name), std::string(), my_index, r.schema->rules_of(type)});

  // Precomputed facts, indexed by a member's place in `def.members`; that is why the code below
  // subtracts `def.members.data()`. When null, the same facts are looked up by name.
  const std::vector<zone::schema::MemberInfo>* infos = zone::schema::schema_member_info(*r.schema, type);
  // A struct walks only the members that lead to more data; a union
  // chooses among all of its members.
  const std::vector<std::uint32_t>* order_idx = nullptr;
  if (def.kind_tag != Kind::Union)
    if (auto it = r.schema->walk_order.find(type); it != r.schema->walk_order.end()) order_idx = &it->second;
  if (!order_idx) order_idx = zone::schema::schema_reading_order_indices(*r.schema, type);
  std::vector<const Member*> order;
  if (order_idx) {
    order.reserve(order_idx->size());
    for (std::uint32_t i : *order_idx) order.push_back(&def.members[i]);
  } else {
    order = zone::schema::schema_reading_order(*r.schema, type);
  }
  // Stays null for a struct. For a union it also marks the member whose condition is already
  // settled, so the walk does not test it again.
  const Member* chosen = nullptr;
  if (def.kind_tag == Kind::Union) {
    struct Found {
      const MemberRules* rules;
      ReadContext* c;
      std::size_t index;
    };
    auto pick = choose_union_member(*r.schema, order, [&](const Member& m) {
      ScopedRules sr = ref_rules_in_scope((*r.schema), my_scope, member_name(m), my_index);
      return Found{sr.rules, &ctx, sr.context_index};
    });
    if (!pick) {
      // This exit lies before the shared pop below, so it has to pop for itself.
      ctx.pop_back();
      return base::fail(std::move(pick).error());
    }
    chosen = *pick;
    // A union walks its chosen member alone, or nothing when there was no choice.
    order.clear();
    if (chosen) order.push_back(chosen);
  }

  // An upper bound for the reservation, since conditions can still drop some of these members.
  if (infos) {
    std::size_t walked = 0;
    for (const Member* m : order) walked += (*infos)[static_cast<std::size_t>(m - def.members.data())].walk;
    out.members.reserve(walked);
  }
  // A lambda, so that an error returned by `TW_TRY` ends only the walk and the context is still
  // popped after it.
  auto body = [&]() -> base::Result<void> {
    for (const Member* m : order) {
      const zone::schema::MemberInfo* info =
          infos ? &(*infos)[static_cast<std::size_t>(m - def.members.data())] : nullptr;
      ResolvedType resolved_here;
      if (!info) resolved_here = zone::schema::schema_resolve_type((*r.schema).types, m->type);
      const ResolvedType& rt = info ? info->resolved : resolved_here;
      // Pointer levels can come from the member and from its resolved type: one from each makes a
      // pointer to a table of pointers.
      const std::uint32_t depth = m->ptr + rt.ptr;
      // Plain values and nested structs without pointers are skipped, because their bytes are
      // already in `raw`.
      if (info ? !info->walk
               : depth == 0 && (!zone::schema::schema_is_compound((*r.schema).types, rt.name) ||
                                !zone::schema::schema_holds_pointers(*r.schema, rt.name)))
        continue;
      // The struct's own rules answer first; outer entries only when they do not.
      ScopedRules sr = info && info->own_rules
                           ? ScopedRules{info->own_rules, my_index, out.type_name}
                           : (my_scope.size() == 1 && info
                                  ? ScopedRules{nullptr, my_index, out.type_name}
                                  : ref_rules_in_scope((*r.schema), my_scope, member_name(*m), my_index));
      // A member whose condition fails is left out altogether: its pointer is not followed,
      // nothing is taken from the image and no entry is added to `members`.
      if (sr.rules && sr.rules->condition && m != chosen) {
        if (zone::schema::is_never(*sr.rules->condition)) continue;
        // Evaluated against the struct whose table held the rule, which may be an enclosing one
        // and not the struct being walked.
        std::int64_t v = TW_TRY(eval_rule_expr((*r.schema), *sr.rules->condition, ctx, sr.context_index));
        if (v == 0) continue;
      }
      ZoneLocation mloc = loc.plus(m->offset);
      GenericValue value;
      if (depth == 0) {
        // Arrays held by value are flattened: dimensions {2, 3} are read as 6 elements one after
        // another.
        const std::uint64_t elements = product_at_least_1(m->arr, rt.dims);
        const std::uint64_t esize = zone::schema::schema_type_layout((*r.schema).types, rt.name).size;
        // Each prefix grows by this member's name, so enclosing structs can give rules for members
        // further down. An anonymous member adds nothing, so its members are addressed as if they
        // stood in the enclosing struct.
        RuleScope inner = my_scope;
        if (!m->anon)
          for (ScopeEntry& e : inner) e.prefix = join_path(e.prefix, member_name(*m));
        gv::Structs list;
        for (std::uint64_t i = 0; i < elements; ++i) {
          // `raw` may end early after a short trailing array, and what lies past its end counts as
          // zero. An element of 16 bytes at offset 24 of a 32-byte instance gets 8 real bytes and
          // 8 zeros.
          std::vector<std::uint8_t> bytes(esize, 0);
          std::uint64_t from = m->offset + i * esize;
          if (from < out.raw.size()) {
            std::uint64_t n = std::min<std::uint64_t>(esize, out.raw.size() - from);
            std::copy_n(out.raw.begin() + static_cast<std::ptrdiff_t>(from), n, bytes.begin());
          }
          list.items.push_back(TW_TRY(ref_read_members(r, rt.name, std::move(bytes), mloc.plus(i * esize), ctx, inner)));
        }
        value = std::move(list);
      } else {
        value = TW_TRY(ref_read_pointer_member(r, *m, sr, out.raw, mloc, ctx, &rt, info, out.type_name));
      }
      // Entries follow the walking order, which need not be the order of declaration.
      out.members.push_back({std::string(member_name(*m)), std::move(value)});
    }
    return {};
  };
  auto done = body();
  ctx.pop_back();
  if (!done) return base::fail(std::move(done).error());
  return out;
}

// Reads each 4-byte pointer slot of the member, follows it, and joins the results of an array into
// one value. `raw` is the whole owning struct, so slots are found by the member's offset.
base::Result<GenericValue> ref_read_pointer_member(ZoneReader& r, const Member& member, const ScopedRules& sr,
                                                       std::span<const std::uint8_t> raw, const ZoneLocation& loc,
                                                       ReadContext& ctx, const ResolvedType* resolved,
                                                       const zone::schema::MemberInfo* info, std::string_view owner) {
  ResolvedType resolved_here;
  if (!resolved) resolved_here = zone::schema::schema_resolve_type((*r.schema).types, member.type);
  const ResolvedType& rt = resolved ? *resolved : resolved_here;
  const std::uint32_t depth = member.ptr + rt.ptr;
  const std::uint64_t n = product_at_least_1(member.arr);
  // The element rules of the struct's own type are precomputed; other
  // serving types are looked up by name.
  const bool own = info != nullptr && !owner.empty() && sr.served_type == owner;
  const auto* served = member.arr.empty() || own ? nullptr : (*r.schema).rules_of(sr.served_type);
  std::vector<GenericValue> values;
  // The reservation is capped at 4096 entries; a longer array still works, as the vector grows.
  values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 4096)));
  for (std::uint64_t i = 0; i < n; ++i) {
    std::uint64_t at = member.offset + 4 * i;
    // A slot that does not lie wholly within the bytes read counts as the word 0.
    std::uint32_t word = at + 4 <= raw.size() ? rec_u32(raw, at) : 0;
    // The member's rules apply unless an array element has its own entry: for element 2 of
    // `items`, the key `items[2]` replaces the rules under `items`.
    const MemberRules* rules = sr.rules ? sr.rules : &no_rules();
    if (own) {
      if (i < info->element_rules.size() && info->element_rules[i]) rules = info->element_rules[i];
    } else if (!member.arr.empty() && served) {
      auto it = served->members.find(std::string(member_name(member)) + "[" + std::to_string(i) + "]");
      if (it != served->members.end()) rules = &it->second;
    }
    values.push_back(TW_TRY(ref_read_pointer(r, decode_zone_pointer(word), depth, rt, member, *rules, true,
                                                 sr.context_index, loc.plus(4 * i), ctx, info)));
  }
  // `n` is at least 1, so there is a first value here and below.
  if (member.arr.empty()) return std::move(values.front());
  // The first element sets the kind of the whole list. Elements of another kind become empty
  // entries, so each index still matches its array slot.
  if (std::holds_alternative<gv::String>(values.front())) {
    gv::Strings out;
    for (auto& v : values) out.items.push_back(std::holds_alternative<gv::String>(v) ? std::get<gv::String>(v).value : std::nullopt);
    return out;
  }
  if (std::holds_alternative<gv::Asset>(values.front())) {
    gv::Assets out;
    for (auto& v : values) out.links.push_back(std::holds_alternative<gv::Asset>(v) ? std::get<gv::Asset>(v).link : AssetLink{});
    return out;
  }
  // Structs are joined into one flat list, where a null pointer adds nothing: slots leading to 2,
  // 0 and 1 structs give 3 items. List positions therefore need not match array slots.
  gv::Structs out;
  for (auto& v : values)
    if (auto* s = std::get_if<gv::Structs>(&v))
      for (auto& item : s->items) out.items.push_back(std::move(item));
  return out;
}

// Reads what one pointer leads to. `depth` counts the pointer levels left: 1 leads to the data,
// more to a table of pointers. Strings and assets are settled first; the kind of pointer matters
// for the rest. `ci` is the context entry for count expressions, and `slot` is where the pointer
// itself lies.
base::Result<GenericValue> ref_read_pointer(ZoneReader& r, ZonePointer p, std::uint32_t depth,
                                                const ResolvedType& pointee, const Member& member,
                                                const MemberRules& rules, bool use_count, std::size_t ci,
                                                const ZoneLocation& slot, ReadContext& ctx,
                                                const zone::schema::MemberInfo* info) {
  // The pointed-to type's facts: precomputed for a member read from its
  // struct, looked up by name otherwise.
  const bool is_char = info ? info->pointee_is_char : pointee.name == "char";
  const std::optional<std::uint32_t> pointee_asset =
      info ? info->pointee_asset_type : zone::schema::schema_asset_type((*r.schema), pointee.name);
  ZoneDepth guard(r);
  TW_TRY_VOID(guard.check());
  // Strings.
  if (is_char && rules.string) {
    if (depth == 1) return gv::String{TW_TRY(zone_read_string(r, p))};
    // Only a table that follows inline is read; any other pointer to a table of strings gives an
    // empty list.
    if (!p.is_inline()) return gv::Strings{};
    std::uint64_t count = TW_TRY(eval_count(*r.schema, rules, use_count, ctx, ci));
    // The whole table comes first in the image, and then the strings its entries lead to, in
    // order.
    ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
    gv::Strings out;
    // Bounded by the bytes actually returned, not by `count`, so a shorter table is not read past
    // its end.
    for (std::uint64_t i = 0; i < words.bytes.size() / 4; ++i)
      out.items.push_back(TW_TRY(zone_read_string(r, decode_zone_pointer(words.bytes, i * 4))));
    return out;
  }
  // Assets.
  if (const auto& asset_type = pointee_asset) {
    // The asset reader is also told where this pointer is stored and whether that place has an
    // address.
    if (depth == 1) {
      AssetLink link = TW_TRY(drelk_read_asset(r, p, *asset_type, slot.has_address, slot.address()));
      return gv::Asset{link};
    }
    if (!p.is_inline()) return gv::Assets{};
    std::uint64_t count = TW_TRY(eval_count(*r.schema, rules, use_count, ctx, ci));
    ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
    gv::Assets out;
    for (std::uint64_t i = 0; i < words.bytes.size() / 4; ++i) {
      // For a table, each entry's own slot within the table is passed, not the slot of the outer
      // pointer.
      AssetLink link = TW_TRY(drelk_read_asset(r, decode_zone_pointer(words.bytes, i * 4), *asset_type,
                                               words.addressable(), words.slot(4 * i)));
      out.links.push_back(link);
    }
    return out;
  }
  // Everything else.
  switch (p.kind) {
    case PointerKind::Null:
      return gv::Structs{};
    case PointerKind::Reference: {
      // Earlier data is looked up only where the rules mark it reusable. Without the mark, or with
      // an address that was not remembered, the result is an empty list and not an error.
      if (!rules.reusable) return gv::Structs{};
      auto it = r.reuse_map.find(p.address());
      if (it == r.reuse_map.end()) return gv::Structs{};
      std::uint64_t weight = generic_value_weight(it->second);
      // A reference copies the remembered value, which may itself contain copies: if each value
      // holds the one before it twice, 30 steps make about a billion. Each copy is charged to the
      // budget by weight, and the read fails when the rest is too small.
      if (weight > r.copy_budget) return base::fail("shared zone data copied beyond what the zone can hold");
      r.copy_budget -= weight;
      return it->second;
    }
    case PointerKind::Insert:
      // The slot is added before the data is read; after that the pointer is handled like an
      // inline one.
      zone_insert_slot(r);
      break;
    case PointerKind::Inline:
      break;
  }
  // The block from the rule holds for the target and all that is read below it. The work is in a
  // lambda so that the pop after it runs on failure too.
  const bool pushed = rules.block.has_value();
  if (pushed) zone_push_block(r, zone::schema::block_number_of_name(*rules.block));
  auto body = [&]() -> base::Result<GenericValue> {
    std::uint64_t count = TW_TRY(eval_count(*r.schema, rules, use_count, ctx, ci));
    // The count applies to the table: a count of 3 reads three pointers, then follows each one to
    // a single item. The structs found are joined into one list, so null entries leave no gap.
    if (depth >= 2) {
      ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
      gv::Structs out;
      for (std::uint64_t i = 0; i < words.bytes.size() / 4; ++i) {
        GenericValue v = TW_TRY(ref_read_pointer(r, decode_zone_pointer(words.bytes, i * 4), 1, pointee, member,
                                                     rules, false, ci, ref_location_of(words.block, words.position + 4 * i,
                                                                                   words.offset + 4 * i),
                                                     ctx, info));
        if (auto* s = std::get_if<gv::Structs>(&v))
          for (auto& item : s->items) out.items.push_back(std::move(item));
      }
      return out;
    }
    const zone::schema::Layout layout = info ? zone::schema::Layout{info->pointee_size, info->pointee_align}
                                             : zone::schema::schema_type_layout((*r.schema).types, pointee.name);
    // A counted element can itself be an array: a 12-byte type with dimension 4 takes 48 bytes per
    // element.
    const std::uint64_t dims = product_at_least_1(pointee.dims, member.pointee_arr);
    const std::uint64_t esize = layout.size * dims;
    std::uint32_t align = pointee.force_align.value_or(layout.align);
    // A rule's alignment comes before one forced by the type, and that before the layout's own.
    // Zero is raised to 1 below.
    if (auto a = parse_allocalign(rules.allocalign)) align = *a;
    if (align == 0) align = 1;
    // Only the place in the block is claimed here. The result is empty bytes even for a struct
    // type, and nothing is remembered for later references.
    if (is_runtime_block(r.current_block)) {
      zone_align(r, align);
      TW_TRY(zone_take_bytes(r, count * esize));
      return gv::Bytes{};
    }
    const bool compound = info ? info->pointee_compound : zone::schema::schema_is_compound((*r.schema).types, pointee.name);
    const bool sized = info ? info->pointee_has_arraysize : has_arraysize_rule(*r.schema, pointee.name);
    // Such a struct's size depends on its contents, so it cannot be read as `count` times a fixed
    // size and goes through `ref_read_inline_struct`.
    if (count == 1 && compound && sized) {
      InlineStruct st = TW_TRY(ref_read_inline_struct(r, pointee.name, align, ctx));
      // The scope starts empty, so rules of enclosing structs do not reach through a pointer.
      // `ctx` is still passed on, so expressions can be evaluated with the outer structs present.
      GenericStruct g = TW_TRY(ref_read_members(r, pointee.name, std::move(st.raw),
                                                    ref_location_of(st.block, st.position, st.offset), ctx, {}));
      gv::Structs list;
      list.items.push_back(std::move(g));
      GenericValue v = std::move(list);
      // Remembered only now, when the value is complete, under the struct's starting place. A
      // reference to it from within its own members comes too early to find this entry.
      zone_remember_value(r, rules.reusable, st.block, st.offset, v);
      return v;
    }
    // All elements are taken in one run before any of their targets: three 8-byte structs are 24
    // bytes, followed by what the first leads to, then the second.
    ZoneArray arr = TW_TRY(zone_read_array(r, align, esize, count));
    GenericValue v;
    if (compound) {
      const bool holds = info ? info->pointee_holds_pointers : zone::schema::schema_holds_pointers(*r.schema, pointee.name);
      // With array dimensions one element spans several structs and cannot be walked as a single
      // one, so its bytes are kept as they are.
      const bool walk = holds && pointee.dims.empty() && member.pointee_arr.empty();
      gv::Structs list;
      // Zero-sized elements take nothing from the image, so their count
      // cannot be trusted to bound the work.
      const std::uint64_t n = esize == 0 ? 0 : count;
      for (std::uint64_t i = 0; i < n; ++i) {
        auto bytes = arr.bytes.subspan(i * esize, esize);
        std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        if (walk) {
          list.items.push_back(TW_TRY(ref_read_members(
              r, pointee.name, std::move(raw), ref_location_of(arr.block, arr.position + i * esize, arr.offset + i * esize),
              ctx, {})));
        } else {
          list.items.push_back(GenericStruct{pointee.name, std::move(raw), {}, {}});
        }
      }
      v = std::move(list);
    } else {
      v = gv::Bytes{std::vector<std::uint8_t>(arr.bytes.begin(), arr.bytes.end())};
    }
    zone_remember_value(r, rules.reusable, arr.block, arr.offset, v);
    return v;
  };
  auto out = body();
  // Runs for success and failure alike, as the error is still held in `out`.
  if (pushed) zone_pop_block(r);
  return out;
}

// Reads one asset: first its own bytes, then what its members lead to. The context starts empty,
// since an asset's expressions see no struct outside it.
base::Result<GenericStruct> read_asset_struct(ZoneReader& r, std::string_view type) {
  const TypeDef& def = type_or_die(*r.schema, type);
  const auto* rules = (*r.schema).rules_of(type);
  // Set when the type's block rule names block 0; the asset's own bytes are then read there.
  const bool temp = rules && rules->type.block && zone::schema::block_number_of_name(*rules->type.block) == 0;
  if (temp) zone_push_block(r, 0);
  std::uint32_t align = std::max<std::uint32_t>(def.align, 1);
  // The rule replaces the type's alignment, even with a smaller one. Both are held to at least 1.
  if (rules && rules->type.allocalign) align = std::max<std::uint32_t>(*rules->type.allocalign, 1);
  ReadContext ctx;
  auto header = ref_read_inline_struct(r, type, align, ctx);
  if (!header) {
    // Just one block has been pushed by now, so one pop restores the stack.
    if (temp) zone_pop_block(r);
    return base::fail(std::move(header).error());
  }
  // What the members lead to goes to block 4 and not to the header's block 0. This is the second
  // push, hence the two pops after the walk, whether it succeeded or not.
  if (temp) zone_push_block(r, 4);
  auto out = ref_read_members(r, type, std::move(header->raw),
                                  ref_location_of(header->block, header->position, header->offset), ctx, {});
  if (temp) {
    zone_pop_block(r);
    zone_pop_block(r);
  }
  return out;
}


}  // namespace

// Hands `read_asset_struct` to the library's zone reading as the function for asset structs.
base::Result<::drelk::Zone> read_zone(std::span<const std::uint8_t> image, const Schema* schema) {
  return drelk_read_zone_via(image, schema, &read_asset_struct);
}

}  // namespace testing::drelk::reference

namespace testing::drelk::reference {
namespace {
using ::drelk::GenericStruct;
using ::drelk::GenericValue;

// Declared early because structs and values compare each other in turn. An empty string means
// equal; otherwise the text describes the first difference and `at` is the path to it.
std::string struct_difference(const GenericStruct& a, const GenericStruct& b, const std::string& at);

// The index check comes first, so each `std::get` on `b` below finds the same kind as in `a`.
// Paths grow on the way down, as in `asset 3.items[2]`.
std::string value_difference(const GenericValue& a, const GenericValue& b, const std::string& at) {
  if (a.index() != b.index())
    return at + ": value kinds " + std::to_string(a.index()) + " and " + std::to_string(b.index());
  namespace gv = ::drelk::gv;
  if (auto* s = std::get_if<gv::Structs>(&a)) {
    const auto& t = std::get<gv::Structs>(b);
    if (s->items.size() != t.items.size())
      return at + ": " + std::to_string(s->items.size()) + " and " + std::to_string(t.items.size()) + " structs";
    for (std::size_t i = 0; i < s->items.size(); ++i)
      if (auto d = struct_difference(s->items[i], t.items[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
    return {};
  }
  if (auto* s = std::get_if<gv::Bytes>(&a)) return s->data == std::get<gv::Bytes>(b).data ? "" : at + ": bytes";
  if (auto* s = std::get_if<gv::String>(&a)) return s->value == std::get<gv::String>(b).value ? "" : at + ": string";
  if (auto* s = std::get_if<gv::Strings>(&a)) return s->items == std::get<gv::Strings>(b).items ? "" : at + ": strings";
  if (auto* s = std::get_if<gv::Asset>(&a)) return s->link == std::get<gv::Asset>(b).link ? "" : at + ": asset link";
  if (auto* s = std::get_if<gv::Assets>(&a)) return s->links == std::get<gv::Assets>(b).links ? "" : at + ": asset links";
  return {};
}

// The struct's own bytes are compared before its members, so a difference is reported at the
// outermost struct that shows it.
std::string struct_difference(const GenericStruct& a, const GenericStruct& b, const std::string& at) {
  if (a.type_name != b.type_name) return at + ": types " + a.type_name + " and " + b.type_name;
  if (a.raw != b.raw) return at + " (" + a.type_name + "): raw bytes";
  if (a.pointer_targets != b.pointer_targets) return at + " (" + a.type_name + "): pointer targets";
  if (a.members.size() != b.members.size())
    return at + " (" + a.type_name + "): " + std::to_string(a.members.size()) + " and " +
           std::to_string(b.members.size()) + " members";
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    // Members are compared by position, so the same members in another order count as a
    // difference.
    if (a.members[i].name != b.members[i].name)
      return at + " (" + a.type_name + "): member " + a.members[i].name + " and " + b.members[i].name;
    if (auto d = value_difference(a.members[i].value, b.members[i].value, at + "." + a.members[i].name); !d.empty())
      return d;
  }
  return {};
}

}  // namespace

std::string generic_struct_difference(const GenericStruct& a, const GenericStruct& b, const std::string& at) {
  return struct_difference(a, b, at);
}

// Returns the first difference, starting with the assets, or an empty string. A difference in list
// lengths ends the comparison before the lists are indexed.
std::string zone_difference(const ::drelk::Zone& a, const ::drelk::Zone& b) {
  if (a.assets.size() != b.assets.size())
    return std::to_string(a.assets.size()) + " and " + std::to_string(b.assets.size()) + " assets";
  for (std::size_t i = 0; i < a.assets.size(); ++i) {
    const auto& x = a.assets[i];
    const auto& y = b.assets[i];
    const std::string at = "asset " + std::to_string(i);
    // Must come before the comparison of contents, which takes the same kind from both assets.
    if (x.type != y.type || x.value.index() != y.value.index()) return at + ": kinds";
    if (::drelk::asset_name(x) != ::drelk::asset_name(y)) return at + ": names";
    // Generic assets are compared down to their bytes; for other kinds the type, the kind and the
    // name are compared.
    if (auto* g = std::get_if<::drelk::GenericAsset>(&x.value))
      if (auto d = struct_difference(g->value, std::get<::drelk::GenericAsset>(y.value).value, at); !d.empty()) return d;
  }
  if (a.top_level.size() != b.top_level.size()) return "top-level lists";
  for (std::size_t i = 0; i < a.top_level.size(); ++i)
    if (a.top_level[i].type != b.top_level[i].type || a.top_level[i].link != b.top_level[i].link)
      return "top-level entry " + std::to_string(i);
  if (a.script_strings != b.script_strings) return "script strings";
  if (a.stop_reason != b.stop_reason) return "stop reasons";
  if (a.declared_asset_count != b.declared_asset_count || a.assets_read != b.assets_read) return "asset counts";
  if (a.unresolved_pointers != b.unresolved_pointers || a.unresolved_strings != b.unresolved_strings)
    return "unresolved counts";
  if (a.block_sizes != b.block_sizes) return "block sizes";
  return {};
}

// Reads the same image with the library's reader and with this one. They agree when both give
// equal zones or both fail with the same message; success on one side only is a difference.
std::string reader_difference(std::span<const std::uint8_t> image, const ::drelk::zone::schema::Schema* schema) {
  auto now = ::drelk::drelk_read_zone_with(image, schema);
  auto before = read_zone(image, schema);
  if (now.has_value() != before.has_value())
    return std::string(now ? "only the reference reader fails: " + before.error().to_string()
                           : "only the library's reader fails: " + now.error().to_string());
  if (!now) {
    if (now.error().to_string() != before.error().to_string())
      return "errors differ: " + now.error().to_string() + " | " + before.error().to_string();
    return {};
  }
  return zone_difference(*now, *before);
}

// Cuts the image at lengths spread evenly from 0 and returns the first disagreement between the
// readers. The full length is not among them, and an empty image gives no cuts.
std::string cut_short_difference(std::span<const std::uint8_t> image, std::size_t cuts) {
  const std::size_t n = image.size();
  const std::size_t steps = std::min(cuts, n);
  for (std::size_t k = 0; k < steps; ++k) {
    // With 1000 bytes and 4 cuts the lengths are 0, 250, 500 and 750. When `cuts` is at least the
    // image size, each length from 0 to n - 1 is tried.
    const std::size_t len = steps == n ? k : n * k / steps;
    // A copy of exactly `len` bytes, so a read past the cut reads past the buffer.
    std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(len));
    if (auto d = reader_difference(cut); !d.empty()) return "cut at " + std::to_string(len) + ": " + d;
  }
  return {};
}

}  // namespace testing::drelk::reference
