/*
 * Works out how far each weapon is toward its mastery camos and hands out awards for newly reached
 * ones. Kill and headshot counts come from two sources, dvar records and challenge stats, which
 * mastery_counts merges for goals and syncing alike. Syncing writes the merged counts back into
 * the records and derives the camo bits from them; evaluating syncs first, then sets a marker stat
 * per award so that it is given once. The per-frame system compares a signature of the inputs with
 * the remembered one and evaluates when it differs. State lives in StatsStore and the Tracking
 * resource.
 */
#include "game/ui/mastery/mastery.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/state/phase.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>

#include "base/number.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/audio/audio.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/hud/feedback.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/state_ops.hpp"
#include "game/world/load_data.hpp"

namespace ui::mastery {
namespace {

constexpr std::string_view kGoldEagle = "deserteaglegold", kEagle = "deserteagle";
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Comparing against kMax - b avoids the overflow itself: kMax - 1 plus 3 stays at kMax instead of
// wrapping to 1.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

std::string record_key(std::string_view weapon, std::string_view counter) {
  return "tarnwick_weapon_" + std::string(weapon) + "_" + std::string(counter);
}

// Null marks a weapon without mastery camos, which the list builder drops. Of the projectile
// group, rpg alone qualifies.
const char* category_of(std::string_view group, std::string_view name) {
  if (group == "weapon_assault") return "Assault Rifles";
  if (group == "weapon_smg") return "Submachine Guns";
  if (group == "weapon_lmg") return "Light Machine Guns";
  if (group == "weapon_sniper") return "Sniper Rifles";
  if (group == "weapon_shotgun") return "Shotguns";
  if (group == "weapon_pistol") return "Pistols";
  if (group == "weapon_projectile" && name == "rpg") return "Launchers";
  return nullptr;
}

bool gold_done(std::pair<std::uint64_t, std::uint64_t> kh, bool launcher) {
  return launcher ? kh.first >= 150 : kh.first >= 150 && kh.second >= 150;
}
bool platinum_done(std::pair<std::uint64_t, std::uint64_t> kh, bool launcher) {
  return gold_done(kh, launcher) && kh.first >= 500;
}

// The stat whose bit 0 says the weapon is unlocked.
std::int32_t unlock_stat_of(const MasteryWeapon& w) { return w.name == "rpg" ? kLauncherUnlockStat : w.stat; }

const MasteryWeapon* find_weapon(std::span<const MasteryWeapon> weapons, std::string_view name) {
  for (const MasteryWeapon& w : weapons)
    if (w.name == name) return &w;
  return nullptr;
}

}  // namespace

std::uint64_t weapon_record_get(const StatsStore& store, std::string_view weapon, std::string_view counter) {
  auto it = store.dvars.find(record_key(weapon, counter));
  if (it == store.dvars.end()) return 0;
  std::string_view text = it->second;
  if (text.starts_with('+')) text.remove_prefix(1);
  // The digit test also rejects a second sign, and emptiness is checked apart because all_of holds
  // for an empty range.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return base::parse_u64(text).value_or(0);
}

std::vector<MasteryWeapon> mastery_weapon_list(const UiContent& content) {
  std::vector<MasteryWeapon> out;
  const StringTable* t = find_string_table(content, "mp/statstable.csv");
  if (!t) return out;
  for (std::uint64_t r = 0; r < t->row_count; ++r) {
    // Columns used: 0 index, 2 group, 3 display text key, 4 weapon name.
    const auto index = table_cell_trimmed_i32(*t, r, 0);
    const std::string name = table_cell_trimmed(*t, r, 4);
    if (!index || *index < 0 || *index > 399 || name.empty()) continue;
    const char* category = category_of(table_cell_trimmed(*t, r, 2), name);
    if (!category) continue;
    out.push_back({name, localize_text(content, "@" + table_cell_trimmed(*t, r, 3)), category, *index, *index + 3000});
  }
  // Rows that share an index keep their table order.
  std::stable_sort(out.begin(), out.end(), [](const MasteryWeapon& a, const MasteryWeapon& b) { return a.index < b.index; });
  return out;
}

// Builds its keys from challenge names such as "ch_marksman_m16_2": the prefix picks kills or
// headshots, the last part is the tier number and what lies between is the weapon. A key can be
// present with counts of 0, so its presence does not mean progress.
ChallengeCounts mastery_challenge_counts(const StatsStore& store, const UiContent& content) {
  ChallengeCounts out;
  for (int tier = 1; tier <= 10; ++tier) {
    const StringTable* t = find_string_table(content, "mp/challengeTable_tier" + std::to_string(tier) + ".csv");
    if (!t) continue;
    for (std::uint64_t r = 0; r < t->row_count; ++r) {
      // Column 2 holds the state stat, 3 the progress stat, 4 the target and 7 the name. A row
      // without a state stat reads as state 0.
      const auto state_stat = table_cell_trimmed_i32(*t, r, 2);
      const std::int64_t state = state_stat ? stat_get(store, *state_stat) : 0;
      const std::string name = table_cell_trimmed(*t, r, 7);
      bool kills;
      std::string_view rest = name;
      if (rest.starts_with("ch_marksman_")) {
        kills = true;
        rest.remove_prefix(12);
      } else if (rest.starts_with("ch_expert_")) {
        kills = false;
        rest.remove_prefix(10);
      } else {
        continue;
      }
      // Splitting at the last underscore lets a weapon name contain underscores itself. No
      // underscore, or nothing after it, skips the row.
      const auto cut = rest.rfind('_');
      if (cut == std::string_view::npos || cut + 1 >= rest.size()) continue;
      const auto number = base::parse_i32(rest.substr(cut + 1));
      if (!number) continue;
      std::string weapon(rest.substr(0, cut));
      const auto progress_stat = table_cell_trimmed_i32(*t, r, 3);
      if (!progress_stat) continue;
      const std::int32_t p = stat_get(store, *progress_stat);
      const std::uint64_t progress = p < 0 ? 0 : static_cast<std::uint64_t>(p);
      std::uint64_t target = 0;
      if (t->column_count >= 5) {
        const std::string g = table_cell_trimmed(*t, r, 4);
        if (!g.empty() && std::all_of(g.begin(), g.end(), [](char c) { return c >= '0' && c <= '9'; }))
          target = base::parse_u64(g).value_or(0);
      }
      // With state 2, tier 1 is finished (1 < 2) and counts its target even if the progress stat
      // reads less; tier 2 counts its progress.
      const bool finished = state == challenges::kAllTiersDone || *number < state;
      const std::uint64_t count = finished ? std::max(progress, target) : progress;
      if (weapon == kGoldEagle) weapon = kEagle;
      auto& entry = out[weapon];
      std::uint64_t& slot = kills ? entry.first : entry.second;
      // The maximum, not a sum: tiers worth 10 and 30 give 30. The gold variant's tiers land in
      // the same slot after the renaming above.
      slot = std::max(slot, count);
    }
  }
  return out;
}

// Both eagle names return the same pair, because the gold name is replaced before the lookups and
// the eagle's records then take in the gold ones.
std::pair<std::uint64_t, std::uint64_t> mastery_counts(const StatsStore& store, const ChallengeCounts& challenges,
                                                       std::string_view weapon) {
  if (weapon == kGoldEagle) weapon = kEagle;
  std::uint64_t kills = weapon_record_get(store, weapon, "kills");
  std::uint64_t heads = weapon_record_get(store, weapon, "heads");
  if (weapon == kEagle) {
    kills = add_sat(kills, weapon_record_get(store, kGoldEagle, "kills"));
    heads = add_sat(heads, weapon_record_get(store, kGoldEagle, "heads"));
  }
  if (auto it = challenges.find(weapon); it != challenges.end()) {
    kills = std::max(kills, it->second.first);
    heads = std::max(heads, it->second.second);
  }
  // A headshot is a kill too, so 149 kills with 200 headshots counts as 200 kills.
  return {std::max(kills, heads), heads};
}

MasteryGoal mastery_goal(const StatsStore& store, const ChallengeCounts& challenges,
                         std::span<const MasteryWeapon> weapons, const MasteryWeapon& weapon, std::int32_t camo) {
  const auto kh = mastery_counts(store, challenges, weapon.name);
  const auto [k, h] = kh;
  const bool launcher = weapon.category == "Launchers";
  // Labels show the raw counts while progress is capped at the goal, e.g. "(900/500)" with
  // progress 500.
  MasteryGoal g;
  if (camo == kGold && launcher) {
    g.label = "Get 150 kills with this weapon (" + std::to_string(k) + "/150).";
    g.progress = std::min<std::uint64_t>(k, 150);
    g.goal = 150;
    g.done = gold_done(kh, true);
  } else if (camo == kGold) {
    g.label = "Get 150 kills and 150 headshots with this weapon (" + std::to_string(k) + "/150 kills, " +
              std::to_string(h) + "/150 headshots).";
    // Capped one by one so that spare kills cannot stand in for headshots: 900 kills and 10
    // headshots give 160 of 300.
    g.progress = std::min<std::uint64_t>(k, 150) + std::min<std::uint64_t>(h, 150);
    g.goal = 300;
    g.done = gold_done(kh, false);
  } else if (camo == kPlatinum) {
    g.label = "Earn Gold and get 500 total kills with this weapon (" + std::to_string(k) + "/500).";
    g.progress = std::min<std::uint64_t>(k, 500);
    g.goal = 500;
    // Can be false with progress at 500 of 500, when the headshots for Gold are lacking.
    g.done = platinum_done(kh, launcher);
  } else if (camo == kDiamond) {
    // Diamond counts platinum weapons across the category of the one asked about. The gold eagle
    // is skipped since it shares the eagle's counts and would be counted twice.
    std::uint64_t count = 0, done = 0;
    for (const MasteryWeapon& w : weapons) {
      if (w.category != weapon.category || w.name == kGoldEagle) continue;
      ++count;
      if (platinum_done(mastery_counts(store, challenges, w.name), w.category == "Launchers")) ++done;
    }
    g.label = "Earn Gold and Platinum on every weapon in " + weapon.category + " (" + std::to_string(done) + "/" +
              std::to_string(count) + ").";
    g.progress = done;
    g.goal = count;
    // An empty category must not pass as complete through 0 == 0.
    g.done = count > 0 && done == count;
  }
  // Another camo number falls through to here with an empty label, 0 of 0 and not done.
  return g;
}

MasteryGoal mastery_goal_for_weapon(const StatsStore& store, const UiContent& content, std::string_view weapon,
                                    std::int32_t camo) {
  const auto weapons = mastery_weapon_list(content);
  const MasteryWeapon* w = find_weapon(weapons, weapon);
  if (!w) return {};
  return mastery_goal(store, mastery_challenge_counts(store, content), weapons, *w, camo);
}

bool mastery_camo_unlocked(const StatsStore& store, const UiContent& content, std::string_view weapon,
                           std::int32_t camo) {
  if (camo != kGold && camo != kPlatinum && camo != kDiamond) return false;
  const auto weapons = mastery_weapon_list(content);
  const MasteryWeapon* w = find_weapon(weapons, weapon);
  if (!w) return false;
  auto it = store.stats.find(unlock_stat_of(*w));
  // The unlock bit is needed in both modes; the goal is consulted in "harnak" mode alone.
  if (it == store.stats.end() || (it->second & 1) == 0) return false;
  if (!stats_unlock_mode_is_harnak(store)) return true;
  return mastery_goal(store, mastery_challenge_counts(store, content), weapons, *w, camo).done;
}

// Runs two passes: the first raises the records, the second rebuilds the camo bits from counts
// that include them.
void mastery_sync_records(StatsStore& store, const ChallengeCounts& challenges, std::span<const MasteryWeapon> weapons) {
  for (const MasteryWeapon& w : weapons) {
    if (w.name == kGoldEagle) continue;
    const auto [kills, heads] = mastery_counts(store, challenges, w.name);
    for (auto [counter, target] : {std::pair<std::string_view, std::uint64_t>{"kills", kills}, {"heads", heads}}) {
      if (w.name == kEagle) {
        const std::uint64_t own = weapon_record_get(store, kGoldEagle, counter);
        // The eagle's count already contains the gold variant's record, so that share is taken off
        // before storing. With a combined 130 and a gold record of 100, 30 is stored and the next
        // read gives 130 again; storing 130 would read 230 next time and grow with further syncs.
        target = target > own ? target - own : 0;
      }
      if (weapon_record_get(store, w.name, counter) < target)
        stats_set_dvar(store, record_key(w.name, counter), std::to_string(target));
    }
  }
  const bool harnak = stats_unlock_mode_is_harnak(store);
  for (const MasteryWeapon& w : weapons) {
    // Both bits are cleared and derived afresh, so a camo no longer earned loses its bit, while
    // the other bits of the stat are kept.
    std::int32_t v = stat_get(store, w.stat) & ~(kGoldBit | kPlatinumBit);
    // The launcher's bit 0 is copied from its separate unlock stat first, because the test below
    // depends on it.
    if (w.name == "rpg") v = (v & ~1) | (stat_get(store, kLauncherUnlockStat) & 1);
    if (v & 1) {
      if (!harnak) {
        v |= kGoldBit | kPlatinumBit;
      } else {
        const auto kh = mastery_counts(store, challenges, w.name);
        const bool launcher = w.category == "Launchers";
        if (gold_done(kh, launcher)) v |= kGoldBit;
        if (platinum_done(kh, launcher)) v |= kPlatinumBit;
      }
    }
    progression::stat_set(store, w.stat, v);
  }
}

void mastery_refresh(StatsStore& store, const UiContent& content) {
  mastery_sync_records(store, mastery_challenge_counts(store, content), mastery_weapon_list(content));
}

std::vector<MasteryAward> mastery_evaluate(StatsStore& store, const UiContent& content,
                                           std::span<const MasteryWeapon> weapons) {
  const ChallengeCounts counts = mastery_challenge_counts(store, content);
  mastery_sync_records(store, counts, weapons);
  std::vector<MasteryAward> out;
  for (const MasteryWeapon& w : weapons) {
    if (w.name == kGoldEagle) continue;
    // Markers lie three apart per weapon: index 25 uses 7075 and 7076, index 26 starts at 7078.
    // Gold precedes Platinum, so a jump straight to 500 kills yields both in that order.
    for (auto [camo, marker, xp] : {std::tuple{kGold, 7000 + 3 * w.index, 1000}, {kPlatinum, 7001 + 3 * w.index, 2500}}) {
      if (stat_get(store, marker) != 0) continue;
      // Neither the unlock bit nor the mode is looked at here, so a locked weapon can earn the
      // award.
      if (!mastery_goal(store, counts, weapons, w, camo).done) continue;
      progression::stat_set(store, marker, 1);
      out.push_back({w.display_name, camo, xp});
    }
  }
  return out;
}

void mastery_tracking_update(eng::World& world) {
  const auto* held = world.try_resource<assets::ContentRecord>();
  if (!held || !held->content || !world.has_resource<StatsStore>()) return;
  auto& stats = world.resource_mut<StatsStore>();
  auto& tracking = world.resource_mut<Tracking>();
  const UiContent& content = *held->content;
  if (!tracking.built) {
    tracking.built = true;
    tracking.weapons = mastery_weapon_list(content);
    for (const challenges::Challenge& c : challenges::load_challenge_tables(content)) {
      if (!c.full_name.starts_with("ch_marksman_") && !c.full_name.starts_with("ch_expert_")) continue;
      tracking.watched.push_back(c.state_stat);
      for (const auto& t : c.tiers) tracking.watched.push_back(t.progress_stat);
    }
    // unique drops adjacent duplicates alone, hence the sort.
    std::sort(tracking.watched.begin(), tracking.watched.end());
    tracking.watched.erase(std::unique(tracking.watched.begin(), tracking.watched.end()), tracking.watched.end());
  }
  std::vector<std::uint64_t> signature;
  signature.reserve(tracking.weapons.size() * 2 + tracking.watched.size());
  for (const MasteryWeapon& w : tracking.weapons) {
    signature.push_back(weapon_record_get(stats, w.name, "kills"));
    signature.push_back(weapon_record_get(stats, w.name, "heads"));
  }
  // The cast sign-extends a negative stat into a large number, which does no harm as the signature
  // is just compared for equality.
  for (std::int32_t s : tracking.watched)
    signature.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(stat_get(stats, s))));
  const std::uint8_t mode = stats_unlock_mode_is_harnak(stats) ? 1 : 0;
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Mode 2 forces the first evaluation. A mode change alone also triggers one, since the camo bits
  // depend on it.
  if (tracking.mode == 2 || tracking.mode != mode || signature != tracking.signature) {
    const auto awards = mastery_evaluate(stats, content, tracking.weapons);
    auto* hud = world.try_resource_mut<hud::HudState>();
    for (const MasteryAward& a : awards) {
      const char* camo = a.camo == kGold ? "Gold" : "Platinum";
      const std::string text = a.display_name + " " + camo;
      if (hud) {
        progression::queue_notice(*hud, localize_text(content, "@CHALLENGE_COMPLETED"), text, "", now);
        progression::queue_award_popup(*hud, std::string("Unlocked ") + camo + ": " + a.display_name, now);
      }
      progression::grant_award_xp(world, stats, hud, a.xp, now);
      if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
        frontend::summary_add_xp(*record, frontend::SummaryXp::Other, static_cast<std::uint32_t>(a.xp));
      spdlog::info("mastery: {} completed (+{} XP)", text, a.xp);
    }
    // One sound and one save serve the whole batch, and the save does not wait for the interval
    // below.
    if (!awards.empty()) {
      world.resource_mut<audio::Sfx>().play("mp_challenge_complete");
      (void)stats_save_if_dirty(stats);
    }
    // The records may have been raised: fold them into the signature remembered.
    tracking.signature = std::move(signature);
    tracking.mode = mode;
  }
  // Stands outside the signature test, so stat changes made elsewhere are saved from here too, at
  // intervals of ten seconds or more.
  if (now - tracking.last_save >= 10.0f) {
    (void)stats_save_if_dirty(stats);
    tracking.last_save = now;
  }
}

void mastery_register(eng::App& app) {
  // The update fetches Tracking without checking for it, so the resource has to be registered
  // along with the system.
  app.init_resource<Tracking>();
  // Its notices go into the HUD's list. It follows the chat's frame.
  app.add_systems(eng::Update, mastery_tracking_update)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pages)
      .after(hud::HudOrder::CrosshairTargetUpdate)
      .after(chat::ChatOrder::ChatLinesUpdate)
      .writes<hud::HudState>()
      .reads<eng::Time, world::CampaignLevelRunning>()
      .writes<ui::StatsStore, ui::mastery::Tracking, ui::frontend::MatchSummaryRecord>()
      .reads<ui::assets::ContentRecord>()
      .in_set(ui::mastery::MasteryOrder::MasteryTrackingUpdate);
}

}  // namespace ui::mastery
