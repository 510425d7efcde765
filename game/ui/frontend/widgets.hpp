#pragma once
// The front end's composite pieces built from the kit: backdrops, framed
// panels, section headers, list and settings rows, buttons, the player card,
// the supply-drop counter, and the frame most screens share (the standard
// header and footer, the open animation).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/tables.hpp"

namespace ui::frontend {

// The visible part of the window in canvas units.
NextRect next_visible_area(const NextCanvas& c);

// A rectangle of the aspect covering `area`, centred on it.
NextRect next_cover_fit(const NextRect& area, float aspect);

// The whole-window backdrop ("modern:background" swaying slowly) under a veil of that opacity.
void next_draw_background(NextCanvas& c, float veil);
void next_draw_loadout_backdrop(NextCanvas& c);
// A 16:9 picture cover-fitted over the window on the backdrop colour, shaded
// from the left (starting at `side`), from the bottom and from the top.
void next_draw_image_backdrop(NextCanvas& c, std::string_view image, float side);
// A dark gridded panel framed by "next:panels/frame_big"; corner in canvas units, glow 0..1.
void next_draw_frame_panel(NextCanvas& c, const NextRect& r, float corner, float glow);
void next_draw_box_square(NextCanvas& c, const NextRect& r);
// "next:panels/divider" in three pieces (ends at most `end` wide).
void next_draw_divider(NextCanvas& c, const NextRect& r, float end);
void next_draw_section_header(NextCanvas& c, float x, float y, float width, std::string_view title,
                              std::optional<std::uint32_t> icon);
void next_draw_label_divider(NextCanvas& c, float x, float y, float width, std::string_view label);
// The left column of a list page: 560 x 44 rows at x 96, one every 48 units,
// in groups under headings. `y` is where the next row or heading goes.
struct NextRowColumn {
  float y;
  // The next row, `gap` units further down.
  NextRect row(float gap = 0) {
    y += gap;
    const NextRect r{96, y, 560, 44};
    y += 48;
    return r;
  }
  // A heading's y, `gap` units further down; its rows begin `below` under it.
  float heading(float gap, float below) {
    y += gap;
    const float at = y;
    y += below;
    return at;
  }
};
// A heading of that column: small muted capitals at (x, y) and a divider from after them to the column's right edge.
void next_draw_column_heading(NextCanvas& c, float x, float y, std::string_view text);
void next_draw_chevron_button(NextCanvas& c, const NextRect& r, std::string_view label, bool focused);
// A list row; a tag shows as an amber pill at the right.
void next_draw_list_row(NextCanvas& c, const NextRect& r, std::string_view label, bool focused,
                        std::optional<std::string_view> tag);
// An option row; a focused value gets chevrons on both sides.
// Where a focused tick row with `value` draws its left-pointing arrow (the
// arrow's centre x, canvas units); a click there steps the row back.
float next_tick_row_back_arrow(const NextCanvas& c, const NextRect& r, std::string_view value);
void next_draw_tick_row(NextCanvas& c, const NextRect& r, std::string_view label, std::optional<std::string_view> value,
                        bool focused);
void next_draw_footer(NextCanvas& c, std::optional<std::string_view> hint, std::span<const Prompt> prompts);
// The player card at the top right: calling card, emblem, name, rank line and XP bar.
void next_draw_player_card(NextCanvas& c);
// How far the XP lies from the rank's minimum to the next rank's (1 at the last rank).
float next_xp_fraction(const RankRecord& rank, std::int32_t xp);
void next_draw_supply_counter(NextCanvas& c, float right_x);
// The number of unopened supply drops in the menus' supply record.
std::uint32_t next_unopened_drops(const MenuCore& core);

// The footer's Back button over (96, 984, 150, 44).
void next_draw_back_button(NextCanvas& c, bool focused);

// The standard header: back chevron, breadcrumb, title, player card, supply counter, rule.
void next_draw_standard_header(NextCanvas& c, std::string_view breadcrumb, std::string_view title);
// The standard footer: Back (focused when this menu's focused item is "cac_back"), the rule, the prompts.
void next_draw_standard_footer(NextCanvas& c, const OpenMenu& entry, std::span<const Prompt> prompts);
// The footer's divider and button prompts alone, for a screen with no way back.
void next_draw_footer_prompts(NextCanvas& c, std::span<const Prompt> prompts);

// The open animation's fade (0 to 1, a cubic ease-out over `seconds`) at `now` for a screen built at `opened`.
float next_open_fade(std::int64_t now_ms, std::int64_t opened_ms, double seconds = 0.32);

// The focused item's index when the focus names this entry.
std::optional<std::size_t> next_focused_index(const MenuCore& core, const OpenMenu& entry);
// The focused item's name when the focus names this entry.
std::optional<std::string_view> next_focused_name(const MenuCore& core, const OpenMenu& entry);

}  // namespace ui::frontend
