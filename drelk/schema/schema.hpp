#pragma once
// The schema model: the layouts of an outside game's zone structures, its
// enumeration constants, reading rules and asset kinds, loaded from JSON.
// One model serves every outside game's reader; each carries its own text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"

namespace drelk::zone::schema {

// Hash maps keyed by text that can be probed with a borrowed name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

enum class Kind : std::uint8_t { Other, Struct, Union, Typedef, Prim };

struct Member {
  std::optional<std::string> name;
  std::string type;
  std::uint32_t ptr = 0;
  std::vector<std::uint32_t> arr;
  std::vector<std::uint32_t> pointee_arr;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::optional<std::uint32_t> bits;
  std::uint32_t bit_offset = 0;
  bool anon = false;
};

struct TypeDef {
  std::string kind;
  Kind kind_tag = Kind::Other;  // `kind` decoded once
  std::uint32_t size = 0;
  std::uint32_t align = 0;
  std::vector<Member> members;
  std::optional<std::string> of;
  std::uint32_t ptr = 0;
  std::vector<std::uint32_t> arr;
  std::optional<std::uint32_t> force_align;
};

struct MemberRules {
  bool string = false;
  bool reusable = false;
  bool scriptstring = false;
  std::optional<std::string> count;
  std::optional<std::string> condition;
  std::optional<std::string> arraysize;
  std::optional<std::string> block;
  std::optional<std::string> allocalign;
  std::optional<std::string> assetref;
};

struct TypeRules {
  std::optional<std::string> block;
  std::optional<std::vector<std::string>> reorder;
  std::optional<std::uint32_t> allocalign;
};

struct Rules {
  NameMap<MemberRules> members;
  TypeRules type;
};

// A name followed through its typedef chain.
struct ResolvedType {
  std::string name;
  std::vector<std::uint32_t> dims;
  std::optional<std::uint32_t> force_align;
  std::uint32_t ptr = 0;
};

// One member's type resolved once, and whether a reader must walk it
// (a pointer, or a nested struct or union that holds one).
struct MemberRules;
struct MemberInfo {
  ResolvedType resolved;
  std::uint32_t depth = 0;  // the member's pointer levels plus the chain's
  bool walk = false;
  const MemberRules* own_rules = nullptr;  // the type's rules under the member's bare name
  // An array member's elements: the type's rules under "name[i]" (null where
  // none); empty when no element has rules of its own.
  std::vector<const MemberRules*> element_rules;
  // What a reader asks of the pointed-to (or nested) type, answered once.
  bool pointee_is_char = false;
  std::optional<std::uint32_t> pointee_asset_type;
  std::uint32_t pointee_size = 0, pointee_align = 1;
  bool pointee_compound = false;
  bool pointee_has_arraysize = false;
  bool pointee_holds_pointers = false;
};

// What the zone reader derives from a schema once: per type, the members to
// walk with their rules and compiled expressions (drelk/zone/generic_read.cpp).
struct ReadPlan;

// Where a reorder group goes back, with p the place of its first-named
// member, b the group's members declared before it and R the members left:
// Base at min(R, max(0, p - b)), as the base game's reader has it; Clamped
// at max(0, min(R, p) - b), as the Sorrel reader's.
enum class ReorderStyle : std::uint8_t { Base, Clamped };

struct Schema {
  NameMap<TypeDef> types;
  NameMap<std::int64_t> enums;
  NameMap<Rules> rules;
  NameMap<std::string> assets;
  // The rule language of the optional games reads a bracket whose index is
  // not a number ("maxs[rowAxis]") as the member at that operand's value;
  // the base game's takes only a decimal index there.
  bool computed_indices = false;
  // How the reading order below puts reorder groups back (set before the
  // derived tables are filled).
  ReorderStyle reorder_style = ReorderStyle::Base;

  // Derived once at load, so readers need not recompute them per struct:
  // whether a type holds a pointer (the bounded search), and its members'
  // indices in reading order.
  NameMap<bool> holds_pointers;
  NameMap<std::vector<std::uint32_t>> reading_order;
  NameMap<bool> has_arraysize;
  NameMap<std::vector<MemberInfo>> member_info;  // per type, by member index
  NameMap<std::vector<std::uint32_t>> walk_order;  // reading order, walked members only
  // Set when the derived tables are filled, unique in the process: caches
  // of what follows from the types key on it.
  std::uint64_t serial = 0;
  // Points into the tables above: a schema is moved, never copied, once prepared.
  std::shared_ptr<const ReadPlan> read_plan;

  const TypeDef* type(std::string_view name) const;
  std::optional<std::int64_t> enum_value(std::string_view name) const;
  const Rules* rules_of(std::string_view name) const;
  const std::string* asset_kind(std::string_view type_name) const;
};

Kind kind_of(std::string_view kind);

// Strict loader: required keys, no duplicate keys in a record, unsigned
// 32-bit fields in range, integers only, nothing but white space after the
// top-level object. Records may also be written as arrays of their fields.
base::Result<Schema> parse_schema(std::string_view text);

std::shared_ptr<const ReadPlan> build_read_plan(const Schema& schema);

// Loads an embedded text once; a text that does not load is a broken build
// and ends the program with "valid schema.json: " and the reason.
Schema load_embedded_schema(std::string_view text);

}  // namespace drelk::zone::schema
