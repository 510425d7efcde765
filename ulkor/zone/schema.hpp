#pragma once
// Ostvald's zone schema, embedded from zone/schema.json, and what follows
// from it by name: asset types, block numbers, reading order, member reads.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "drelk/generic/access.hpp"
#include "drelk/schema/schema.hpp"

namespace ulkor {

namespace schema = drelk::zone::schema;

std::string_view ulkor_schema_text();
// Parsed once per process; a broken document ends the program.
const schema::Schema& ulkor_schema();

inline constexpr std::uint8_t kNotAnAsset = 255;
// The zone's asset type of a schema struct, 255 when it is no asset root.
std::uint8_t ulkor_asset_type_of(std::string_view type);
std::uint8_t ulkor_asset_type_of_kind(std::string_view kind);

// Block number of a block name; any other name is block 4.
std::uint32_t ulkor_block_number(std::string_view name);

// The type's members in reading order: the reorder list taken as one group
// ("..." dropped, names without a member skipped).
std::vector<const schema::Member*> ulkor_member_order(std::string_view type);

using ScalarValue = drelk::MemberValue;
ScalarValue ulkor_member_value(std::string_view type, std::span<const std::uint8_t> bytes, std::string_view path);
// Offset of the first member of that name in the type's own member list.
std::optional<std::uint32_t> ulkor_member_offset(std::string_view type, std::string_view member);

}  // namespace ulkor
