/*
 * Builds the weapon list of the combat record from the statistics table and each weapon's recorded
 * counters. Shown names come from the table and the localized texts, and serve as the last
 * tie-break of the comparison that sorts the list. The preferred weapons are then picked from the
 * front of that sorted list, and the selection is a plain search in a list the caller passes in.
 */
#include "game/ui/combat_record/weapons.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

std::string_view game_tag(std::string_view weapon) {
  if (weapon.starts_with("peskar_")) return "GRENMARK";
  if (weapon.starts_with("ulkor_")) return "Ostvald";
  if (weapon.starts_with("tosvik_")) return "Sorrel";
  return "Harnak";
}

}  // namespace

std::string weapon_display_name(const assets::ContentHandle& content, std::string_view weapon) {
  // The row is found by the weapon name in column 4, and column 3 of it holds the text key. For
  // "m16" that is "WEAPON_M16", looked up as "@WEAPON_M16".
  const std::string key = ui_table_lookup(*content, "mp/statstable.csv", 4, weapon, 3);
  const std::string name = key.empty() ? base::to_ascii_upper(weapon) : localize_text(*content, "@" + key);
  return name + " (" + std::string(game_tag(weapon)) + ")";
}

bool weapon_record_order(const StatsStore& stats, const assets::ContentHandle& content, std::string_view a,
                         std::string_view b) {
  const auto ka = mastery::weapon_record_get(stats, a, "kills"), kb = mastery::weapon_record_get(stats, b, "kills");
  // Returning only on a difference lets equal counts fall through to the next criterion, which
  // keeps the comparison a strict order as the sort requires.
  if (ka != kb) return ka > kb;
  const auto sa = mastery::weapon_record_get(stats, a, "seconds"), sb = mastery::weapon_record_get(stats, b, "seconds");
  if (sa != sb) return sa > sb;
  return weapon_display_name(content, a) < weapon_display_name(content, b);
}

std::vector<std::string> sorted_weapon_list(const StatsStore& stats, const assets::ContentHandle& content) {
  std::vector<std::string> list = statstable_weapons(*content);
  std::stable_sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) {
    return weapon_record_order(stats, content, a, b);
  });
  return list;
}

std::vector<std::string> preferred_weapons(const StatsStore& stats, const assets::ContentHandle& content) {
  std::vector<std::string> out;
  for (std::string& w : sorted_weapon_list(stats, content)) {
    if (out.size() == 3) break;
    // The counter is read before the move empties the name. Moving is fine because the loop runs
    // over a temporary list that lives until the loop ends.
    if (mastery::weapon_record_get(stats, w, "kills") != 0) out.push_back(std::move(w));
  }
  return out;
}

std::optional<std::size_t> combat_selected_weapon_index(std::span<const std::string> list, const MenuCore& core) {
  const std::string chosen = dvar_get(core, "cr_weapon");
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == chosen) return i;
  return std::nullopt;
}

}  // namespace ui::combat_record
