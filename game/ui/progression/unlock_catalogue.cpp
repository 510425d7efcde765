/*
 * Works out which weapons, attachments, features and perks a profile owns and stores the result in
 * its stats. apply_item_unlocks walks the stats table and rebuilds each item's value from the
 * rank, the rank table, earned challenge rewards and, for the optional guns, their level and
 * kills. It has to run after the rank, challenge and kill values have been updated, because it
 * only reads them. The progress queries read the stored weapon values back, so they reflect its
 * last run. Both sides do nothing unless the store is in the matching unlock mode.
 */
#include "game/ui/progression/unlock_catalogue.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/progression/attachment_unlocks.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/progression/unlock_lines.hpp"
#include "game/ui/record_set.hpp"

namespace ui::progression {
namespace {

// Flags in a weapon's stat value; the attachments' bits are combined into the same number.
constexpr std::int32_t kUnlocked = 1, kNew = 0x10000;
constexpr std::array<std::string_view, 4> kDefaultAttachments = {"grip", "gl", "camo_brockhaurd", "camo_bushdweller"};
constexpr std::array<std::string_view, 4> kPerkGroups = {"grenade", "specialty", "inventory", "specialgrenade"};

// An item the rank table does not list counts as open. One listed at rank 5 is locked at 4 and
// open at 5.
bool listed_above(const std::map<std::string, std::int32_t>& items, const std::string& name, std::int32_t rank) {
  const auto it = items.find(name);
  return it != items.end() && it->second > rank;
}

std::int32_t bit_in(const std::map<std::string, std::int32_t>& bits, const std::string& name) {
  const auto it = bits.find(name);
  return it == bits.end() ? 0 : it->second;
}

// Five classes hold two gun ids each, in stats 201 and 203, 211 and 213, up to 241 and 243.
bool gun_in_a_class(const StatsStore& store, std::int32_t id) {
  for (std::int32_t j = 0; j < 5; ++j)
    if (stat_get(store, 201 + 10 * j) == id || stat_get(store, 203 + 10 * j) == id) return true;
  return false;
}

// A base weapon: locked while the rank table lists it above the rank; an
// unlocked one gets the defaults its rank allows; the earned rewards'
// attachments either way.
std::int32_t base_weapon_value(const std::string& name, std::int32_t rank, std::int32_t old, const RankUnlocks& ranks,
                               const std::map<std::string, std::int32_t>& bits,
                               const std::vector<std::pair<std::string, std::string>>& rewards) {
  std::int32_t value = 0;
  if (!listed_above(ranks.weapons, name, rank)) {
    value = kUnlocked;
    for (std::string_view def : kDefaultAttachments) {
      const auto entry = std::find_if(ranks.attachments.begin(), ranks.attachments.end(), [&](const RankAttachment& a) {
        return a.weapon == name && a.attachment == def;
      });
      // Only an entry above the rank withholds a default; one without an entry comes with the
      // weapon.
      if (entry != ranks.attachments.end() && entry->rank > rank) continue;  // withheld
      if (!bits.empty()) value |= bit_in(bits, std::string(def));
    }
  }
  if (!bits.empty())
    for (const auto& [weapon, attachment] : rewards)
      if (weapon == name) value |= bit_in(bits, attachment);
  // Of the old value only the new mark survives. An attachment not derived again here is lost.
  return value | (old & kNew);
}

// An optional-game gun with an unlock level: open at its level or when a
// class holds it; newly opened for a player with XP it is marked new.
std::int32_t extra_weapon_value(const StatsStore& store, const std::string& name, std::int32_t stat,
                                std::int32_t rank, std::int32_t level, std::int32_t old) {
  const std::int32_t id = stat - 3000;
  // Ranks count from 0 and levels from 1, so a level 10 gun opens at rank 9. The 64-bit sum cannot
  // overflow at the largest rank.
  if (!gun_in_a_class(store, id) && std::int64_t{rank} + 1 < level) return old & kNew;
  std::int32_t fresh = old & kNew;
  // Only a gun that was closed until now is marked, and only with XP above 0, so a new profile's
  // first guns open unmarked.
  if ((old & kUnlocked) == 0)
    if (auto xp = store.stats.find(kXpStat); xp != store.stats.end() && xp->second > 0) fresh = kNew;
  return kill_unlocked_attachment_bits(store, name, id, kill_unlock_list(name)) | kUnlocked | fresh;
}

}  // namespace

// Rows without a number in column 10 are left out, and the last row of a name wins. Keys are lower
// case, so look names up that way.
std::map<std::string, std::int32_t> attachment_bit_map(const StringTable& table) {
  std::map<std::string, std::int32_t> out;
  for (std::uint64_t r = 0; r < table.row_count; ++r)
    if (const auto bit = table_cell_trimmed_i32(table, r, 10))
      out[base::to_ascii_lower(table_cell_trimmed(table, r, 4))] = *bit;
  return out;
}

void apply_item_unlocks(StatsStore& store, const UiContent& content) {
  if (!stats_unlock_mode_is_harnak(store)) return;
  const StringTable* items = find_string_table(content, "mp/statsTable.csv");
  if (!items) return;
  const std::int32_t rank = stat_get(store, kRankStat);
  const RankUnlocks ranks = rank_unlock_table(content);
  std::map<std::string, std::int32_t> bits;
  if (const StringTable* att = find_string_table(content, "mp/attachmentTable.csv")) bits = attachment_bit_map(*att);
  std::vector<std::pair<std::string, std::string>> rewards;
  // Every tier that reached its target counts, so the rewards of lower tiers stay.
  for (const challenges::Challenge& c : challenges::load_challenge_tables(content))
    for (const challenges::ChallengeTier& tier : c.tiers)
      if (tier.reward && stat_get(store, tier.progress_stat) >= tier.target) rewards.push_back(*tier.reward);
  const std::map<std::string, std::int32_t> levels = statstable_index_map(content);

  for (std::uint64_t r = 0; r < items->row_count; ++r) {
    const auto stat = table_cell_trimmed_i32(*items, r, 1);
    if (!stat) continue;
    const std::string group = table_cell_trimmed(*items, r, 2), name = table_cell_trimmed(*items, r, 4);
    if (name.empty()) continue;
    const std::int32_t old = stat_get(store, *stat);
    std::int32_t value = 0;
    // Stat 3399 is the last base weapon; 3400, gun id 400, is the first one opened by level.
    if (group.starts_with("weapon_") && *stat <= 3399) {
      value = base_weapon_value(name, rank, old, ranks, bits, rewards);
    } else if (group.starts_with("weapon_")) {
      const auto level = levels.find(name);
      // Without a level the stat stays as it is instead of being locked.
      if (level == levels.end()) continue;
      value = extra_weapon_value(store, name, *stat, rank, level->second, old);
    } else if (group == "feature") {
      // Features and perks are a plain 0 or 1; no new mark is carried over.
      value = listed_above(ranks.features, name, rank) ? 0 : kUnlocked;
    } else if (std::find(kPerkGroups.begin(), kPerkGroups.end(), group) != kPerkGroups.end()) {
      value = listed_above(ranks.perks, name, rank) ? 0 : kUnlocked;
    } else {
      continue;
    }
    stat_set(store, *stat, value);
  }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> attachment_kill_progress(const StatsStore& store,
                                                                                 std::string_view gun,
                                                                                 std::int32_t gun_id,
                                                                                 std::string_view attachment) {
  const auto entry = optional_gun_entry(gun);
  if (!entry) return std::nullopt;
  return attachment_kill_progress_of(store, gun, gun_id, attachment, entry->attachments);
}

// Gives the kills made and the kills needed. There is no value for an unknown attachment, one
// already owned, or one the gun does not earn by kills.
std::optional<std::pair<std::uint64_t, std::uint64_t>> attachment_kill_progress_of(
    const StatsStore& store, std::string_view gun, std::int32_t gun_id, std::string_view attachment,
    std::span<const std::string> gun_attachments) {
  const std::int32_t bit = assets::attachment_bit(attachment).value_or(0);
  if (bit == 0 || !stats_unlock_mode_is_harnak(store)) return std::nullopt;
  // Ownership comes from the stored bit, not the kill count, so until the unlocks are applied the
  // kills can exceed the number needed.
  if ((stat_get(store, gun_id + 3000) & bit) != 0) return std::nullopt;
  for (const KillUnlock& u : kill_unlock_list_of(gun_attachments))
    if (u.attachment == attachment) return std::pair{mastery::weapon_record_get(store, gun, "kills"), u.kills};
  return std::nullopt;
}

}  // namespace ui::progression
