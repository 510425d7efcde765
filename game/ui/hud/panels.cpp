#include "game/ui/hud/panels.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/utf8.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

// A plus sign and the last gain above the crosshair, popping up to 1.5
// times its size and fading out over its 1.75 seconds.
void hud_xp_popup(HudPainter& p, const HudInputs& in) {
  if (in.slot != 0 || in.switches.campaign || in.switches.hardcore || !in.switches.xp_popups || !in.view) return;
  // The pop-up sits over the crosshair, in the middle of the scoreboard's rows: a board on screen
  // (held open, or the final one) hides it.
  if (p.core.scoreboard_visible && !in.killcam) return;
  const HudState& v = *in.view;
  const float g = in.now - v.xp_time;
  if (v.xp_gain == 0 || !(g <= 1.75f)) return;
  const float k = g < 0.15f ? 1 + g / 0.15f : g < 0.4f ? 2 - 4 * (g - 0.15f) : 1;
  const float size = tune::get(tunable::kXpSize) * (1 + (k - 1) * 0.5f);
  const float alpha = g < 1 ? 0.85f : 0.85f * (1 - (g - 1) / 0.75f);
  hud_draw_label(p, "+" + std::to_string(v.xp_gain), 0, -60, 2, 2, size, 1, {1, 1, 1, alpha}, 0.5f, true);
}

// The progress through the rank along the bottom edge: the last gain slides
// in, segment ticks, and a white band for a while after a rank-up.
void hud_xp_bar(HudPainter& p, const HudInputs& in) {
  const HudSwitches& sw = in.switches;
  if (in.slot != 0 || sw.campaign || sw.hardcore || in.killcam || sw.hub || !in.view) return;
  if (!sw.xp_bar || tune::get(tunable::kXpbarShow) < 0.5f) return;
  const StatsStore& stats = p.stats;
  const double X = stat_get(stats, 2301), m = stat_get(stats, 2351), M = stat_get(stats, 2352);
  const double a = in.view->xp_gain;
  const float g = in.now - in.view->xp_time;
  const float fill_time = tune::get(tunable::kXpbarFillTime);
  const float u = std::clamp(fill_time > 0 ? g / fill_time : 1.0f, 0.0f, 1.0f);
  const double t = 1.0 - u;
  const float f = M > m ? static_cast<float>(std::clamp((X - a * t * t * t - m) / (M - m), 0.0, 1.0)) : 1.0f;
  const float h = tune::get(tunable::kXpbarHeight), A = tune::get(tunable::kXpbarAlpha);
  hud_draw_fill(p, UiRect{0, -h, 640, h, 4, 3}, {0, 0, 0, 0.45f * A});
  if (f > 0) {
    hud_draw_fill(p, UiRect{0, -h, 640 * f, h, 4, 3}, {0.35f, 0.9f, 0.95f, A});
    if (u < 1)
      hud_draw_fill(p, UiRect{std::max(640 * f - 3, 0.0f), -h, std::min(640 * f, 3.0f), h, 4, 3},
                    {1, 1, 1, static_cast<float>(t) * A});
  }
  const int n = std::max(static_cast<int>(std::lround(tune::get(tunable::kXpbarSegments))), 1);
  for (int k = 1; n >= 2 && k < n; ++k)
    hud_draw_fill(p, UiRect{640.0f * static_cast<float>(k) / static_cast<float>(n) - 0.5f, -h, 1, h, 4, 3},
                  {0, 0, 0, 0.6f * A});
  if (a != 0 && X - a < m && g < 1.5f)
    hud_draw_fill(p, UiRect{0, -2 * h, 640, 2 * h, 4, 3}, {1, 1, 1, 0.7f * A * std::max(1 - g / 1.5f, 0.0f)});
}

// The first queued notice whose time has come and that is at most 4 seconds old.
void hud_award_notices(HudPainter& p, const HudInputs& in) {
  if (in.slot != 0 || in.switches.campaign || !in.view) return;
  for (const AwardNotice& n : in.view->awards) {
    const float g = in.now - n.start;
    if (!(g >= 0 && g <= 4)) continue;
    const float alpha = std::clamp(std::min(4 * g, (4 - g) / 0.75f), 0.0f, 1.0f);
    if (!n.icon.empty()) hud_draw_image(p, n.icon, UiRect{-32, 70, 64, 64, 2, 1}, {1, 1, 1, alpha}, std::nullopt, 0, true);
    const float s = tune::get(tunable::kNoticeScale);
    hud_draw_label(p, base::utf8_upper(n.title), 0, 160 - 0.38f * 36 * s, 2, 1, 36 * s, 2,
                   {242 / 255.0f, 201 / 255.0f, 76 / 255.0f, alpha}, 0.5f, true);
    hud_draw_label(p, n.text, 0, 182 - 0.38f * 21.9984f * s, 2, 1, 21.9984f * s, 1,
                   {236 / 255.0f, 234 / 255.0f, 226 / 255.0f, alpha}, 0.5f, true);
    return;
  }
}

}  // namespace ui::hud
