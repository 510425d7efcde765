#pragma once
// Experience and ranks of the local players: kills, deaths, assists,
// headshots, streaks, objective awards and the match bonus counted into each
// player's stats store, the rank derived from the XP total through the rank
// table, and the main player's promotions announced on the HUD (split-screen
// players rise quietly).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class App;
class World;
}
namespace drelk::zone::generic {
struct StringTable;
}

namespace ui::progression {

// Career stats of the stats store.
inline constexpr std::int32_t kXpStat = 2301, kScoreStat = 2302, kKillsStat = 2303, kBestStreakStat = 2304,
                              kDeathsStat = 2305, kAssistsStat = 2307, kHeadshotsStat = 2308, kWinsStat = 2316,
                              kLossesStat = 2317, kRankStat = 2350, kRankStartStat = 2351, kRankEndStat = 2352,
                              kRankChangeXpStat = 2353;

// The match-long bookkeeping of the main local player (resource).
struct Progress {
  std::map<eng::Entity, std::vector<eng::Entity>> attackers;  // since the victim was last at full health
  std::map<eng::Entity, std::uint8_t> last_hit;               // latest hit location, 0 the head
  std::int32_t streak = 0;
  std::int32_t assists_seen = 0;
  float played = 0;  // seconds not spent choosing a class
  bool bonus_given = false;
};

// Adds `delta` (wrapping in 32 bits); marks the store changed when the value changes or is new.
void stat_add(StatsStore& store, std::int32_t index, std::int32_t delta);
// Stores the value under the store's write rule.
void stat_set(StatsStore& store, std::int32_t index, std::int32_t value);
// A cell of the table as a signed 32-bit decimal (optional sign); none otherwise.
std::optional<std::int32_t> table_cell_int(const drelk::zone::generic::StringTable& table, std::uint64_t row,
                                           std::uint64_t column);

// The rank of an XP total: the highest rank id of the rows whose columns 0
// and 2 are integers and whose column 2 is at most the XP (0 when none).
struct RankRow {
  std::int32_t id = 0;
  std::int32_t start = 0, end = 0;  // columns 2 and 7 (0 when not integers)
  std::string title_key, icon;      // columns 5 and 6
  std::int32_t level = 0;           // column 14, else the id + 1
};
struct RankLookup {
  std::int32_t rank = 0;
  std::optional<RankRow> row;  // none when the rank has no row
};
RankLookup rank_for_xp(const drelk::zone::generic::StringTable& table, std::int32_t xp);

// XP of the mode's kill, assist and award kind (0 to 5; others 0).
std::int32_t kill_xp(std::uint8_t mode);
std::int32_t assist_xp(std::uint8_t mode);
std::int32_t award_xp(std::uint8_t kind, std::uint8_t mode);
// The match summary's title of the mode; empty for an unknown mode.
std::string_view mode_title(std::uint8_t mode);

// The match bonus: factor x ((rank % 61) + 1) x 0.5 + 3 (3.5 without a rank
// stat) x played / 60, cut toward zero and saturated to 32 bits.
std::int32_t match_bonus(double factor, std::optional<std::int32_t> rank, float played);
enum class MatchResult : std::uint8_t { Loss = 0, Win = 1, None = 2 };
struct BonusFactor {
  MatchResult result = MatchResult::None;
  double factor = 0.75;
};
// Free-for-all compares the winner's name with the player's; other modes the team.
BonusFactor bonus_factor(std::uint8_t mode, std::uint8_t outcome, const std::optional<std::string>& winner,
                         std::string_view player_name, std::uint8_t player_team);

// XP granted outside the kill road (challenges, mastery): added to stats
// 2301 and 2302 and the HUD's recent-XP counter; nothing while a campaign
// level runs in `world`.
void grant_award_xp(const eng::World& world, StatsStore& store, hud::HudState* hud, std::int32_t xp, float now);

// The run condition of the progression and challenge systems: no campaign
// mission and not in the headquarters hub (the match state is checked apart).
bool progression_runs(const eng::World& world);

// The match's start (OnEnter InGame): the match's progress is reset and the
// match summary begins its record of the match.
void reset_progress(eng::World& world);

// The systems, the resource and the reset on entering a match.
void progression_register(eng::App& app);

}  // namespace ui::progression
