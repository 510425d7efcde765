#pragma once
// What the front end reads from the base game's string tables: whole numbers
// in cells, an item reference's display name and image ("mp/statstable.csv"),
// the item a stat points to, a custom class's perk slots and the rank for an
// amount of experience ("mp/ranktable.csv").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

// The cell read as a decimal 32-bit integer (surrounding blanks and one sign allowed); none otherwise.
std::optional<std::int32_t> table_cell_int(const StringTable& table, std::uint64_t row, std::uint64_t column);

struct ItemDisplay {
  std::string name, image;
  friend bool operator==(const ItemDisplay&, const ItemDisplay&) = default;
};
ItemDisplay next_item_display_info(const assets::ContentHandle& content, std::string_view reference);
// The item reference the stat (base + offset) holds; none for no row, "none" or "specialty_null".
std::optional<std::string> stat_item_name(const StatsStore& stats, const assets::ContentHandle& content,
                                          std::int32_t base, std::int32_t offset);
// "Perk 1", "Perk 2", "Perk 3" and "Special grenade" of class slot k.
std::array<std::optional<std::string>, 4> next_class_perk_refs(const StatsStore& stats,
                                                               const assets::ContentHandle& content,
                                                               std::uint32_t slot);

struct RankRecord {
  std::int32_t level = 1;
  std::string name = "Private", icon;
  std::int32_t first_xp = 0;
  std::optional<std::int32_t> next_first_xp;
  friend bool operator==(const RankRecord&, const RankRecord&) = default;
};
RankRecord rank_for_xp(const UiContent& content, std::int32_t xp);

}  // namespace ui::frontend
