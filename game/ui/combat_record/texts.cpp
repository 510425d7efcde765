/*
 * Builds the strings and numbers that the combat record pages show, from plain values and from the
 * string tables in the UI content. The functions keep no state and do not call one another. The
 * two table lookups scan rows from the top and let the first match decide, so row order and, for
 * descriptions, table order are part of the result.
 */
#include "game/ui/combat_record/texts.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_replace.hpp"
#include "base/utf8.hpp"

#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

std::optional<std::int32_t> i32_cell(const StringTable& t, std::uint64_t r, std::uint64_t c) {
  return table_cell_trimmed_i32(t, r, c);
}

}  // namespace

std::string ratio_text(std::int32_t numerator, std::int32_t denominator) {
  if (denominator >= 1) return fmt::format("{:.2f}", static_cast<double>(std::max(numerator, 0)) / denominator);
  return numerator < 1 ? "0.00" : "--";
}

std::string time_played_text(std::int32_t seconds) {
  // Hours are not wrapped into days. 3725 gives 3725 / 3600 = 1 h, 62 % 60 = 2 m and 5 s.
  const std::int64_t s = std::max(seconds, 0);
  return fmt::format("{}h {:02}m {:02}s", s / 3600, (s / 60) % 60, s % 60);
}

std::string challenge_description(const UiContent& content, std::string_view name,
                                  const challenges::ChallengeTier& tier) {
  // The prefixes are themselves 12 and 10 characters long, so a name that is nothing but the
  // prefix qualifies too.
  if (name.size() >= 12 && name.starts_with("ch_marksman_"))
    return fmt::format("Get {} kills with this weapon", tier.target);
  if (name.size() >= 10 && name.starts_with("ch_expert_"))
    return fmt::format("Get {} headshots with this weapon", tier.target);
  for (int n = 1; n <= 10; ++n) {
    const StringTable* t = find_string_table(content, fmt::format("mp/challengetable_tier{}.csv", n));
    // A missing table is skipped, so gaps in the numbering do not end the search.
    if (!t || t->column_count < 4) continue;
    for (std::uint64_t r = 0; r < t->row_count; ++r) {
      const auto stat = i32_cell(*t, r, 3);
      if (!stat || *stat != tier.progress_stat) continue;
      const std::string key = table_cell_trimmed(*t, r, 9);
      // A matching row without a description key ends the search in this table only; the next tier
      // table may still describe the same stat.
      if (key.empty()) break;
      const std::string target[] = {std::to_string(tier.target)};
      // The numbered marks are filled first and "%s" afterwards, both with the same target, so a
      // text may use either or both.
      std::string text = base::replace_numbered_args(localize_text(content, "@" + key), target);
      base::replace_all(text, "%s", target[0]);
      return text;
    }
  }
  return fmt::format("Target: {}", tier.target);
}

std::optional<std::int32_t> challenge_unlock_level(const UiContent& content, const challenges::Challenge& c) {
  const StringTable* t = find_string_table(content, "mp/ranktable.csv");
  if (!t || t->column_count < 11) return std::nullopt;
  for (std::uint64_t r = 0; r < t->row_count; ++r) {
    const std::string list = table_cell_trimmed(*t, r, 10);
    bool listed = false;
    std::size_t start = 0;
    // Cuts the cell at each ";" and compares the trimmed parts whole, so ch_b does not match
    // ch_b2. For "a;b" the parts start at 0 and 2, and start = 4 ends the loop.
    while (start <= list.size() && !listed) {
      std::size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      const std::string_view part = base::trim_unicode(std::string_view(list).substr(start, end - start));
      listed = part == c.tier_key || part == c.full_name;
      start = end + 1;
    }
    if (!listed) continue;
    if (t->column_count < 15) return std::nullopt;
    // The first row that lists the challenge decides: if its level is not a number the result is
    // empty, and later rows are not tried.
    return i32_cell(*t, r, 14);
  }
  return std::nullopt;
}

std::pair<std::string, std::string> split_goal_label(std::string_view label, bool at_last) {
  // For "A (b) (c)." the first "(" gives "A " and "b) (c", the last one "A (b) " and "c".
  const std::size_t open = at_last ? label.rfind('(') : label.find('(');
  std::string goal(open == std::string_view::npos ? label : label.substr(0, open));
  base::replace_all(goal, " with this weapon", "");
  if (open == std::string_view::npos) return {goal, {}};
  std::string inner(label.substr(open + 1));
  while (!inner.empty() && (inner.back() == ')' || inner.back() == '.')) inner.pop_back();
  return {goal, inner};
}

std::string_view mastery_camo_name(std::int32_t camo) {
  return camo == 6 ? "Gold" : camo == 200 ? "Platinum" : camo == 201 ? "Diamond" : "";
}

// Any camo other than 6 and 200 gets 5000, including those that have no name above.
std::int32_t mastery_camo_xp(std::int32_t camo) { return camo == 6 ? 1000 : camo == 200 ? 2500 : 5000; }

}  // namespace ui::combat_record
