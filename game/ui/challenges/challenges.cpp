/*
 * Reads the challenge tables into a catalogue, applies queued progress events to the stats store,
 * and hands out what a finished tier earns. Entering a match empties the queue; while the match
 * runs, the tracking systems append to it first and the completion system then drains it. A frame
 * that finishes a tier goes on to awards, an unlock pass and a save. State and progress live only
 * in the stats store, under the stat numbers the tables give, so the catalogue never changes as
 * the player advances.
 */
#include "game/ui/challenges/challenges.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/state/phase.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/challenges/tracking.hpp"
#include "game/ui/progression/progression_set.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/spectate.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/progression/unlock_catalogue.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"

namespace ui::challenges {
namespace {

using drelk::zone::generic::StringTable;

// An unsigned decimal with an optional leading plus sign.
bool unsigned_number(std::string_view s) {
  // Only one sign is dropped: "+7" passes, while "", "+" and "++7" fail.
  if (s.starts_with('+')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts the tier number off a challenge that has several tiers: "ch_marksman_m16_1" with 2 in the
// cell becomes "ch_marksman_m16". The full name stays when the cell is empty, negative, not a
// number or below 2, or when no number follows the last underscore.
std::string base_name_of(const std::string& full_name, const std::string& tiers_cell) {
  const auto tiers = base::parse_u64(tiers_cell);
  if (!tiers || tiers_cell.starts_with('-') || *tiers < 2) return full_name;
  const std::size_t cut = full_name.rfind('_');
  if (cut == std::string::npos || !unsigned_number(std::string_view(full_name).substr(cut + 1))) return full_name;
  return full_name.substr(0, cut);
}

// Cell 13 wins whenever it is filled, even without a blank; the result is then none and cell 12 is
// not tried. The split is at the first blank, so "a b c" gives "a" and "b c".
std::optional<std::pair<std::string, std::string>> reward_of(const std::string& cell13, const std::string& cell12) {
  const std::string& used = cell13.empty() ? cell12 : cell13;
  const std::size_t blank = used.find(' ');
  if (used.empty() || blank == std::string::npos) return std::nullopt;
  return std::pair{used.substr(0, blank), used.substr(blank + 1)};
}

void set_stat(StatsStore& store, std::int32_t index, std::int32_t value) { progression::stat_set(store, index, value); }

void challenge_completion(eng::World& world) {
  const auto* held = world.try_resource<assets::ContentRecord>();
  auto& counts = world.resource_mut<Counts>();
  if (!held || !held->content || !world.has_resource<StatsStore>()) {
    // Events that cannot be applied are dropped, so they do not pile up and arrive in one burst
    // once the resources exist.
    counts.events.clear();
    return;
  }
  if (counts.events.empty()) return;
  auto& catalogue = world.local<std::optional<std::vector<Challenge>>>();
  const UiContent& content = *held->content;
  // Parsed on the first frame that has events and reused after that; apply_unlocks parses the
  // tables for itself.
  if (!catalogue) catalogue = load_challenge_tables(content);
  const std::vector<ChallengeEvent> events = std::move(counts.events);
  // A moved-from vector is only in some valid state, so the clear is what guarantees an empty
  // queue for the next frame.
  counts.events.clear();
  StatsStore& stats = world.resource_mut<StatsStore>();
  const std::vector<Completed> done = challenge_events_apply(stats, *catalogue, events, content);
  // Progress that finishes nothing stops here: it is already in the store, but the unlock pass and
  // the save below wait for a completed tier.
  if (done.empty()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  // May be null. The notices are then left out, while the sound, the XP and the save still happen.
  auto* hud = world.try_resource_mut<hud::HudState>();
  for (const Completed& c : done) {
    spdlog::info("progression: challenge completed: {} (+{} XP)", c.text, c.xp);
    if (hud) {
      progression::queue_notice(*hud, localize_text(content, "@CHALLENGE_COMPLETED"), c.text, "", now);
      if (!c.description.empty()) progression::queue_award_popup(*hud, c.description, now);
    }
    world.resource_mut<audio::Sfx>().play("mp_challenge_complete");
    progression::grant_award_xp(world, stats, hud, c.xp, now);
    // The summary takes an unsigned number; without the lower bound of 0, a negative XP cell would
    // wrap to a huge one.
    if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
      frontend::summary_add_challenge(*record, c.text, static_cast<std::uint32_t>(std::max(c.xp, 0)));
  }
  // After the loop, so that the pass sees the stats as all of this frame's awards left them.
  apply_unlocks(stats, content);
  (void)stats_save_if_dirty(stats);
}

void reset_counts(eng::World& world) { world.insert_resource(Counts{}); }

}  // namespace

// A row with a number in cell 2 starts a challenge, and a row without one adds a tier to the
// challenge started last. That challenge may come from an earlier table, because the list carries
// over between files.
std::vector<Challenge> load_challenge_tables(const UiContent& content) {
  std::vector<Challenge> out;
  for (int t = 1; t <= 10; ++t) {
    const StringTable* table = find_string_table(content, "mp/challengeTable_tier" + std::to_string(t) + ".csv");
    if (!table) continue;
    for (std::uint64_t r = 0; r < table->row_count; ++r) {
      auto progress = table_cell_trimmed_i32(*table, r, 3), target = table_cell_trimmed_i32(*table, r, 4);
      // Tested before the state cell, so a first row without a valid progress or target is dropped
      // whole. Continuing rows after it then join the challenge before it.
      if (!progress || !target) continue;
      if (auto state = table_cell_trimmed_i32(*table, r, 2)) {
        Challenge c;
        c.full_name = table_cell_trimmed(*table, r, 7);
        c.state_stat = *state;
        c.tier_key = "tier_" + std::to_string(t) + "_" + table_cell_trimmed(*table, r, 14);
        c.base_name = base_name_of(c.full_name, table_cell_trimmed(*table, r, 6));
        out.push_back(std::move(c));
      } else if (out.empty()) {
        // A continuing row with no challenge before it; going on would call back() on an empty
        // vector.
        continue;
      }
      ChallengeTier tier;
      tier.name_key = table_cell_trimmed(*table, r, 8);
      tier.description_key = table_cell_trimmed(*table, r, 11);
      tier.reward = reward_of(table_cell_trimmed(*table, r, 13), table_cell_trimmed(*table, r, 12));
      tier.progress_stat = *progress;
      tier.target = *target;
      tier.xp = table_cell_trimmed_i32(*table, r, 10).value_or(0);
      // The row that starts a challenge also adds its first tier, so no challenge in the result is
      // without tiers.
      out.back().tiers.push_back(std::move(tier));
    }
  }
  return out;
}

// Events work on the store one after another, so a later one sees the state an earlier one left.
// With targets 10 and 25 on one counter, an event of 30 moves state 1 to 2 and stops; tier 2
// completes on the next event, even one of amount 0.
std::vector<Completed> challenge_events_apply(StatsStore& store, std::span<const Challenge> catalogue,
                                              std::span<const ChallengeEvent> events, const UiContent& content) {
  std::vector<Completed> done;
  for (const ChallengeEvent& e : events) {
    // The comparison is exact, including case, and the first of several challenges with the same
    // base name takes the event.
    auto found = std::find_if(catalogue.begin(), catalogue.end(), [&](const Challenge& c) { return c.base_name == e.name; });
    if (found == catalogue.end()) continue;
    const Challenge& c = *found;
    auto state_it = store.stats.find(c.state_stat);
    if (state_it == store.stats.end()) continue;
    const std::int32_t state = state_it->second;
    const auto tiers = static_cast<std::int64_t>(c.tiers.size());
    // Turns away 0 (not available) and 255 (all done), and keeps the index state - 1 within the
    // tiers.
    if (state < 1 || state > tiers) continue;
    spdlog::debug("challenges: {} +{}", e.name, e.amount);
    const ChallengeTier& tier = c.tiers[static_cast<std::size_t>(state - 1)];
    progression::stat_add(store, tier.progress_stat, e.amount);
    if (stat_get(store, tier.progress_stat) < tier.target) continue;
    // With two tiers, state 1 becomes 2 and state 2 becomes 255, not 3.
    set_stat(store, c.state_stat, state < tiers ? state + 1 : kAllTiersDone);
    Completed out;
    out.text = localize_text(content, "@" + tier.name_key);
    if (!tier.description_key.empty()) out.description = localize_text(content, "@" + tier.description_key);
    out.xp = tier.xp;
    done.push_back(std::move(out));
  }
  return done;
}

void apply_unlocks(StatsStore& store, const UiContent& content) {
  progression::apply_item_unlocks(store, content);
  const bool harnak = stats_unlock_mode_is_harnak(store);
  std::vector<std::string> tokens;
  if (harnak)
    if (const StringTable* ranks = find_string_table(content, "mp/rankTable.csv")) {
      const std::int32_t rank = stat_get(store, progression::kRankStat);
      for (std::uint64_t r = 0; r < ranks->row_count; ++r) {
        auto id = table_cell_trimmed_i32(*ranks, r, 0);
        // Skips the row instead of ending the loop, so the ranks need not be sorted.
        if (!id || *id > rank) continue;
        const std::string list = table_cell_trimmed(*ranks, r, 10);
        std::size_t start = 0;
        // Start may equal the size, as after the last ";" of "a;". That gives one empty piece,
        // which is dropped, and the next start lies past the end.
        while (start <= list.size()) {
          std::size_t end = list.find(';', start);
          if (end == std::string::npos) end = list.size();
          std::string part(base::trim_unicode(std::string_view(list).substr(start, end - start)));
          if (!part.empty()) tokens.push_back(std::move(part));
          start = end + 1;
        }
      }
    }
  for (const Challenge& c : load_challenge_tables(content)) {
    // A challenge under way or finished keeps its state; setting it to 1 would throw it back to
    // its first tier.
    if (auto it = store.stats.find(c.state_stat); it != store.stats.end() && it->second != 0) continue;
    // A tier key opens every challenge of its group, a full name just the ones that carry it. In
    // harnak mode without a rank table the list is empty and nothing opens.
    const bool open = !harnak || std::find_if(tokens.begin(), tokens.end(), [&](const std::string& t) {
                                   return t == c.tier_key || t == c.full_name;
                                 }) != tokens.end();
    if (open) set_stat(store, c.state_stat, 1);
  }
  // Every unlock pass ends with the mastery camos' records and bits.
  mastery::mastery_refresh(store, content);
}

void challenges_register(eng::App& app) {
  app.init_resource<Counts>();
  // Reset after the spectator's overlay is spawned and before the match's
  // content and entities, as it was.
  app.add_systems(eng::OnEnter(GameState::InGame), reset_counts)
      .after(bots::spectate::SpectateSet::Overlay)
      .before(MatchStartSet::Content)
      .writes<ui::challenges::Counts>();
  challenge_tracking_register(app);
  // Completion awards what the frame's tracking counted; as the award, it
  // plays its sounds before the frame's event sounds, and the unlock notices
  // read the menus' state after it.
  app.add_systems(eng::Update, challenge_completion)
      .in_set(state::Step::Progress)
      .in_set(ChallengeSet::Complete)
      .after(ChallengeSet::Track)
      .before(progression::ProgressionSet::Unlocks)
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression::progression_runs))
      .reads<world::CampaignLevelRunning>()
      .reads<hq::HubActive>()
      .reads<eng::State<state::GameState>, ui::assets::ContentRecord>()
      .writes<ui::challenges::Counts, ui::frontend::MatchSummaryRecord>()
      .reads<eng::Time>()
      .writes<audio::Sfx, ui::StatsStore, ui::hud::HudState>();
}

}  // namespace ui::challenges
