#pragma once
// The score panel: two rows (the player's side or the player, then the other
// side or the leader) with bars filling towards the score limit, and the time
// left under them. Classic look from tunable rectangles; otherwise handed to
// the sprite-sheet score widget.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ui::hud {

struct HudPainter;

// The match as the HUD shows it, refreshed every frame by the HUD update.
struct HudMatchView {
  bool on_side = false;
  std::uint8_t side = 0;  // 0 allies, 1 axis; meaningful only on a side
  std::int32_t team_scores[2] = {0, 0};
  bool free_for_all = false;
  std::vector<std::int32_t> all_scores;  // every player's (free-for-all)
  std::int32_t own_score = 0;
  float seconds_left = std::numeric_limits<float>::infinity();  // not finite: no time limit
};

// Our and their figures with the sprite-sheet widget's labels.
struct ScoreFigures {
  std::int32_t ours = 0, theirs = 0;
  std::string our_label, their_label;
  friend bool operator==(const ScoreFigures&, const ScoreFigures&) = default;
};
ScoreFigures score_panel_figures(const HudMatchView& view);

// The largest score other than the own one; the first when all equal it; 0 when none.
std::int32_t score_leader_figure(const std::vector<std::int32_t>& scores, std::int32_t own);

// Whole seconds left (rounded up, at least 0, saturated) and their "m:ss" text.
std::int32_t score_timer_seconds(float seconds_left);
std::string score_timer_text(std::int32_t seconds);

// What the bars fill against: the limit when above 0, else the larger score
// when at least 2, else 1.
float score_fill_denominator(float limit, std::int32_t ours, std::int32_t theirs);

// The score step of the draw pass. `classic` is `cg_hudstyle` being "classic".
void hud_score_panel(HudPainter& painter, const HudMatchView& view, bool classic);

}  // namespace ui::hud
