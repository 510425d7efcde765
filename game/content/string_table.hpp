#pragma once
// Cells of the installs' string tables (the zones' ".csv" tables) as the
// menus and the host's class check read them.
#include <cstdint>
#include <optional>
#include <string>

namespace drelk::zone::generic {
struct StringTable;
}

namespace content {

// A cell trimmed of Unicode white space; empty past the table's columns or values.
std::string table_cell_trimmed(const drelk::zone::generic::StringTable& table, std::uint64_t row, std::uint64_t column);
// That cell as a signed 32-bit decimal with an optional sign; none otherwise.
std::optional<std::int32_t> table_cell_trimmed_i32(const drelk::zone::generic::StringTable& table, std::uint64_t row,
                                                   std::uint64_t column);

}  // namespace content
