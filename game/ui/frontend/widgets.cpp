/*
 * Builds the front end's shared screen pieces by issuing kit draw calls in canvas units, where
 * later calls land on top of earlier ones. Stretchable strips go through one three-piece helper,
 * while whole-window backdrops first work out the visible area and then cover it. The standard
 * header composes the player card and supply counter, and the standard footer composes the back
 * button with the divider and prompts. Drawing reads stats, content and menu state through the
 * canvas and keeps nothing between frames. The small queries at the end turn menu focus and
 * opening time into the values that drawing needs.
 */
#include "game/ui/frontend/widgets.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

constexpr NextTextStyle kTitleCaps{16, 0.2f, 1, true};
constexpr NextTextStyle kSmallCaps{13, 0.16f, 1, true};
constexpr NextTextStyle kButtonLabel{26, 0.01f, 1, false};
constexpr NextTextStyle kValueStyle{26, 0.01f, 0, false};
constexpr NextTextStyle kRowStyle{28, 0.01f, 1, false};
constexpr NextTextStyle kHintStyle{17, 0.02f, 0, false};
constexpr NextTextStyle kPlayerName{26, 0, 1, false};
constexpr NextTextStyle kCounterStyle{22, 0, 1, false};
constexpr NextTextStyle kBackStyle{24, 0.01f, 1, false};

// A horizontal image in three pieces: caps keep the image's scale, at most half the width each.
void three_pieces(NextCanvas& c, const NextRect& r, std::string_view image, float cap_l, float cap_r, float u0,
                  float u1, const Colour& colour) {
  // Limiting each cap to half the width keeps the two from overlapping. A strip 20 wide with caps
  // of 30 and 80 gets 10 and 10, and a middle of 0. The image ranges stay fixed, so a shortened
  // cap is squeezed rather than cropped.
  const float L = std::min(cap_l, r.w / 2), R = std::min(cap_r, r.w / 2);
  next_draw_image_region(c, {r.x, r.y, L, r.h}, image, {0, 0, u0, 1}, colour);
  next_draw_image_region(c, {r.x + L, r.y, std::max(r.w - L - R, 0.0f), r.h}, image, {u0, 0, u1, 1}, colour);
  next_draw_image_region(c, {r.x + r.w - R, r.y, R, r.h}, image, {u1, 0, 1, 1}, colour);
}

// The first x is the arrow's centre: the tip lies 4.5 to its right and the arms reach 9 above and
// below cy. chevron_left mirrors it around the same kind of centre.
void chevron_right(NextCanvas& c, float b, float cy, float t, const Colour& colour) {
  next_draw_line(c, b - 4.5f, cy - 9, b + 4.5f, cy, t, colour);
  next_draw_line(c, b + 4.5f, cy, b - 4.5f, cy + 9, t, colour);
}
void chevron_left(NextCanvas& c, float a, float cy, float t, const Colour& colour) {
  next_draw_line(c, a + 4.5f, cy - 9, a - 4.5f, cy, t, colour);
  next_draw_line(c, a - 4.5f, cy, a + 4.5f, cy + 9, t, colour);
}

// A 1.5-unit frame inside a box.
void thin_frame(NextCanvas& c, const NextRect& r, const Colour& colour) {
  // The top and bottom bars take the full width and the side bars fit between them. With the
  // translucent colours passed here, corners drawn twice would show as brighter dots.
  next_draw_solid(c, {r.x, r.y, r.w, 1.5f}, colour);
  next_draw_solid(c, {r.x, r.y + r.h - 1.5f, r.w, 1.5f}, colour);
  next_draw_solid(c, {r.x, r.y + 1.5f, 1.5f, r.h - 3}, colour);
  next_draw_solid(c, {r.x + r.w - 1.5f, r.y + 1.5f, 1.5f, r.h - 3}, colour);
}

}  // namespace

NextRect next_visible_area(const NextCanvas& c) {
  // The negated test also catches a NaN scale, so the divisions below never run on an unusable
  // one.
  if (!(c.s > 0)) return {0, 0, 1920, 1080};
  // Undoes the canvas placement: take off the window offset, divide by the scale, then remove the
  // canvas shift. The result may start at negative coordinates when the window reaches beyond the
  // canvas.
  return {(c.win_x - c.ox) / c.s - c.dx, (c.win_y - c.oy) / c.s - c.dy, c.win_w / c.s, c.win_h / c.s};
}

NextRect next_cover_fit(const NextRect& area, float aspect) {
  float w = area.w, h = area.w / aspect;
  // A relatively wide area keeps its width and overflows in height; otherwise the height is kept.
  // For 2520 x 1080 at aspect 1.77683 the ratio is 2.33, so h becomes about 1418 and y about -169.
  // For 1440 x 1080 the width becomes about 1919 and x about -239.
  if (!(area.w / area.h > aspect)) {
    h = area.h;
    w = area.h * aspect;
  }
  return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

void next_draw_background(NextCanvas& c, float veil) {
  const NextRect v = next_visible_area(c);
  const NextRect fit = next_cover_fit(v, 1.77683f);
  // The sway of at most 12 matches the 12 units added on each side of the picture. At +12 its left
  // edge just meets fit.x, and at -12 its right edge just meets the fit's right edge, so no gap
  // opens. Raising the amplitude needs a wider margin too.
  const float sway = 12.0f * std::sin(0.02f * c.time);
  next_draw_solid(c, v, kShade);
  next_draw_image(c, {fit.x - 12 + sway, fit.y - 8, fit.w + 24, fit.h + 16}, "modern:background", kWhite);
  // The veil goes over the picture but under the ramps, so it dims everything evenly before the
  // edges are darkened further.
  next_draw_solid(c, v, {0.027451f, 0.0352941f, 0.0392157f, veil});
  next_draw_ramp(c, {v.x, v.y, v.w * 0.62f, v.h}, kShade, 0.88f, 0, false);
  next_draw_ramp(c, {v.x, v.y + v.h - 260, v.w, 260}, kShade, 0, 0.9f, true);
  next_draw_ramp(c, {v.x, v.y, v.w, 200}, kShade, 0.75f, 0, true);
}

void next_draw_loadout_backdrop(NextCanvas& c) { next_draw_image_backdrop(c, "next:bg_loadout", 0.8f); }

// Unlike next_draw_background, the picture stands still and gets no veil, so it needs no overscan
// and `side` alone sets how dark the left edge is.
void next_draw_image_backdrop(NextCanvas& c, std::string_view image, float side) {
  const NextRect v = next_visible_area(c);
  next_draw_solid(c, v, kShade);
  next_draw_image(c, next_cover_fit(v, 1.7768332f), image, kWhite);
  next_draw_ramp(c, {v.x, v.y, v.w / 2, v.h}, kShade, side, 0, false);
  next_draw_ramp(c, {v.x, v.y + v.h - 260, v.w, 260}, kShade, 0, 0.85f, true);
  next_draw_ramp(c, {v.x, v.y, v.w, 200}, kShade, 0.7f, 0, true);
}

void next_draw_frame_panel(NextCanvas& c, const NextRect& r, float corner, float glow) {
  next_draw_solid(c, r, kFrameFill);
  // Both tints scale with the glow, fading out downwards from the top and upwards from the bottom.
  // At glow 0 they have no opacity at all.
  next_draw_ramp(c, {r.x, r.y, r.w, r.h * 0.45f}, kAccent, 0.012f * glow, 0, true);
  next_draw_ramp(c, {r.x, r.y + r.h * 0.7f, r.w, r.h * 0.3f}, kAccent, 0, 0.008f * glow, true);
  // Lines stay 2 units inside the panel, and the strict comparison drops one that would touch that
  // inset. A panel 100 wide gets lines at 32, 64 and 96; one 34 wide gets none, as 32 is not below
  // 32.
  for (float x = r.x + 32; x < r.x + r.w - 2; x += 32) next_draw_line(c, x, r.y + 2, x, r.y + r.h - 2, 1, kGridLine);
  for (float y = r.y + 32; y < r.y + r.h - 2; y += 32) next_draw_line(c, r.x + 2, y, r.x + r.w - 2, y, 1, kGridLine);
  // The frame comes last so its border covers the ends of the grid. Its image corner is 84, so a
  // wanted corner of 42 gives a scale of 0.5.
  next_draw_nine_slice(c, r, "next:panels/frame_big", 569, 256, 84, corner / 84, {1, 1, 1, 0.75f + 0.25f * glow});
}

void next_draw_box_square(NextCanvas& c, const NextRect& r) {
  // Boxes narrower than the 130-wide image shrink their corners in proportion: at 65 wide the
  // 30-unit corner becomes 15. Wider boxes keep the corner at full size.
  next_draw_nine_slice(c, r, "next:panels/box_square", 130, 126, 30, std::min(r.w / 130, 1.0f), kWhite);
}

void next_draw_divider(NextCanvas& c, const NextRect& r, float end) {
  three_pieces(c, r, "next:panels/divider", end, end, 0.338983f, 0.661017f, kWhite);
}

void next_draw_section_header(NextCanvas& c, float x, float y, float width, std::string_view title,
                              std::optional<std::uint32_t> icon) {
  float tx = x;
  if (icon) {
    next_draw_atlas_icon(c, "next:icons_menu", *icon, x + 10, y + 8, 29, 20, kAccent);
    tx += 36;
  }
  const float w = next_draw_text(c, tx, y, kTitleCaps, title, kMuted, Align::Left);
  // The divider takes what the title leaves. With x 100, width 560 and a title 120 wide without
  // icon, it starts at 234 and is 426 long.
  const float x0 = tx + w + 14, rest = x + width - x0;
  // A title that fills the width gets no divider. A short remainder splits between the two ends:
  // 80 left gives 40 each and no middle.
  if (rest > 0) next_draw_divider(c, {x0, y + 1, rest, 14}, std::min(0.5f * rest, 60.0f));
}

void next_draw_label_divider(NextCanvas& c, float x, float y, float width, std::string_view label) {
  next_draw_section_header(c, x, y, width, label, std::nullopt);
}

void next_draw_column_heading(NextCanvas& c, float x, float y, std::string_view text) {
  const float w = next_draw_text(c, x, y, {16, 0.2f, 1, true}, text, kMuted, Align::Left);
  // The right edge is fixed at 656, where the 560-wide rows starting at 96 end, whatever x the
  // heading has.
  next_draw_divider(c, {x + w + 14, y + 2, 656 - (x + w + 14), 16}, 120.0f * 16 / 28);
}

void next_draw_chevron_button(NextCanvas& c, const NextRect& r, std::string_view label, bool focused) {
  // Cap widths follow the height so the ends keep their proportions: 30 and 80 at a height of 57,
  // half of that at 28.5.
  three_pieces(c, r, "next:panels/btn_chevron", 30 * r.h / 57, 80 * r.h / 57, 0.0757576f, 0.79798f,
               {1, 1, 1, focused ? 1.0f : 0.8f});
  if (focused) {
    next_draw_ramp(c, {r.x + 4, r.y + 4, r.w - 8, r.h - 8}, kAccent, 0.55f, 0, false);
    next_draw_solid(c, {r.x, r.y, 4, r.h}, kAccent);
  }
  next_draw_text(c, r.x + 24, r.y + r.h / 2 - 13, kButtonLabel, label, focused ? kText : kMuted, Align::Left);
}

float next_tick_row_back_arrow(const NextCanvas& c, const NextRect& r, std::string_view value) {
  // Steps back from the right edge past the value's margin, the value itself and a gap. For a row
  // at 96, 560 wide, with a value 40 wide, the arrow is centred at 550. next_draw_tick_row draws
  // from this same result, so a click test using it stays in line with the picture.
  return r.x + r.w - 44 - next_text_size(c, kValueStyle, value) - 22;
}

void next_draw_tick_row(NextCanvas& c, const NextRect& r, std::string_view label, std::optional<std::string_view> value,
                        bool focused) {
  if (focused) {
    next_draw_ramp(c, r, kAccent, 0.22f, 0.05f, false);
    next_draw_solid(c, {r.x, r.y, 4, r.h}, kAccent);
  } else {
    three_pieces(c, r, "next:panels/row_tick", 40 * r.h / 70, 40 * r.h / 70, 0.121212f, 0.878788f,
                 {1, 1, 1, 0.85f});
  }
  next_draw_text(c, r.x + 24, r.y + r.h / 2 - 13, kButtonLabel, label, focused ? kText : kMuted, Align::Left);
  const float cy = r.y + r.h / 2, b = r.x + r.w - 24;
  if (value) {
    if (focused) {
      next_draw_text(c, r.x + r.w - 44, r.y + r.h / 2 - 13, kValueStyle, *value, kText, Align::Right);
      chevron_left(c, next_tick_row_back_arrow(c, r, *value), cy, 2, kAccent);
      chevron_right(c, b, cy, 2, kAccent);
    } else {
      // Without arrows the value moves out to 20 from the edge; the focused margin of 44 makes
      // room for the right arrow centred at 24.
      next_draw_text(c, r.x + r.w - 20, r.y + r.h / 2 - 13, kValueStyle, *value, kMuted, Align::Right);
    }
  } else if (focused) {
    // A focused row without a value gets a single arrow in the text colour, with no left arrow
    // because there is nothing to step back.
    chevron_right(c, b, cy, 2, kText);
  }
}

void next_draw_footer(NextCanvas& c, std::optional<std::string_view> hint, std::span<const Prompt> prompts) {
  // The three pieces meet end to end from 96 to 1824, the side margins of the page, so changing
  // one width means moving its neighbours.
  next_draw_image_region(c, {96, 964, 68.571f, 16}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
  next_draw_image_region(c, {164.571f, 964, 1590.857f, 16}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1},
                         kWhite);
  next_draw_image_region(c, {1755.429f, 964, 68.571f, 16}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
  if (hint) next_draw_text(c, 96, 997.5f, kHintStyle, *hint, kDim, Align::Left);
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

void next_draw_list_row(NextCanvas& c, const NextRect& r, std::string_view label, bool focused,
                        std::optional<std::string_view> tag) {
  const float cy = r.y + r.h / 2;
  if (focused) {
    // The focused plate grows by 4 at each side and 3 above and below, while the label keeps its
    // place, so text does not jump when focus moves. A 60-high row gives h 66 and caps of 52.5 and
    // 60.
    const float h = r.h + 6, w = r.w + 8;
    three_pieces(c, {r.x - 4, r.y - 3, w, h}, "next:panels/row_focus", 70 * h / 88, 80 * h / 88, 0.155556f,
                 0.822222f, kWhite);
    next_draw_ramp(c, {r.x + 8, r.y + 4, 0.7f * r.w, r.h - 8}, kAccent, 0.22f, 0, false);
    chevron_right(c, r.x + r.w - 30, cy, 2.5f, kText);
  } else {
    next_draw_line(c, r.x + 24, r.y + r.h, r.x + r.w, r.y + r.h, 1, kRule);
  }
  // The NEW badge of "Create a Class" is the home screen's to draw, only after a new unlock.
  next_draw_text(c, r.x + 24, cy - 14, kRowStyle, label, focused ? kText : kMuted, Align::Left);
  if (tag) {
    const float t = next_text_size(c, kSmallCaps, *tag);
    // The 48 units kept at the right leave room for the focus arrow, centred 30 from the edge.
    // Short tags still get a pill 30 wide, and the text is centred on the final width.
    const NextRect pill{r.x + r.w - (t + 18) - 48, cy - 13, std::max(t + 18, 30.0f), 26};
    next_draw_solid(c, pill, kAmber);
    next_draw_text(c, pill.x + pill.w / 2, cy - 6.5f, kSmallCaps, *tag, kInk, Align::Centre);
  }
}

float next_xp_fraction(const RankRecord& rank, std::int32_t xp) {
  if (!rank.next_first_xp) return 1;
  // Subtracting in double keeps distant XP values from overflowing 32-bit arithmetic.
  const double span = static_cast<double>(*rank.next_first_xp) - static_cast<double>(rank.first_xp);
  // Spans below 2, including zero and negative ones, divide by 1, so there is no division by zero.
  // From 100 to 300, an XP of 200 gives 100 / 200 = 0.5; values outside the rank are clamped
  // below.
  const double p = (static_cast<double>(xp) - static_cast<double>(rank.first_xp)) / (span < 2 ? 1.0 : span);
  return static_cast<float>(std::clamp(p, 0.0, 1.0));
}

void next_draw_player_card(NextCanvas& c) {
  const std::int32_t xp = stat_get(c.stats, 2301);
  // The rank and the bar's fraction both come from this one XP reading, so they cannot disagree
  // within a frame.
  const RankRecord rank = rank_for_xp(*c.content, xp);
  next_draw_image_region(c, {1184, 34, 93.333f, 96}, "next:panels/card_dez", {0, 0, 0.307018f, 1}, kWhite);
  next_draw_image_region(c, {1277.333f, 34, 440, 96}, "next:panels/card_dez", {0.307018f, 0, 0.912281f, 1}, kWhite);
  next_draw_image_region(c, {1717.333f, 34, 26.667f, 96}, "next:panels/card_dez", {0.912281f, 0, 1, 1}, kWhite);
  next_draw_solid(c, {1760, 50, 64, 64}, {0, 0, 0, 0.4f});
  next_draw_image(c, {1764, 54, 56, 56}, "modern:emblem", kWhite);
  thin_frame(c, {1760, 50, 64, 64}, {1, 1, 1, 0.2f});
  next_draw_text(c, 1720, 52, kPlayerName, combat_record::player_identity(c.stats), kText, Align::Right);
  const std::string line = rank.name + "  \u00B7  LV " + std::to_string(rank.level);
  const float lw = next_draw_text(c, 1720, 84, kSmallCaps, line, kMuted, Align::Right);
  // The line is right-aligned, so its drawn width tells where it begins. At 150 wide it starts at
  // 1570 and the icon fills 1540 to 1562, leaving a gap of 8.
  if (!rank.icon.empty()) next_draw_image(c, {1720 - lw - 30, 80, 22, 22}, rank.icon, kWhite);
  next_draw_solid(c, {1500, 108, 220, 3}, {1, 1, 1, 0.14f});
  next_draw_solid(c, {1500, 108, 220 * next_xp_fraction(rank, xp), 3}, kAccent);
}

std::uint32_t next_unopened_drops(const MenuCore& core) {
  // A poisoned record is still read: the count is a plain number.
  return core.supply.with([](const ::supply::SupplyState& s) { return s.unopened_drops; });
}

// `right_x` is the right edge of the 112-wide count box. The muted icon lies outside it, centred
// 40 to the left of the box, so the whole piece needs more room than the box.
void next_draw_supply_counter(NextCanvas& c, float right_x) {
  const std::uint32_t drops = next_unopened_drops(c.core);
  const float x0 = right_x - 112;
  next_draw_solid(c, {x0, 62, 112, 40}, {0, 0, 0, 0.4f});
  thin_frame(c, {x0, 62, 112, 40}, {1, 1, 1, 0.1f});
  next_draw_atlas_icon(c, "next:icons_menu", 5, x0 + 24, 82, 1000, 24, kAmber);
  next_draw_text(c, x0 + 48, 71, kCounterStyle, std::to_string(drops), kText, Align::Left);
  if (drops > 0) next_draw_disc(c, right_x - 12, 72, 5, kAmber);
  next_draw_atlas_icon(c, "next:icons_menu", 4, right_x - 152, 82, 1000, 28, kMuted);
}

void next_draw_back_button(NextCanvas& c, bool focused) {
  if (focused) next_draw_ramp(c, {96, 984, 150, 44}, kAccent, 0.4f, 0, false);
  const Colour& col = focused ? kText : kMuted;
  next_draw_line(c, 116, 998, 108, 1006, 2.5f, col);
  next_draw_line(c, 108, 1006, 116, 1014, 2.5f, col);
  next_draw_text(c, 130, 994, kBackStyle, "Back", col, Align::Left);
}

void next_draw_standard_header(NextCanvas& c, std::string_view breadcrumb, std::string_view title) {
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  next_draw_text(c, 118, 56, kTitleCaps, breadcrumb, kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, title, kText, Align::Left);
  next_draw_player_card(c);
  // Ending the counter at 1164 leaves 20 units before the player card, which starts at 1184.
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);
}

void next_draw_standard_footer(NextCanvas& c, const OpenMenu& entry, std::span<const Prompt> prompts) {
  // With the focus on another menu the name is empty, which never equals a set optional, so Back
  // is drawn unfocused.
  next_draw_back_button(c, next_focused_name(c.core, entry) == std::optional<std::string_view>("cac_back"));
  next_draw_footer_prompts(c, prompts);
}

void next_draw_footer_prompts(NextCanvas& c, std::span<const Prompt> prompts) {
  next_draw_image_region(c, {96, 964, 68.5714f, 16}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
  next_draw_image_region(c, {164.571f, 964, 1590.86f, 16}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1}, kWhite);
  next_draw_image_region(c, {1755.43f, 964, 68.5714f, 16}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

float next_open_fade(std::int64_t now_ms, std::int64_t opened_ms, double seconds) {
  // A screen whose build was never recorded shows at once (the wrapping
  // difference from the "never" mark would keep it faded out).
  if (opened_ms == INT64_MIN) return 1.0f;
  // Subtracting as unsigned avoids signed overflow for far-apart times. An opening time later than
  // now comes out negative and is raised to 0, which gives a fade of 0.
  const auto diff = static_cast<std::int64_t>(static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(opened_ms));
  const double elapsed = static_cast<double>(std::max<std::int64_t>(diff, 0)) / 1000.0;
  // `seconds` must be above zero, as zero elapsed over zero is not a number. After 160 ms of 0.32
  // s, p is 0.5 and the fade is 1 - 0.125 = 0.875.
  const double p = std::min(elapsed / seconds, 1.0);
  return static_cast<float>(1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p));
}

std::optional<std::size_t> next_focused_index(const MenuCore& core, const OpenMenu& entry) {
  if (!core.focus_menu || *core.focus_menu != entry.name) return std::nullopt;
  // The index is not checked against the item count here; callers that look up an item must do so,
  // as next_focused_name does.
  return static_cast<std::size_t>(core.focus_item);
}

std::optional<std::string_view> next_focused_name(const MenuCore& core, const OpenMenu& entry) {
  const auto i = next_focused_index(core, entry);
  if (!i || !entry.menu || *i >= entry.menu->items.size()) return std::nullopt;
  // This is a view of the item's name, not a copy, so use it before the menu can change or go
  // away.
  return std::string_view(entry.menu->items[*i].window.name);
}

}  // namespace ui::frontend
