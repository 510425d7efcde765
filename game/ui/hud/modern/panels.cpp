/*
 * Paints the HUD panels by pushing images, sprites and glyph numbers into a painter, backdrops
 * first and details over them. Heights come from a sprite's aspect at a fixed width, and many
 * positions are fractions of that height, so new artwork shifts the layout with it. The ammunition
 * panel is stacked upwards from the bottom edge, and a separate function repeats that sum for
 * whatever stands above. The low-ammunition and timer rules need no painter and are called by the
 * drawing code.
 */
#include "game/ui/hud/modern/panels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace ui::hud::modern {

namespace {

constexpr ui::hud::Colour kIvory{0.96f, 0.93f, 0.84f, 1.0f};
constexpr ui::hud::Colour kWarning{0.93f, 0.55f, 0.22f, 1.0f};
constexpr ui::hud::Colour kSand{0.86f, 0.79f, 0.62f, 1.0f};
constexpr ui::hud::Colour kWhite{1, 1, 1, 1};

ui::hud::Colour alpha(ui::hud::Colour c, float a) {
  c[3] = a;
  return c;
}

// Rounds halves away from zero.
float nearest(float v) { return std::round(v); }

const HudSprite* find(const HudSpriteTable& t, std::string_view name) {
  const auto it = t.find(std::string(name));
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace

void modern_compass(ui::hud::HudPainter& p, const HudSpriteTable& t, float heading) {
  const float hr = hud_sprite_height_for_width(t, "compass_rail", 150);
  ui::hud::hud_draw_image(p, "white", ui::hud::UiRect{-72, 7, 144, hr - 6, 2, 1}, {0.07f, 0.07f, 0.06f, 0.55f}, std::nullopt, 0, true);
  hud_draw_sprite(p, t, "compass_rail", ui::hud::UiRect{-75, 4, 150, hr, 2, 1}, kWhite, 0, true);
  static constexpr std::string_view kLetters[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  for (int i = 0; i < 8; ++i) {
    float d = 0.125f * static_cast<float>(i) - heading;
    // Wraps the difference to at most half a turn either way, so letters pass north without a
    // jump: at heading 0.9, N gives -0.9 - (-1) = 0.1 and stands 25.2 units right of centre.
    d -= nearest(d);
    // Negated so that NaN, which fails the comparison, skips the letter too; an infinite heading
    // also becomes NaN by this point.
    if (!(std::fabs(d) <= 0.25f)) continue;
    const float a = std::clamp(1 - (4 * std::fabs(d)) * (4 * std::fabs(d)), 0.0f, 1.0f);
    const bool major = i % 2 == 0;
    const float size = major ? 18.0f : 14.0f;
    const ui::hud::Colour c = major ? alpha(kIvory, a) : alpha(kSand, 0.85f * a);
    ui::hud::hud_draw_text(p, kLetters[i], 252 * d, 0.38f * size + 0.5f * hr + 4, 2, 1, size, 0, c, 0.5f, true);
  }
}

// Paints backdrop, grid and frame in that order, so the frame sprite lies over the other two.
void modern_minimap_frame(ui::hud::HudPainter& p, const HudSpriteTable& t) {
  ui::hud::hud_draw_image(p, "white", ui::hud::UiRect{10, 10, 108, 106, 1, 1}, {0.075f, 0.075f, 0.068f, 1.0f}, std::nullopt, 0, false);
  const ui::hud::Colour grid{0.86f, 0.79f, 0.62f, 0.08f};
  const ui::hud::UiRect& a = kModernMapArea;
  for (int k = 1; k <= 5; ++k) {
    const float f = static_cast<float>(k) / 6;
    ui::hud::hud_draw_image(p, "white", ui::hud::UiRect{a.x + f * a.w, a.y, 0.5f, a.h, 1, 1}, grid, std::nullopt, 0, false);
    ui::hud::hud_draw_image(p, "white", ui::hud::UiRect{a.x, a.y + f * a.h, a.w, 0.5f, 1, 1}, grid, std::nullopt, 0, false);
  }
  hud_draw_sprite(p, t, "minimap_frame", ui::hud::UiRect{8, 8, 112, 110, 1, 1}, kWhite, 0, true);
}

// Compares in 64 bits because four times a large count may not fit in 32. With a magazine of 30, 7
// bullets give 28 and are low; 8 give 32 and are not.
bool modern_ammo_low(std::uint32_t bullets, std::int32_t magazine) {
  const std::int64_t m = magazine == 0 ? 1 : magazine;
  return static_cast<std::int64_t>(bullets) * 4 <= m;
}

// Repeats the stacking of modern_ammo_panel: a margin of 8, then counter, strip and name plate
// with gaps of 1. The three widths must match those drawn there, or callers would overlap the
// plate or leave a gap.
float modern_ammo_panel_top(const HudSpriteTable& t) {
  const float h = hud_sprite_height_for_width(t, "ammo_counter_panel", 124);
  const float y2 = -8 - h - hud_sprite_height_for_width(t, "bullet_tick_strip", 76.88f) - 1;
  return y2 - hud_sprite_height_for_width(t, "weapon_name_plate", 111.6f) - 1;
}

void modern_ammo_panel(ui::hud::HudPainter& p, const HudSpriteTable& t, const ModernAmmo& ammo) {
  const float h = hud_sprite_height_for_width(t, "ammo_counter_panel", 124);
  const float e = -8 - h;
  hud_draw_sprite(p, t, "ammo_counter_panel", ui::hud::UiRect{-132, e, 124, h, 3, 3}, kWhite, 0, true);
  const float m = ammo.magazine == 0 ? 1.0f : static_cast<float>(ammo.magazine);
  const bool low = modern_ammo_low(ammo.bullets, ammo.magazine);
  hud_draw_glyph_number(p, t, std::to_string(ammo.bullets), -62.56f, e + 0.2f * h, 0.56f * h, 3, 3, 1.0f,
                        low ? kWarning : kIvory);
  hud_draw_glyph_number(p, t, std::to_string(ammo.reserve), -32.8f, e + 0.4f * h, 0.36f * h, 3, 3, 0.5f,
                        {0.96f, 0.93f, 0.84f, 0.85f});
  // The bullet strip, filled from the left by the magazine's share.
  const float h2 = hud_sprite_height_for_width(t, "bullet_tick_strip", 76.88f);
  const float y2 = e - h2 - 1;
  hud_draw_sprite(p, t, "bullet_tick_strip", ui::hud::UiRect{-88.88f, y2, 76.88f, h2, 3, 3}, {1, 1, 1, 0.25f}, 0, true);
  const float f = std::min(static_cast<float>(ammo.bullets) / m, 1.0f);
  if (const HudSprite* strip = find(t, "bullet_tick_strip"); strip && f > 0) {
    const auto& uv = strip->uv;
    // Width and u range shrink by the same share, so the ticks are cut off and not squeezed: 15 of
    // 30 draws 38.44 units with the left half of the sprite.
    ui::hud::hud_draw_image(p, strip->image, ui::hud::UiRect{-88.88f, y2, 76.88f * f, h2, 3, 3}, low ? kWarning : kWhite,
                   ui::hud::SubRect{uv[0], uv[1], uv[0] + f * (uv[2] - uv[0]), uv[3]}, 0, true);
  }
  const float h3 = hud_sprite_height_for_width(t, "weapon_name_plate", 111.6f);
  const float y3 = y2 - h3 - 1;
  hud_draw_sprite(p, t, "weapon_name_plate", ui::hud::UiRect{-119.6f, y3, 111.6f, h3, 3, 3}, kWhite, 0, true);
  ui::hud::hud_draw_text(p, base::utf8_upper(ammo.weapon_name), -63.8f, y3 + 0.68f * h3, 3, 3, 0.5f * h3, 0, kSand, 0.5f, true);
  // The equipment row, right to left, then the weapon icon.
  float c = -138;
  const float gh = 0.34f * h, gs = 0.06f * gh, ih = 0.82f * h;
  // Lays out one entry leftwards from the cursor `c`: the count ends at `c`, then follow a gap of
  // 2, the icon and a gap of 8. `c` must pass the count before draw_icon runs, because the
  // callbacks read it by reference as the icon's right edge; they return the width to move on by.
  const auto item = [&](std::uint32_t count, auto&& draw_icon) {
    const auto run = hud_glyph_run(t, "x" + std::to_string(count), gh);
    float width = run.empty() ? 0 : gs * static_cast<float>(run.size() - 1);
    for (const GlyphPlacement& g : run) width += g.width;
    const ui::hud::Colour text{0.96f, 0.93f, 0.84f, count == 0 ? 0.35f : 0.9f};
    float left = c - width;
    for (const GlyphPlacement& g : run) {
      hud_draw_sprite(p, t, g.sprite, ui::hud::UiRect{left, e + 0.48f * h + g.offset, g.width, g.height, 3, 3}, text, 0, true);
      left += g.width + gs;
    }
    c -= width + 2;
    const float icon_alpha = count == 0 ? 0.35f : 1.0f;
    c -= draw_icon(icon_alpha) + 8;
  };
  for (const auto& [name, count] : ammo.equipment)
    item(count, [&](float a) {
      const HudSprite* s = find(t, name);
      // An unknown sprite paints nothing but still takes up 0.6 of the icon height in the row.
      const float w = s ? ih * s->size[0] / std::max(s->size[1], 1.0f) : ih * 0.6f;
      hud_draw_sprite(p, t, name, ui::hud::UiRect{c - w, e + 0.1f * h, w, ih, 3, 3}, {1, 1, 1, a}, 0, true);
      return w;
    });
  if (ammo.weapon_icon)
    item(ammo.weapon_icon->second, [&](float a) {
      ui::hud::hud_draw_image(p, ammo.weapon_icon->first, ui::hud::UiRect{c - ih, e + 0.1f * h, ih, ih, 3, 3}, {1, 1, 1, 0.8f * a},
                     std::nullopt, 0, true);
      return ih;
    });
}

// Rounds up, so 0:00 shows only when no time is left. The warning goes by the rounded value and so
// agrees with the text: 30.5 gives 0:31 without it, 30 gives 0:30 with it.
std::optional<std::pair<std::string, bool>> modern_timer_text(float seconds_left) {
  if (!std::isfinite(seconds_left)) return std::nullopt;
  const double up = std::ceil(std::max(static_cast<double>(seconds_left), 0.0));
  // Double holds the 32-bit maximum exactly, and converting a larger value to the integer would be
  // undefined.
  const std::int32_t s = up >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(up);
  return std::pair{fmt::format("{}:{:02}", s / 60, s % 60), s <= 30};
}

void modern_scores(ui::hud::HudPainter& p, const HudSpriteTable& t, std::int32_t first, std::int32_t second,
                   std::string_view first_label, std::string_view second_label, float seconds_left) {
  const float h = hud_sprite_height_for_width(t, "team_score_panel", 112);
  hud_draw_sprite(p, t, "team_score_panel", ui::hud::UiRect{8, 124, 112, h, 1, 1}, kWhite, 0, true);
  const std::string_view labels[] = {first_label, second_label};
  const std::int32_t scores[] = {first, second};
  const ui::hud::Colour colours[] = {{0.62f, 0.70f, 0.38f, 0.95f}, {0.93f, 0.55f, 0.22f, 0.95f}};
  for (int i = 0; i < 2; ++i) {
    // Stops the loop, so an empty first label hides both rows and an empty second one just its
    // own.
    if (labels[i].empty()) break;
    const float f = 0.38f * h, g = (0.08f + 0.48f * static_cast<float>(i)) * h + 124;
    ui::hud::hud_draw_text(p, labels[i], 36, g + 0.78f * f, 1, 1, 0.62f * f, 0, colours[i], 0, true);
    hud_draw_glyph_number(p, t, std::to_string(scores[i]), 112.16f, g + 0.16f * f, 0.68f * f, 1, 1, 1.0f, kIvory);
  }
  const float yt = 124 + h + 4;
  const float ht = hud_sprite_height_for_width(t, "match_timer_plate", 89.6f);
  hud_draw_sprite(p, t, "match_timer_plate", ui::hud::UiRect{8, yt, 89.6f, ht, 1, 1}, kWhite, 0, true);
  if (const auto timer = modern_timer_text(seconds_left))
    hud_draw_glyph_number(p, t, timer->first, 63.552f, yt + 0.26f * ht, 0.48f * ht, 1, 1, 0.5f,
                          timer->second ? kWarning : kIvory);
}

void modern_kill_feed_row(ui::hud::HudPainter& p, const HudSpriteTable& t, float x, float y, float width, float opacity) {
  const HudSprite* s = find(t, "kill_feed_row");
  if (!s) return;
  const auto& uv = s->uv;
  const float du = uv[2] - uv[0];
  const float cap = 0.08f * s->size[0] * 26 / std::max(s->size[1], 1.0f);
  // Below the width of two caps the middle is 0 and the caps keep their size, so the row comes out
  // wider than asked.
  const float mid = std::max(width - 2 * cap, 0.0f);
  const ui::hud::Colour c{1, 1, 1, 0.85f * opacity};
  const auto piece = [&](float px, float w, float u0, float u1) {
    ui::hud::hud_draw_image(p, s->image, ui::hud::UiRect{px, y, w, 26, 1, 3}, c, ui::hud::SubRect{u0, uv[1], u1, uv[3]}, 0, true);
  };
  piece(x, cap, uv[0], uv[0] + 0.08f * du);
  // The stretched middle samples 10 to 30 percent of the sprite; the part from 30 to 92 percent is
  // not shown.
  piece(x + cap, mid, uv[0] + 0.10f * du, uv[0] + 0.30f * du);
  piece(x + cap + mid, cap, uv[0] + 0.92f * du, uv[2]);
}

}  // namespace ui::hud::modern
