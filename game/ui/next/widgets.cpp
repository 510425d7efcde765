/*
 * Draws the shared pieces of the new-style screens, such as backdrops, panels, rows, headers and
 * footers, and answers small questions about focus and fade-in. The drawing functions keep nothing
 * between calls: they take the canvas, whose `ui` also supplies the names, stats and focus shown.
 * Positions are in a 1920 x 1080 layout with a margin of 96 at each side, while the backdrops use
 * next_visible_area to reach the window's real edges. Within a function the order of calls is the
 * layering, fills first and text or frames last. A screen therefore draws its backdrop before
 * anything else here.
 */
#include "game/ui/next/widgets.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "game/ui/next/tables.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::next {
namespace {

constexpr NextTextStyle kHeaderStyle{16, 0.2f, 1, true};
// The chevron button and the list row place this text 14 above their middle, half of the 28 here,
// so a new size needs new offsets there.
constexpr NextTextStyle kRowStyle{28, 0.01f, 1, false};
constexpr NextTextStyle kBackStyle{24, 0.01f, 1, false};
constexpr NextTextStyle kNoteStyle{18, 0.01f, 0, false};
constexpr NextTextStyle kBadgeStyle{16, 0, 1, false};
constexpr NextTextStyle kCardName{26, 0.01f, 2, false};
constexpr NextTextStyle kCardRank{14, 0.16f, 1, true};

// Replaces the colour's own alpha rather than scaling it.
Colour with_alpha(const Colour& c, float a) { return {c[0], c[1], c[2], a}; }

}  // namespace

// Undoes the canvas's scale and offsets to give the whole window in layout units. With a 1440 x
// 540 window at 0, 0, `s` 0.5, `ox` 240 and no other offsets, x is -480 and the width 2880, so the
// area reaches past the layout's sides.
NextRect next_visible_area(const NextCanvas& c) {
  // Written as a negation so that a NaN scale also lands here, along with zero and negative ones,
  // before the divisions.
  if (!(c.s > 0)) return {0, 0, 1920, 1080};
  return {(c.win_x - c.ox) / c.s - c.dx, (c.win_y - c.oy) / c.s - c.dy, c.win_w / c.s, c.win_h / c.s};
}

void next_draw_backdrop(NextCanvas& c, float overlay_alpha) {
  const NextRect v = next_visible_area(c);
  constexpr float kAspect = 16.0f / 9.0f;  // the built-in background's
  float w = v.w, h = v.w / kAspect;
  // The picture covers the area and keeps its shape, the excess being cut off. A 1440 x 1080 area
  // is narrower than 16:9, so the height decides: w is 1920 and 240 hangs over at each side.
  if (v.w / v.h < kAspect) {
    h = v.h;
    w = v.h * kAspect;
  }
  const float sway = 12.0f * std::sin(0.02f * c.time);
  next_draw_solid(c, v, kShade);
  // The extra 24 of width pays for the sway of up to 12 either way: the left edge moves between 24
  // outside the fitted place and exactly on it, and the right edge likewise, so no gap opens at
  // the sides.
  next_draw_image(c, {v.x + (v.w - w) / 2 + sway - 12, v.y + (v.h - h) / 2, w + 24, h}, "modern:background", kWhite);
  next_draw_solid(c, v, with_alpha(kShade, overlay_alpha));
  next_draw_ramp(c, {v.x, v.y, v.w * 0.62f, v.h}, kShade, 0.85f, 0, false);
  next_draw_ramp(c, {v.x, v.y + v.h - 260, v.w, 260}, kShade, 0, 0.9f, true);
  next_draw_ramp(c, {v.x, v.y, v.w, 200}, kShade, 0.7f, 0, true);
}

void next_draw_loadout_backdrop(NextCanvas& c) {
  const NextRect v = next_visible_area(c);
  constexpr float kAspect = 1.7768332f;
  next_draw_solid(c, v, kShade);
  float w = v.h * kAspect, h = v.h;
  // The same covering fit as in next_draw_backdrop, starting from the height instead. This picture
  // stands still, so it needs no spare width.
  if (v.w / v.h > kAspect) {
    w = v.w;
    h = v.w / kAspect;
  }
  next_draw_image(c, {v.x + (v.w - w) / 2, v.y + (v.h - h) / 2, w, h}, "next:bg_loadout", kWhite);
  next_draw_ramp(c, {v.x, v.y, v.w / 2, v.h}, kShade, 0.8f, 0, false);
  next_draw_ramp(c, {v.x, v.y + v.h - 260, v.w, 260}, kShade, 0, 0.85f, true);
  next_draw_ramp(c, {v.x, v.y, v.w, 200}, kShade, 0.7f, 0, true);
}

// `strength` scales the two faint white ramps and lifts the frame's opacity from 0.75 at 0 to 1 at
// 1; the fill and the grid ignore it.
void next_draw_frame_panel(NextCanvas& c, const NextRect& r, float corner, float strength) {
  next_draw_solid(c, r, kPanelFill);
  next_draw_ramp(c, {r.x, r.y, r.w, r.h / 2}, kWhite, 0.012f * strength, 0, true);
  next_draw_ramp(c, {r.x, r.y + r.h / 2, r.w, r.h / 2}, kWhite, 0, 0.008f * strength, true);
  const Colour grid{1, 1, 1, 0.025f};
  // Lines start one step inside and stop short of the far edge, so a panel 96 wide gets them at 32
  // and 64 and none under its border.
  for (float x = r.x + 32; x < r.x + r.w; x += 32) next_draw_line(c, x, r.y, x, r.y + r.h, 1, grid);
  for (float y = r.y + 32; y < r.y + r.h; y += 32) next_draw_line(c, r.x, y, r.x + r.w, y, 1, grid);
  // `corner` is the wanted corner size in layout units, turned into a scale of the picture's 84: a
  // corner of 42 gives 0.5.
  next_draw_nine_slice(c, r, "next:panels/frame_big", 569, 256, 84, corner / 84, {1, 1, 1, 0.75f + 0.25f * strength});
}

void next_draw_box_square(NextCanvas& c, const NextRect& r) {
  // Boxes narrower than the picture's 130 shrink their corners in step, so at a width of 65 they
  // are half size; wider boxes keep them at full size.
  next_draw_nine_slice(c, r, "next:panels/box_square", 130, 126, 30, std::min(r.w / 130, 1.0f), kWhite);
}

void next_draw_divider(NextCanvas& c, const NextRect& r, float end) {
  // The ends give way on a short divider: with a width of 100 and `end` 60 each becomes 50 and the
  // stretched middle gets no width.
  const float l = std::min(r.w / 2, end);
  next_draw_image_region(c, {r.x, r.y, l, r.h}, "next:panels/divider", {0, 0, 0.33898306f, 1}, kWhite);
  next_draw_image_region(c, {r.x + l, r.y, std::max(r.w - 2 * l, 0.0f), r.h}, "next:panels/divider",
                         {0.33898306f, 0, 0.66101694f, 1}, kWhite);
  next_draw_image_region(c, {r.x + r.w - l, r.y, l, r.h}, "next:panels/divider", {0.66101694f, 0, 1, 1}, kWhite);
}

void next_draw_section_header(NextCanvas& c, float x, float y, float width, std::string_view title, bool with_icon,
                              std::uint32_t icon) {
  float tx = x;
  if (with_icon) {
    // The icon is placed by its centre, so 14.5 puts the left edge of its 29 width at `x`; the
    // title then starts 7 after it.
    next_draw_atlas_icon(c, "next:icons_menu", icon, x + 14.5f, y + 10, 29, 20, kMuted);
    tx += 36;
  }
  const float w = next_draw_text(c, tx, y, kHeaderStyle, title, kMuted, Align::Left);
  const float start = tx + w + 14;
  // The rule fills what the title leaves, up to `x + width`. From x 96 with width 400 and a title
  // 100 wide it runs from 210 to 496; a title that uses up the width gets none.
  if (start < x + width) next_draw_divider(c, {start, y + 3, x + width - start, 14}, 60);
}

void next_draw_label_divider(NextCanvas& c, float x, float y, float width, std::string_view label) {
  next_draw_section_header(c, x, y, width, label, false, 0);
}

void next_draw_chevron_button(NextCanvas& c, const NextRect& r, std::string_view label, bool focused) {
  next_draw_three_slice(c, r, "next:panels/btn_chevron", 256, 64, 32, 32, {1, 1, 1, focused ? 1.0f : 0.8f});
  if (focused) {
    next_draw_ramp(c, r, kAccent, 0.35f, 0, false);
    next_draw_solid(c, {r.x, r.y, 4, r.h}, kAccent);
  }
  next_draw_text(c, r.x + r.w / 2, r.y + r.h / 2 - 14, kRowStyle, label, focused ? kText : kMuted, Align::Centre);
}

void next_draw_list_row(NextCanvas& c, const NextRect& r, std::string_view label, bool focused,
                        std::optional<std::string_view> badge) {
  if (focused) {
    next_draw_three_slice(c, r, "next:panels/row_focus", 256, 64, 24, 24, kWhite);
    next_draw_ramp(c, r, kAccent, 0.4f, 0, false);
    next_draw_arrow(c, r.x + r.w - 22, r.y + r.h / 2, 14, 0, 2.5f, kText);
  } else {
    next_draw_line(c, r.x, r.y + r.h, r.x + r.w, r.y + r.h, 1, kRule);
  }
  // The "new" badge of "Create a Class" is the home screen's to draw (only after a new unlock).
  next_draw_text(c, r.x + 24, r.y + r.h / 2 - 14, kRowStyle, label, focused ? kText : kMuted, Align::Left);
  // Only a missing badge is left out; an empty string still gets a box of the least width, 30.
  if (badge) {
    const float bw = std::max(next_text_size(c, kBadgeStyle, *badge) + 14, 30.0f);
    // A focused row moves the badge 32 further left to clear the arrow. In a row 400 wide at x 0,
    // a badge 30 wide starts at 354, or at 322 with focus, ending well before the arrow at 378.
    const NextRect box{r.x + r.w - 16 - bw - (focused ? 32 : 0), r.y + r.h / 2 - 13, bw, 26};
    next_draw_solid(c, box, kAccent);
    next_draw_text(c, box.x + bw / 2, box.y + 3, kBadgeStyle, *badge, kShade, Align::Centre);
  }
}

void next_draw_tick_row(NextCanvas& c, const NextRect& r, std::string_view label, std::string_view value,
                        bool focused) {
  if (focused) {
    next_draw_ramp(c, r, kAccent, 0.35f, 0, false);
    next_draw_solid(c, {r.x, r.y, 4, r.h}, kAccent);
  } else {
    // The tick picture belongs to the unfocused look alone; focus replaces it with the ramp and
    // bar instead of drawing over it.
    next_draw_three_slice(c, r, "next:panels/row_tick", 256, 64, 24, 24, kWhite);
  }
  next_draw_text(c, r.x + 24, r.y + r.h / 2 - 11, {22, 0.01f, 1, false}, label, focused ? kText : kMuted, Align::Left);
  next_draw_text(c, r.x + r.w - 24, r.y + r.h / 2 - 11, {22, 0.01f, 0, false}, value, kText, Align::Right);
}

void next_draw_footer(NextCanvas& c, std::string_view note, std::span<const Prompt> prompts) {
  // The same three cuts as next_draw_divider with the positions worked out: each piece starts
  // where the last ends, together spanning 96 to 1824. A change to one means changing its
  // neighbours and the copy in next_draw_standard_footer.
  next_draw_image_region(c, {96, 964, 68.5714f, 16}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
  next_draw_image_region(c, {164.571f, 964, 1590.86f, 16}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1}, kWhite);
  next_draw_image_region(c, {1755.43f, 964, 68.5714f, 16}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
  if (!note.empty()) next_draw_text(c, 96, 997.5f, kNoteStyle, note, kMuted, Align::Left);
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

void next_draw_player_card(NextCanvas& c) {
  const NextRect card{1184, 40, 640, 100};
  next_draw_image(c, card, "next:panels/card_dez", kWhite);
  next_draw_image(c, {card.x + 12, card.y + 10, 80, 80}, "modern:emblem", kWhite);
  std::string name = dvar_get(c.ui, "tarnwick_player_name");
  // The plain `name` is only a fallback for an empty first setting; the clan tag is then put
  // before whichever was taken, as in "[ABC] Name".
  if (name.empty()) name = dvar_get(c.ui, "name");
  const std::string clan = dvar_get(c.ui, "clanname");
  if (!clan.empty()) name = "[" + clan + "] " + name;
  next_draw_text(c, card.x + 108, card.y + 14, kCardName, name, kText, Align::Left);
  const std::int32_t xp = stat_get(c.ui.stats, 2301);
  const RankRecord rank = rank_for_xp(c.ui, xp);
  float tx = card.x + 108;
  if (!rank.icon.empty()) {
    next_draw_image(c, {tx, card.y + 50, 24, 24}, rank.icon, kWhite);
    tx += 32;
  }
  next_draw_text(c, tx, card.y + 54, kCardRank, rank.name + "  " + std::to_string(rank.level), kMuted, Align::Left);
  // Progress toward the next rank; full at the last one.
  float p = 1;
  // Without a next rank, or with one that starts no higher, `p` stays 1 and the division by zero
  // is avoided. Between 1000 and 3000, an xp of 1500 gives 0.25, which fills 128 of the bar's 512.
  if (rank.next_first_xp && *rank.next_first_xp > rank.first_xp)
    p = std::clamp(static_cast<float>(static_cast<double>(std::max(xp, 0) - rank.first_xp) /
                                      static_cast<double>(*rank.next_first_xp - rank.first_xp)),
                   0.0f, 1.0f);
  const NextRect bar{card.x + 108, card.y + 80, card.w - 128, 6};
  next_draw_solid(c, bar, {1, 1, 1, 0.12f});
  next_draw_solid(c, {bar.x, bar.y, bar.w * p, bar.h}, kAccent);
}

std::uint32_t next_unopened_drops() {
  auto& guarded = supply::supply_state();
  // A poisoned state counts as no drops and is not read, so the counter shows 0 without its dot.
  if (guarded.poisoned()) return 0;
  return guarded.with([](const supply::SupplyState& s) { return s.unopened_drops; });
}

void next_draw_supply_counter(NextCanvas& c, float right_x) {
  const std::uint32_t drops = next_unopened_drops();
  const std::string text = std::to_string(drops);
  const NextTextStyle style{24, 0.01f, 2, false};
  // The 76 is the 54 before the number, which holds the icon, plus 22 after it. The box grows
  // leftwards from `right_x`, so longer numbers never push into what stands to its right.
  const float w = std::max(next_text_size(c, style, text) + 76, 110.0f);
  const NextRect box{right_x - w, 64, w, 52};
  next_draw_solid(c, box, {0, 0, 0, 0.45f});
  next_draw_rect_outline(c, box, 1, {1, 1, 1, 0.2f});
  next_draw_atlas_icon(c, "next:icons_menu", 5, box.x + 28, box.y + 26, 34.8f, 24, kMuted);
  next_draw_text(c, box.x + 54, box.y + 12, style, text, kText, Align::Left);
  if (drops > 0) next_draw_disc(c, box.x + box.w - 10, box.y + 10, 5, kAccent);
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
  next_draw_text(c, 118, 56, kHeaderStyle, breadcrumb, kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, title, kText, Align::Left);
  next_draw_player_card(c);
  // 1164 leaves a gap of 20 before the player card, which starts at 1184.
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);
}

void next_draw_standard_footer(NextCanvas& c, const OpenMenu& entry, std::span<const Prompt> prompts) {
  // With nothing focused in this menu the name is nullopt, which compares unequal, so the button
  // is drawn unfocused. It takes the place where next_draw_footer puts its note.
  next_draw_back_button(c, next_focused_name(c.ui, entry) == std::optional<std::string_view>("cac_back"));
  next_draw_image_region(c, {96, 964, 68.5714f, 16}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
  next_draw_image_region(c, {164.571f, 964, 1590.86f, 16}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1}, kWhite);
  next_draw_image_region(c, {1755.43f, 964, 68.5714f, 16}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

// Opacity of a screen that opened at `opened_ms`, rising over 0.32 s, quickly at first and then
// slower: after 160 ms, p is 0.5 and the result 0.875.
float next_open_fade(std::int64_t now_ms, std::int64_t opened_ms) {
  // A screen whose build was never recorded shows at once (the wrapping
  // difference from the "never" mark would keep it faded out).
  if (opened_ms == INT64_MIN) return 1.0f;
  // Subtracting as unsigned makes an extreme pair of times wrap, where signed overflow would be
  // undefined. An opening time slightly ahead of now gives a negative difference, which the next
  // step takes as 0.
  const auto diff = static_cast<std::int64_t>(static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(opened_ms));
  const double elapsed = static_cast<double>(std::max<std::int64_t>(diff, 0)) / 1000.0;
  const double p = std::min(elapsed / 0.32, 1.0);
  return static_cast<float>(1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p));
}

// Gives an index only while the focus belongs to this menu. It is not checked against the item
// count, so a caller must do that before using it, as next_focused_name does.
std::optional<std::size_t> next_focused_index(const UiState& ui, const OpenMenu& entry) {
  if (!ui.focus_menu || *ui.focus_menu != entry.name) return std::nullopt;
  return static_cast<std::size_t>(ui.focus_item);
}

std::optional<std::string_view> next_focused_name(const UiState& ui, const OpenMenu& entry) {
  const auto i = next_focused_index(ui, entry);
  if (!i || !entry.menu || *i >= entry.menu->items.size()) return std::nullopt;
  // The view points into the menu's own item, so it must not be kept longer than that menu.
  return std::string_view(entry.menu->items[*i].window.name);
}

}  // namespace ui::next
