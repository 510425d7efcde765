#pragma once
// The read plan of the schema-driven zone reader: per type, the members to
// walk with their offsets, element counts and pointee facts, the rules that
// govern each member and the rule expressions compiled (read_plan.cpp makes
// it when a schema loads; generic_read.cpp follows it). Internal to those two.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/panic.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {


inline std::string_view name_of(const zone::schema::Member& m) { return m.name ? std::string_view(*m.name) : std::string_view(); }

// A member's path below its enclosing struct: "outer::inner".
inline std::string join(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  out += "::";
  out += name;
  return out;
}

// A value of kind K made in the place of a value-made one (an empty list of
// structs, which owns nothing, so it needs no destroying first).
template <class K>
K& make_in_fresh(GenericValue& v) {
  TW_ASSERT(v.index() == 0 && std::get_if<gv::Structs>(&v)->items.releases_nothing());
  return *std::get_if<K>(std::construct_at(&v, std::in_place_type<K>));
}

// The members an asset's name is taken from, in this order, else the
// "name" of the first "window" struct.
const std::array<GenericName, 5>& asset_name_members();
const GenericName& window_member();

}  // namespace drelk

namespace drelk::zone::schema {


// The rules of one member key, prepared.
struct RulesPlan {
  bool string = false;
  bool reusable = false;
  bool has_condition = false;
  bool never = false;
  const CompiledRuleExpr* count = nullptr;      // null: one element
  const CompiledRuleExpr* condition = nullptr;  // null with has_condition: "never"
  std::optional<std::uint32_t> block;
  std::optional<std::uint32_t> allocalign;
};

struct NodePlan;

// What a pointer leads to.
struct PointeePlan {
  std::uint32_t type_id = UINT32_MAX;
  GenericName name;
  bool is_char = false;
  std::optional<std::uint32_t> asset_type;
  std::uint64_t element_size = 0;  // the type's size times its typedef and pointee dimensions
  std::uint32_t align = 1;         // forced by the typedef chain, else the type's own
  bool compound = false;
  bool sized = false;          // its rules give some member an `arraysize`
  bool walk_elements = false;  // holds pointers and no dimensions are added
  const NodePlan* root = nullptr;  // reading its members afresh (behind a pointer)
};

// One member of a walk.
struct StepPlan {
  const Member* member = nullptr;
  GenericName name;
  std::uint32_t offset = 0;
  std::uint32_t depth = 0;
  bool walk = false;
  const RulesPlan* rules = nullptr;  // null: no rules anywhere in the scope
  std::uint32_t rules_up = 0;        // the struct the rules read from, counted outward from this one
  // Where the identifiers of its condition and count are read (the types of
  // the structs it is nested in being known here).
  std::vector<CompiledRuleExpr::KnownRead> condition_known, count_known;
  // Nested struct members (depth 0).
  std::uint64_t elements = 1;
  std::uint64_t element_size = 0;
  std::uint32_t nested_type = UINT32_MAX;
  std::string_view nested_name;
  const NodePlan* nested = nullptr;  // null: the schema nests without end
  // One nested struct, no condition, its type's members all single pointers
  // (NodePlan::null_members): most often all null, then read without a walk.
  // `nested_words`: where those pointers lie within it (those inside its size).
  bool nested_of_pointers = false;
  std::vector<std::uint32_t> nested_words;
  // Pointer members.
  std::uint64_t slots = 1;
  bool is_array = false;
  std::vector<const RulesPlan*> element_rules;  // per slot; empty when no element has its own
  const Rules* served = nullptr;  // rules of the type that answered, for element keys beyond the table
  PointeePlan pointee;
  // A single pointer member: the kind of value (its index in GenericValue)
  // a null pointer reads as; -1 for arrays. `null_kind`: the same for one
  // read whatever its struct holds (no condition), -1 otherwise.
  std::int8_t single_kind = -1;
  std::int8_t null_kind = -1;
  // A single pointer to structs of a type holding pointers, read in the
  // current block with no block, alignment or reuse of its own: an inline
  // one is read and walked by the member walk itself.
  bool plain_structs = false;
};

// A struct or union walked with a given chain of enclosing structs.
struct NodePlan {
  std::uint32_t type_id = UINT32_MAX;
  GenericName type_name;
  bool is_union = false;
  bool holds_pointers = false;
  std::vector<StepPlan> steps;  // a struct: the walked members; a union: every member, reading order
  // A struct whose every member is a single pointer read whatever it holds:
  // its members when all of those pointers are null (empty otherwise).
  std::vector<GenericMember> null_members;
  // Such a struct whose every member is a text: read without a walk of
  // its own (no rule of its members reads the structs it is nested in).
  bool texts_only = false;
  // A union whose conditions all compare one identifier, read from the same
  // struct, with constants: the step whose condition reads it (null otherwise).
  const StepPlan* choice_by = nullptr;
};

// How an asset's own struct of a type is read: its header bytes (block,
// alignment, size) and the walk of its members.
struct HeadPlan {
  const TypeDef* def = nullptr;
  bool temp = false;   // read in the temp block, its members in the virtual one
  bool sized = false;  // a rule sizes a trailing array
  std::uint32_t align = 1;
  std::uint32_t size = 0;
  // Where the asset's name lies, when every walked member of the struct is
  // read (no condition leaves one out), so that the k-th member comes from
  // the k-th step: the first step of each name the name is looked for
  // under, in that order, then the first "window" (-1: none of it).
  bool names_fixed = false;
  std::uint32_t member_count = 0;
  std::array<std::int32_t, 5> name_steps{-1, -1, -1, -1, -1};
  std::int32_t window_step = -1;
};

struct ReadPlan {
  NameMap<std::uint32_t> type_ids;
  std::array<std::uint32_t, kAssetTypeCount> asset_type_ids{};  // each schema-read asset type's type id, else UINT32_MAX
  std::vector<HeadPlan> heads;  // by type id
  std::vector<std::string_view> type_names;
  NameMap<std::vector<std::uint32_t>> types_with_member;
  std::vector<const NodePlan*> roots;  // by type id; null for types without pointers
  std::deque<NodePlan> nodes;
  std::deque<RulesPlan> rules;
  std::deque<CompiledRuleExpr> exprs;
  std::unordered_map<const MemberRules*, const RulesPlan*> rules_of;
  std::unordered_map<std::string, const CompiledRuleExpr*> expr_of;
  std::size_t node_budget = 1u << 18;
};

// A null pointer member made in place, in room that holds no member yet:
// its name and the empty value of the kind at `kind_index` of GenericValue.
[[gnu::always_inline]] inline GenericMember* make_null_member(GenericMember* at, const StepPlan& step,
                                                             std::int8_t kind_index) {
  auto make = [&](auto kind) { return ::new (static_cast<void*>(at)) GenericMember{step.name, GenericValue(kind)}; };
  switch (kind_index) {
    case 2: return make(std::in_place_index<2>);
    case 3: return make(std::in_place_index<3>);
    case 4: return make(std::in_place_index<4>);
    case 5: return make(std::in_place_index<5>);
    default: return make(std::in_place_index<0>);
  }
}

}  // namespace drelk::zone::schema
