// Schema-driven reading: a struct's bytes are taken whole; its pointers (and
// nested structs holding pointers) are followed in the schema's reading
// order, with the counts, conditions, blocks and alignments of its rules.
//
// Everything a walk asks of the schema is answered once, when the schema
// loads, in a read plan: per type, the members to walk with their offsets,
// element counts and pointee facts, the rules that govern each member (the
// scope lookup through enclosing structs done beforehand, for every chain
// of nested members) and the rule expressions compiled. A read then only
// follows the plan.
#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/panic.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/read_plan.hpp"

namespace drelk {
using zone::schema::Kind;
using zone::schema::Member;
using zone::schema::MemberRules;
using zone::schema::HeadPlan;
using zone::schema::NodePlan;
using zone::schema::PointeePlan;
using zone::schema::ReadPlan;
using zone::schema::ResolvedType;
using zone::schema::RulesPlan;
using zone::schema::Schema;
using zone::schema::StepPlan;
using zone::schema::make_null_member;
using zone::schema::TypeDef;

namespace {

const TypeDef& type_or_die(const Schema& s, std::string_view name) {
  const TypeDef* t = s.type(name);
  if (!t) base::panic("no entry found for key", "drelk/zone/generic");
  return *t;
}

const RulesPlan& no_rules() {
  static const RulesPlan empty;
  return empty;
}

const ReadPlan& plan_of(ZoneReader& r) {
  if (r.schema->read_plan) return *r.schema->read_plan;
  // A schema made without the loader: planned once for this reader.
  if (!r.own_plan) r.own_plan = zone::schema::build_read_plan(*r.schema);
  return *r.own_plan;
}

bool has_arraysize_rule(const Schema& s, std::string_view type) { return zone::schema::schema_has_arraysize(s, type); }

// Count rule: absent 1, negative 0 (the absent case inline: most pointers have none).
using KnownReads = std::span<const CompiledRuleExpr::KnownRead>;

// Identifier `i` of a rule read where the plan knows it lies; false when it
// is not there (the rule's own evaluation then looks it up).
[[gnu::always_inline]] inline bool known_int(KnownReads known, std::size_t i, const ReadContext& ctx,
                                             std::int64_t& v) {
  if (i >= known.size() || known[i].up >= ctx.size()) return false;
  return read_compiled_int(known[i].path, ctx[ctx.size() - 1 - known[i].up].bytes, v);
}
// A linear rule's value from its identifiers' known reads (false when one
// is not there), as its evaluation gives it.
[[gnu::always_inline]] inline bool linear_known(const CompiledRuleExpr& e, KnownReads known, const ReadContext& ctx,
                                                std::int64_t& out) {
  if (!e.is_linear()) return false;
  auto total = static_cast<std::uint64_t>(e.constant());
  for (const CompiledRuleExpr::LinearTerm& t : e.linear_terms()) {
    std::int64_t v = 0;
    if (!known_int(known, t.ident, ctx, v)) return false;
    total += static_cast<std::uint64_t>(t.coefficient) * static_cast<std::uint64_t>(v);
  }
  out = static_cast<std::int64_t>(total);
  return true;
}
// A choice condition's value (1 or 0) from its identifier's known read.
[[gnu::always_inline]] inline bool choice_known(const CompiledRuleExpr& e, KnownReads known, const ReadContext& ctx,
                                                std::int64_t& out) {
  std::int64_t v = 0;
  if (!e.is_choice() || !known_int(known, 0, ctx, v)) return false;
  const auto choices = e.choices();
  out = std::find(choices.begin(), choices.end(), v) != choices.end() ? 1 : 0;
  return true;
}
base::Result<std::uint64_t> eval_count_rule(const CompiledRuleExpr& count, const ReadContext& ctx, std::size_t index,
                                            KnownReads known) {
  std::int64_t v = TW_TRY(count.eval_known(ctx, index, known));
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}
[[gnu::always_inline]] inline base::Result<std::uint64_t> eval_count(const RulesPlan& rules, bool use_count,
                                                                     const ReadContext& ctx, std::size_t index,
                                                                     KnownReads known) {
  if (!use_count || !rules.count) return 1;
  if (std::int64_t v = 0; linear_known(*rules.count, known, ctx, v)) return v < 0 ? 0 : static_cast<std::uint64_t>(v);
  return eval_count_rule(*rules.count, ctx, index, known);
}



base::Result<void> nested_too_deeply() {
  return base::fail(fmt::format("zone data nested deeper than {} levels", kMaxZoneDepth));
}

// ---------------------------------------------------------------------------
// Instance extent of structs with rule-sized trailing arrays (few types, read
// seldom: their rules are looked up and interpreted by name).

// Union member choice: the first member whose condition holds, else the
// first without a condition; "never" members are never chosen.
template <class RulesOf>
base::Result<const Member*> choose_union_member(const Schema& s, const std::vector<const Member*>& order,
                                                RulesOf rules_of) {
  const Member* fallback = nullptr;
  for (const Member* m : order) {
    auto [rules, ctx, index] = rules_of(*m);
    if (!rules || !rules->condition) {
      if (!fallback) fallback = m;
      continue;
    }
    if (zone::schema::is_never(*rules->condition)) continue;
    std::int64_t v = TW_TRY(eval_rule_expr(s, *rules->condition, *ctx, index));
    if (v != 0) return m;
  }
  return fallback;
}

// Takes image bytes into an instance buffer up to `upto`.
base::Result<void> fill_to(ZoneReader& r, std::vector<std::uint8_t>& buf, std::uint64_t upto) {
  if (upto <= buf.size()) return {};
  auto bytes = TW_TRY(zone_take_bytes(r, upto - buf.size()));
  buf.insert(buf.end(), bytes.begin(), bytes.end());
  if (is_runtime_block(r.current_block)) buf.resize(upto, 0);
  return {};
}

struct ExtentState {
  const Schema* schema = nullptr;
  std::string_view top_type;
  const zone::schema::Rules* top_rules = nullptr;
  std::vector<std::uint8_t>* buf = nullptr;
  ReadContext* ctx = nullptr;
};

const MemberRules* top_rule(const ExtentState& st, const std::string& key) {
  if (!st.top_rules) return nullptr;
  auto it = st.top_rules->members.find(key);
  return it == st.top_rules->members.end() ? nullptr : &it->second;
}

bool has_rule_under(const ExtentState& st, const std::string& path) {
  if (!st.top_rules) return false;
  std::string nested = path + "::";
  for (const auto& [k, v] : st.top_rules->members)
    if (v.arraysize && (k == path || k.starts_with(nested))) return true;
  return false;
}

base::Result<std::uint64_t> eval_in_instance(ZoneReader&, ExtentState& st, const std::string& expr) {
  st.ctx->push_back(ContextEntry{st.top_type, *st.buf});
  auto v = eval_rule_expr(*st.schema, expr, *st.ctx, st.ctx->size() - 1);
  st.ctx->pop_back();
  if (!v) return base::fail(std::move(v).error());
  return static_cast<std::uint64_t>(std::max<std::int64_t>(*v, 0));
}

base::Result<std::uint64_t> extent_of(ZoneReader& r, ExtentState& st, std::string_view type, std::uint64_t base,
                                      const std::string& prefix, int depth);

base::Result<std::uint64_t> extent_over(ZoneReader& r, ExtentState& st, const std::vector<const Member*>& members,
                                        std::uint64_t base, const std::string& prefix, std::uint64_t fallback,
                                        int depth) {
  for (const Member* m : members) {
    std::string path = join(prefix, name_of(*m));
    if (!has_rule_under(st, path)) continue;
    std::uint64_t start = base + m->offset;
    const MemberRules* own = top_rule(st, path);
    ResolvedType rt = zone::schema::schema_resolve_type((*st.schema).types, m->type);
    if (own && own->arraysize) {
      TW_TRY_VOID(fill_to(r, *st.buf, start));
      std::uint64_t n = TW_TRY(eval_in_instance(r, st, *own->arraysize));
      if (n < 1) return start;
      std::uint64_t size = zone::schema::schema_type_layout((*st.schema).types, rt.name).size;
      std::uint64_t total = 0;
      if (__builtin_mul_overflow(n, size, &total) || total > (1ull << 40)) total = 1ull << 40;
      return start + total;
    }
    return extent_of(r, st, rt.name, start, path, depth + 1);
  }
  return fallback;
}

base::Result<std::uint64_t> extent_of(ZoneReader& r, ExtentState& st, std::string_view type, std::uint64_t base,
                                      const std::string& prefix, int depth) {
  if (depth > 16) return base;
  const TypeDef* t = (*st.schema).type(type);
  if (!t) return base + zone::schema::schema_type_layout((*st.schema).types, type).size;
  std::vector<const Member*> order = zone::schema::schema_reading_order((*st.schema), type);
  if (t->kind_tag == Kind::Union) {
    TW_TRY_VOID(fill_to(r, *st.buf, base));
    struct Found {
      const MemberRules* rules;
      ReadContext* ctx;
      std::size_t index;
    };
    // Conditions read the instance's bytes so far as the current struct.
    st.ctx->push_back(ContextEntry{st.top_type, *st.buf});
    auto chosen = choose_union_member(*st.schema, order, [&](const Member& m) {
      return Found{top_rule(st, join(prefix, name_of(m))), st.ctx, st.ctx->size() - 1};
    });
    st.ctx->pop_back();
    if (!chosen) return base::fail(std::move(chosen).error());
    const Member* c = *chosen;
    if (!c) return base;
    std::string path = join(prefix, name_of(*c));
    if (has_rule_under(st, path)) return extent_over(r, st, {c}, base, prefix, base + c->offset + c->size, depth);
    return base + c->offset + c->size;
  }
  std::uint64_t fallback = base + (t->kind_tag == Kind::Union ? 0 : t->size);
  return extent_over(r, st, order, base, prefix, fallback, depth);
}

// ---------------------------------------------------------------------------
// The planned walk. Every value it makes lives in the reader's storage and
// is made in the place it ends up in: lists inside the storage borrow their
// elements there (raw bytes from the image copy when the storage has it),
// so nothing is moved or copied after reading.

[[gnu::noinline]] void make_storage(ZoneReader& r) { r.storage = GenericStorage::make(); }
GenericStorage& storage_of(ZoneReader& r) {
  if (!r.storage) [[unlikely]]
    make_storage(r);
  return *r.storage.get();
}

// Bytes read from the image, where they stay while the storage lives: the
// storage's image copy when it has one, else a copy in the storage.
[[gnu::always_inline]] inline const std::uint8_t* kept_bytes(ZoneReader& r, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* image = r.image.data();
  if (r.image_in_storage && !bytes.empty() && bytes.data() >= image &&
      bytes.data() + bytes.size() <= image + r.image.size())
    return bytes.data();
  std::uint8_t* p = storage_of(r).make_bytes_for_overwrite(bytes.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), p);
  return p;
}

// Text read from the image, kept the same way (a lossy form is copied).
[[gnu::always_inline]] inline std::string_view kept_text(ZoneReader& r, std::string_view text) {
  const std::uint8_t* p = kept_bytes(r, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return {reinterpret_cast<const char*>(p), text.size()};
}

// A text taken from the image (zone_take_ascii_text's), kept the same way:
// the image's own bytes when the storage holds the image.
[[gnu::always_inline]] inline std::string_view kept_image_text(ZoneReader& r, std::string_view text) {
  if (r.image_in_storage && !text.empty()) [[likely]]
    return text;
  return kept_text(r, text);
}

// Structs of the storage, made where they are used (made inline: the walk
// makes one per nested struct).
[[gnu::flatten]] inline GenericStruct* make_structs(GenericStorage& s, std::size_t n) {
  return s.make_array<GenericStruct>(n);
}

// A value-made text (it owns nothing) made a view of `text` in place.
[[gnu::always_inline]] inline void set_fresh_text(GenericText& t, std::string_view text) {
  TW_ASSERT(!t.owns());
  ::new (static_cast<void*>(&t)) GenericText(GenericText::borrow(text));
}

// A text for a value inside the storage: the same view, or a view of a
// copy kept in the storage when `from` owns its bytes.
void keep_text(ZoneReader& r, const GenericText& from, GenericText& out) {
  if (from.borrowed()) {
    out.set_borrowed(*from);
  } else if (from) {
    out.set_borrowed(kept_text(r, *from));
  }
}

// Bytes read from the image, kept for a value inside the storage.
[[gnu::always_inline]] inline void keep_bytes(ZoneReader& r, std::span<const std::uint8_t> bytes,
                                              GenericList<std::uint8_t>& out) {
  out.set_borrowed(kept_bytes(r, bytes), bytes.size(), &storage_of(r));
}

// The `n` bytes at `at` of a struct's kept bytes, for a struct nested in
// it: borrowed where the enclosing bytes are (nothing copied), zero past
// their end.
[[gnu::always_inline]] inline void keep_inner_bytes(ZoneReader& r, const GenericList<std::uint8_t>& outer,
                                                    std::uint64_t at, std::uint64_t n, GenericList<std::uint8_t>& out);

// `n` bytes of which the first `have` come from `from`, the rest zero.
[[gnu::noinline]] void keep_bytes_zero_padded(ZoneReader& r, std::span<const std::uint8_t> from, std::uint64_t n,
                                              GenericList<std::uint8_t>& out) {
  GenericStorage& s = storage_of(r);
  std::uint8_t* p = s.make_bytes(static_cast<std::size_t>(n));
  std::copy(from.begin(), from.end(), p);
  out.set_borrowed(p, static_cast<std::size_t>(n), &s);
}
[[gnu::always_inline]] inline void keep_bytes_padded(ZoneReader& r, std::span<const std::uint8_t> from,
                                                     std::uint64_t n, GenericList<std::uint8_t>& out) {
  if (from.size() >= n) [[likely]]
    return keep_bytes(r, from.first(static_cast<std::size_t>(n)), out);
  keep_bytes_zero_padded(r, from, n, out);
}

[[gnu::always_inline]] inline void keep_inner_bytes(ZoneReader& r, const GenericList<std::uint8_t>& outer,
                                                    std::uint64_t at, std::uint64_t n, GenericList<std::uint8_t>& out) {
  const std::span<const std::uint8_t> raw(outer);
  if (outer.borrowed() && n > 0 && at <= raw.size() && n <= raw.size() - at) {
    out.set_borrowed(raw.data() + at, static_cast<std::size_t>(n), &storage_of(r));
    return;
  }
  keep_bytes_padded(r, at < raw.size() ? raw.subspan(static_cast<std::size_t>(at)) : raw.subspan(0, 0), n, out);
}

// A value inside the storage naming the same elements as `src` (shared data
// read again through a reference).
void share_struct(const GenericStruct& src, GenericStruct& dst, GenericStorage& s) {
  dst.type_name = src.type_name;
  dst.raw.share_weak_from(src.raw, &s);
  dst.members.share_weak_from(src.members, &s);
  dst.pointer_targets = src.pointer_targets;
  if (!dst.pointer_targets.empty()) s.destroy_with_storage(dst);
}
void share_value(const GenericValue& src, GenericValue& dst, GenericStorage& s) {
  if (const auto* st = std::get_if<gv::Structs>(&src)) {
    dst.emplace<gv::Structs>().items.share_weak_from(st->items, &s);
  } else if (const auto* b = std::get_if<gv::Bytes>(&src)) {
    dst.emplace<gv::Bytes>().data.share_weak_from(b->data, &s);
  } else if (const auto* t = std::get_if<gv::String>(&src); t && t->value.borrowed()) {
    dst.emplace<gv::String>().value.set_borrowed(*t->value);  // text of the same storage
  } else if (const auto* ts = std::get_if<gv::Strings>(&src); ts && ts->items.borrowed()) {
    dst.emplace<gv::Strings>().items.share_weak_from(ts->items, &s);  // texts of the same storage
  } else {
    dst = src;  // links, owned texts and owned lists: nothing of the storage
    s.destroy_with_storage(dst);
  }
}

// Structs of several reads as one list, in order.
void join_structs(ZoneReader& r, const std::vector<GenericValue>& parts, GenericList<GenericStruct>& out) {
  GenericStorage& s = storage_of(r);
  std::size_t n = 0, lists = 0;
  const gv::Structs* last = nullptr;
  for (const GenericValue& v : parts)
    if (const auto* st = std::get_if<gv::Structs>(&v); st && !st->items.empty()) {
      n += st->items.size();
      ++lists;
      last = st;
    }
  if (lists == 1) {
    out.share_weak_from(last->items, &s);
    return;
  }
  GenericStruct* items = s.make_array<GenericStruct>(n);
  std::size_t at = 0;
  for (const GenericValue& v : parts)
    if (const auto* st = std::get_if<gv::Structs>(&v))
      for (const GenericStruct& g : st->items) share_struct(g, items[at++], s);
  out.set_borrowed(items, n, &s);
}

base::Result<void> read_node_into(ZoneReader& r, const NodePlan& node, GenericStruct& out, const ZoneLocation& loc,
                                  ReadContext& ctx);

// `count_known`: where the identifiers of the count rule are read (the
// member's own rules' only).
base::Result<void> read_pointer(ZoneReader& r, ZonePointer p, std::uint32_t depth, const PointeePlan& pointee,
                                const RulesPlan& rules, bool use_count, std::size_t ci, const ZoneLocation& slot,
                                ReadContext& ctx, GenericValue& out, KnownReads count_known = {});

// A struct of the pointee's type read afresh (its own rules only).
base::Result<void> read_fresh_into(ZoneReader& r, const PointeePlan& pointee, GenericStruct& out,
                                   const ZoneLocation& loc, ReadContext& ctx) {
  if (!pointee.root) {
    out.type_name = pointee.name;
    return {};
  }
  return read_node_into(r, *pointee.root, out, loc, ctx);
}

// The elements of a compound array, their bytes kept at `bytes`, each
// walked when its type holds pointers (apart: the pointer read stays small).
[[gnu::noinline]] base::Result<void> read_elements_into(ZoneReader& r, const PointeePlan& pointee,
                                                       GenericStruct* items, std::size_t n, const std::uint8_t* bytes,
                                                       const ZoneArray& arr, ReadContext& ctx);

const RulesPlan* element_rules_beyond_table(const ReadPlan& plan, const StepPlan& step, std::uint64_t i) {
  if (!step.served) return nullptr;
  auto it = step.served->members.find(std::string(step.name) + "[" + std::to_string(i) + "]");
  if (it == step.served->members.end()) return nullptr;
  auto found = plan.rules_of.find(&it->second);
  return found == plan.rules_of.end() ? nullptr : found->second;
}

base::Result<void> read_pointer_member(ZoneReader& r, const StepPlan& step, std::span<const std::uint8_t> raw,
                                       const ZoneLocation& loc, ReadContext& ctx, std::size_t ci, GenericValue& out) {
  const RulesPlan& member_rules = step.rules ? *step.rules : no_rules();
  auto slot_rules = [&](std::uint64_t i) -> const RulesPlan& {
    if (i < step.element_rules.size() && step.element_rules[i]) return *step.element_rules[i];
    if (step.element_rules.empty() && step.served)
      if (const RulesPlan* e = element_rules_beyond_table(plan_of(r), step, i)) return *e;
    return member_rules;
  };
  auto one = [&](std::uint64_t i, GenericValue& v) -> base::Result<void> {
    const std::uint64_t at = step.offset + 4 * i;
    const std::uint32_t word = at + 4 <= raw.size() ? rec_u32(raw, at) : 0;
    const RulesPlan& rules = slot_rules(i);
    return read_pointer(r, decode_zone_pointer(word), step.depth, step.pointee, rules, true, ci, loc.plus(4 * i), ctx,
                        v, &rules == step.rules ? KnownReads(step.count_known) : KnownReads());
  };
  if (!step.is_array) {
    // A null pointer (most of them) reads as the empty value of its kind;
    // the same as the full read when that read is not too deep.
    const std::uint32_t word = step.offset + 4 <= raw.size() ? rec_u32(raw, step.offset) : 0;
    if (word == 0 && r.depth < kMaxZoneDepth) {
      const PointeePlan& pp = step.pointee;
      if (pp.is_char && slot_rules(0).string) {
        if (step.depth == 1) make_in_fresh<gv::String>(out); else make_in_fresh<gv::Strings>(out);
      } else if (pp.asset_type) {
        if (step.depth == 1) make_in_fresh<gv::Asset>(out); else make_in_fresh<gv::Assets>(out);
      } else {
        make_in_fresh<gv::Structs>(out);
      }
      return {};
    }
    return one(0, out);
  }
  GenericValue first;
  TW_TRY_VOID(one(0, first));
  // Combined by the kind of the first element.
  if (auto* s = std::get_if<gv::String>(&first)) {
    // The texts stay views of the storage, one element per slot.
    GenericStorage& store = storage_of(r);
    const auto n = static_cast<std::size_t>(step.slots);
    GenericText* texts = store.make_array<GenericText>(n);
    make_in_fresh<gv::Strings>(out).items.set_borrowed(texts, n, &store);
    keep_text(r, s->value, texts[0]);
    for (std::uint64_t i = 1; i < step.slots; ++i) {
      GenericValue v;
      TW_TRY_VOID(one(i, v));
      if (auto* e = std::get_if<gv::String>(&v)) keep_text(r, e->value, texts[i]);
    }
    return {};
  }
  if (auto* a = std::get_if<gv::Asset>(&first)) {
    gv::Assets& list = make_in_fresh<gv::Assets>(out);
    storage_of(r).destroy_with_storage(out);
    list.links.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(step.slots, 4096)));
    list.links.push_back(a->link);
    for (std::uint64_t i = 1; i < step.slots; ++i) {
      GenericValue v;
      TW_TRY_VOID(one(i, v));
      auto* e = std::get_if<gv::Asset>(&v);
      list.links.push_back(e ? e->link : AssetLink{});
    }
    return {};
  }
  std::vector<GenericValue> parts;
  parts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(step.slots, 4096)));
  parts.push_back(std::move(first));
  for (std::uint64_t i = 1; i < step.slots; ++i) TW_TRY_VOID(one(i, parts.emplace_back()));
  join_structs(r, parts, make_in_fresh<gv::Structs>(out).items);
  return {};
}

base::Result<void> read_pointer(ZoneReader& r, ZonePointer p, std::uint32_t depth, const PointeePlan& pointee,
                                const RulesPlan& rules, bool use_count, std::size_t ci, const ZoneLocation& slot,
                                ReadContext& ctx, GenericValue& out, KnownReads count_known) {
  ZoneDepth guard(r);
  TW_TRY_VOID(guard.check());
  // Strings.
  if (pointee.is_char && rules.string) {
    if (depth == 1) {
      gv::String& str = make_in_fresh<gv::String>(out);
      if (p.kind == PointerKind::Null) return {};
      std::string lossy;
      if (auto text = TW_TRY(zone_read_string_view(r, p, lossy))) set_fresh_text(str.value, kept_text(r, *text));
      return {};
    }
    gv::Strings& list = make_in_fresh<gv::Strings>(out);
    if (!p.is_inline()) return {};
    std::uint64_t count = TW_TRY(eval_count(rules, use_count, ctx, ci, count_known));
    ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
    GenericStorage& store = storage_of(r);
    const std::size_t n = words.bytes.size() / 4;
    GenericText* texts = store.make_array<GenericText>(n);
    list.items.set_borrowed(texts, n, &store);
    std::string lossy;
    for (std::size_t i = 0; i < n; ++i) {
      const ZonePointer tp = decode_zone_pointer(words.bytes, i * 4);
      if (tp.is_inline())
        if (auto text = zone_take_ascii_text(r)) {
          set_fresh_text(texts[i], kept_image_text(r, *text));
          continue;
        }
      if (auto text = TW_TRY(zone_read_string_view(r, tp, lossy))) set_fresh_text(texts[i], kept_text(r, *text));
    }
    return {};
  }
  // Assets.
  if (pointee.asset_type) {
    if (depth == 1) {
      AssetLink link = TW_TRY(drelk_read_asset(r, p, *pointee.asset_type, slot.has_address, slot.address()));
      make_in_fresh<gv::Asset>(out).link = link;
      return {};
    }
    gv::Assets& list = make_in_fresh<gv::Assets>(out);
    if (!p.is_inline()) return {};
    std::uint64_t count = TW_TRY(eval_count(rules, use_count, ctx, ci, count_known));
    ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
    storage_of(r).destroy_with_storage(out);
    list.links.reserve(words.bytes.size() / 4);
    for (std::uint64_t i = 0; i < words.bytes.size() / 4; ++i) {
      AssetLink link = TW_TRY(drelk_read_asset(r, decode_zone_pointer(words.bytes, i * 4), *pointee.asset_type,
                                               words.addressable(), words.slot(4 * i)));
      list.links.push_back(link);
    }
    return {};
  }
  // Everything else.
  switch (p.kind) {
    case PointerKind::Null:
      make_in_fresh<gv::Structs>(out);
      return {};
    case PointerKind::Reference: {
      make_in_fresh<gv::Structs>(out);
      if (!rules.reusable) return {};
      auto it = r.reuse_map.find(p.address());
      if (it == r.reuse_map.end()) return {};
      std::uint64_t weight = generic_value_weight(it->second);
      TW_TRY_VOID(zone_spend_copy_budget(r, weight));
      share_value(it->second, out, storage_of(r));
      return {};
    }
    case PointerKind::Insert:
      zone_insert_slot(r);
      break;
    case PointerKind::Inline:
      break;
  }
  const bool pushed = rules.block.has_value();
  if (pushed) zone_push_block(r, *rules.block);
  auto body = [&]() -> base::Result<void> {
    std::uint64_t count = TW_TRY(eval_count(rules, use_count, ctx, ci, count_known));
    if (depth >= 2) {
      ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, count));
      std::vector<GenericValue> parts(words.bytes.size() / 4);
      for (std::uint64_t i = 0; i < parts.size(); ++i)
        TW_TRY_VOID(read_pointer(r, decode_zone_pointer(words.bytes, i * 4), 1, pointee, rules, false, ci,
                                 location_of(words.block, words.position + 4 * i, words.offset + 4 * i), ctx,
                                 parts[i]));
      join_structs(r, parts, make_in_fresh<gv::Structs>(out).items);
      return {};
    }
    const std::uint64_t esize = pointee.element_size;
    std::uint32_t align = pointee.align;
    if (rules.allocalign) align = *rules.allocalign;
    if (align == 0) align = 1;
    if (is_runtime_block(r.current_block)) {
      zone_align(r, align);
      TW_TRY(zone_take_bytes(r, count * esize));
      make_in_fresh<gv::Bytes>(out);
      return {};
    }
    GenericStorage& s = storage_of(r);
    if (count == 1 && pointee.compound && pointee.sized) {
      InlineStruct st = TW_TRY(generic_read_inline_struct(r, pointee.name, align, ctx));
      GenericStruct* g = s.make_array<GenericStruct>(1);
      keep_bytes(r, st.raw, g->raw);
      make_in_fresh<gv::Structs>(out).items.set_borrowed(g, 1, &s);
      TW_TRY_VOID(read_fresh_into(r, pointee, *g, location_of(st.block, st.position, st.offset), ctx));
      if (rules.reusable) zone_remember_value(r, true, st.block, st.offset, out);
      return {};
    }
    ZoneArray arr = TW_TRY(zone_read_array(r, align, esize, count));
    if (pointee.compound) {
      // Zero-sized elements take nothing from the image, so their count
      // cannot be trusted to bound the work.
      const std::uint64_t n = esize == 0 ? 0 : count;
      GenericStruct* items = make_structs(s, static_cast<std::size_t>(n));
      make_in_fresh<gv::Structs>(out).items.set_borrowed(items, static_cast<std::size_t>(n), &s);
      // The elements' bytes kept once, each element borrowing its own.
      const std::uint8_t* bytes = n == 0 ? nullptr : kept_bytes(r, arr.bytes.first(static_cast<std::size_t>(n * esize)));
      TW_TRY_VOID(read_elements_into(r, pointee, items, static_cast<std::size_t>(n), bytes, arr, ctx));
    } else {
      keep_bytes(r, arr.bytes, make_in_fresh<gv::Bytes>(out).data);
    }
    if (rules.reusable) zone_remember_value(r, true, arr.block, arr.offset, out);
    return {};
  };
  auto done = body();
  if (pushed) zone_pop_block(r);
  return done;
}

// The node walk. Its functions say whether they succeeded; a failure is
// kept in the walk's state (out of line: the walk's rare ends) and becomes
// the read's error where the walk began.
struct NodeWalk {
  ZoneReader& r;
  ReadContext& ctx;
  GenericStorage& s;
  bool shared_plan;  // values may borrow the plan's own members
  std::optional<base::Error> error;
};

[[gnu::noinline, gnu::cold]] bool walk_failed(NodeWalk& w, base::Error error) {
  w.error = std::move(error);
  return false;
}
[[gnu::noinline, gnu::cold]] bool walk_too_deep(NodeWalk& w) {
  ZoneDepth guard(w.r);  // one level too deep: its check gives the error
  return walk_failed(w, guard.check().error());
}
[[gnu::noinline, gnu::cold]] bool walk_nested_too_deeply(NodeWalk& w) {
  return walk_failed(w, nested_too_deeply().error());
}
// A step's Result, passed on.
template <class T>
[[gnu::always_inline]] inline bool walk_ok(NodeWalk& w, base::Result<T>& res) {
  if (res) [[likely]]
    return true;
  return walk_failed(w, std::move(res).error());
}

bool walk_node(NodeWalk& w, const NodePlan& node, GenericStruct& out, const ZoneLocation& loc);

// Whether a step's condition (not "never") holds; false when it fails to evaluate.
bool condition_holds(NodeWalk& w, const StepPlan& step, std::size_t ci, bool& held) {
  const CompiledRuleExpr& c = *step.rules->condition;
  if (std::int64_t v = 0; choice_known(c, step.condition_known, w.ctx, v)) {
    held = v != 0;
    return true;
  }
  if (std::int64_t v = 0; c.is_comparison() && known_int(step.condition_known, 0, w.ctx, v)) {
    held = c.compare(v) != 0;
    return true;
  }
  auto v = c.eval_known(w.ctx, ci, step.condition_known);
  if (!walk_ok(w, v)) return false;
  held = *v != 0;
  return true;
}

// Union member choice over the plan: the first member whose condition holds,
// else the first without a condition; "never" members are never chosen.
// False when a condition fails to evaluate.
bool choose(NodeWalk& w, const NodePlan& node, std::size_t my_index, const StepPlan*& chosen) {
  const StepPlan* fallback = nullptr;
  // Conditions comparing one identifier with constants: its value read once.
  auto choice_value = [&](const StepPlan& by) -> std::optional<std::int64_t> {
    if (std::int64_t v = 0; known_int(by.condition_known, 0, w.ctx, v)) return v;
    return by.rules->condition->choice_value_known(w.ctx, my_index - by.rules_up, by.condition_known);
  };
  if (const StepPlan* by = node.choice_by)
    if (auto v = choice_value(*by)) {
      for (const StepPlan& step : node.steps) {
        if (!step.rules || !step.rules->has_condition) {
          if (!fallback) fallback = &step;
          continue;
        }
        if (step.rules->never) continue;
        const auto choices = step.rules->condition->choices();
        if (std::find(choices.begin(), choices.end(), *v) != choices.end()) {
          chosen = &step;
          return true;
        }
      }
      chosen = fallback;
      return true;
    }
  for (const StepPlan& step : node.steps) {
    if (!step.rules || !step.rules->has_condition) {
      if (!fallback) fallback = &step;
      continue;
    }
    if (step.rules->never) continue;
    bool held = false;
    if (!condition_holds(w, step, my_index - step.rules_up, held)) return false;
    if (held) {
      chosen = &step;
      return true;
    }
  }
  chosen = fallback;
  return true;
}

// A nested struct member (or array of them) read into `member`, made
// value-made (an empty list of structs) by the caller.
bool walk_nested(NodeWalk& w, const StepPlan& step, const GenericStruct& out, GenericMember& member,
                 const ZoneLocation& loc) {
  if (!step.nested) [[unlikely]]
    return walk_nested_too_deeply(w);
  const std::uint64_t esize = step.element_size;
  const auto n = static_cast<std::size_t>(step.elements);
  GenericStruct* items = make_structs(w.s, n);
  std::get_if<gv::Structs>(&member.value)->items.set_borrowed(items, n, &w.s);
  for (std::size_t i = 0; i < n; ++i) {
    GenericStruct& g = items[i];
    keep_inner_bytes(w.r, out.raw, step.offset + i * esize, esize, g.raw);
    if (!walk_node(w, *step.nested, g, loc.plus(step.offset + i * esize))) return false;
  }
  return true;
}

// Reads one member of `out` into `member` (made value-made); `used` tells
// whether its condition let it in.
bool walk_step(NodeWalk& w, const StepPlan& step, const GenericStruct& out, GenericMember& member,
               const ZoneLocation& loc, std::size_t my_index, bool chosen, bool& used) {
  const std::size_t ci = my_index - step.rules_up;
  used = false;
  if (step.rules && step.rules->has_condition && !chosen) {
    if (step.rules->never) return true;
    bool held = false;
    if (!condition_holds(w, step, ci, held)) return false;
    if (!held) return true;
  }
  used = true;
  member.name = step.name;
  if (step.depth == 0) return walk_nested(w, step, out, member, loc);
  auto done = read_pointer_member(w.r, step, std::span<const std::uint8_t>(out.raw), loc.plus(step.offset), w.ctx,
                                  ci, member.value);
  return walk_ok(w, done);
}

// The pointer word at `at` of a struct's bytes; zero past their end (the
// walk reads a missing pointer as null).
[[gnu::always_inline]] inline std::uint32_t word_or_zero(std::span<const std::uint8_t> raw, std::uint64_t at) {
  return at + 4 <= raw.size() ? base::load_le<std::uint32_t>(raw.data() + at) : 0;
}

// Whether every pointer of a nested struct of single pointers is null,
// looked up in the enclosing struct's bytes (a pointer past the nested
// struct's bytes counts as null, as in its own).
[[gnu::always_inline]] inline bool nested_pointers_null(const StepPlan& step, std::span<const std::uint8_t> outer) {
  for (const std::uint32_t word : step.nested_words) {
    const std::uint64_t at = step.offset + std::uint64_t{word};
    if (at + 4 <= outer.size()) {
      if (base::load_le<std::uint32_t>(outer.data() + at) != 0) return false;
    } else if (at < outer.size()) {
      return false;  // partly there: left to the walk
    }
  }
  return true;
}

// The structs an inline pointer of a `plain_structs` step leads to, read
// into `m` (made value-made) as read_pointer reads them, one level deeper.
bool walk_plain_structs(NodeWalk& w, const StepPlan& step, GenericMember& m, std::size_t my_index) {
  ZoneReader& r = w.r;
  const PointeePlan& pp = step.pointee;
  const RulesPlan& rules = step.rules ? *step.rules : no_rules();
  ZoneDepth guard(r);
  if (auto deep = guard.check(); !walk_ok(w, deep)) return false;
  auto count = eval_count(rules, true, w.ctx, my_index - step.rules_up, step.count_known);
  if (!walk_ok(w, count)) return false;
  const std::uint64_t esize = pp.element_size;
  auto arr = zone_read_array(r, pp.align == 0 ? 1 : pp.align, esize, *count);
  if (!walk_ok(w, arr)) return false;
  const auto n = static_cast<std::size_t>(*count);
  GenericStruct* items = make_structs(w.s, n);
  std::get_if<gv::Structs>(&m.value)->items.set_borrowed(items, n, &w.s);
  if (n == 0) return true;
  const std::uint8_t* bytes = kept_bytes(r, arr->bytes.first(static_cast<std::size_t>(n * esize)));
  for (std::size_t i = 0; i < n; ++i) {
    GenericStruct& g = items[i];
    g.raw.set_borrowed(bytes + i * esize, static_cast<std::size_t>(esize), &w.s);
    if (!walk_node(w, *pp.root, g, location_of(arr->block, arr->position + i * esize, arr->offset + i * esize)))
      return false;
  }
  return true;
}

// A text member read from pointer word `word` into `m` (made a null text).
[[gnu::always_inline]] inline bool walk_text(NodeWalk& w, std::uint32_t word, GenericMember& m) {
  ZoneReader& r = w.r;
  if (word >= 0xFFFFFFFEu)  // inline: most often plain ASCII
    if (auto text = zone_take_ascii_text(r)) {
      set_fresh_text(std::get_if<gv::String>(&m.value)->value, kept_image_text(r, *text));
      return true;
    }
  std::string lossy;
  auto text = zone_read_string_view(r, decode_zone_pointer(word), lossy);
  if (!walk_ok(w, text)) return false;
  if (*text) set_fresh_text(std::get_if<gv::String>(&m.value)->value, kept_text(r, **text));
  return true;
}

// The members of a struct of texts only (NodePlan::texts_only), not too
// deep for its walk: as walk_members reads them.
bool walk_texts(NodeWalk& w, const NodePlan& node, GenericStruct& out, std::span<const std::uint8_t> raw) {
  const std::size_t n = node.steps.size();
  GenericMember* ms = w.s.make_members_for_overwrite(n);
  for (std::size_t i = 0; i < n; ++i) {
    const StepPlan& step = node.steps[i];
    GenericMember& m = *make_null_member(ms + i, step, 2);
    if (const std::uint32_t word = word_or_zero(raw, step.offset); word != 0 && !walk_text(w, word, m)) return false;
  }
  out.members.set_borrowed(ms, n, &w.s);
  return true;
}

// The members of a struct, each made in place as it is read.
bool walk_members(NodeWalk& w, const NodePlan& node, GenericStruct& out, const ZoneLocation& loc,
                  std::size_t my_index) {
  ZoneReader& r = w.r;
  GenericMember* ms = w.s.make_members_for_overwrite(node.steps.size());
  std::size_t used = 0;
  const std::span<const std::uint8_t> raw(std::as_const(out).raw);
  // The same for every step: each member's read leaves the depth as it was.
  const bool shallow = r.depth < kMaxZoneDepth, shallow_below = r.depth + 1 < kMaxZoneDepth;
  for (const StepPlan& step : node.steps) {
    // Single pointers read whatever the struct holds, where the walk below
    // them would not go too deep.
    if (step.null_kind >= 0 && shallow) {
      const std::uint32_t word = word_or_zero(raw, step.offset);
      // Most are null: their empty value is known from the plan.
      if (word == 0) {
        make_null_member(ms + used++, step, step.null_kind);
        continue;
      }
      // A text: read here, as the pointer walk would read it.
      if (step.null_kind == 2) {
        if (!walk_text(w, word, *make_null_member(ms + used++, step, step.null_kind))) return false;
        continue;
      }
      // Inline structs: read and walked here, as the pointer walk would.
      if (step.plain_structs && word == 0xFFFFFFFFu && !is_runtime_block(r.current_block)) {
        GenericMember& m = *::new (static_cast<void*>(ms + used++)) GenericMember{step.name, {}};
        if (!walk_plain_structs(w, step, m, my_index)) return false;
        continue;
      }
      // Any other: straight to the pointer walk.
      GenericMember& m = *::new (static_cast<void*>(ms + used++)) GenericMember{step.name, {}};
      auto done = read_pointer(r, decode_zone_pointer(word), step.depth, step.pointee,
                               step.rules ? *step.rules : no_rules(), true, my_index - step.rules_up,
                               loc.plus(step.offset), w.ctx, m.value, step.count_known);
      if (!walk_ok(w, done)) return false;
      continue;
    }
    // A nested struct of null pointers only: the plan's members, as its
    // walk would give them (not being too deep).
    if (step.nested_of_pointers && shallow_below && w.shared_plan &&
        nested_pointers_null(step, raw)) {
      const NodePlan& inner = *step.nested;
      GenericStruct* g = make_structs(w.s, 1);
      GenericMember& m = *::new (static_cast<void*>(ms + used++)) GenericMember{step.name, {}};
      std::get_if<gv::Structs>(&m.value)->items.set_borrowed(g, 1, &w.s);
      g->type_name = inner.type_name;
      keep_inner_bytes(r, out.raw, step.offset, step.element_size, g->raw);
      g->members.set_borrowed(inner.null_members.data(), inner.null_members.size(), &w.s);
      continue;
    }
    // Nested structs without a condition: walked here.
    GenericMember& m = *::new (static_cast<void*>(ms + used)) GenericMember();
    if (step.depth == 0 && !(step.rules && step.rules->has_condition)) {
      m.name = step.name;
      if (!walk_nested(w, step, out, m, loc)) return false;
      ++used;
      continue;
    }
    // (A member its condition leaves out holds nothing: the next is made over it.)
    bool in = false;
    if (!walk_step(w, step, out, m, loc, my_index, false, in)) return false;
    used += in;
  }
  out.members.set_borrowed(ms, used, &w.s);
  return true;
}

// Whether every pointer of a struct of plain pointer members is null.
bool all_pointers_null(const NodePlan& node, std::span<const std::uint8_t> raw) {
  for (const StepPlan& step : node.steps)
    if (word_or_zero(raw, step.offset) != 0) return false;
  return true;
}

bool walk_node(NodeWalk& w, const NodePlan& node, GenericStruct& out, const ZoneLocation& loc) {
  ZoneReader& r = w.r;
  out.type_name = node.type_name;
  const std::span<const std::uint8_t> raw(std::as_const(out).raw);
  // A struct of null pointers only: its members are the plan's, shared by
  // every such struct (the full walk would give the same, not being too deep).
  if (!node.null_members.empty() && r.depth + 1 < kMaxZoneDepth && w.shared_plan && all_pointers_null(node, raw)) {
    out.members.set_borrowed(node.null_members.data(), node.null_members.size(), &w.s);
    return true;
  }
  // Texts only: nothing below reads the context or goes deeper.
  if (node.texts_only && r.depth + 1 < kMaxZoneDepth) return walk_texts(w, node, out, raw);
  if (r.depth >= kMaxZoneDepth) [[unlikely]]
    return walk_too_deep(w);
  ++r.depth;
  const ContextEntry entry{node.type_name, raw, node.type_id};
  w.ctx.push_back(entry);
  const std::size_t my_index = w.ctx.size() - 1;
  bool ok = true;
  if (!node.is_union) {
    ok = walk_members(w, node, out, loc, my_index);
  } else {
    const StepPlan* chosen = nullptr;
    ok = choose(w, node, my_index, chosen);
    if (ok && chosen && chosen->walk) {
      GenericMember* m = w.s.make_members_for_overwrite(1);
      // A null single pointer (most): the empty value of its kind, as its read would give.
      if (chosen->single_kind >= 0 && r.depth < kMaxZoneDepth && word_or_zero(raw, chosen->offset) == 0) {
        make_null_member(m, *chosen, chosen->single_kind);
        out.members.set_borrowed(m, 1, &w.s);
      } else {
        ::new (static_cast<void*>(m)) GenericMember();
        out.members.set_borrowed(m, 1, &w.s);
        if (chosen->depth == 0) {  // a nested struct: no condition left to ask
          m->name = chosen->name;
          ok = walk_nested(w, *chosen, out, *m, loc);
        } else {
          bool in = false;
          ok = walk_step(w, *chosen, out, *m, loc, my_index, true, in);
        }
      }
    }
  }
  w.ctx.pop_back();
  --r.depth;
  return ok;
}

// The plan lives as long as the program only for the embedded schema; the
// values of other schemas' reads must not borrow from theirs.
[[gnu::always_inline]] inline bool plan_outlives_values(const ZoneReader& r) {
  static const Schema* const embedded = &zone::zone_schema();
  return r.schema == embedded;
}

base::Result<void> read_node_into(ZoneReader& r, const NodePlan& node, GenericStruct& out, const ZoneLocation& loc,
                                  ReadContext& ctx) {
  NodeWalk w{r, ctx, storage_of(r), plan_outlives_values(r), {}};
  if (walk_node(w, node, out, loc)) return {};
  return base::fail(std::move(*w.error));
}

base::Result<void> read_elements_into(ZoneReader& r, const PointeePlan& pointee, GenericStruct* items, std::size_t n,
                                      const std::uint8_t* bytes, const ZoneArray& arr, ReadContext& ctx) {
  GenericStorage& s = storage_of(r);
  const std::uint64_t esize = pointee.element_size;
  if (!pointee.walk_elements || !pointee.root) {
    for (std::size_t i = 0; i < n; ++i) {
      items[i].raw.set_borrowed(bytes + i * esize, static_cast<std::size_t>(esize), &s);
      items[i].type_name = pointee.name;
    }
    return {};
  }
  // One walk for all of them.
  NodeWalk w{r, ctx, s, plan_outlives_values(r), {}};
  for (std::size_t i = 0; i < n; ++i) {
    GenericStruct& g = items[i];
    g.raw.set_borrowed(bytes + i * esize, static_cast<std::size_t>(esize), &s);
    if (!walk_node(w, *pointee.root, g, location_of(arr.block, arr.position + i * esize, arr.offset + i * esize)))
      return base::fail(std::move(*w.error));
  }
  return {};
}

}  // namespace

ZoneLocation location_of(std::uint32_t block, std::uint64_t position, std::uint32_t offset) {
  return {is_addressable_block(block), block, position, offset};
}

base::Result<InlineStruct> generic_read_inline_struct(ZoneReader& r, std::string_view type, std::uint32_t alignment,
                                                      ReadContext& ctx) {
  Aligned a = zone_align(r, alignment);
  InlineStruct out{a.block, a.position, a.offset, {}};
  // In a runtime block nothing is stored, so no trailing array can be sized
  // from the bytes: the instance counts as its schema size.
  if (has_arraysize_rule(*r.schema, type) && !is_runtime_block(a.block)) {
    ExtentState st{r.schema, type, r.schema->rules_of(type), &out.raw, &ctx};
    std::uint64_t extent = TW_TRY(extent_of(r, st, type, 0, std::string(), 0));
    TW_TRY_VOID(fill_to(r, out.raw, extent));
  } else {
    std::uint32_t size = zone::schema::schema_type_layout((*r.schema).types, type).size;
    auto bytes = TW_TRY(zone_take_bytes(r, size));
    out.raw.assign(bytes.begin(), bytes.end());
    if (is_runtime_block(a.block)) out.raw.resize(size, 0);
  }
  return out;
}

namespace {

// The walk of one struct whose bytes are kept already (`id`: the type's,
// UINT32_MAX when the schema has none of that name).
base::Result<void> read_members_of(ZoneReader& r, const ReadPlan& plan, std::uint32_t id, std::string_view type,
                                   GenericStruct& out, const ZoneLocation& loc, ReadContext& ctx) {
  const NodePlan* node = id == UINT32_MAX ? nullptr : plan.roots[id];
  if (!node) {
    if (id == UINT32_MAX && zone::schema::schema_holds_pointers(*r.schema, type)) type_or_die(*r.schema, type);
    out.type_name = GenericName(type);
    return {};
  }
  return read_node_into(r, *node, out, loc, ctx);
}

}  // namespace

base::Result<GenericStruct> generic_read_members(ZoneReader& r, std::string_view type, std::vector<std::uint8_t> raw,
                                                 const ZoneLocation& loc, ReadContext& ctx) {
  GenericStruct out;
  keep_bytes(r, raw, out.raw);
  const ReadPlan& plan = plan_of(r);
  auto it = plan.type_ids.find(type);
  TW_TRY_VOID(read_members_of(r, plan, it == plan.type_ids.end() ? UINT32_MAX : it->second, type, out, loc, ctx));
  return out;
}

namespace {
// The type id of an asset struct's type. Zones hold runs of assets of one
// type, so the last answer is kept (checked against the plan's own name).
std::optional<std::uint32_t> asset_type_id(const ReadPlan& plan, std::string_view type) {
  thread_local struct {
    const ReadPlan* plan = nullptr;
    std::uint32_t id = 0;
  } last;
  if (last.plan == &plan && last.id < plan.type_names.size() && plan.type_names[last.id] == type) return last.id;
  auto it = plan.type_ids.find(type);
  if (it == plan.type_ids.end()) return std::nullopt;
  last.plan = &plan;
  last.id = it->second;
  return it->second;
}
}  // namespace

namespace {
// A context for one asset's walk, the next of the thread's (assets nest,
// so a walk may hold several; each is given back in turn), so that reading
// an asset allocates no context of its own.
struct ContextLease {
  struct Contexts {
    std::vector<std::unique_ptr<ReadContext>> all;  // each stays in place as the list grows
    std::size_t used = 0;
  };
  ContextLease() : contexts_(thread_contexts()) {
    if (contexts_.used == contexts_.all.size()) [[unlikely]] {
      contexts_.all.push_back(std::make_unique<ReadContext>());
      contexts_.all.back()->reserve(16);
    }
    ctx = contexts_.all[contexts_.used++].get();
    ctx->clear();
  }
  ~ContextLease() { --contexts_.used; }
  ContextLease(const ContextLease&) = delete;
  ContextLease& operator=(const ContextLease&) = delete;
  static Contexts& thread_contexts() {
    thread_local Contexts contexts;
    return contexts;
  }
  ReadContext* ctx = nullptr;

 private:
  Contexts& contexts_;
};
}  // namespace

base::Result<GenericStruct> generic_read_asset_struct(ZoneReader& r, std::string_view type) {
  GenericStruct out;
  TW_TRY_VOID(generic_read_asset_struct_into(r, type, out));
  return out;
}

namespace {
// The name generic_asset_name gives, from the members' known places.
void planned_asset_name(const HeadPlan& head, const GenericStruct& s, ReadAssetName& out) {
  if (!head.names_fixed || s.members.size() != head.member_count) {
    out.made = generic_asset_name(s);
    return;
  }
  for (std::int32_t at : head.name_steps)
    if (at >= 0)
      if (const auto* text = std::get_if<gv::String>(&s.members[static_cast<std::size_t>(at)].value);
          text && text->value) {
        out.view = *text->value;
        return;
      }
  if (head.window_step >= 0)
    if (const auto* list = std::get_if<gv::Structs>(&s.members[static_cast<std::size_t>(head.window_step)].value);
        list && !list->items.empty())
      out.made = generic_get_string(list->items.front(), "name");
}
}  // namespace

namespace {
// Reads an asset struct of the plan's type `id` (named `type`).
base::Result<void> read_asset_struct(ZoneReader& r, const ReadPlan& plan, std::uint32_t id, std::string_view type,
                                     GenericStruct& out, ReadAssetName* name) {
  const HeadPlan& head = plan.heads[id];
  // A header in the temp block, its members in the virtual one; the block
  // and the temp block's size are restored after, as popping both would
  // (the walk below pushes and pops in pairs).
  const std::uint32_t outer_block = r.current_block;
  const std::uint32_t outer_temp = r.block_sizes[0];
  auto restore = [&] {
    r.current_block = outer_block;
    r.block_sizes[0] = outer_temp;
  };
  if (head.temp) r.current_block = 0;
  ContextLease lease;
  ReadContext& ctx = *lease.ctx;
  // The header's bytes: borrowed from the image unless a rule sizes it.
  ZoneLocation loc;
  auto header = [&]() -> base::Result<void> {
    if (head.sized) {
      InlineStruct st = TW_TRY(generic_read_inline_struct(r, type, head.align, ctx));
      keep_bytes(r, st.raw, out.raw);
      loc = location_of(st.block, st.position, st.offset);
      return {};
    }
    Aligned a = zone_align(r, head.align);
    auto bytes = TW_TRY(zone_take_bytes(r, head.size));
    keep_bytes_padded(r, bytes, is_runtime_block(a.block) ? head.size : bytes.size(), out.raw);
    loc = {is_addressable_block(a.block), a.block, a.position, a.offset};
    return {};
  }();
  if (!header) {
    if (head.temp) restore();
    return base::fail(std::move(header).error());
  }
  if (head.temp) r.current_block = 4;
  // Its members: the walk of its type's plan (a type without pointers has none).
  base::Result<void> read;
  if (const NodePlan* node = plan.roots[id]) {
    NodeWalk w{r, ctx, storage_of(r), plan_outlives_values(r), {}};
    if (!walk_node(w, *node, out, loc)) read = base::fail(std::move(*w.error));
  } else {
    out.type_name = GenericName(type);
  }
  if (head.temp) restore();
  if (read && name) planned_asset_name(head, out, *name);
  return read;
}
}  // namespace

base::Result<void> generic_read_asset_struct_into(ZoneReader& r, std::string_view type, GenericStruct& out,
                                                  ReadAssetName* name) {
  const ReadPlan& plan = plan_of(r);
  const std::optional<std::uint32_t> found = asset_type_id(plan, type);
  if (!found || !plan.heads[*found].def) type_or_die(*r.schema, type);
  return read_asset_struct(r, plan, *found, type, out, name);
}

base::Result<void> generic_read_asset_into(ZoneReader& r, std::uint32_t asset_type, GenericStruct& out,
                                           ReadAssetName* name) {
  const ReadPlan& plan = plan_of(r);
  const std::string_view type = schema_type_of_asset(asset_type);
  const std::uint32_t id = asset_type < kAssetTypeCount ? plan.asset_type_ids[asset_type] : UINT32_MAX;
  if (id == UINT32_MAX || !plan.heads[id].def) type_or_die(*r.schema, type);
  return read_asset_struct(r, plan, id, type, out, name);
}

std::string generic_asset_name(const GenericStruct& s) {
  // The first text among the first members of these names, in this order,
  // else the window's name; one pass over the members, names compared as
  // interned entries.
  const auto& kNames = asset_name_members();
  const GenericName& kWindow = window_member();
  constexpr std::size_t kCount = std::tuple_size_v<std::remove_cvref_t<decltype(kNames)>>;
  const GenericValue* first[kCount] = {};
  const GenericValue* window = nullptr;
  for (const GenericMember& m : s.members) {
    for (std::size_t k = 0; k < kCount; ++k)
      if (m.name == kNames[k] && !first[k]) first[k] = &m.value;
    if (m.name == kWindow && !window) window = &m.value;
  }
  for (const GenericValue* v : first)
    if (const auto* text = v ? std::get_if<gv::String>(v) : nullptr; text && text->value)
      return std::string(*text->value);
  if (const auto* list = window ? std::get_if<gv::Structs>(window) : nullptr; list && !list->items.empty())
    if (auto v = generic_get_string(list->items.front(), "name")) return std::move(*v);
  return std::string();
}

}  // namespace drelk
