#pragma once
// Small pure functions over a schema's tables: primitive sizes, type layout,
// typedef chains, struct-or-union test, rules lookup, member lookup, reading
// order and the bounded "holds a pointer" test.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/schema/schema.hpp"

namespace drelk::zone::schema {

struct Layout {
  std::uint32_t size = 0;
  std::uint32_t align = 1;
  friend bool operator==(const Layout&, const Layout&) = default;
};

std::optional<std::uint32_t> schema_primitive_size(std::string_view name);
Layout schema_type_layout(const NameMap<TypeDef>& types, std::string_view name);
ResolvedType schema_resolve_type(const NameMap<TypeDef>& types, std::string_view name);
bool schema_is_compound(const NameMap<TypeDef>& types, std::string_view name);
const Rules* schema_type_rules(const NameMap<Rules>& rules, std::string_view name);
void drop_named_members(std::vector<const Member*>& members, const std::vector<std::string>& names);
bool schema_type_walk_contains(const NameMap<TypeDef>& types, std::string_view name, std::uint32_t depth = 0);

struct MemberAt {
  const Member* member = nullptr;
  std::uint32_t offset = 0;  // from the start of the type
};
// A named member, anonymous members searched through, declaration order.
std::optional<MemberAt> schema_member_offset(const Schema& schema, std::string_view type, std::string_view member);

// The members in reading order: declaration order with the type rule
// `reorder` applied ("..." ignored, "|" separating independent groups), each
// group put back by the schema's `reorder_style`.
std::vector<const Member*> schema_members_in_order(const Schema& schema, std::string_view type);
std::vector<const Member*> schema_members_in_order(const Schema& schema, std::string_view type, ReorderStyle style);

// Asset type number of a struct type through the asset table; none when the
// type is no asset's top-level struct or its kind name is unknown.
std::optional<std::uint32_t> asset_kind_number(std::string_view kind);
std::optional<std::uint32_t> schema_asset_type(const Schema& schema, std::string_view type);

// Fills the schema's derived tables (called by the loader).
void schema_prepare(Schema& schema);
// The derived tables, falling back to computing for names they lack.
bool schema_holds_pointers(const Schema& schema, std::string_view type);
bool schema_has_arraysize(const Schema& schema, std::string_view type);
std::vector<const Member*> schema_reading_order(const Schema& schema, std::string_view type);
// Member indices in reading order and per-member info; null for unknown types.
const std::vector<std::uint32_t>* schema_reading_order_indices(const Schema& schema, std::string_view type);
const std::vector<MemberInfo>* schema_member_info(const Schema& schema, std::string_view type);

// Block number of a block name; any name not in the table is block 4.
std::uint32_t block_number_of_name(std::string_view name);

// The condition text "never" with any white space around it.
bool is_never(std::string_view condition);

}  // namespace drelk::zone::schema
