#pragma once
// The base game's zone schema, embedded at build time from zone/schema.json
// and parsed once per process on first use.
#include <string_view>

#include "drelk/schema/schema.hpp"

namespace drelk::zone {

// The embedded text itself.
std::string_view zone_schema_text();
// The parsed schema, shared and read-only.
const schema::Schema& zone_schema();

}  // namespace drelk::zone
