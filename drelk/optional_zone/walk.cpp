#include "drelk/optional_zone/walk.hpp"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/panic.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/schema/types.hpp"

namespace drelk::optional_zone {
namespace {

namespace schema = zone::schema;
namespace gv = drelk::gv;
using schema::Member;
using schema::MemberRules;
using schema::ResolvedType;
using schema::TypeDef;

std::string_view type_name(const Game& game, std::uint32_t type) {
  return type < game.types.size() ? game.types[type].name : std::string_view("unknown");
}

enum class Code : std::uint8_t { Null, Inline, Insert, Reference };
struct Pointer {
  Code code = Code::Null;
  std::uint32_t block = 0, offset = 0;
  std::uint32_t address() const { return zone_address(block, offset); }
  bool is_inline() const { return code == Code::Inline || code == Code::Insert; }
};
Pointer decode(std::uint32_t v) {
  if (v == 0) return {};
  if (v == 0xFFFFFFFFu) return {Code::Inline};
  if (v == 0xFFFFFFFEu) return {Code::Insert};
  return {Code::Reference, (v - 1) >> 29, (v - 1) & 0x1FFFFFFFu};
}

constexpr bool runtime_block(std::uint32_t b) { return b >= 1 && b <= 3; }
constexpr bool addressable(std::uint32_t b) { return b >= 4 && b <= 6; }
constexpr std::uint32_t kMaxDepth = 160;

// One struct being read: its type and bytes, for rule expressions.
using Scopes = std::vector<drelk::ContextEntry>;
// Rules reach a struct's inline members under "path::name" keys.
struct RuleFrame {
  std::string_view type;
  std::string path;
  std::size_t scope = 0;
};
struct FoundRules {
  MemberRules rules;
  std::size_t scope = 0;
};

FoundRules member_rules(const schema::Schema& s, const std::vector<RuleFrame>& frames, std::string_view name) {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    const schema::Rules* r = s.rules_of(it->type);
    if (!r) continue;
    std::string key = it->path.empty() ? std::string(name) : it->path + "::" + std::string(name);
    if (auto m = r->members.find(key); m != r->members.end()) return {m->second, it->scope};
  }
  return {MemberRules{}, frames.empty() ? 0 : frames.back().scope};
}

std::uint64_t product_at_least_1(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b = {}) {
  std::uint64_t p = 1;
  for (std::uint32_t d : a) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  for (std::uint32_t d : b) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  return p == 0 ? 1 : p;
}

std::optional<std::uint32_t> parse_allocalign(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view t = *text;
  if (t[0] == '+') t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  auto v = base::parse_u64(t);
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

struct Taken {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

class Reader {
 public:
  Reader(const Game& g, std::span<const std::uint8_t> image) : game(g), schema_(g.schema()), image_(image) {}

  const Game& game;
  const schema::Schema& schema_;
  std::span<const std::uint8_t> image_;
  std::uint64_t pos = 36;
  std::uint32_t blocks[kBlockCount] = {};
  std::uint32_t current = 4;
  std::vector<std::uint32_t> block_stack, temp_stack;
  std::unordered_map<std::uint32_t, std::uint64_t> positions;
  std::unordered_map<std::uint32_t, std::uint32_t> aliases;
  std::unordered_map<std::uint32_t, GenericValue> reuse;
  std::vector<Asset> assets;
  std::vector<std::string> script_strings;
  std::uint64_t unresolved_aliases = 0, unresolved_strings = 0;
  std::uint32_t depth = 0;
  bool trace = false;
  bool trace_structs_ = false;

  // -- blocks -------------------------------------------------------------
  void push(std::uint32_t b) {
    block_stack.push_back(current);
    if (b == 0) temp_stack.push_back(blocks[0]);
    current = b < kBlockCount ? b : 4;
  }
  void pop() {
    if (block_stack.empty()) base::panic("block stack underflow", "drelk/optional_zone");
    if (current == 0) {
      if (temp_stack.empty()) base::panic("temp stack underflow", "drelk/optional_zone");
      blocks[0] = temp_stack.back();
      temp_stack.pop_back();
    }
    current = block_stack.back();
    block_stack.pop_back();
  }
  std::uint32_t align(std::uint32_t a) {
    if (a == 0) a = 1;
    std::uint64_t p = blocks[current];
    p = (p + a - 1) / a * a;
    blocks[current] = static_cast<std::uint32_t>(std::min<std::uint64_t>(p, 0x1FFFFFFFu));
    if (addressable(current)) positions[zone_address(current, blocks[current])] = pos;
    return blocks[current];
  }
  base::Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (runtime_block(current)) {
      blocks[current] = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks[current] + n, 0x1FFFFFFFu));
      return std::span<const std::uint8_t>{};
    }
    if (pos + n > image_.size())
      return base::fail(fmt::format("read past end of zone (pos {:#x}, len {})", pos, n));
    auto out = image_.subspan(pos, n);
    pos += n;
    blocks[current] = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks[current] + n, 0x1FFFFFFFu));
    return out;
  }
  base::Result<Taken> take_array(std::uint32_t alignment, std::uint64_t size, std::uint64_t count) {
    if (!runtime_block(current)) {
      const bool overflow = size != 0 && count > UINT64_MAX / size;
      if (overflow || count * size > image_.size() - std::min<std::uint64_t>(pos, image_.size()))
        return base::fail(
            fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", count, size, pos));
    } else if (size != 0 && count > (1ull << 32) / size) {
      return base::fail(fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", count, size, pos));
    }
    Taken t;
    t.offset = align(alignment);
    t.block = current;
    t.position = pos;
    t.bytes = TW_TRY(take(count * size));
    return t;
  }
  std::uint32_t insert_slot() {
    push(4);
    const std::uint32_t off = align(4);
    const std::uint32_t slot = zone_address(4, off);
    blocks[4] = off + 4;
    pop();
    return slot;
  }

  // -- strings ------------------------------------------------------------
  std::string string_at(std::uint64_t at) const {
    if (at >= image_.size()) return {};
    auto rest = image_.subspan(at);
    auto end = std::find(rest.begin(), rest.end(), 0);
    if (end == rest.end()) return {};
    return base::utf8_lossy(rest.first(static_cast<std::size_t>(end - rest.begin())));
  }
  base::Result<std::optional<std::string>> read_string(Pointer p) {
    switch (p.code) {
      case Code::Null: return std::optional<std::string>{};
      case Code::Reference: {
        if (auto it = positions.find(p.address()); it != positions.end()) return std::optional(string_at(it->second));
        ++unresolved_strings;
        if (trace && unresolved_strings < 5)
          fmt::print(stderr, "unresolved string -> block {} offset {:#x}\n", p.block, p.offset);
        return std::optional<std::string>("<unresolved>");
      }
      default: {
        align(1);
        auto rest = image_.subspan(std::min<std::uint64_t>(pos, image_.size()));
        auto end = std::find(rest.begin(), rest.end(), 0);
        if (end == rest.end()) return base::fail(fmt::format("unterminated string at {:#x}", pos));
        const std::size_t n = static_cast<std::size_t>(end - rest.begin());
        std::string text = base::utf8_lossy(rest.first(n));
        TW_TRY(take(n + 1));
        return std::optional(std::move(text));
      }
    }
  }

  // -- assets and structs ---------------------------------------------------
  base::Result<std::optional<std::uint32_t>> read_asset(Pointer p, std::uint32_t type,
                                                        std::optional<std::uint32_t> pointer_address);
  base::Result<std::vector<std::uint8_t>> read_inline_struct(std::string_view type, std::uint32_t alignment,
                                                             Scopes& scopes, Taken* where);
  base::Result<void> fill_to(std::vector<std::uint8_t>& bytes, std::uint64_t upto);
  base::Result<std::uint64_t> inline_size(std::string_view rules_type, std::string_view type,
                                          const std::string& prefix, std::uint64_t base,
                                          std::vector<std::uint8_t>& bytes, Scopes& scopes);
  base::Result<GenericStruct> read_struct_value(std::string_view type, std::vector<std::uint8_t> bytes,
                                                std::optional<std::uint32_t> address, Scopes& scopes,
                                                std::vector<RuleFrame> frames);
  base::Result<std::optional<GenericValue>> read_member(const Member& m, const FoundRules& rules,
                                                        std::span<const std::uint8_t> bytes,
                                                        std::optional<std::uint32_t> address, Scopes& scopes,
                                                        const std::vector<RuleFrame>& frames);
  base::Result<GenericValue> read_pointer(Pointer p, std::uint32_t depth, const ResolvedType& pointee, const Member& m,
                                          const MemberRules& rules, std::size_t scope,
                                          std::optional<std::uint32_t> pointer_address, Scopes& scopes);
  base::Result<std::uint64_t> count_of(const MemberRules& rules, std::size_t scope, const Scopes& scopes) {
    if (!rules.count) return 1;
    const std::int64_t v = TW_TRY(drelk::eval_rule_expr(schema_, *rules.count, scopes, scope));
    return v < 1 ? 0 : static_cast<std::uint64_t>(v);
  }
  void register_reusable(bool reusable, std::uint32_t block, std::uint32_t offset, const GenericValue& v) {
    if (game.keeps_reusable && reusable && addressable(block)) reuse.insert_or_assign(zone_address(block, offset), v);
  }
};

std::string asset_name(const GenericStruct& s) {
  for (std::string_view m : {"name", "aliasName", "szInternalName", "fontName", "filename"})
    if (auto n = drelk::generic_get_string(s, m)) return *n;
  for (std::string_view m : {"info", "window"})
    if (const GenericStruct* inner = drelk::generic_get_struct(s, m))
      if (auto n = drelk::generic_get_string(*inner, "name")) return *n;
  return {};
}

base::Result<std::optional<std::uint32_t>> Reader::read_asset(Pointer p, std::uint32_t type,
                                                              std::optional<std::uint32_t> pointer_address) {
  if (p.code == Code::Null) return std::optional<std::uint32_t>{};
  if (p.code == Code::Reference) {
    if (auto it = aliases.find(p.address()); it != aliases.end()) return std::optional(it->second);
    ++unresolved_aliases;
    return std::optional<std::uint32_t>{};
  }
  std::optional<std::uint32_t> slot;
  if (p.code == Code::Insert) slot = insert_slot();
  const std::string_view root = type < game.types.size() ? game.types[type].schema_struct : std::string_view();
  const auto& s = schema_;
  const TypeDef* t = root.empty() ? nullptr : s.type(root);
  if (!t) return base::fail(fmt::format("asset type {} has no schema", type_name(game, type)));
  if (++depth > kMaxDepth) {
    --depth;
    return base::fail("assets nested too deeply");
  }
  struct Leave {
    std::uint32_t& d;
    ~Leave() { --d; }
  } leave{depth};
  const schema::Rules* rules = s.rules_of(root);
  std::uint32_t alignment = rules && rules->type.allocalign ? *rules->type.allocalign : t->align;
  if (alignment == 0) alignment = 1;
  const bool temp = rules && rules->type.block && *rules->type.block == "XFILE_BLOCK_TEMP";
  if (temp) push(0);
  Scopes scopes;
  Taken where;
  auto bytes = read_inline_struct(root, alignment, scopes, &where);
  if (!bytes) {
    if (temp) pop();
    return base::fail(std::move(bytes).error());
  }
  if (temp) push(4);
  std::optional<std::uint32_t> address;
  if (addressable(where.block)) address = zone_address(where.block, where.offset);
  auto value = read_struct_value(root, std::move(*bytes), address, scopes, {});
  if (temp) pop(), pop();
  if (!value) return base::fail(std::move(value).error());
  Asset a;
  a.name = asset_name(*value);
  a.type = static_cast<std::uint8_t>(type);
  a.value = std::move(*value);
  const auto index = static_cast<std::uint32_t>(assets.size());
  assets.push_back(std::move(a));
  if (slot) aliases[*slot] = index;
  if (pointer_address) aliases[*pointer_address] = index;
  return std::optional(index);
}

base::Result<std::vector<std::uint8_t>> Reader::read_inline_struct(std::string_view type, std::uint32_t alignment,
                                                                   Scopes& scopes, Taken* where) {
  const auto& s = schema_;
  const TypeDef* t = s.type(type);
  if (!t) base::panic("no entry found for key", "drelk/optional_zone");
  const std::uint32_t offset = align(alignment);
  if (where) *where = Taken{current, pos, offset, {}};
  std::vector<std::uint8_t> bytes;
  // A struct whose rules size an inline array (at any depth of its inline
  // members) ends where that array ends; the bytes the size expression
  // needs are taken on the way.
  std::uint64_t end = t->size;
  if (schema::schema_has_arraysize(s, type)) end = TW_TRY(inline_size(type, type, {}, 0, bytes, scopes));
  TW_TRY_VOID(fill_to(bytes, end));
  return bytes;
}

base::Result<void> Reader::fill_to(std::vector<std::uint8_t>& bytes, std::uint64_t upto) {
  if (upto <= bytes.size()) return {};
  auto more = TW_TRY(take(upto - bytes.size()));
  if (runtime_block(current)) {
    bytes.resize(upto, 0);
  } else {
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return {};
}

bool has_arraysize_rule(std::string_view key, const schema::Rules& rules) {
  for (const auto& [k, r] : rules.members) {
    if (!r.arraysize) continue;
    if (k == key) return true;
    if (k.size() > key.size() + 2 && std::string_view(k).starts_with(key) && k.compare(key.size(), 2, "::") == 0)
      return true;
  }
  return false;
}

base::Result<std::uint64_t> Reader::inline_size(std::string_view rules_type, std::string_view type,
                                                const std::string& prefix, std::uint64_t base,
                                                std::vector<std::uint8_t>& bytes, Scopes& scopes) {
  const auto& s = schema_;
  const TypeDef* t = s.type(type);
  if (!t) base::panic("no entry found for key", "drelk/optional_zone");
  // Inline members nest as deep as the schema's types do, no deeper.
  static const schema::Rules kNoRules;
  const schema::Rules* found = s.rules_of(rules_type);
  const schema::Rules& rules = found ? *found : kNoRules;
  auto key_of = [&](const Member& m) {
    std::string name = m.name ? *m.name : std::string();
    return prefix.empty() ? name : prefix + "::" + name;
  };
  // Expressions see the outermost struct's bytes read so far as the current
  // struct, above the structs being read around it.
  auto eval_here = [&](const std::string& expr) -> base::Result<std::int64_t> {
    scopes.push_back(drelk::ContextEntry{rules_type, bytes});
    auto v = drelk::eval_rule_expr(s, expr, scopes, scopes.size() - 1);
    scopes.pop_back();
    return v;
  };
  auto member_end = [&](const Member& m, const std::string& key) -> base::Result<std::uint64_t> {
    const std::uint64_t end = base + m.offset;
    const ResolvedType resolved = schema::schema_resolve_type(s.types, m.type);
    auto own = rules.members.find(key);
    if (own == rules.members.end() || !own->second.arraysize)
      return inline_size(rules_type, resolved.name, key, end, bytes, scopes);
    TW_TRY_VOID(fill_to(bytes, end));
    const std::int64_t n = TW_TRY(eval_here(*own->second.arraysize));
    if (n < 1) return end;
    const std::uint64_t elem = schema::schema_type_layout(s.types, resolved.name).size;
    if (static_cast<std::uint64_t>(n) > (image_.size() + 1) / std::max<std::uint64_t>(elem, 1))
      return base::fail(fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", n, elem, pos));
    return end + static_cast<std::uint64_t>(n) * elem;
  };
  if (t->kind_tag == schema::Kind::Union) {
    const Member* chosen = nullptr;
    const Member* fallback = nullptr;
    for (const Member& m : t->members) {
      auto r = rules.members.find(key_of(m));
      if (r != rules.members.end() && r->second.condition) {
        if (chosen || schema::is_never(*r->second.condition)) continue;
        TW_TRY_VOID(fill_to(bytes, base));
        if (TW_TRY(eval_here(*r->second.condition)) != 0) chosen = &m;
      } else if (!fallback) {
        fallback = &m;
      }
    }
    const Member* use = chosen ? chosen : fallback;
    if (!use) return base;
    const std::string key = key_of(*use);
    if (has_arraysize_rule(key, rules)) return member_end(*use, key);
    return base + use->offset + use->size;
  }
  for (const Member& m : t->members) {
    const std::string key = key_of(m);
    if (has_arraysize_rule(key, rules)) return member_end(m, key);
  }
  return base + t->size;
}

base::Result<GenericStruct> Reader::read_struct_value(std::string_view type, std::vector<std::uint8_t> bytes,
                                                      std::optional<std::uint32_t> address, Scopes& scopes,
                                                      std::vector<RuleFrame> frames) {
  const bool trace_structs = trace_structs_;
  const auto& s = schema_;
  const TypeDef* t = s.type(type);
  if (!t) base::panic("no entry found for key", "drelk/optional_zone");
  if (++depth > kMaxDepth) {
    --depth;
    return base::fail("structures nested too deeply");
  }
  struct Leave {
    std::uint32_t& d;
    ~Leave() { --d; }
  } leave{depth};
  if (trace_structs) {
    std::string head;
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 24); ++i)
      head += (i ? ", " : "") + std::to_string(bytes[i]);
    fmt::print(stderr, "{}{} @ {:#x} [{}]\n", std::string(2 * scopes.size(), ' '), type, pos, head);
  }
  GenericStruct out;
  out.type_name = std::string(type);
  out.address = address;
  if (!schema::schema_type_walk_contains(s.types, type)) {
    out.raw = std::move(bytes);
    return out;
  }
  frames.push_back(RuleFrame{type, {}, scopes.size()});
  scopes.push_back(drelk::ContextEntry{type, bytes});
  struct Pop {
    Scopes& s;
    ~Pop() { s.pop_back(); }
  } pop_scope{scopes};
  const bool is_union = t->kind_tag == schema::Kind::Union;
  const Member* chosen = nullptr;
  if (is_union) {
    const Member* fallback = nullptr;
    for (const Member* m : member_order(s, type)) {
      FoundRules r = member_rules(s, frames, m->name ? *m->name : std::string());
      if (!r.rules.condition) {
        if (!fallback) fallback = m;
        continue;
      }
      if (schema::is_never(*r.rules.condition)) continue;
      const std::int64_t v = TW_TRY(drelk::eval_rule_expr(s, *r.rules.condition, scopes, r.scope));
      if (v != 0) {
        chosen = m;
        break;
      }
    }
    if (!chosen) chosen = fallback;
  }
  for (const Member* m : member_order(s, type)) {
    if (is_union && m != chosen) continue;
    const std::string name = m->name ? *m->name : std::string();
    // Plain data stays in the bytes: its rules are not looked at.
    const ResolvedType resolved = schema::schema_resolve_type(s.types, m->type);
    if (m->ptr + resolved.ptr == 0 &&
        (!schema::schema_is_compound(s.types, resolved.name) || !schema::schema_type_walk_contains(s.types, resolved.name)))
      continue;
    FoundRules r = member_rules(s, frames, name);
    if (!is_union && r.rules.condition) {
      if (schema::is_never(*r.rules.condition)) continue;
      const std::int64_t v = TW_TRY(drelk::eval_rule_expr(s, *r.rules.condition, scopes, r.scope));
      if (v == 0) continue;
    }
    auto value = TW_TRY(read_member(*m, r, bytes, address, scopes, frames));
    if (value) out.members.push_back(drelk::GenericMember{name, std::move(*value)});
  }
  out.raw = std::move(bytes);
  return out;
}

base::Result<std::optional<GenericValue>> Reader::read_member(const Member& m, const FoundRules& found,
                                                              std::span<const std::uint8_t> bytes,
                                                              std::optional<std::uint32_t> address, Scopes& scopes,
                                                              const std::vector<RuleFrame>& frames) {
  const auto& s = schema_;
  const ResolvedType resolved = schema::schema_resolve_type(s.types, m.type);
  const std::uint32_t levels = m.ptr + resolved.ptr;
  const std::uint64_t elements = product_at_least_1(m.arr);
  const std::string name = m.name ? *m.name : std::string();
  if (levels > 0) {
    // One pointer word per element; an element may have rules of its own,
    // in the rules of the struct that holds the member's rule.
    const schema::Rules* own = found.scope < scopes.size() ? s.rules_of(scopes[found.scope].type) : nullptr;
    std::vector<GenericValue> values;
    for (std::uint64_t k = 0; k < elements; ++k) {
      const std::uint64_t at = m.offset + 4 * k;
      if (at + 4 > bytes.size()) break;
      MemberRules rules = found.rules;
      if (!m.arr.empty() && own) {
        if (auto e = own->members.find(name + "[" + std::to_string(k) + "]"); e != own->members.end()) rules = e->second;
      }
      std::optional<std::uint32_t> slot;
      if (address) {
        const std::uint32_t block = *address >> 29;
        if (addressable(block)) slot = *address + static_cast<std::uint32_t>(at);
      }
      const Pointer p = decode(base::load_le<std::uint32_t>(bytes, at));
      values.push_back(TW_TRY(read_pointer(p, levels, resolved, m, rules, found.scope, slot, scopes)));
    }
    if (values.size() == 1) return std::optional(std::move(values[0]));
    // Arrays of pointers: one value of the elements' kind.
    if (values.empty()) return std::optional<GenericValue>{};
    // A slot of another kind than the first keeps its place as no text or
    // an unresolved link.
    if (std::holds_alternative<gv::String>(values[0])) {
      gv::Strings list;
      for (auto& v : values) {
        auto* str = std::get_if<gv::String>(&v);
        list.items.push_back(str ? std::move(str->value) : drelk::GenericText{});
      }
      return std::optional<GenericValue>(std::move(list));
    }
    if (std::holds_alternative<gv::Asset>(values[0])) {
      gv::Assets list;
      for (auto& v : values) {
        auto* a = std::get_if<gv::Asset>(&v);
        list.links.push_back(a ? a->link : drelk::AssetLink{});
      }
      return std::optional<GenericValue>(std::move(list));
    }
    gv::Structs joined;
    for (auto& v : values)
      if (auto* st = std::get_if<gv::Structs>(&v))
        for (auto& e : st->items) joined.items.push_back(std::move(e));
    return std::optional<GenericValue>(std::move(joined));
  }
  if (!schema::schema_is_compound(s.types, resolved.name) || !schema::schema_type_walk_contains(s.types, resolved.name))
    return std::optional<GenericValue>{};
  // An inline struct holding pointers: each element walked in place, with
  // the outer structs' rules reaching it by path. An arraysize rule gives
  // the number of elements a one-element declaration really holds.
  const auto layout = schema::schema_type_layout(s.types, resolved.name);
  std::uint64_t count = product_at_least_1(m.arr, resolved.dims);
  if (found.rules.arraysize) {
    const std::int64_t n = TW_TRY(drelk::eval_rule_expr(s, *found.rules.arraysize, scopes, found.scope));
    count = n < 1 ? 0 : static_cast<std::uint64_t>(n);
  }
  // Elements past the struct's bytes read as zeros; a count that no zone
  // of this size could hold is refused rather than walked.
  if (layout.size != 0 && count > image_.size() / layout.size)
    return base::fail(fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", count,
                                  layout.size, pos));
  std::vector<RuleFrame> inner = frames;
  if (m.name)
    for (auto& f : inner) f.path = f.path.empty() ? name : f.path + "::" + name;
  gv::Structs list;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t at = m.offset + k * layout.size;
    std::vector<std::uint8_t> element(layout.size, 0);
    if (at < bytes.size()) {
      const std::uint64_t have = std::min<std::uint64_t>(layout.size, bytes.size() - at);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), have, element.begin());
    }
    std::optional<std::uint32_t> element_address;
    if (address) element_address = *address + static_cast<std::uint32_t>(at);
    list.items.push_back(TW_TRY(read_struct_value(resolved.name, std::move(element), element_address, scopes, inner)));
  }
  return std::optional<GenericValue>(std::move(list));
}

base::Result<GenericValue> Reader::read_pointer(Pointer p, std::uint32_t levels, const ResolvedType& pointee,
                                                const Member& m, const MemberRules& rules, std::size_t scope,
                                                std::optional<std::uint32_t> pointer_address, Scopes& scopes) {
  const auto& s = schema_;
  // Strings.
  if (pointee.name == "char" && rules.string) {
    if (levels == 1) return GenericValue(gv::String{TW_TRY(read_string(p))});
    if (!p.is_inline()) return GenericValue(gv::Strings{});
    const std::uint64_t n = TW_TRY(count_of(rules, scope, scopes));
    Taken words = TW_TRY(take_array(4, 4, n));
    gv::Strings list;
    for (std::uint64_t k = 0; k < n; ++k) {
      const Pointer e = runtime_block(words.block) ? Pointer{} : decode(base::load_le<std::uint32_t>(words.bytes, 4 * k));
      list.items.push_back(TW_TRY(read_string(e)));
    }
    return GenericValue(std::move(list));
  }
  // References to other assets.
  const std::uint8_t asset_type = game.asset_type_of(pointee.name);
  if (asset_type != kNotAnAsset) {
    if (pointer_address && !addressable(*pointer_address >> 29)) pointer_address.reset();
    if (levels == 1) {
      auto index = TW_TRY(read_asset(p, asset_type, pointer_address));
      return GenericValue(gv::Asset{drelk::AssetLink{index}});
    }
    if (!p.is_inline()) return GenericValue(gv::Assets{});
    const std::uint64_t n = TW_TRY(count_of(rules, scope, scopes));
    Taken words = TW_TRY(take_array(4, 4, n));
    gv::Assets list;
    for (std::uint64_t k = 0; k < n; ++k) {
      const Pointer e = runtime_block(words.block) ? Pointer{} : decode(base::load_le<std::uint32_t>(words.bytes, 4 * k));
      std::optional<std::uint32_t> slot;
      if (addressable(words.block)) slot = zone_address(words.block, words.offset + static_cast<std::uint32_t>(4 * k));
      list.links.push_back(drelk::AssetLink{TW_TRY(read_asset(e, asset_type, slot))});
    }
    return GenericValue(std::move(list));
  }
  // Other data.
  if (p.code == Code::Reference) {
    if (game.keeps_reusable && rules.reusable)
      if (auto it = reuse.find(p.address()); it != reuse.end()) return it->second;
    return GenericValue(gv::Structs{});
  }
  if (p.code == Code::Null) return GenericValue(gv::Structs{});
  if (p.code == Code::Insert) (void)insert_slot();
  const bool pushed = rules.block.has_value();
  if (pushed) push(block_number(*rules.block));
  struct PopBlock {
    Reader& r;
    bool on;
    ~PopBlock() {
      if (on) r.pop();
    }
  } pop_block{*this, pushed};
  const std::uint64_t count = TW_TRY(count_of(rules, scope, scopes));
  if (levels >= 2) {
    Taken words = TW_TRY(take_array(4, 4, count));
    MemberRules one = rules;
    one.count.reset();
    one.block.reset();
    gv::Structs joined;
    for (std::uint64_t k = 0; k < count; ++k) {
      const Pointer e = runtime_block(words.block) ? Pointer{} : decode(base::load_le<std::uint32_t>(words.bytes, 4 * k));
      GenericValue v = TW_TRY(read_pointer(e, 1, pointee, m, one, scope, std::nullopt, scopes));
      if (auto* st = std::get_if<gv::Structs>(&v))
        for (auto& item : st->items) joined.items.push_back(std::move(item));
    }
    return GenericValue(std::move(joined));
  }
  const auto layout = schema::schema_type_layout(s.types, pointee.name);
  const std::uint64_t size = std::uint64_t(layout.size) * product_at_least_1(pointee.dims, m.pointee_arr);
  std::uint32_t alignment = pointee.force_align.value_or(layout.align);
  if (auto a = parse_allocalign(rules.allocalign)) alignment = *a;
  if (alignment == 0) alignment = 1;
  if (runtime_block(current)) {
    (void)TW_TRY(take_array(alignment, size, count));
    return GenericValue(gv::Bytes{});
  }
  const bool compound = schema::schema_is_compound(s.types, pointee.name);
  GenericValue value;
  std::uint32_t data_block = current, data_offset = 0;
  // A single struct whose size follows from its own contents (an arraysize
  // rule) is read in place, so the stream keeps to its real bounds; for
  // both games, whatever block rules its members carry.
  if (count == 1 && compound && schema::schema_has_arraysize(s, pointee.name)) {
    Taken where;
    auto bytes = TW_TRY(read_inline_struct(pointee.name, alignment, scopes, &where));
    data_block = where.block, data_offset = where.offset;
    std::optional<std::uint32_t> address;
    if (addressable(where.block)) address = zone_address(where.block, where.offset);
    gv::Structs one;
    one.items.push_back(TW_TRY(read_struct_value(pointee.name, std::move(bytes), address, scopes, {})));
    value = std::move(one);
  } else {
    Taken array = TW_TRY(take_array(alignment, size, count));
    data_block = array.block, data_offset = array.offset;
    if (compound && pointee.dims.empty() && schema::schema_type_walk_contains(s.types, pointee.name)) {
      gv::Structs list;
      for (std::uint64_t k = 0; k < count; ++k) {
        auto slice = array.bytes.subspan(k * size, size);
        std::optional<std::uint32_t> address;
        if (addressable(array.block)) address = zone_address(array.block, array.offset + static_cast<std::uint32_t>(k * size));
        list.items.push_back(TW_TRY(read_struct_value(pointee.name, {slice.begin(), slice.end()}, address, scopes, {})));
      }
      value = std::move(list);
    } else if (compound) {
      gv::Structs list;
      for (std::uint64_t k = 0; k < count; ++k) {
        auto slice = array.bytes.subspan(k * size, size);
        GenericStruct raw;
        raw.type_name = pointee.name;
        raw.raw.assign(slice.begin(), slice.end());
        if (addressable(array.block)) raw.address = zone_address(array.block, array.offset + static_cast<std::uint32_t>(k * size));
        list.items.push_back(std::move(raw));
      }
      value = std::move(list);
    } else {
      value = gv::Bytes{{array.bytes.begin(), array.bytes.end()}};
    }
  }
  register_reusable(rules.reusable, data_block, data_offset, value);
  return value;
}

}  // namespace

base::Result<Zone> read_zone(const Game& game, std::span<const std::uint8_t> image, std::uint8_t stop_type) {
  if (image.size() < 52) return base::fail("zone too small");
  Reader r(game, image);
  r.trace = base::env_present(game.trace_variable);
  r.trace_structs_ = base::env_present(game.trace_structs_variable);
  Zone zone;
  for (std::uint32_t b = 0; b < kBlockCount; ++b) zone.block_sizes[b] = base::load_le<std::uint32_t>(image, 8 + 4 * b);
  const std::uint32_t string_count = base::load_le<std::uint32_t>(image, 36);
  const Pointer strings = decode(base::load_le<std::uint32_t>(image, 40));
  zone.asset_count = base::load_le<std::uint32_t>(image, 44);
  r.pos = 52;  // the list header is taken without a block allocation
  if (strings.is_inline()) {
    Taken words = TW_TRY(r.take_array(4, 4, string_count));
    for (std::uint32_t i = 0; i < string_count; ++i) {
      auto s = TW_TRY(r.read_string(decode(base::load_le<std::uint32_t>(words.bytes, 4 * i))));
      r.script_strings.push_back(s.value_or(std::string()));
    }
  }
  Taken list = TW_TRY(r.take_array(4, 8, zone.asset_count));
  for (std::uint32_t i = 0; i < zone.asset_count; ++i) {
    const std::uint32_t type = base::load_le<std::uint32_t>(list.bytes, 8 * i);
    if (type >= game.types.size()) {
      zone.error = fmt::format("asset #{}: invalid type {}", i, type);
      break;
    }
    if (game.types[type].schema_struct.empty()) {
      if (game.unsupported_stops) {
        zone.error = fmt::format("asset #{}: unsupported type {}", i, game.types[type].name);
        break;
      }
      zone.entries.push_back({type, std::nullopt});
      continue;
    }
    const std::uint32_t slot = zone_address(list.block, list.offset + 8 * i + 4);
    const std::uint64_t start = r.pos;
    auto index = r.read_asset(decode(base::load_le<std::uint32_t>(list.bytes, 8 * i + 4)), type, slot);
    if (!index) {
      zone.error = fmt::format("asset #{} ({}) at {:#x}: {}", i, type_name(game, type), start,
                               index.error().to_string());
      break;
    }
    if (r.trace)
      fmt::print(stderr, "#{:5} {} @ {:#x}..{:#x} {} unresolved {}/{}\n", i, type_name(game, type), start, r.pos,
                 *index ? std::string_view(r.assets[**index].name) : std::string_view(), r.unresolved_aliases,
                 r.unresolved_strings);
    zone.entries.push_back({type, *index});
    if (type == stop_type) break;
  }
  zone.script_strings = std::move(r.script_strings);
  zone.assets = std::move(r.assets);
  zone.unresolved_aliases = r.unresolved_aliases;
  zone.unresolved_strings = r.unresolved_strings;
  for (std::uint32_t b = 0; b < kBlockCount; ++b) zone.block_positions[b] = r.blocks[b];
  return zone;
}

std::uint32_t block_number(std::string_view name) {
  static constexpr std::string_view kNames[] = {"XFILE_BLOCK_TEMP",    "XFILE_BLOCK_RUNTIME",
                                                "XFILE_BLOCK_LARGE_RUNTIME", "XFILE_BLOCK_PHYSICAL_RUNTIME",
                                                "XFILE_BLOCK_VIRTUAL", "XFILE_BLOCK_LARGE",
                                                "XFILE_BLOCK_PHYSICAL"};
  for (std::uint32_t i = 0; i < 7; ++i)
    if (kNames[i] == name) return i;
  return 4;
}

std::vector<const schema::Member*> member_order(const schema::Schema& s, std::string_view type) {
  const schema::TypeDef* t = s.type(type);
  if (!t) base::panic("no entry found for key", "drelk/optional_zone");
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

GenericStruct copy_detached(const GenericStruct& s) {
  GenericStruct out;
  out.type_name = s.type_name;
  out.raw = s.raw;
  out.members.reserve(s.members.size());
  for (const auto& m : s.members) out.members.push_back(drelk::GenericMember{m.name, copy_detached(m.value)});
  return out;
}

GenericValue copy_detached(const GenericValue& value) {
  return std::visit(
      [](const auto& v) -> GenericValue {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, gv::Asset>) {
          return gv::Asset{};
        } else if constexpr (std::is_same_v<V, gv::Assets>) {
          return gv::Assets{std::vector<drelk::AssetLink>(v.links.size())};
        } else if constexpr (std::is_same_v<V, gv::Structs>) {
          gv::Structs out;
          for (const auto& e : v.items) out.items.push_back(copy_detached(e));
          return out;
        } else {
          return v;
        }
      },
      value);
}

}  // namespace drelk::optional_zone
