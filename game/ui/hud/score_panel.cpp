/*
 * Turns a match view into two score rows and an optional countdown. The figures are chosen first;
 * the modern style passes them to its own panel and stops there. The classic style reads its
 * layout from the tuning store on each call, then draws each row's icon, backing, fill, edge
 * stripe and text in that order, so the later parts lie on top.
 */
#include "game/ui/hud/score_panel.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/modern.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::hud {

// The best score that differs from `own`: {10, 7, 10} with own 10 gives 7, and with own 7 gives
// 10. If all are equal, that shared score is returned. `found` lets a negative score replace the
// starting 0.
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
  // A viewer on no side, or with a side above 1, sees side 0 as "US". This also keeps both array
  // indices at 0 or 1.
  const int own = view.on_side && view.side <= 1 ? view.side : 0;
  return {view.team_scores[own], view.team_scores[1 - own], "US", "THEM"};
}

// Rounds up, so 0.2 seconds left still shows 1. NaN passes through max and ceil and needs its own
// test; huge or infinite values are capped because converting them to int32 would be undefined.
std::int32_t score_timer_seconds(float seconds_left) {
  const double s = std::ceil(std::max(static_cast<double>(seconds_left), 0.0));
  if (std::isnan(s)) return 0;
  if (s >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(s);
}

// Minutes do not roll over into hours: 75 gives "1:15" and 3605 gives "60:05".
std::string score_timer_text(std::int32_t seconds) { return fmt::format("{}:{:02}", seconds / 60, seconds % 60); }

// Without a limit the higher score fills its bar: 3 against 6 draws half and full. The floor of 1
// avoids dividing by zero at 0 to 0.
float score_fill_denominator(float limit, std::int32_t ours, std::int32_t theirs) {
  if (limit > 0) return limit;
  const std::int32_t top = std::max(ours, theirs);
  return top >= 2 ? static_cast<float>(top) : 1.0f;
}

namespace {

std::uint8_t edge_code(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 1.0f, 3.0f)); }

Colour rgba(const Rgb& c, float a) { return {c[0], c[1], c[2], a}; }

// Absent, malformed or non-finite settings read as 0, which the fill denominator takes as no
// limit.
float setting_number(const MenuCore& core, std::string_view name) {
  const auto v = base::parse_f32(dvar_get(core, name));
  return v && std::isfinite(*v) ? *v : 0.0f;
}

struct Row {
  std::int32_t score = 0;
  Rgb colour{};
  std::string label, icon;
};

}  // namespace

void hud_score_panel(HudPainter& painter, const HudMatchView& view, bool classic) {
  const ScoreFigures figures = score_panel_figures(view);
  if (!classic) {
    hud_modern_score_panel(painter, figures.ours, figures.theirs, figures.our_label, figures.their_label,
                           view.seconds_left);
    return;
  }
  if (tune::get(tunable::kScoreEnabled) < 0.5f) return;
  const std::uint8_t h = edge_code(tune::get(tunable::kScoreH)), v = edge_code(tune::get(tunable::kScoreV));
  const float x = tune::get(tunable::kScoreX), y = tune::get(tunable::kScoreY);
  const float W = std::max(tune::get(tunable::kScoreWidth), 20.0f);
  const float R = std::max(tune::get(tunable::kScoreRowHeight), 3.0f);
  const float G = tune::get(tunable::kScoreRowGap);
  const float a = std::clamp(tune::get(tunable::kScoreOpacity), 0.0f, 1.0f);
  const float background = std::clamp(tune::get(tunable::kScoreBackground), 0.0f, 1.0f) * a;
  const float S = std::max(tune::get(tunable::kScoreTextSize), 3.0f);
  const bool icons = tune::get(tunable::kScoreIcons) > 0.5f;
  const float fill = std::clamp(tune::get(tunable::kScoreFill), 0.0f, 1.0f);
  const bool timer = tune::get(tunable::kScoreTimer) > 0.5f;
  const float T = std::max(tune::get(tunable::kScoreTimerSize), 3.0f);
  const float warn = tune::get(tunable::kScoreTimerWarn);
  const Rgb ours = hud_colour(tunable::kScoreOursColour);
  const Rgb theirs = hud_colour(tunable::kScoreTheirsColour);
  const Rgb text = hud_colour(tunable::kScoreTextColour);

  const float B = 2 * R + G;
  const float H = timer ? B + T + 2 * G : B;
  // The tuned position is the panel's anchor, so code 3 shifts it back by its full size and code 2
  // by half. With x -10 and width 100, code 3 starts at -110.
  const float X = x - (h == 3 ? W : h == 2 ? W / 2 : 0);
  const float Y = y - (v == 3 ? H : v == 2 ? H / 2 : 0);
  const float D = score_fill_denominator(setting_number(painter.core, "ui_scorelimit"), figures.ours, figures.theirs);

  Row rows[2];
  if (view.free_for_all) {
    rows[0] = {figures.ours, ours, "YOU", ""};
    rows[1] = {figures.theirs, theirs, "LEADER", ""};
  } else {
    // Must pick the same own side as score_panel_figures, or the icons would sit beside the wrong
    // scores.
    const bool axis = view.on_side && view.side == 1;
    const std::string allies_icon = dvar_get(painter.core, "g_TeamIcon_Allies");
    const std::string axis_icon = dvar_get(painter.core, "g_TeamIcon_Axis");
    rows[0] = {figures.ours, ours, "", axis ? axis_icon : allies_icon};
    rows[1] = {figures.theirs, theirs, "", axis ? allies_icon : axis_icon};
  }
  for (int i = 0; i < 2; ++i) {
    const Row& row = rows[i];
    const float top = Y + static_cast<float>(i) * (R + G);
    float k = 0;
    if (icons && !row.icon.empty()) {
      hud_draw_image(painter, row.icon, {X, top, R, R, h, v}, {1, 1, 1, a}, std::nullopt, 0, true);
      // Bars start after the icon only when one is drawn; otherwise they take the full width.
      k = R + G;
    }
    if (background > 0)
      hud_draw_image(painter, "white", {X + k, top, W - k, R, h, v}, {0, 0, 0, background}, std::nullopt, 0, true);
    // A score past the limit stops at a full bar, and a negative one draws no fill.
    const float q = std::clamp(static_cast<float>(row.score) / D, 0.0f, 1.0f);
    if (fill > 0 && q > 0)
      hud_draw_image(painter, "white", {X + k, top, q * (W - k), R, h, v}, rgba(row.colour, a * fill), std::nullopt, 0,
                     true);
    hud_draw_fill(painter, {X + k, top, 1.5f, R, h, v}, rgba(row.colour, a));
    if (!row.label.empty())
      hud_draw_label(painter, row.label, X + k + 4, top + R / 2, h, v, 0.8f * S, 1, rgba(text, 0.85f * a), 0, true);
    hud_draw_label(painter, std::to_string(row.score), X + W - 3, top + R / 2, h, v, S, 1, rgba(text, a), 1, true);
  }
  // A non-finite time hides the clock, but H still counts its height, so the rows stay put.
  if (timer && std::isfinite(view.seconds_left)) {
    const std::int32_t s = score_timer_seconds(view.seconds_left);
    // Compares whole seconds: a threshold of 30.9 warns from 30, not 31.
    const bool warning = static_cast<float>(s) <= std::trunc(warn);
    const float tx = h == 3 ? X + W : h == 2 ? X + W / 2 : X;
    const float anchor = h == 3 ? 1.0f : h == 2 ? 0.5f : 0.0f;
    hud_draw_label(painter, score_timer_text(s), tx, Y + B + 2 * G + T / 2, h, v, T, 1,
                   rgba(warning ? theirs : text, a), anchor, true);
  }
}

}  // namespace ui::hud
