#pragma once
// The scoreboard shown while the show-scores input is held: one block per
// side (one in free-for-all) with title, score, bar and emblem, column
// titles and a row per player, in the panel look or over the outside game's
// own scoreboard menu (classic look). Also the menu layer drawn before it
// and the team cells the menus' expressions read.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/ui/hud/score_panel.hpp"

#include "game/ui/hud/painter.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {

struct ScoreRecord {
  std::string name;
  std::uint32_t kills = 0, deaths = 0, assists = 0;
  std::int32_t net_id = 0;
};
struct BotRank {
  std::int32_t rank = 0;  // 0-based
  std::int32_t prestige = 0;
};
// One player pawn of the scoreboard query.
struct ScoreboardPlayer {
  eng::Entity entity;
  std::uint8_t side = 0;
  ScoreRecord record;
  bool dead = false;
  std::optional<BotRank> bot;
};

// kills x 10 + assists x 2, in every column and sort.
std::int64_t scoreboard_score(const ScoreRecord& r);
// Kills over deaths (over 1 without deaths), two decimals.
std::string scoreboard_kd_text(const ScoreRecord& r);

// Stable: score descending, kills descending, deaths ascending, name by bytes.
void scoreboard_sort(std::vector<const ScoreboardPlayer*>& rows);

enum class BlockKind : std::uint8_t { Own, Other, FreeForAll };
struct ScoreboardBlock {
  BlockKind kind = BlockKind::Own;
  std::uint8_t side = 0;  // side blocks
  std::vector<const ScoreboardPlayer*> rows;  // sorted
  std::uint32_t alive = 0;
  std::int64_t score = 0;
};
// [own side, other side], or the single free-for-all block in mode 1.
std::vector<ScoreboardBlock> scoreboard_blocks(std::span<const ScoreboardPlayer> players, std::uint8_t mode,
                                               std::uint8_t local_side, const HudMatchView& view);

// The faction table: localisation key (before "_SHORT"), emblem key and the
// classic bar tint of a block. Free-for-all has neither key nor emblem.
struct FactionLook {
  std::string_view key, emblem;
  std::array<float, 3> tint{};
};
FactionLook faction_look(BlockKind kind, std::uint8_t side, std::optional<std::string_view> faction);

// A team cell of the scoreboard: the menus' team-field functions of a match
// read it (ui::StateContext) for the player's side, the other one, the
// marines and the opfor.
using ScoreboardCell = std::variant<std::int32_t, std::string>;
ScoreboardCell hud_scoreboard_cell(std::string_view column, bool team_row, std::int32_t team,
                                   const HudMatchView& view);

// The rank icon image of a rank and prestige level, "rank_pvt1" when the table has none.
std::string rank_icon_name(const assets::ContentHandle& content, std::int32_t rank, std::int32_t prestige);

// Everything the menu layer and the scoreboard need of the frame.
struct ScoreboardInputs {
  std::uint8_t mode = 0;
  std::optional<eng::Entity> local;
  std::uint8_t local_side = 0;
  // The name the local player's row shows (the profile's, in the first player's view); else the pawn's.
  std::optional<std::string> local_name;
  std::optional<std::array<std::string, 2>> factions;  // allies first
  bool end_screen_up = false;
  bool killcam = false;
  bool campaign_or_hub = false;
  bool classic_style = false;  // `cg_hudstyle` is "classic"
  bool networked = false;      // the match publishes its ping table
  std::span<const ScoreboardPlayer> players;
  // The server list the classic style's open menus draw from.
  const BrowserView* browser = nullptr;
  // The HUD's own menus (the outside game's "scoreboard" instance), drawn as
  // the classic scoreboard's backdrop when the open-menu stack lacks them.
  std::span<const std::string> hud_menus;
  HudMatchView view;
  // The ping text of a network player id; none without an entry.
  std::function<std::optional<std::string>(std::int32_t net_id)> ping_of;
};

// The menu layer and, while the show-scores flag is set, the scoreboard.
void hud_scoreboard_step(HudPainter& painter, const ScoreboardInputs& in);

}  // namespace ui::hud
