#include "game/ui/hud/score_panel.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace ui::hud {

std::int32_t score_leader_figure(const std::vector<std::int32_t>& scores, std::int32_t own) {
  if (scores.empty()) return 0;
  bool found = false;
  std::int32_t best = 0;
  for (std::int32_t s : scores) {
    if (s == own) continue;
    if (!found || s > best) best = s;
    found = true;
  }
  return found ? best : scores.front();
}

ScoreFigures score_panel_figures(const HudMatchView& view) {
  if (view.free_for_all)
    return {view.own_score, score_leader_figure(view.all_scores, view.own_score), "YOU", "LEADER"};
  const int own = view.on_side && view.side <= 1 ? view.side : 0;
  return {view.team_scores[own], view.team_scores[1 - own], "US", "THEM"};
}

std::int32_t score_timer_seconds(float seconds_left) {
  const double s = std::ceil(std::max(static_cast<double>(seconds_left), 0.0));
  if (std::isnan(s)) return 0;
  if (s >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(s);
}

std::string score_timer_text(std::int32_t seconds) { return fmt::format("{}:{:02}", seconds / 60, seconds % 60); }

float score_fill_denominator(float limit, std::int32_t ours, std::int32_t theirs) {
  if (limit > 0) return limit;
  const std::int32_t top = std::max(ours, theirs);
  return top >= 2 ? static_cast<float>(top) : 1.0f;
}

}  // namespace ui::hud
