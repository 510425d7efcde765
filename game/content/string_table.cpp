/*
 * Reads string table cells as trimmed text, and as integers by parsing that text.
 */
#include "game/content/string_table.hpp"

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/ui_zone.hpp"

namespace content {

std::string table_cell_trimmed(const drelk::zone::generic::StringTable& table, std::uint64_t row, std::uint64_t column) {
  // The column is checked here, before the lookup; a row without such a cell shows up as a null
  // pointer.
  const std::string* c = column < table.column_count ? table.cell(row, column) : nullptr;
  return c ? std::string(base::trim_unicode(*c)) : std::string();
}

std::optional<std::int32_t> table_cell_trimmed_i32(const drelk::zone::generic::StringTable& table, std::uint64_t row,
                                                   std::uint64_t column) {
  return base::parse_i32(table_cell_trimmed(table, row, column));
}

}  // namespace content
