#pragma once
// Writers of Sorrel's string tables and localised entries, in the reader's
// walk order, for tests and the sample install.
#include <string>
#include <string_view>
#include <vector>

#include "testing/tosvik/zone_writer.hpp"

namespace testing::tosvik {

inline constexpr std::uint32_t kStringTableType = 37;
inline constexpr std::uint32_t kLocalizeType = 27;
inline constexpr std::uint32_t kWeaponType = 28;
inline constexpr std::uint32_t kMaterialType = 5;

// Rows of cells; every row is written `columns` wide (short rows padded with
// empty cells).
void write_string_table(SorrelZoneWriter& w, std::string_view name, std::uint32_t columns,
                        const std::vector<std::vector<std::string>>& rows);
void write_localize_entry(SorrelZoneWriter& w, std::string_view name, std::string_view value);

}  // namespace testing::tosvik
