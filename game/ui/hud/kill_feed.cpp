/*
 * Turns notices into rows of text and icons and hands them to the HUD painter. hud_kill_feed_step
 * walks the rows from the newest, gets each row's fade from its age, and has hud_kill_feed paint
 * its segments, which moves right by each painted width. Lines with weapon names take their text
 * from the same function on screen and in the log. No state is kept here between calls: the clock
 * is passed in and the tunables are read anew each time.
 */
#include "game/ui/hud/kill_feed.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/text_replace.hpp"
#include "engine/core/log.hpp"

#include "game/tune/store.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/modern.hpp"
#include "game/ui/hud/panel_text.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::hud {

float kill_feed_row_alpha(float age) {
  const float in = 4 * age, out = 2 * (5 - age);
  // The smaller slope wins: at age 4.75 the fade-in gives 19 and the fade-out 0.5, so the row is
  // at half alpha.
  const float m = std::isnan(in) ? out : std::min(in, out);
  return std::clamp(m, 0.0f, 1.0f);
}

std::string named_notice_text(const assets::ContentHandle& content, const NoticePart::Named& line) {
  std::vector<std::string> names;
  // The order of the keys is kept, so the first one fills "&&1".
  for (const std::string& key : line.names) names.push_back(content ? localize_text(*content, "@" + key) : key);
  return base::replace_numbered_args(line.text, names);
}

void hud_log_class_notices(HudState& hud, const assets::ContentHandle& content) {
  // The exchange empties the list as it hands it over, so a line is logged once even if this runs
  // every frame.
  for (const NoticePart::Named& line : std::exchange(hud.class_notices_to_log, {}))
    eng::log::info("online: notice: {}", named_notice_text(content, line));
}

namespace {

float paint_text(HudPainter& painter, std::string_view text, const std::array<float, 3>& rgb, float x, float y,
                 float size, float alpha, bool label) {
  // Labels sit 0.36 of the size above the row's line, 4.68 units at size 13. Their alpha never
  // drops below 0.0001, so a measuring pass at alpha 0 still gives the label painter a nonzero
  // value.
  if (label)
    return hud_draw_label(painter, text, x, y - 0.36f * size, 1, 3, size, 1,
                          {rgb[0], rgb[1], rgb[2], std::max(alpha, 0.0001f)}, 0, true);
  return hud_draw_text(painter, text, x, y, 1, 3, size, 0, {rgb[0], rgb[1], rgb[2], alpha}, 0, true);
}

}  // namespace

float hud_kill_feed(HudPainter& painter, std::span<const NoticePart> segments, float x, float y, float size,
                    float alpha) {
  const bool label = tune::get(tunable::kKillfeedHd) > 0.5f;
  float at = x;
  for (const NoticePart& segment : segments) {
    float width = 0;
    if (const auto* t = std::get_if<NoticePart::Text>(&segment.value)) {
      width = paint_text(painter, t->text, t->colour, at, y, size, alpha, label);
    } else if (const auto* icon = std::get_if<NoticePart::Icon>(&segment.value)) {
      const float h = 1.25f * size, w = icon->width_scale * h;
      hud_draw_image(painter, icon->image, {at, y - h + 2, w, h, 1, 3}, {1, 1, 1, alpha}, std::nullopt, 0, true);
      width = w;
    } else if (const auto* loc = std::get_if<NoticePart::Localized>(&segment.value)) {
      // The arguments go in after the localisation, so a translation may reorder or repeat them.
      const std::string text =
          base::replace_numbered_args(panel_localized(painter.content, loc->key, loc->fallback), loc->args);
      width = paint_text(painter, text, {1, 1, 1}, at, y, size, alpha, label);
    } else if (const auto* named = std::get_if<NoticePart::Named>(&segment.value)) {
      width = paint_text(painter, named_notice_text(painter.content, *named), {1, 1, 1}, at, y, size, alpha, label);
    }
    // The gap follows the last segment too, so a row of three segments holds 9 units of gaps in
    // its returned width.
    at += width + 3;
  }
  return at - x;
}

void hud_kill_feed_step(HudPainter& painter, std::span<const Notice> rows, float now, bool classic) {
  if (classic) {
    const float row = tune::get(tunable::kKillfeedRow);
    const float size = tune::get(tunable::kKillfeedTextSize);
    float y = tune::get(tunable::kKillfeedY);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const float x = tune::get(tunable::kKillfeedX);
      hud_kill_feed(painter, it->parts, x, y, size, kill_feed_row_alpha(now - it->time));
      y -= row;
    }
    return;
  }
  // The sprite-sheet look uses fixed positions and sizes, not the classic look's tunables.
  float y = -38;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const float alpha = kill_feed_row_alpha(now - it->time);
    // Measured first (invisibly) so the plate fits the row.
    const float width = hud_kill_feed(painter, it->parts, 0, y, 13, 0);
    // The plate goes in before the visible row so that the text lies over it. It starts 8 units
    // left of the text at 14.
    hud_modern_plate(painter, 6, y - 19.24f, width + 16, alpha);
    hud_kill_feed(painter, it->parts, 14, y, 13, alpha);
    y -= 29;
  }
}

std::vector<draw::DrawCommand> hud_ammo_icon_text(const MenuCore& core, const StatsStore& stats,
                                                  const assets::ContentHandle& content, const ScreenMap& screen,
                                                  std::string_view label) {
  std::vector<draw::DrawCommand> items;
  // The painter appends to the local list, which is then returned.
  HudPainter p{items, core, stats, content, screen};
  constexpr float k = 1.0f / 255;
  hud_draw_fill(p, {-112, 4, 104, 22, 3, 1}, {14 * k, 18 * k, 19 * k, 0.78f});
  hud_draw_fill(p, {-112, 4, 2, 22, 3, 1}, {115 * k, 217 * k, 89 * k, 1});
  // The height 15 is the middle of the plate, 4 + 22 / 2.
  hud_draw_label(p, label, -58, 15, 3, 1, 32.0f / 3, 1, {236 * k, 234 * k, 226 * k, 1}, 0.5f, true);
  return items;
}

}  // namespace ui::hud
