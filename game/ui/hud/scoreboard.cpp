#include "game/ui/hud/scoreboard.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "game/ui/state.hpp"

namespace ui::hud {

std::int64_t scoreboard_score(const ScoreRecord& r) {
  return static_cast<std::int64_t>(r.kills) * 10 + static_cast<std::int64_t>(r.assists) * 2;
}

std::string scoreboard_kd_text(const ScoreRecord& r) {
  const double d = r.deaths == 0 ? 1.0 : static_cast<double>(r.deaths);
  return fmt::format("{:.2f}", static_cast<double>(r.kills) / d);
}

namespace {
bool row_before(const ScoreboardPlayer* a, const ScoreboardPlayer* b) {
  const std::int64_t sa = scoreboard_score(a->record), sb = scoreboard_score(b->record);
  if (sa != sb) return sa > sb;
  if (a->record.kills != b->record.kills) return a->record.kills > b->record.kills;
  if (a->record.deaths != b->record.deaths) return a->record.deaths < b->record.deaths;
  return a->record.name < b->record.name;  // bytes; a prefix comes first
}
}  // namespace

void scoreboard_sort(std::vector<const ScoreboardPlayer*>& rows) {
  if (rows.size() < 21) {
    for (std::size_t i = 1; i < rows.size(); ++i)
      for (std::size_t j = i; j > 0 && row_before(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
  } else {
    std::stable_sort(rows.begin(), rows.end(), row_before);
  }
}

std::vector<ScoreboardBlock> scoreboard_blocks(std::span<const ScoreboardPlayer> players, std::uint8_t mode,
                                               std::uint8_t local_side, const HudMatchView& view) {
  std::vector<ScoreboardBlock> blocks;
  if (mode == 1) {
    blocks.push_back({BlockKind::FreeForAll, 0, {}, 0, 0});
  } else {
    const std::uint8_t own = local_side <= 1 ? local_side : 0;
    blocks.push_back({BlockKind::Own, own, {}, 0, 0});
    blocks.push_back({BlockKind::Other, static_cast<std::uint8_t>(1 - own), {}, 0, 0});
  }
  for (ScoreboardBlock& b : blocks) {
    for (const ScoreboardPlayer& p : players)
      if (b.kind == BlockKind::FreeForAll || p.side == b.side) b.rows.push_back(&p);
    scoreboard_sort(b.rows);
    b.alive = static_cast<std::uint32_t>(std::count_if(b.rows.begin(), b.rows.end(), [](auto* p) { return !p->dead; }));
    if (b.kind == BlockKind::FreeForAll)
      b.score = b.rows.empty() ? 0 : scoreboard_score(b.rows.front()->record);
    else
      b.score = view.team_scores[b.side];
  }
  return blocks;
}

FactionLook faction_look(BlockKind kind, std::uint8_t side, std::optional<std::string_view> faction) {
  if (kind == BlockKind::FreeForAll) return {"", "", {0.6f, 0.64f, 0.69f}};
  if (faction == "dez") return {"MPUI_DEZ", "dez", {0.5f, 0.5f, 0.5f}};
  if (faction == "soviet") return {"MPUI_SPETSNAZ", "ussr", {0.52f, 0.28f, 0.28f}};
  if (side == 0) return {"MPUI_MARINES", "usmc", {0.6f, 0.64f, 0.69f}};
  return {"MPUI_OPFOR", "arab", {0.65f, 0.57f, 0.41f}};
}

ScoreboardCell hud_scoreboard_cell(std::string_view column, bool team_row, std::int32_t team,
                                   const HudMatchView& view) {
  if (column == "score" && team_row) return (team == 0 || team == 1) ? view.team_scores[team] : 0;
  if (column == "name" && team_row) {
    if (view.free_for_all) return std::string("TEAM_FREE");
    return std::string(team == 0 ? "TEAM_ALLIES" : "TEAM_AXIS");
  }
  if (column == "name") return std::string("TEAM_SPECTATOR");
  return 0;
}

std::string rank_icon_name(const UiState& state, std::int32_t rank, std::int32_t prestige) {
  std::string icon = ui_table_lookup(state, "mp/rankIconTable.csv", 0, std::to_string(rank), prestige + 1);
  return icon.empty() ? std::string("rank_pvt1") : icon;
}

}  // namespace ui::hud
