/*
 * Works out what each rank opens and turns it into text for the HUD. Ranks come from two sources:
 * the rank table names them outright, while guns with ids 400 to 799 get a level from their
 * position within their class, which is then converted to a rank so that both can be searched
 * alike. rank_unlock_lines joins the two and queue_rank_unlock_lines passes the result to the log
 * and the HUD. Nothing is cached, so each call scans the tables again, and a missing rank or stats
 * table just contributes no entries.
 */
#include "game/ui/progression/unlock_lines.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::progression {

RankUnlocks rank_unlock_table(const UiContent& content) {
  RankUnlocks out;
  const StringTable* t = find_string_table(content, "mp/rankTable.csv");
  if (!t) return out;
  for (std::uint64_t r = 0; r < t->row_count; ++r) {
    const auto rank = table_cell_trimmed_i32(*t, r, 0);
    if (!rank) continue;
    for (auto [column, map] : {std::pair{8, &out.weapons}, {9, &out.perks}, {15, &out.features}}) {
      std::string item = table_cell_trimmed(*t, r, static_cast<std::uint64_t>(column));
      // An item listed in several rows keeps the rank of the last one.
      if (!item.empty()) (*map)[std::move(item)] = *rank;
    }
    for (std::uint64_t column : {11u, 12u}) {
      const std::string cell = table_cell_trimmed(*t, r, column);
      std::size_t start = 0;
      // With <= an empty last part is still visited, and the blank test below drops it. For "m16
      // grip; m16 gl" (16 characters) start goes 0, 9, 17 and the loop ends.
      while (start <= cell.size()) {
        std::size_t end = cell.find(';', start);
        if (end == std::string::npos) end = cell.size();
        // Trimming has to come before the search for the blank: in " m16 gl" the blank after the
        // ";" would otherwise be taken as the separator and leave the weapon name empty.
        const std::string_view part = base::trim_unicode(std::string_view(cell).substr(start, end - start));
        start = end + 1;
        const std::size_t blank = part.find(' ');
        if (blank == std::string_view::npos) continue;
        out.attachments.push_back({std::string(part.substr(0, blank)), *rank, std::string(part.substr(blank + 1))});
      }
    }
  }
  return out;
}

std::map<std::string, std::int32_t> statstable_index_map(const UiContent& content) {
  std::map<std::string, std::int32_t> out;
  const StringTable* t = find_string_table(content, "mp/statsTable.csv");
  if (!t) return out;
  struct Gun {
    std::int32_t id;
    std::string name;
  };
  // The bool is true for ids below 600, so the same class name forms two groups that are spread
  // over the levels separately.
  std::map<std::pair<bool, std::string>, std::vector<Gun>> groups;
  for (std::uint64_t r = 0; r < t->row_count; ++r) {
    const std::string group = table_cell_trimmed(*t, r, 2);
    std::string name = table_cell_trimmed(*t, r, 4);
    const auto id = table_cell_trimmed_i32(*t, r, 0);
    if (group.size() < 7 || !group.starts_with("weapon_") || name.empty() || !id || *id < 400 || *id > 799) continue;
    groups[{*id < 600, group}].push_back({*id, std::move(name)});
  }
  static constexpr std::pair<std::string_view, float> kBases[] = {{"weapon_assault", 0}, {"weapon_smg", 1},
                                                                  {"weapon_lmg", 2},     {"weapon_sniper", 3},
                                                                  {"weapon_shotgun", 4}, {"weapon_pistol", 5}};
  for (auto& [key, guns] : groups) {
    // Levels depend on the position after sorting, not on row order or gaps between ids; the name
    // settles equal ids.
    std::sort(guns.begin(), guns.end(), [](const Gun& a, const Gun& b) { return a.id != b.id ? a.id < b.id : a.name < b.name; });
    float b = 6;
    for (const auto& [g, v] : kBases)
      if (g == key.second) b = v;
    // For a weapon_smg group from id 600, b is 1.5, so its second gun gets round(5.5) = 6 instead
    // of 5.
    if (!key.first) b += 0.5f;
    const std::size_t k = guns.size();
    for (std::size_t p = 0; p < k; ++p) {
      std::int32_t level = 1;
      if (p > 0) {
        // f runs from 0 at the second gun to 1 at the last, where the b terms cancel and leave 50.
        // Four guns with b = 1 get 1, 5, 28 (27.5 rounded) and 50. With two guns k - 2 would be 0,
        // hence the fixed 0.
        const float f = k >= 3 ? static_cast<float>(p - 1) / static_cast<float>(k - 2) : 0.0f;
        level = static_cast<std::int32_t>(std::round(b + 4 + f * (46 - b)));
      }
      out[guns[p].name] = level;
    }
  }
  return out;
}

std::map<std::string, std::int32_t> weapon_unlock_ranks(std::map<std::string, std::int32_t> levels) {
  std::map<std::string, std::int32_t> out;
  for (auto& [name, level] : levels)
    if (level > 1) out.emplace(name, level - 1);
  return out;
}

std::vector<std::string> unlock_names_at_rank(const std::map<std::string, std::int32_t>& items, std::int32_t rank,
                                              const UiContent& content) {
  std::vector<std::string> out;
  const StringTable* t = find_string_table(content, "mp/statsTable.csv");
  for (const auto& [name, at] : items) {
    if (at != rank) continue;
    std::string text = name;
    if (t)
      for (std::uint64_t r = 0; r < t->row_count; ++r) {
        const std::string* ref = t->cell(r, 4);
        if (!ref || *ref != name) continue;
        const std::string* key = t->cell(r, 3);
        if (key && !key->empty()) text = localize_text(content, "@" + *key);
        // The first row with this name decides, even if its name key is empty.
        break;
      }
    out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> rank_unlock_lines(const UiContent& content, std::int32_t rank) {
  const RankUnlocks table = rank_unlock_table(content);
  const auto extra = weapon_unlock_ranks(statstable_index_map(content));
  std::vector<std::string> out;
  // The two weapon lists are sorted separately, so guns from the rank table come before those
  // placed by id order.
  for (auto [category, items] : {std::pair{"Weapon", &table.weapons}, {"Weapon", &extra}, {"Perk", &table.perks},
                                 {"Feature", &table.features}}) {
    auto names = unlock_names_at_rank(*items, rank, content);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) out.push_back(std::string("New ") + category + ": " + n);
  }
  return out;
}

void queue_rank_unlock_lines(hud::HudState* hud, const UiContent& content, std::int32_t rank, float now) {
  for (std::string& line : rank_unlock_lines(content, rank)) {
    // Logging comes first because the line is moved into the queue below; without a HUD it is
    // still logged.
    spdlog::info("progression: {}", line);
    if (hud) queue_award_popup(*hud, std::move(line), now);
  }
}

}  // namespace ui::progression
