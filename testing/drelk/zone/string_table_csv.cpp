/*
 * Turns CSV text or ready-made rows into string tables. Both ways bring the rows to one width and
 * then append the cells row by row, so row r, column c lands at values[r * column_count + c].
 */
#include "testing/drelk/zone/string_table_csv.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace testing::drelk {

::drelk::zone::generic::StringTable string_table_csv(std::string_view name, std::string_view csv) {
  std::vector<std::vector<std::string>> rows;
  while (!csv.empty()) {
    const auto end = csv.find('\n');
    std::string_view line = csv.substr(0, end);
    csv = end == std::string_view::npos ? std::string_view() : csv.substr(end + 1);
    // A blank line adds no row, but a line holding just a comma adds one with two empty cells.
    if (line.empty()) continue;
    std::vector<std::string> cells;
    while (true) {
      const auto comma = line.find(',');
      cells.emplace_back(line.substr(0, comma));
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
    rows.push_back(std::move(cells));
  }
  ::drelk::zone::generic::StringTable t;
  t.name = std::string(name);
  // The width must be final before any cell is appended: rows of 1 and 3 cells give width 3.
  for (const auto& r : rows) t.column_count = std::max<std::uint64_t>(t.column_count, r.size());
  for (auto& r : rows) {
    r.resize(t.column_count);
    for (auto& c : r) t.values.push_back(std::move(c));
  }
  t.row_count = rows.size();
  return t;
}

::drelk::zone::generic::StringTable string_table_rows(std::uint64_t columns,
                                                      std::vector<std::vector<std::string>> rows) {
  ::drelk::zone::generic::StringTable t;
  t.column_count = columns;
  t.row_count = rows.size();
  for (auto& r : rows) {
    // This also cuts a row that is longer than the table is wide.
    r.resize(columns);
    for (auto& cell : r) t.values.push_back(std::move(cell));
  }
  return t;
}

}  // namespace testing::drelk
