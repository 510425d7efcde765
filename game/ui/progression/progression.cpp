/*
 * Turns damage, kill and award messages into career stats, XP and ranks for the local players.
 * Five chained systems credit assists to the pawns, book the main player's frame, book the
 * split-screen players' frames, pay the end-of-match bonus and last derive the main player's rank
 * from the XP total. Each step may rely on what the earlier ones wrote in the same frame, so their
 * order matters. The main player's bookkeeping is the Progress resource, replaced on entering a
 * match; the split-screen players' is a SplitBook. Both roads count a frame through count_frame.
 */
#include "game/ui/progression/progression.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/state/phase.hpp"
#include "game/sound_events/events.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/progression_set.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/progression/attachment_unlocks.hpp"
#include "game/ui/progression/unlock_lines.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/records/match_state.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"

namespace ui::progression {
namespace {

using drelk::zone::generic::StringTable;

constexpr float kRecentXpSeconds = 1.75f;

float now_of(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// The side rule: free-for-all compares the player numbers, other modes the teams.
bool same_side(const eng::World& world, const combat::Pawn& a, const combat::Pawn& b) {
  return combat::match_mode(world) == combat::kModeFreeForAll ? a.id == b.id : a.team == b.team;
}

// The pawn's assist count (the record's fourth field).
std::int32_t assists_of(const combat::Pawn& pawn) { return static_cast<std::int32_t>(pawn.spare); }

std::vector<eng::Entity> local_pawns(const eng::World& world) {
  std::vector<eng::Entity> out;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) out.push_back(e);
  return out;
}

// Keeps, per victim, who has hurt it since it was last at full health, and pays those players an
// assist when it dies. It must run before the award systems: they read the assist counts and the
// hit locations written here.
void track_assists(eng::World& world) {
  auto& progress = world.resource_mut<Progress>();
  const float full = combat::max_health_for(combat::match_hardcore(world));
  // Forgets the attackers of victims that are gone, have no Health or are back at full health. The
  // negated comparison also drops a health value that is not a number.
  std::erase_if(progress.attackers, [&](const auto& entry) {
    if (!world.is_alive(entry.first)) return true;
    const auto* health = world.get<combat::Health>(entry.first);
    return !health || !(health->hp < full);
  });
  // Each hit overwrites the victim's last location, damage without an attacker and self-damage
  // included, but only a hit by someone else puts a name on the list, and only once however often
  // they hit.
  for (const combat::Damage& d : world.read<combat::Damage>()) {
    progress.last_hit[d.victim] = static_cast<std::uint8_t>(d.location);
    if (!d.attacker || *d.attacker == d.victim) continue;
    auto& list = progress.attackers[d.victim];
    if (std::find(list.begin(), list.end(), *d.attacker) == list.end()) list.push_back(*d.attacker);
  }
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  for (const combat::Killed& k : kills) {
    auto found = progress.attackers.find(k.victim);
    if (found == progress.attackers.end()) continue;
    // The list is taken out and erased before the checks below, so a second kill message for the
    // same victim finds nothing and cannot pay the assists twice. Free-for-all pays no assists but
    // still clears the list here.
    std::vector<eng::Entity> listed = std::move(found->second);
    progress.attackers.erase(found);
    if (combat::match_mode(world) == combat::kModeFreeForAll || !world.is_alive(k.victim)) continue;
    const auto* victim = world.get<combat::Pawn>(k.victim);
    if (!victim) continue;
    const combat::Team victim_team = victim->team;
    for (eng::Entity a : listed) {
      // The killer is paid for the kill, not for an assist as well. Attackers on the victim's own
      // team are passed over by the team check below.
      if (k.attacker && *k.attacker == a) continue;
      if (!world.is_alive(a)) continue;
      auto* pawn = world.get_mut<combat::Pawn>(a);
      if (pawn && pawn->team != victim_team) pawn->spare += 1;
    }
  }
}

void add_to_hud(eng::World& world, std::int32_t xp, float now) {
  if (auto* hud = world.try_resource_mut<hud::HudState>()) add_recent_xp(*hud, xp, now);
}

// The kills, deaths, assists and awards of one player's frame: the stats they
// change and the XP they bring (before the Search and Destroy factor).
struct PlayerBook {
  // Both point into the caller's storage: the Progress fields for the main player, the slot's
  // entries of SplitBook for the others. That lets count_frame serve both, and the caller's record
  // must outlive the call.
  std::int32_t* streak;
  std::int32_t* assists_seen;
};
// Books the stats straight into the store but only returns the XP, which the caller scales, clamps
// and adds. The sum is 64 bits wide, so the caller's factor of ten is applied before anything is
// cut to 32 bits.
std::int64_t count_frame(const eng::World& world, StatsStore& store, const Progress& progress, PlayerBook book,
                         eng::Entity me, const combat::Pawn& mine, std::span<const combat::Killed> kills,
                         std::span<const state::Award> awards, std::int32_t per_kill, std::int32_t per_assist,
                         std::uint8_t mode) {
  std::int64_t xp = 0;
  for (const combat::Killed& k : kills) {
    // The messages are walked in order, so a kill that follows the player's own death in the same
    // frame starts a new streak at 1. A player who kills themselves gets the death and no kill.
    if (k.victim == me) {
      stat_add(store, kDeathsStat, 1);
      *book.streak = 0;
      continue;
    }
    const auto* victim = world.is_alive(k.victim) ? world.get<combat::Pawn>(k.victim) : nullptr;
    // Counts only kills of the other side made by this player. The victim's Pawn is needed to tell
    // the sides apart, so a victim without one gives neither XP nor a kill.
    if (!victim || same_side(world, *victim, mine) || !k.attacker || *k.attacker != me) continue;
    xp += per_kill;
    stat_add(store, kKillsStat, 1);
    // The location comes from the victim's latest Damage message, which track_assists has already
    // stored this frame; 0 is the head.
    if (auto hit = progress.last_hit.find(k.victim); hit != progress.last_hit.end() && hit->second == 0)
      stat_add(store, kHeadshotsStat, 1);
    *book.streak += 1;
    // The best streak only ever rises: with a best of 5, the sixth kill in a row stores 6, while a
    // new streak of 2 leaves it alone.
    if (stat_get(store, kBestStreakStat) < *book.streak) stat_set(store, kBestStreakStat, *book.streak);
  }
  // The pawn carries a running total, so only the growth since the last look is paid: from 3 seen
  // to 5 now is 2 new assists. If the total falls, say back to 0, nothing is paid and the baseline
  // follows it down.
  const std::int32_t count = assists_of(mine);
  if (const std::int32_t fresh = count - *book.assists_seen; fresh >= 1) {
    stat_add(store, kAssistsStat, fresh);
    xp += static_cast<std::int64_t>(fresh) * per_assist;
  }
  *book.assists_seen = count;
  for (const state::Award& a : awards)
    if (a.player == me) xp += award_xp(a.kind, mode);
  return xp;
}

// The match result and bonus of one player: the win or loss booked in its store.
std::int32_t book_match_bonus(StatsStore& store, const match::MatchState& match, const combat::Pawn& mine,
                              std::uint8_t mode, float played, MatchResult* result_out) {
  // The team's number is compared with the match's outcome in bonus_factor. A result of None books
  // neither a win nor a loss but still earns a bonus.
  const BonusFactor f =
      bonus_factor(mode, match.outcome, match.winner, mine.name, static_cast<std::uint8_t>(mine.team));
  if (f.result == MatchResult::Win) stat_add(store, kWinsStat, 1);
  if (f.result == MatchResult::Loss) stat_add(store, kLossesStat, 1);
  // A store without the rank stat passes no rank on, and match_bonus then uses 3.5, the same
  // factor that rank 0 gives.
  std::optional<std::int32_t> rank;
  if (auto it = store.stats.find(kRankStat); it != store.stats.end()) rank = it->second;
  if (result_out) *result_out = f.result;
  return match_bonus(f.factor, rank, played);
}

std::int32_t saturate_xp(std::int64_t xp) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(xp, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Books the main player, the first of the local pawns. Kills, deaths, headshots, streaks and
// assists reach the store even in a frame that earns no XP; the HUD, the summary and the XP stats
// are touched only by a gain.
void award_player_xp(eng::World& world) {
  if (!ui_records_present(world)) return;
  const std::vector<eng::Entity> locals = local_pawns(world);
  if (locals.empty()) return;
  const eng::Entity me = locals.front();
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  std::vector<state::Award> awards;
  for (const state::Award& a : world.read<state::Award>()) awards.push_back(a);
  auto& progress = world.resource_mut<Progress>();
  bool downed = false;
  // With exactly one local pawn the play time runs, except while a class is being chosen, and a
  // downed player's kills count double. The match bonus is later paid by this play time.
  if (locals.size() == 1) {
    if (!world.has<player::AwaitingClass>(me)) progress.played += world.resource<eng::Time>().delta_secs();
    downed = world.has<perks::Downed>(me);
  }
  const std::uint8_t mode = combat::match_mode(world);
  const std::int32_t per_kill = kill_xp(mode) * (downed ? 2 : 1);
  const std::int32_t per_assist = assist_xp(mode);
  // Copied after track_assists has run, so the assists credited this frame are already in it.
  const combat::Pawn mine = *world.get<combat::Pawn>(me);
  StatsStore& store = world.resource_mut<StatsStore>();
  std::int64_t xp = count_frame(world, store, progress, {&progress.streak, &progress.assists_seen}, me, mine, kills,
                                awards, per_kill, per_assist, mode);
  // The factor covers the whole frame's sum, assists and awards included. A Search and Destroy
  // kill is worth 5, so it pays 50, or 100 while downed.
  if (mode == combat::kModeSearchDestroy) xp *= 10;
  if (xp < 1) return;
  // Only the upper bound needs a clamp, since anything below 1 has already returned.
  const auto gained = static_cast<std::int32_t>(std::min<std::int64_t>(xp, std::numeric_limits<std::int32_t>::max()));
  spdlog::info("progression: +{} XP", gained);
  if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
    frontend::summary_add_xp(*record, frontend::SummaryXp::Combat, static_cast<std::uint32_t>(gained));
  stat_add(store, kXpStat, gained);
  stat_add(store, kScoreStat, gained);
  add_to_hud(world, gained, now_of(world));
}

// The split-screen players' own bookkeeping, kept across matches.
struct SplitBook {
  // Indexed by the player's slot. Only slots 1 to 3 are booked, so entry 0 stays unused.
  std::array<std::int32_t, 4> streak{};
  std::array<std::int32_t, 4> assists_seen{};
  bool bonus_given = false;
};

// Does for slots 1 to 3 what award_player_xp, award_match_bonus and update_rank do for the main
// player, but in one pass and into each player's own store. Kills made while downed are not
// doubled here.
void award_split_xp(eng::World& world) {
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  std::vector<state::Award> awards;
  for (const state::Award& a : world.read<state::Award>()) awards.push_back(a);
  if (splitscreen::local_player_count(world) < 2 || !ui_records_present(world)) return;
  SplitBook& book = world.local<SplitBook>();
  const auto* match = world.try_resource<match::MatchState>();
  // The bonus falls due only in the first frame that sees a finished match: the flag follows the
  // outcome, so later frames find it set, and it clears once a match is running again.
  const bool outcome = match && match->outcome != match::kRunning;
  const bool bonus_now = outcome && !book.bonus_given;
  book.bonus_given = outcome;
  std::vector<std::pair<eng::Entity, std::uint64_t>> players;
  for (auto [e, pawn, slot] : world.query<const combat::Pawn, const splitscreen::LocalSlot>())
    if (slot.slot >= 1 && slot.slot <= 3) players.emplace_back(e, slot.slot);
  if (players.empty()) return;
  const std::uint8_t mode = combat::match_mode(world);
  const std::int32_t per_kill = kill_xp(mode), per_assist = assist_xp(mode);
  const Progress& progress = world.resource<Progress>();
  MenuCore& core = world.resource_mut<MenuCore>();
  StatsStore& main = world.resource_mut<StatsStore>();
  LocalMenus& local = world.resource_mut<LocalMenus>();
  const LobbyState& lobby = world.resource<LobbyView>().lobby;
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  const StringTable* ranks = content ? find_string_table(*content, "mp/rankTable.csv") : nullptr;
  for (const auto& [e, slot] : players) {
    // Made (with the player's profile store) and given back at once, so the
    // live menu fields stay the main player's.
    ensure_local_player_ui(core, main, content, lobby, local, slot);
    ensure_local_player_ui(core, main, content, lobby, local, slot);
    auto& stored = local.local_player_uis[slot].stats;
    // A slot without a stats store is skipped whole: its streak and assist baseline stay as they
    // were.
    if (!stored) continue;
    StatsStore& store = *stored;
    const combat::Pawn mine = *world.get<combat::Pawn>(e);
    std::int64_t xp = count_frame(world, store, progress, {&book.streak[slot], &book.assists_seen[slot]}, e, mine,
                                  kills, awards, per_kill, per_assist, mode);
    if (mode == combat::kModeSearchDestroy) xp *= 10;
    // Added after the tenfold factor, so the bonus is not multiplied by it; bonus_factor has its
    // own doubling for Search and Destroy. The call also books the win or loss, and the time
    // played is the one kept in Progress.
    if (bonus_now) xp += book_match_bonus(store, *match, mine, mode, progress.played, nullptr);
    if (xp >= 1) {
      const std::int32_t gained = saturate_xp(xp);
      stat_add(store, kXpStat, gained);
      stat_add(store, kScoreStat, gained);
      // The rank follows quietly: no line, notice or sound for these players.
      const std::int32_t total = stat_get(store, kXpStat);
      // A rank table can only have come from loaded content, so the content is present wherever it
      // is dereferenced below. Without the table the XP is still booked and the rank stays as
      // stored.
      if (ranks) {
        const RankLookup found = rank_for_xp(*ranks, total);
        // The start is checked again because rank_for_xp falls back to rank 0 when no row is
        // reached, and rank 0's row may begin above the total.
        if (found.row && found.row->start <= total && found.rank != stat_get(store, kRankStat)) {
          stat_set(store, kRankStat, found.rank);
          stat_set(store, kRankStartStat, found.row->start);
          stat_set(store, kRankEndStat, found.row->end);
          stat_set(store, kRankChangeXpStat, total);
          challenges::apply_unlocks(store, *content);
        }
      }
    }
    if (bonus_now)
      spdlog::info("progression: player {}'s match bonus: their profile has {} XP", slot + 1, stat_get(store, kXpStat));
    if (xp >= 1 || bonus_now) (void)stats_save_if_dirty(store);
  }
}

// Pays the main player's bonus once per match. The flag in Progress is set on payment and cleared
// while the match is running, so the frames after the end do not pay again.
void award_match_bonus(eng::World& world) {
  if (!ui_records_present(world)) return;
  const auto* match = world.try_resource<match::MatchState>();
  if (!match) return;
  auto& progress = world.resource_mut<Progress>();
  if (match->outcome == match::kRunning) {
    progress.bonus_given = false;
    return;
  }
  const std::vector<eng::Entity> locals = local_pawns(world);
  // Without exactly one local pawn this returns before the flag is set, so the bonus can still be
  // paid in a later frame.
  if (progress.bonus_given || locals.size() != 1) return;
  progress.bonus_given = true;
  const combat::Pawn mine = *world.get<combat::Pawn>(locals.front());
  const std::uint8_t mode = combat::match_mode(world);
  StatsStore& store = world.resource_mut<StatsStore>();
  MatchResult outcome = MatchResult::None;
  const std::int32_t bonus = book_match_bonus(store, *match, mine, mode, progress.played, &outcome);
  const char* result = outcome == MatchResult::Win ? "a win" : outcome == MatchResult::Loss ? "a loss" : "no result";
  spdlog::info("progression: match bonus {} ({}, {:.0f}s played)", bonus, result, progress.played);
  // Only the XP depends on a positive bonus. A match with a bonus of 0 still books its result,
  // closes the summary below and saves.
  if (bonus > 0) {
    if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
      frontend::summary_add_xp(*record, frontend::SummaryXp::Bonus, static_cast<std::uint32_t>(bonus));
    stat_add(store, kXpStat, bonus);
    stat_add(store, kScoreStat, bonus);
    const float now = now_of(world);
    if (auto* hud = world.try_resource_mut<hud::HudState>()) {
      add_recent_xp(*hud, bonus, now);
      queue_award_popup(*hud, "Match Bonus: +" + std::to_string(bonus), now);
    }
  }
  // Comes after the bonus was added to the summary. A negative assist count is passed as 0, since
  // the cast to unsigned would turn -1 into 4294967295.
  if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
    frontend::summary_end_match(*record, static_cast<std::uint8_t>(outcome), mine.kills, mine.deaths, assists_of(mine) < 0 ? 0 : static_cast<std::uint32_t>(assists_of(mine)),
                          mode_title(mode));
  (void)stats_save_if_dirty(store);
}

// Compares the stored rank with the one the XP total gives, so XP from grant_award_xp is picked up
// as well as this frame's kills. A rise from rank 3 to 5 gives one notice and one sound, but lists
// the unlocks of ranks 4 and 5.
void update_rank(eng::World& world) {
  if (!ui_records_present(world)) return;
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  if (!content) return;
  const StringTable* table = find_string_table(*content, "mp/rankTable.csv");
  if (!table) return;
  // Read through the const resource; write access to the store is taken only once the rank has
  // really changed.
  const std::int32_t xp = stat_get(world.resource<StatsStore>(), kXpStat);
  const std::int32_t stored = stat_get(world.resource<StatsStore>(), kRankStat);
  const RankLookup found = rank_for_xp(*table, xp);
  if (found.rank == stored) return;
  spdlog::info("progression: {} XP is rank {} (was {}), {} table rows", xp, found.rank, stored, table->row_count);
  if (!found.row) return;
  StatsStore& store = world.resource_mut<StatsStore>();
  const RankRow& row = *found.row;
  // All four rank stats are set before apply_unlocks is handed the store, so it sees the new rank
  // together with its XP range.
  stat_set(store, kRankStat, found.rank);
  stat_set(store, kRankStartStat, row.start);
  stat_set(store, kRankEndStat, row.end);
  stat_set(store, kRankChangeXpStat, xp);
  challenges::apply_unlocks(store, *content);
  // A lower rank is stored and its unlocks applied, but it is not announced.
  if (found.rank < stored) return;
  const std::string title = localize_text(*content, "@" + row.title_key);
  spdlog::info("progression: promoted to {} (level {}, {} XP)", title, row.level, xp);
  const float now = now_of(world);
  auto* hud = world.try_resource_mut<hud::HudState>();
  if (hud) queue_notice(*hud, localize_text(*content, "@RANK_PROMOTED"), title, row.icon, now);
  // Every rank passed lists what it unlocks, the lowest first.
  for (std::int32_t r = std::max(stored, -1) + 1; r <= found.rank; ++r) queue_rank_unlock_lines(hud, *content, r, now);
  world.resource_mut<audio::Sfx>().play("mp_level_up");
  (void)stats_save_if_dirty(store);
}

}  // namespace

void reset_progress(eng::World& world) {
  world.insert_resource(Progress{});
  // The match summary records this match unless it is a campaign mission or the hub.
  const auto* map = world.try_resource<state::SelectedMap>();
  const auto* stats = world.try_resource<StatsStore>();
  // The summary takes the starting XP unsigned, so a missing store or a negative total starts it
  // at 0.
  const std::int32_t xp = stats ? stat_get(*stats, kXpStat) : 0;
  if (auto* record = world.try_resource_mut<frontend::MatchSummaryRecord>())
    frontend::summary_begin_match(*record, map ? std::string_view(map->name) : std::string_view(), xp < 0 ? 0 : static_cast<std::uint32_t>(xp),
                            !progression_runs(world));
}

bool progression_runs(const eng::World& world) {
  return !campaign::campaign_active(world) && !hq::hub_active(world);
}

void stat_set(StatsStore& store, std::int32_t index, std::int32_t value) {
  // try_emplace leaves an existing value alone, so the old one can still be compared below. A new
  // index marks the store changed even when its value is 0; writing the same value again does not.
  auto [it, added] = store.stats.try_emplace(index, value);
  if (added || it->second != value) {
    it->second = value;
    store.changed = true;
  }
}

void stat_add(StatsStore& store, std::int32_t index, std::int32_t delta) {
  // Added as unsigned because signed overflow is undefined in C++: 2147483647 plus 1 becomes
  // -2147483648.
  const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(stat_get(store, index)) +
                                             static_cast<std::uint32_t>(delta));
  stat_set(store, index, sum);
}

// Gives none rather than 0 for a bad cell, which lets rank_for_xp skip header or broken rows
// instead of reading them as rank 0.
std::optional<std::int32_t> table_cell_int(const StringTable& table, std::uint64_t row, std::uint64_t column) {
  if (column >= table.column_count) return std::nullopt;
  const std::string* cell = table.cell(row, column);
  if (!cell) return std::nullopt;
  return base::parse_i32(*cell);
}

// Looks at every row, so the table need not be sorted. With ranks 0, 1 and 2 starting at 0, 30 and
// 120, 119 XP is rank 1 and 120 XP is rank 2.
RankLookup rank_for_xp(const StringTable& table, std::int32_t xp) {
  std::map<std::int32_t, std::uint64_t> rows;  // rank id -> its last row
  RankLookup out;
  for (std::uint64_t r = 0; r < table.row_count; ++r) {
    auto id = table_cell_int(table, r, 0), start = table_cell_int(table, r, 2);
    if (!id || !start) continue;
    // Recorded even for rows the XP does not reach, so the fallback rank 0 still finds its row
    // when the total is below every start. When an id appears twice, the later row supplies the
    // details.
    rows[*id] = r;
    if (*start <= xp && *id > out.rank) out.rank = *id;
  }
  auto it = rows.find(out.rank);
  // No usable row has the fallback id 0; callers must check the row before using it.
  if (it == rows.end()) return out;
  const std::uint64_t r = it->second;
  auto text = [&](std::uint64_t c) {
    const std::string* cell = c < table.column_count ? table.cell(r, c) : nullptr;
    return cell ? *cell : std::string();
  };
  RankRow row;
  row.id = out.rank;
  row.start = table_cell_int(table, r, 2).value_or(0);
  row.end = table_cell_int(table, r, 7).value_or(0);
  row.title_key = text(5);
  row.icon = text(6);
  row.level = table_cell_int(table, r, 14).value_or(static_cast<std::int32_t>(static_cast<std::uint32_t>(out.rank) + 1));
  out.row = std::move(row);
  return out;
}

// The modes numbered 1 to 4 pay half; Team Deathmatch, Sabotage, 3rd Person TDM and unknown modes
// pay 10.
std::int32_t kill_xp(std::uint8_t mode) {
  switch (mode) {
    case 1: case 2: case 3: case 4: return 5;
    default: return 10;
  }
}

// Search and Destroy falls under the default of 2, which the callers' factor turns into 20.
// Free-for-all pays nothing.
std::int32_t assist_xp(std::uint8_t mode) {
  switch (mode) {
    case 1: return 0;
    case 2: case 4: return 1;
    default: return 2;
  }
}

std::int32_t award_xp(std::uint8_t kind, std::uint8_t mode) {
  switch (kind) {
    case state::kAwardCapture: return 15;
    case state::kAwardObjectiveKill:
    case state::kAwardDefenceKill: return 5;
    // The Search and Destroy value is the one before the callers' tenfold factor, so a plant there
    // brings 100 XP, against 20 in Sabotage.
    case state::kAwardBombPlanted: return mode == combat::kModeSabotage ? 20 : 10;
    case state::kAwardBombDefused: return mode == combat::kModeSabotage ? 15 : 10;
    case state::kAwardStreakCalled: return 10;
    default: return 0;
  }
}

std::string_view mode_title(std::uint8_t mode) {
  // Indexed by the mode number, so the order must match it. The array is static, which keeps the
  // returned view valid.
  static constexpr std::string_view kTitles[] = {"Team Deathmatch", "Free-for-all", "Domination",    "Search and Destroy",
                                                 "Headquarters",    "Sabotage",     "3rd Person TDM"};
  return mode < std::size(kTitles) ? kTitles[mode] : std::string_view();
}

std::int32_t match_bonus(double factor, std::optional<std::int32_t> rank, float played) {
  // Rank 10 gives 11 x 0.5 + 3 = 8.5, so a win with factor 1 after 600 seconds pays 85. The factor
  // grows to 33.5 at rank 60 and starts again at 3.5 with rank 61.
  const double rank_factor = rank ? ((*rank % 61) + 1) * 0.5 + 3.0 : 3.5;
  const double bonus = factor * rank_factor * static_cast<double>(played) / 60.0;
  // These checks must come before the cast: converting NaN or a value outside the 32-bit range to
  // an integer is undefined, and NaN would slip past both comparisons.
  if (std::isnan(bonus)) return 0;
  if (bonus >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (bonus <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(bonus);
}

BonusFactor bonus_factor(std::uint8_t mode, std::uint8_t outcome, const std::optional<std::string>& winner,
                         std::string_view player_name, std::uint8_t player_team) {
  if (mode == combat::kModeFreeForAll) {
    if (!winner) return {MatchResult::None, 0.75};
    return *winner == player_name ? BonusFactor{MatchResult::Win, 1.0} : BonusFactor{MatchResult::Loss, 0.5};
  }
  const double sd = mode == combat::kModeSearchDestroy ? 2.0 : 1.0;
  // Outcome 2 belongs to neither team and pays 0.75. Any outcome that is neither 2 nor the
  // player's team counts as a loss, so this must be asked only after the match has ended, as both
  // callers do.
  if (outcome == 2) return {MatchResult::None, 0.75 * sd};
  if (outcome == player_team) return {MatchResult::Win, 1.0 * sd};
  return {MatchResult::Loss, 0.5 * sd};
}

// Leaves the rank alone: update_rank notices the higher total when it next runs. The match summary
// is not told of this XP.
void grant_award_xp(const eng::World& world, StatsStore& store, hud::HudState* hud, std::int32_t xp, float now) {
  if (campaign::campaign_active(world)) return;
  stat_add(store, kXpStat, xp);
  stat_add(store, kScoreStat, xp);
  if (hud) add_recent_xp(*hud, xp, now);
}

void progression_register(eng::App& app) {
  app.add_message<state::Award>();
  app.add_message<combat::Damage>();
  app.add_message<combat::Killed>();
  // Makes Progress exist before the first match; reset_progress then replaces it on each entry,
  // and the Update systems take it without checking that it is there.
  app.init_resource<Progress>();
  // The summary's choice reads the hub flag as the last match left it: the
  // reset runs before the match's content (where the hub raises its flag).
  app.add_systems(eng::OnEnter(GameState::InGame), reset_progress)
      .before(MatchStartSet::Content)
      .reads<hq::HubActive, world::CampaignLevelRunning>()
      .reads<state::SelectedMap, ui::StatsStore>()
      .writes<ui::frontend::MatchSummaryRecord, ui::progression::Progress>()
      .in_set(ui::progression::ProgressionOrder::ResetProgress);
  // The award writes the pawns' and the menus' state the challenges, the
  // unlocks and the hub's menus read after it, and plays its sounds before
  // the frame's event sounds.
  app.add_systems(eng::Update, {track_assists, award_player_xp, award_split_xp, award_match_bonus, update_rank})
      .in_set(state::Step::Progress)
      .in_set(ProgressionSet::Award)
      .chain()
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression_runs))
      .reads<world::CampaignLevelRunning>()
      .reads<hq::HubActive>()
      .reads<combat::MatchRules>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<combat::Health, combat::Pawn, eng::State<state::GameState>, eng::Time, splitscreen::LocalSlot,
             match::MatchState>()
      // The experience goes into the stats; a split-screen player's part of
      // the menus is made (from the lobby's profiles) and swapped back.
      .writes<ui::MenuCore, ui::StatsStore, ui::LocalMenus, ui::frontend::MatchSummaryRecord,
              ui::progression::Progress>()
      .reads<ui::LobbyView, ui::assets::ContentRecord>()
      .writes<audio::Sfx, combat::Pawn, ui::hud::HudState>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>, eng::Messages<state::Award>>();
  challenges::challenges_register(app);
  mastery::mastery_register(app);
  attachment_unlocks_register(app);
}

}  // namespace ui::progression
