/*
 * Answers a menu expression's outside reads from the records the context holds by reference. Most
 * reads go straight to the state operations; the camo goal text and the attribute bars are worked
 * out from stats and content at each read. In a match, call_function answers from the figures
 * match_figures finds, and returning none leaves the function to the common definitions. Nothing
 * is cached or written, so an answer shows the records as they stand at the call.
 */
#include "game/ui/state_context.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>

#include "base/ascii.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/hud/scoreboard.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui {

std::string StateContext::dvar_text(std::string_view name) const {
  // The camo goal is the camo popups' own text, made from the stats each time it is read.
  if (base::iequals(name, "tarnwick_camo_goal")) return camos::camo_goal_text(core_, stats_, content_);
  return dvar_get(core_, name);
}
std::int32_t StateContext::stat_value(std::int32_t index) const { return stat_get(stats_, index); }
// Gives the indices that hold a stat, not their values, both ends included. With stats stored at
// 3, 7 and 9, the range 4 to 9 gives 7 and 9; a first above last gives nothing.
std::vector<std::int32_t> StateContext::stats_in_range(std::int32_t first, std::int32_t last) const {
  std::vector<std::int32_t> out;
  for (auto it = stats_.stats.lower_bound(first); it != stats_.stats.end() && it->first <= last; ++it)
    out.push_back(it->first);
  return out;
}
std::string StateContext::local_var_text(std::string_view name) const {
  // The key is lower-cased, so a variable stored under a name with capitals would not be found.
  auto it = core_.local_vars.find(base::to_ascii_lower(name));
  return it == core_.local_vars.end() ? std::string{} : it->second;
}
bool StateContext::menu_is_open(std::string_view name) const {
  for (const auto& open : core_.open)
    if (base::iequals(open.name, name)) return true;
  // The scoreboard has a flag of its own, so it counts as open without an entry in the open list.
  return core_.scoreboard_visible && base::iequals(name, "scoreboard");
}
std::string StateContext::table_lookup(std::string_view table, std::int32_t key_column, std::string_view key,
                                       std::int32_t value_column) const {
  // The create-a-class bars read the attribute table raised by the shown variant.
  if (key_column == 1 && base::iequals(table, "mp/attributestable.csv"))
    return supply::attribute_bar_value(core_, stats_, content_, key, value_column, loadout::weapon_catalog());
  return ui_table_lookup(*content_, table, key_column, key, value_column);
}
std::string StateContext::localize(std::string_view text) const { return localize_text(*content_, text); }
std::int32_t StateContext::milliseconds() const {
  auto elapsed = std::chrono::steady_clock::now() - core_.created;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Only the low 32 bits are kept, so the count wraps: 2147483648 ms, nearly 25 days, reads as
  // -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}
std::string StateContext::team_name() const {
  return std::string(ui_team_text(core_.teams_set_up, core_.chose_axis ? 1 : 0));
}
const MatchFigures* StateContext::match_figures() const {
  // A match alone is not enough: without a world to read, or before the figures are valid, the
  // answer is null.
  if (!core_.in_match || !core_.settings_link.reads) return nullptr;
  const auto* figures = core_.settings_link.reads->try_resource<MatchFigures>();
  return figures && figures->valid ? figures : nullptr;
}

namespace {

// A whole decimal number with an optional leading "+", digits only; none
// when anything else is there or it does not fit.
std::optional<std::uint32_t> whole_number(std::string_view text) {
  // from_chars takes no leading plus, so one is dropped here; a second one still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t n = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first non-digit, so "2x" would pass as 2 without the check on the end.
  if (err != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Scores above the signed range stop at 2147483647; a plain cast would turn them negative.
std::int32_t saturated(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

expr::ExprValue cell_value(hud::ScoreboardCell cell) {
  if (auto* n = std::get_if<std::int32_t>(&cell)) return *n;
  return std::move(std::get<std::string>(cell));
}

}  // namespace

std::optional<expr::ExprValue> StateContext::call_function(std::uint8_t op,
                                                           std::span<const expr::ExprValue> args) const {
  using namespace expr;
  const MatchFigures* f = match_figures();
  if (!f) return std::nullopt;
  // Field names are matched in lower case, so "Score" and "NAME" find their cells.
  const auto field = [&] { return base::to_ascii_lower(expr_arg_text(args, 0)); };
  // The team cells of the scoreboard for a team slot (on a team, side).
  const auto team_cell = [&](bool on_team, std::int32_t side) {
    hud::HudMatchView view;
    view.team_scores[0] = saturated(f->team_scores[0]);
    view.team_scores[1] = saturated(f->team_scores[1]);
    view.free_for_all = f->free_for_all;
    return cell_value(hud::hud_scoreboard_cell(field(), on_team, side, view));
  };
  const bool on_team = f->team.has_value();
  const std::int32_t side = on_team ? *f->team : 0;
  switch (op) {
    case OP_UIACTIVE: return std::int32_t{f->menu_open};
    case OP_SCOREBOARDVISIBLE: return std::int32_t{f->scoreboard};
    case OP_PLAYERFIELD: {
      const std::string name = field();
      if (name == "name") return f->player_name;
      if (name == "score") return f->player_score;
      return std::int32_t{0};
    }
    case OP_TEAMFIELD: return team_cell(on_team, side);
    // The two sides are 0 and 1, so 1 - side is the opponent. A player on no team has no opponent
    // and keeps the off-team cell.
    case OP_OTHERTEAMFIELD: return team_cell(on_team, on_team ? 1 - side : 0);
    // The named sides are asked for as if on a team, so a spectator can read them too.
    case OP_MARINESFIELD: return team_cell(true, 0);
    case OP_OPFORFIELD: return team_cell(true, 1);
    case OP_TIMELEFT: return float_to_int(std::ceil(f->time_left));
    case OP_SCORE: {
      const std::optional<std::uint32_t> n = whole_number(expr_arg_text(args, 0));
      // Scores are numbered from 1. Zero is turned away before the subtraction, which would wrap
      // below it.
      if (!n || *n < 1 || *n > f->scores.size()) return std::int32_t{0};
      return f->scores[*n - 1];
    }
    // These answer 0 during a match instead of none, which keeps the common definitions from being
    // asked.
    case OP_FLASHBANGED:
    case OP_SCOPED:
    case OP_INKILLCAM:
    case OP_SELECTINGLOCATION:
    case OP_GAMEMSGWNDACTIVE:
    case OP_FOLLOWING: return std::int32_t{0};
    case OP_ISINTERMISSION: return std::int32_t{f->match_over};
    default: return std::nullopt;
  }
}

}  // namespace ui
