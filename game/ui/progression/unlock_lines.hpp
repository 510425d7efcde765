#pragma once
// What a promotion unlocks, as lines of the HUD feed: the weapons, perks and
// features the rank table lists for each rank passed, and the optional
// games' guns whose unlock level the stats table's order gives them.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/hud/hud_state.hpp"
#include "game/ui/record_set.hpp"

namespace ui::progression {

// Item name -> the rank (cell 0) whose row lists it: weapons from cell 8,
// perks from cell 9, features from cell 15 of "mp/rankTable.csv"; and the
// attachments cells 11 and 12 list ("weapon attachment", ";" between them)
// with their rank, in row order.
struct RankAttachment {
  std::string weapon;
  std::int32_t rank = 0;
  std::string attachment;
  friend bool operator==(const RankAttachment&, const RankAttachment&) = default;
};
struct RankUnlocks {
  std::map<std::string, std::int32_t> weapons, perks, features;
  std::vector<RankAttachment> attachments;
};
RankUnlocks rank_unlock_table(const UiContent& content);
// The optional games' guns (ids 400 to 799) -> the level (rank + 1) they
// unlock at: the first gun of each class group at 1, the others spread up
// to level 50 in id order.
std::map<std::string, std::int32_t> statstable_index_map(const UiContent& content);
// Levels above 1 as ranks (level - 1); guns open from the start are left out.
std::map<std::string, std::int32_t> weapon_unlock_ranks(std::map<std::string, std::int32_t> levels);
// The shown names of the items of `rank`: the stats table's localized name, else the item name.
std::vector<std::string> unlock_names_at_rank(const std::map<std::string, std::int32_t>& items, std::int32_t rank,
                                              const UiContent& content);
// "New Weapon: ...", "New Perk: ...", "New Feature: ..." lines of one rank, each group sorted.
std::vector<std::string> rank_unlock_lines(const UiContent& content, std::int32_t rank);
// Logs and queues those lines as award popups at `now`.
void queue_rank_unlock_lines(hud::HudState* hud, const UiContent& content, std::int32_t rank, float now);

}  // namespace ui::progression
