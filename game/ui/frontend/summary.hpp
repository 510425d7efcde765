#pragma once
// The match summary: one record per app (a resource) that the progression code
// fills during a local match (result, kills, challenges, XP by source), the
// "next_summary" menu opened over the main or lobby menu once the match is
// over, the system that opens, dismisses and times it out, and its painter
// (result, stat boxes, challenges, the XP count-up and the rank bar).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class App;
class World;
}

namespace ui::frontend {

struct SummaryChallenge {
  std::string name;
  std::uint32_t xp = 0;
  friend bool operator==(const SummaryChallenge&, const SummaryChallenge&) = default;
};

struct MatchSummary {
  std::vector<SummaryChallenge> challenges;  // in completion order
  std::string mode, map;
  std::uint32_t xp_before = 0;
  std::uint32_t combat_xp = 0, challenge_xp = 0, bonus_xp = 0, other_xp = 0;
  std::uint32_t kills = 0, deaths = 0, assists = 0;
  bool recording = false, pending = false;
  std::uint8_t result = 2;  // 0 defeat, 1 win, 2 draw or no result
  friend bool operator==(const MatchSummary&, const MatchSummary&) = default;
};

// The summary record: empty until the first match begins; with the UI clock
// in milliseconds when the summary was opened.
struct MatchSummaryRecord {
  std::optional<MatchSummary> summary;
  std::int64_t shown_ms = 0;
};

// Writers. Each does nothing while the record is absent or not recording.
// At match start: a fresh record for the map, or a cleared one that does not
// record when `suppressed` (campaign missions and the hub).
void summary_begin_match(MatchSummaryRecord& record, std::string_view map, std::uint32_t xp_before, bool suppressed);
void summary_add_challenge(MatchSummaryRecord& record, std::string_view name, std::uint32_t xp);
enum class SummaryXp : std::uint8_t { Combat, Bonus, Other };
void summary_add_xp(MatchSummaryRecord& record, SummaryXp kind, std::uint32_t xp);
// At match end: the figures stored and the record marked pending (once).
void summary_end_match(MatchSummaryRecord& record, std::uint8_t result, std::uint32_t kills, std::uint32_t deaths, std::uint32_t assists,
                       std::string_view mode);

// A fixed record of a won match for a profile at `current_xp` (the summary's
// test run shows it).
MatchSummary summary_test_record(std::int32_t current_xp);

// The cubic ease-out of a clamped 0..1 progress.
float summary_ease(float t);
// Kills over deaths (deaths taken as 1 when none), two decimals.
std::string summary_kd_text(std::uint32_t kills, std::uint32_t deaths);

struct SummarySourceRow {
  std::string_view name, description;
  std::uint32_t xp = 0;
  friend bool operator==(const SummarySourceRow&, const SummarySourceRow&) = default;
};
// Combat, Challenges, Match bonus and (with some) Other.
std::vector<SummarySourceRow> summary_source_rows(const MatchSummary& s);
std::uint64_t summary_total_xp(const MatchSummary& s);

// The rank bar: the fill before the match and after it as fractions of the
// current rank's span, the heading and the line under the bar.
struct SummaryRankBar {
  bool promoted = false;
  double start = 0, end = 0;
  std::string below;
};
SummaryRankBar summary_rank_bar(const RankRecord& before, const RankRecord& now, std::uint32_t xp_before,
                                std::int32_t xp_now);

// What the summary system does this frame for the top menu and the seconds
// since the summary opened.
enum class SummaryStep : std::uint8_t { None, Close };
struct SummaryInput {
  double elapsed = 0;
  bool confirm_pressed = false;  // Enter, keypad Enter or Space this frame
};
SummaryStep summary_step(const SummaryInput& in);

// "next_summary": the Continue item over the footer's prompt.
Menu build_next_summary_menu();

// Opens the summary over the main or lobby menu once a record is pending,
// closes it on Continue or by itself (input phase).
void match_summary_system(eng::World& world);
// Registers it (with the menu runtime's systems).
void summary_register(eng::App& app);

// Paints while "next_summary" is the menu of the entry.
void draw_next_match_summary(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const MatchSummaryRecord& record, const OpenMenu& entry, float width, float height,
                             std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend
