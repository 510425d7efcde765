#pragma once
// Grenmark's zone schema, embedded from zone/schema.json, and its asset types.
#include <cstdint>
#include <span>
#include <string_view>

#include "drelk/generic/access.hpp"
#include "drelk/schema/schema.hpp"

namespace peskar {

std::string_view peskar_schema_text();
// Parsed once per process; a broken document ends the program.
const drelk::zone::schema::Schema& peskar_schema();

// The zone's asset type of a schema struct, 255 when it is no asset root.
std::uint8_t peskar_asset_type_of(std::string_view type);
std::uint8_t peskar_asset_type_of_kind(std::string_view kind);

drelk::MemberValue peskar_member_value(std::string_view type, std::span<const std::uint8_t> bytes,
                                       std::string_view path);
// A member's integer view: missing 0, a float truncated (saturating, NaN 0).
std::int64_t peskar_get_int(const drelk::GenericStruct& s, std::string_view path);

}  // namespace peskar
