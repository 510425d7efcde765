/*
 * Reads item names, class perks and ranks out of the content's string tables, whose cells are all
 * text. The item and perk functions look up one row by key in the stats table; perks start from a
 * number in the player's stats and go through stat_item_name. rank_for_xp instead collects and
 * sorts the whole rank table before choosing a row.
 */
#include "game/ui/frontend/tables.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"

#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {

// A missing cell gives nullopt, so callers can tell it from a cell that holds 0.
std::optional<std::int32_t> table_cell_int(const StringTable& table, std::uint64_t row, std::uint64_t column) {
  const std::string* cell = table.cell(row, column);
  if (!cell) return std::nullopt;
  return base::parse_i32(base::trim_ascii(*cell));
}

ItemDisplay next_item_display_info(const assets::ContentHandle& content, std::string_view reference) {
  const std::string key = ui_table_lookup(*content, "mp/statstable.csv", 4, reference, 3);
  ItemDisplay out;
  // Without a row the reference itself is shown, unchanged in case.
  out.name = key.empty() ? std::string(reference) : localize_text(*content, "@" + key);
  out.image = ui_table_lookup(*content, "mp/statstable.csv", 4, reference, 6);
  return out;
}

std::optional<std::string> stat_item_name(const StatsStore& stats, const assets::ContentHandle& content,
                                          std::int32_t base, std::int32_t offset) {
  const std::int32_t v = stat_get(stats, base + offset);
  std::string r = ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(v), 4);
  // The two placeholder names count as an empty slot, like a number without a row.
  if (r.empty() || r == "none" || r == "specialty_null") return std::nullopt;
  return r;
}

std::array<std::optional<std::string>, 4> next_class_perk_refs(const StatsStore& stats,
                                                               const assets::ContentHandle& content,
                                                               std::uint32_t slot) {
  // Each class takes ten stats: slot 2 starts at 220 and its perks are at 225 to 228. Slots above
  // 4 read as 4.
  const std::int32_t base = 200 + 10 * static_cast<std::int32_t>(std::min<std::uint32_t>(slot, 4));
  return {stat_item_name(stats, content, base, 5), stat_item_name(stats, content, base, 6),
          stat_item_name(stats, content, base, 7), stat_item_name(stats, content, base, 8)};
}

RankRecord rank_for_xp(const UiContent& content, std::int32_t xp_in) {
  RankRecord out;
  const std::int32_t xp = xp_in < 1 ? 0 : xp_in;
  const auto it = content.string_tables.find("mp/ranktable.csv");
  if (it == content.string_tables.end()) return out;
  const StringTable& t = it->second;
  struct Rank {
    std::int32_t id, first;
    std::uint64_t row;
  };
  std::vector<Rank> ranks;
  for (std::uint64_t r = 0; r < t.row_count; ++r) {
    const auto id = table_cell_int(t, r, 0), first = table_cell_int(t, r, 2);
    // Rows without a number in both cells, such as a heading, are left out.
    if (id && first) ranks.push_back({*id, *first, r});
  }
  std::stable_sort(ranks.begin(), ranks.end(), [](const Rank& a, const Rank& b) { return a.id < b.id; });
  const Rank* current = nullptr;
  // Searching from the highest id finds the top rank already reached: with thresholds 0, 500 and
  // 1700, 600 XP gives the second.
  for (auto r = ranks.rbegin(); r != ranks.rend(); ++r)
    if (r->first <= xp) {
      current = &*r;
      break;
    }
  if (!current) return out;
  const std::string* name = t.cell(current->row, 5);
  out.name = localize_text(content, "@" + (name ? *name : std::string()));
  // The guard avoids signed overflow in id + 1.
  out.level = table_cell_int(t, current->row, 14).value_or(current->id < INT32_MAX ? current->id + 1 : current->id);
  out.first_xp = current->first;
  const std::string* icon = t.column_count >= 7 ? t.cell(current->row, 6) : nullptr;
  out.icon = icon ? *icon : std::string();
  // The ranks are in id order, so the first larger id is the next rank; at the top rank
  // next_first_xp keeps its default.
  for (const Rank& r : ranks)
    if (r.id > current->id) {
      out.next_first_xp = r.first;
      break;
    }
  return out;
}

}  // namespace ui::frontend
