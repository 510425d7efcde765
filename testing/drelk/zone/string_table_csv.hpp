#pragma once
// String tables for tests written as CSV text: one row per line, cells
// split at commas (no quoting), the table as wide as its widest row.
#include <string_view>

#include "drelk/generic/ui_zone.hpp"

namespace testing::drelk {

::drelk::zone::generic::StringTable string_table_csv(std::string_view name, std::string_view csv);

}  // namespace testing::drelk
