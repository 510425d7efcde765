#pragma once
// String tables for tests written as CSV text: one row per line, cells
// split at commas (no quoting), the table as wide as its widest row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/ui_zone.hpp"

namespace testing::drelk {

::drelk::zone::generic::StringTable string_table_csv(std::string_view name, std::string_view csv);

// A table `columns` wide from its rows; short rows are padded with empty cells.
::drelk::zone::generic::StringTable string_table_rows(std::uint64_t columns,
                                                      std::vector<std::vector<std::string>> rows = {});

}  // namespace testing::drelk
