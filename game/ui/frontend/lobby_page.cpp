/*
 * Draws the lobby page from two sources: the open menu's items, which decide what rows and buttons
 * exist and which has the focus, and a lobby view with the rosters, map, teams and lock state.
 * draw_next_lobby builds the view and hands it to draw_next_lobby_from, which sets up one canvas
 * and draws backdrop, heading, left column, right column and footer into a single command list.
 * The column helpers share that canvas through a Page, so a fade or shift set on it reaches them.
 * Click handling reads the same item names and row layout, which keeps hits and drawing in step.
 */
#include "game/ui/frontend/lobby_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/hud/scoreboard.hpp"
#include "game/ui/items.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/draw/map_picture.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

// Indexed by team number, so a team must be 0 or 1 here, as in the view's rosters.
constexpr Colour kTeam[2] = {{0.360784f, 0.721569f, 1, 1}, kRed};
constexpr Colour kRowFill{0.054902f, 0.070588f, 0.07451f, 0.62f};
constexpr Colour kPanel{0.0196078f, 0.027451f, 0.0235294f, 0.97f};
constexpr NextTextStyle kTagStyle{13, 0.16f, 1, true};
constexpr NextTextStyle kNameStyle{22, 0.01f, 1, false};

// The colour comes by value, so the shared constants keep their own alpha.
Colour with_alpha(Colour c, float a) {
  c[3] = a;
  return c;
}

// An atlas region fitted into a box keeping its aspect (the atlas is square), centred on a point.
void region_icon(NextCanvas& c, const TexRect& uv, float cx, float cy, float box_w, float box_h, const Colour& colour) {
  // The ratio of the texture coordinates equals that of the pixels because the atlas is square.
  // The region must have some width and height, as both are divided by. A region 0.1865 wide and
  // 0.0966 high has an aspect of 1.93: in a 37.7 x 24 box it becomes 37.7 x 19.5. Where the height
  // would pass the box, the height is fixed instead and the width follows.
  const float aspect = (uv.u1 - uv.u0) / (uv.v1 - uv.v0);
  float w = box_w, h = box_w / aspect;
  if (h > box_h) {
    h = box_h;
    w = box_h * aspect;
  }
  next_draw_image_region(c, {cx - w / 2, cy - h / 2, w, h}, "next:icons_menu", uv, colour);
}

// The small outlined tag at the right end of a member row ("You", "Bot").
void row_tag(NextCanvas& c, float x, float y, std::string_view text, const Colour& outline, const Colour& ink) {
  const float w = next_text_size(c, kTagStyle, text) + 16;
  // The text gets 8 units of room on either side, and the tag ends 12 units before the right edge
  // of the 487-wide row.
  const float bx = x + 475 - w;
  next_draw_solid(c, {bx, y + 9, w, 1}, outline);
  next_draw_solid(c, {bx, y + 30, w, 1}, outline);
  // The sides fit between the top and bottom lines, so no corner is painted twice; with a
  // translucent outline, such as the bot tag's, doubled corners would stand out.
  next_draw_solid(c, {bx, y + 10, 1, 20}, outline);
  next_draw_solid(c, {bx + w - 1, y + 10, 1, 20}, outline);
  next_draw_text(c, bx + w / 2, y + 13.5f, kTagStyle, text, ink, Align::Centre);
}

// A 48 x 40 control beside a local player's row.
void square_control(NextCanvas& c, float x, float y, bool focused) {
  next_draw_solid(c, {x, y, 48, 40}, focused ? with_alpha(kAccent, 0.4f) : Colour{0, 0, 0, 0.45f});
  next_draw_rect_outline(c, {x, y, 48, 40}, 1, focused ? kAccent : Colour{1, 1, 1, 0.2f});
}

// What the column helpers need for one frame. It holds references and a view of the focused name,
// so it must not outlive the draw call that fills it.
struct Page {
  NextCanvas& c;
  const BrowserView& browser;  // the server list the items' visibility reads
  const OpenMenu& entry;
  const lobby::LobbyView& view;
  std::optional<std::string_view> focused;
  std::int64_t now_ms = 0;

  // Without a focused item this is false for any name, since an empty optional equals no value.
  bool is(std::string_view name) const { return focused == std::optional<std::string_view>(name); }
  // The first visible item of that name.
  const Item* visible(std::string_view name) const {
    // Several items may share a name under different visibility conditions, so the search goes on
    // past hidden ones. The pointer leads into the menu's item list and is null when none is
    // visible.
    const auto& items = entry.menu->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].window.name == name && menu_item_visible(c.core, c.stats, c.content, browser, entry, i))
        return &items[i];
    return nullptr;
  }
  std::string shown(const Item& item) const { return menu_item_text_expr_untrimmed(c.core, c.stats, c.content, item); }
};

}  // namespace

// Splits a row's text at the first ": ", so "Map: Drill Yard" gives "Map" and "Drill Yard", and a
// later ": " stays in the value. Without a separator there are no parts and the caller treats the
// row as plain text. The hardcore suffix hangs on the exact label "Game Type". It also lengthens
// the value, so drawing and click testing must pass the same flag.
std::optional<std::pair<std::string, std::string>> lobby_row_parts(const MenuCore& core, const StatsStore& stats,
                                                                   const assets::ContentHandle& content,
                                                                   const Item& row, bool hardcore) {
  const std::string text = menu_item_text_expr_untrimmed(core, stats, content, row);
  const std::size_t split = text.find(": ");
  if (split == std::string::npos) return std::nullopt;
  std::pair<std::string, std::string> parts{text.substr(0, split), text.substr(split + 2)};
  if (parts.first == "Game Type" && hardcore) parts.second += " (Hardcore)";
  return parts;
}

// Tells whether a click on a settings row landed on its back arrow. Only the horizontal position
// is tested; the row passed in says which line was hit.
bool lobby_row_click_steps_back(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                const LobbyState& lobby, const Item& row, float window_x) {
  if (!row.window.name.starts_with("lobby_set_")) return false;
  const auto parts = lobby_row_parts(core, stats, content, row, lobby.hardcore);
  if (!parts) return false;
  // The canvas needs a command list, but here it serves for its scale and offset alone and the
  // list is thrown away.
  std::vector<DrawCommand> none;
  const NextCanvas c = next_canvas(core, stats, content, none, core.window_width, core.window_height);
  // Written this way round, the test also turns away a scale that is not a number, before the
  // division below.
  if (!(c.s > 0)) return false;
  const float x = (window_x - c.ox) / c.s;
  // The arrow's place depends on the value's text, so it is worked out from the same parts that
  // are drawn. The item's own rect is used here, while draw_left_column counts its rows' places
  // from their numbers; the two must agree.
  const float arrow = next_tick_row_back_arrow(c, next_canvas_rect(row.window.rect), parts->second);
  // The arrow's zone is 44 units wide, with its right end left out: an arrow at 400 takes clicks
  // from 378 up to just under 422.
  return x >= arrow - 22 && x < arrow + 22;
}

namespace {

void draw_left_column(Page& p) {
  NextCanvas& c = p.c;
  next_draw_section_header(c, 96, 192, 560, "Match settings", 4);
  std::uint32_t n = 0;
  // Stops at the first number without a visible item, so the settings rows must be numbered from 0
  // without a gap. Afterwards n is the row count, and what follows moves down 48 units for each
  // row.
  for (;; ++n) {
    const Item* row = p.visible("lobby_set_" + std::to_string(n));
    if (!row) break;
    const NextRect r{96, 226 + 48.0f * static_cast<float>(n), 560, 44};
    const bool on = p.is(row->window.name);
    if (const auto parts = lobby_row_parts(p.c.core, p.c.stats, p.c.content, *row, p.view.hardcore))
      next_draw_tick_row(c, r, parts->first, parts->second, on);
    else next_draw_list_row(c, r, p.shown(*row), on, std::nullopt);
  }
  const float fn = static_cast<float>(n);
  if (const Item* start = p.visible("lobby_start")) {
    const float y0 = 226 + 48 * fn + 14;
    next_draw_three_slice(c, {96, y0, 560, 60}, "next:panels/btn_chevron", 396, 57, 30, 80, kWhite);
    // In a locked lobby the button keeps its frame and text but loses the accent, and its text is
    // muted.
    if (!p.view.locked) {
      next_draw_ramp(c, {100, y0 + 4, 552, 52}, kAccent, p.is("lobby_start") ? 0.75f : 0.4f, 0, false);
      next_draw_solid(c, {96, y0, 4, 60}, kAccent);
    }
    next_draw_text(c, 124, y0 + 14, {32, 0.02f, 2, true}, p.shown(*start), p.view.locked ? kMuted : kText, Align::Left);
  }
  // Placed by the row count, whether or not the start button shows. With 4 rows the button runs
  // from 432 to 492 and this header stands at 532.
  const float y1 = 340 + 48 * fn;
  next_draw_section_header(c, 96, y1, 560, "Play with friends", 10);
  if (p.view.code_display) {
    next_draw_text(c, 96, y1 + 40, {13, 0.16f, 1, true}, "Lobby code", kMuted, Align::Left);
    next_draw_text(c, 226, y1 + 30, {36, 0.12f, 2, false}, *p.view.code_display, kAccent, Align::Left);
    next_draw_text(c, 96, y1 + 74, {17, 0.02f, 0, false}, "Give it to friends. It only works for this lobby.", kDim,
                   Align::Left);
  } else if (p.view.locked) {
    next_draw_text(c, 96, y1 + 40, {22, 0, 0, false}, "In " + p.view.host_name.value_or("the host") + "'s lobby",
                   kText, Align::Left);
  }
  // The controls from here down take their place from the menu item's rect and not from y1, so the
  // menu's layout has to follow the number of settings rows too.
  if (const Item* invite = p.visible("lobby_invite")) {
    const NextRect r = next_canvas_rect(invite->window.rect);
    const bool on = p.is("lobby_invite");
    next_draw_list_row(c, r, "Invite Friends", on, std::nullopt);
    const float x = r.x + r.w - (on ? 76 : 46);
    next_draw_atlas_icon(c, "next:icons_menu", 11, x + 12, r.y + r.h / 2, 24, 24, kMuted);
  }
  if (const Item* code = p.visible("ui_pm_code")) {
    const NextRect r = next_canvas_rect(code->window.rect);
    const auto& items = p.entry.menu->items;
    // The edited item is known by its index alone, so its menu and the list's bounds are checked
    // before its name is read.
    const bool editing = p.c.core.edit_menu == std::optional<std::string>(p.entry.name) &&
                         p.c.core.edit_item < items.size() && items[p.c.core.edit_item].window.name == "ui_pm_code";
    next_draw_solid(c, r, {0, 0, 0, 0.5f});
    next_draw_rect_outline(c, r, 1.5f, editing || p.is("ui_pm_code") ? kAccent : Colour{1, 1, 1, 0.2f});
    const std::string value = dvar_get(p.c.core, "ui_pm_code");
    const float cy = r.y + r.h / 2;
    if (value.empty() && !editing) {
      next_draw_text(c, r.x + 18, cy - 11, {22, 0, 0, false}, "Enter a friend's code", kDim, Align::Left);
    } else {
      // The caret is on for 500 ms and off for 500 ms: at 1200 ms the count is 2 and it shows, at
      // 1700 ms it is 3 and it doesn't. An empty field being edited comes here too, so the hint
      // gives way to the caret.
      const bool caret = editing && (p.now_ms / 500) % 2 == 0;
      next_draw_text(c, r.x + 18, cy - 13, {26, 0.12f, 2, false}, caret ? value + "_" : value, kText, Align::Left);
    }
  }
  if (const Item* join = p.visible("lobby_join")) next_draw_chevron_button(c, next_canvas_rect(join->window.rect), "Join", p.is("lobby_join"));
  if (const Item* leave = p.visible("lobby_leave"))
    next_draw_list_row(c, next_canvas_rect(leave->window.rect), p.shown(*leave), p.is("lobby_leave"), std::nullopt);
  if (!p.view.status_text.empty())
    next_draw_wrapped_text(c, 96, y1 + 164, 560, {18, 0.02f, 0, false}, p.view.status_text, kAmber, 1.3f);
}

// A column's colour: its team's, or the free-for-all gold in a match without teams.
Colour column_colour(const Page& p, std::uint8_t team) { return p.view.free_for_all ? kAmber : kTeam[team]; }

// Draws a player on this machine. The parts fill the 487-wide slot: a secondary player's row is
// 379 wide, then after gaps of 6 come the profile control at 385 and the switch control at 439,
// each 48 wide. The primary player has no profile control, so that row runs on to 433.
void draw_local_row(Page& p, std::uint8_t team, std::uint32_t slot, const lobby::roster::Local& local, float x,
                    float y) {
  NextCanvas& c = p.c;
  const std::string suffix = std::to_string(team) + "_" + std::to_string(slot);
  const bool primary = local.index == 0;
  const float w = primary ? 433 : 379;
  if (p.is("lobby_player_" + suffix)) next_draw_ramp(c, {x, y, w, 40}, kAccent, 0.3f, 0.05f, false);
  else next_draw_solid(c, {x, y, w, 40}, with_alpha(column_colour(p, team), 0.1f));
  next_draw_solid(c, {x, y, 3, 40}, column_colour(p, team));
  const bool keyboard = base::to_ascii_lower(local.device).find("keyboard") != std::string::npos;
  region_icon(c, keyboard ? TexRect{0.291f, 0.8018f, 0.4775f, 0.8984f} : TexRect{0.0557f, 0.792f, 0.2422f, 0.9092f},
              x + 27, y + 20, 37.7f, 24, kText);
  // The primary player's name comes from the stats. Others show their profile, or a guest name
  // counted from 1, so index 1 reads "Player 2 (Guest)".
  const std::string name = primary         ? combat_record::player_identity(p.c.stats)
                           : local.profile ? *local.profile
                                           : "Player " + std::to_string(local.index + 1) + " (Guest)";
  // The drawn width comes back, so the device's name can follow the player's with a gap of 10.
  const float nw = next_draw_text(c, x + 54, y + 9, kNameStyle, name, kText, Align::Left);
  next_draw_text(c, x + 64 + nw, y + 11, {18, 0.02f, 0, false}, local.device, kMuted, Align::Left);
  if (!primary) {
    const float bx = x + 385;
    square_control(c, bx, y, p.is("lobby_profile_" + suffix));
    region_icon(c, {0.7754f, 0.3193f, 0.9414f, 0.4785f}, bx + 24, y + 20, 22.94f, 22,
                local.profile ? kAccent : kMuted);
  }
  const float sx = x + 439;
  square_control(c, sx, y, p.is("lobby_switch_" + suffix));
  next_draw_arrow(c, sx + 24, y + 20, 18, team == 0 ? 0 : 2, 2.5f, kText);
}

// Draws one line of a team's column: the roster's entry when there is one, else "Add Bot" on the
// slot the menu offers, else "Open". Slots are 40 high and 43 apart.
void draw_slot(Page& p, std::uint8_t team, std::uint32_t i, std::optional<std::uint32_t> add_slot, float x) {
  NextCanvas& c = p.c;
  const float y = 466 + 43.0f * static_cast<float>(i);
  const NextRect r{x, y, 487, 40};
  const std::string suffix = std::to_string(team) + "_" + std::to_string(i);
  const auto& rows = p.view.rosters[team];
  if (i >= rows.size()) {
    // An empty add_slot equals no index, so a column has at most one "Add Bot" line. An offered
    // slot that the roster already fills never gets here.
    if (add_slot == i) {
      const bool on = p.is("lobby_add_" + suffix);
      if (on) {
        next_draw_ramp(c, r, kAccent, 0.3f, 0.05f, false);
        next_draw_rect_outline(c, {x, y, 487, 40}, 1, kAccent);
      } else {
        next_draw_rect_outline(c, {x, y, 487, 40}, 1, with_alpha(kAccent, 0.5f));
      }
      next_draw_line(c, x + 19, y + 20, x + 33, y + 20, 2.5f, kAccent);
      next_draw_line(c, x + 26, y + 13, x + 26, y + 27, 2.5f, kAccent);
      next_draw_text(c, x + 54, y + 9, kNameStyle, "Add Bot", on ? kText : kMuted, Align::Left);
    } else {
      next_draw_rect_outline(c, {x, y, 487, 40}, 1, {1, 1, 1, 0.05f});
      next_draw_text(c, x + 54, y + 10.5f, {19, 0.01f, 1, false}, "Open", kDim, Align::Left);
    }
    return;
  }
  std::visit(
      [&](const auto& row) {
        using T = std::decay_t<decltype(row)>;
        if constexpr (std::is_same_v<T, lobby::roster::You>) {
          next_draw_solid(c, r, with_alpha(column_colour(p, team), 0.12f));
          next_draw_solid(c, {x, y, 3, 40}, column_colour(p, team));
          const float nx = next_draw_member_rank(c, r, row.rank, row.prestige);
          next_draw_text(c, nx, y + 9, kNameStyle, row.name, kText, Align::Left);
          row_tag(c, x, y, "You", kAccent, kAccent);
        } else if constexpr (std::is_same_v<T, lobby::roster::Member>) {
          next_draw_solid(c, r, kRowFill);
          const float nx = next_draw_member_rank(c, r, row.rank, row.prestige);
          next_draw_text(c, nx, y + 9, kNameStyle, row.name, kText, Align::Left);
          if (row.host) region_icon(c, {0.7676f, 0.7803f, 0.9502f, 0.918f}, x + 459, y + 20, 31.83f, 24, kAmber);
        } else if constexpr (std::is_same_v<T, lobby::roster::Bot>) {
          const bool on = p.is("lobby_bot_" + suffix);
          if (on) next_draw_ramp(c, r, kRed, 0.25f, 0.03f, false);
          else next_draw_solid(c, r, kRowFill);
          region_icon(c, {0.5342f, 0.7598f, 0.7109f, 0.918f}, x + 26, y + 20, 24.57f, 22, kMuted);
          next_draw_text(c, x + 54, y + 9, kNameStyle, row.name, kMuted, Align::Left);
          // "Remove" takes the place of the tag, as both stand at the right end of the row.
          if (on) next_draw_text(c, x + 473, y + 13.5f, kTagStyle, "Remove", kRed, Align::Right);
          else row_tag(c, x, y, "Bot", {1, 1, 1, 0.2f}, kMuted);
        } else {
          // Takes whatever the branches above leave, which must fit draw_local_row's local player;
          // a new kind of roster row needs its own branch before this one.
          draw_local_row(p, team, i, row, x, y);
        }
      },
      rows[i]);
}

void draw_right_column(Page& p) {
  NextCanvas& c = p.c;
  const lobby::LobbyView& v = p.view;
  next_draw_solid(c, {826, 192, 998, 196}, kPanelFill);
  // Shows the middle band of the map's picture. Seen as 4:3, a picture fills this 998 x 196 box
  // unstretched with (4/3) / (998/196) = 0.2619 of its height, which is the span from 0.36907 to
  // 0.63093.
  next_draw_image_region(c, {826, 192, 998, 196}, draw::map_picture(draw::kLoadscreenPicture, v.map_key), {0, 0.36907f, 1, 0.63093f}, kWhite);
  next_draw_ramp(c, {826, 192, 998, 196}, kShade, 0.95f, 0.15f, false);
  next_draw_nine_slice(c, {820, 186, 1010, 208}, "next:panels/frame_big", 569, 256, 84, 1, kWhite);
  std::string summary;
  // Joins the values of settings rows 1 to 3 and leaves out row 0.
  for (const std::string& part : lobby_settings_summary(p.c.core, p.c.stats, p.c.content, p.browser, p.entry, 1, 3))
    summary += (summary.empty() ? "" : "  \u00b7  ") + part;
  next_draw_text(c, 862, 226, {16, 0.2f, 1, true}, summary, kAccent, Align::Left);
  next_draw_text(c, 862, 254, {76, 0.02f, 2, true}, v.map_title, kText, Align::Left);
  if (!v.locked) next_draw_text(c, 862, 344, {18, 0.02f, 0, false}, "Select Map to change it.", kMuted, Align::Left);
  const float slots = static_cast<float>(v.setting_rows);
  // The slots begin 68 units below the panel's top, and the rest is room for the help line under
  // them. With 6 rows the panel is 360 high and ends at 758, the last slot ends at 721 and the
  // help line starts at 726.
  const float h = 43 * slots + 102;
  next_draw_solid(c, {810, 398, 1030, h}, kPanel);
  next_draw_solid(c, {810, 398, 1030, 1}, kRule);
  next_draw_solid(c, {810, 397 + h, 1030, 1}, kRule);
  next_draw_solid(c, {810, 399, 1, h - 2}, kRule);
  next_draw_solid(c, {1839, 399, 1, h - 2}, kRule);
  for (std::uint8_t team = 0; team < 2; ++team) {
    // A column is 487 wide with a gap of 24, so the second starts at 1337 and ends at 1824, level
    // with the rule under the page's heading.
    const float x = 826 + 511.0f * team;
    if (v.free_for_all) {
      // One list of players over both columns: its name and its count once.
      if (team == 0) {
        next_draw_solid(c, {x, 414, 4, 40}, kAmber);
        next_draw_text(c, x + 16, 414, {40, 0.02f, 2, true}, "Free-for-all", kText, Align::Left);
      } else {
        next_draw_text(c, x + 487, 420, {28, 0, 1, false},
                       std::to_string(v.rosters[0].size() + v.rosters[1].size()) + "/" +
                           std::to_string(2 * v.setting_rows),
                       kMuted, Align::Right);
      }
    } else {
      next_draw_solid(c, {x, 414, 4, 40}, kTeam[team]);
      next_draw_image(c, {x + 16, 416, 36, 36}, std::string(v.team_icons[team]), kWhite);
      // The first team's name keeps its first letter and has the rest lowered, so "MARINES" would
      // read "Marines". The second is a fixed text, whose inner capital that step would lose.
      std::string name = team == 1 ? std::string("OpFor") : std::string(v.team_names[0]);
      if (team == 0 && name.size() > 1) name = name.substr(0, 1) + base::to_ascii_lower(name.substr(1));
      next_draw_text(c, x + 62, 414, {40, 0.02f, 2, true}, name, kText, Align::Left);
      next_draw_text(c, x + 487, 420, {28, 0, 1, false},
                     std::to_string(v.rosters[team].size()) + "/" + std::to_string(v.setting_rows), kMuted,
                     Align::Right);
    }
    // One menu item serves both columns: its button appears in the column of the team the player
    // is not on, and not at all in a free-for-all.
    if (team != v.own_team && !v.free_for_all)
      if (const Item* join = p.visible("lobby_join_team")) {
        const float bx = x + 257;
        const bool on = p.is("lobby_join_team");
        next_draw_solid(c, {bx, 416, 160, 36}, on ? with_alpha(kAccent, 0.35f) : Colour{0, 0, 0, 0.45f});
        const Colour edge = on ? kAccent : Colour{1, 1, 1, 0.2f};
        next_draw_solid(c, {bx, 416, 160, 1.5f}, edge);
        next_draw_solid(c, {bx, 450.5f, 160, 1.5f}, edge);
        next_draw_solid(c, {bx, 417.5f, 1.5f, 33}, edge);
        next_draw_solid(c, {bx + 158.5f, 417.5f, 1.5f, 33}, edge);
        // The label follows the item's text: "all" anywhere in it, in any case, gives "All Join".
        const bool all = base::to_ascii_lower(p.shown(*join)).find("all") != std::string::npos;
        next_draw_text(c, bx + 80, 424, {20, 0.01f, 1, false}, all ? "All Join" : "Join", kText, Align::Centre);
      }
    // Found once a column, as the search runs through the menu's items.
    const std::optional<std::uint32_t> add = lobby_add_slot(*p.entry.menu, team);
    // The settings' row count bounds the column, so roster entries past it get no line.
    for (std::uint32_t i = 0; i < v.setting_rows; ++i) draw_slot(p, team, i, add, x);
  }
}

}  // namespace

float next_page_fade(std::int64_t now_ms, std::int64_t opened_ms) {
  // INT64_MIN stands for no opening time and means fully shown. It has to be caught first, since
  // subtracting it could overflow.
  if (opened_ms == INT64_MIN) return 1;
  const double t = static_cast<double>(std::max<std::int64_t>(now_ms - opened_ms, 0));
  // Fades in over 180 ms, fast at first and then slowing: at 90 ms e is 0.5 and the result 1 -
  // 0.125 = 0.875. A clock behind the opening time counts as 0 ms.
  const double e = 1 - std::min(t / 180.0, 1.0);
  return static_cast<float>(1 - e * e * e);
}

// Gives the values in order of row number, not of the menu's items. Numbers without a visible item
// are skipped, so the result can be shorter than the range. `last` must be below UINT32_MAX, or
// the counter would wrap and the loop not end.
std::vector<std::string> lobby_settings_summary(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, const BrowserView& browser,
                                                const OpenMenu& entry, std::uint32_t first, std::uint32_t last) {
  std::vector<std::string> out;
  const auto& items = entry.menu->items;
  for (std::uint32_t k = first; k <= last; ++k) {
    const std::string name = "lobby_set_" + std::to_string(k);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].window.name != name || !menu_item_visible(core, stats, content, browser, entry, i)) continue;
      const std::string text = menu_item_text_expr_untrimmed(core, stats, content, items[i]);
      const std::size_t split = text.find(": ");
      out.push_back(split == std::string::npos ? text : text.substr(split + 2));
      break;
    }
  }
  return out;
}

// Reads the slot from the first item named for this team's add button, so "lobby_add_1_3" gives 3
// for team 1. Visibility is not looked at.
std::optional<std::uint32_t> lobby_add_slot(const Menu& menu, std::uint8_t team) {
  const std::string prefix = "lobby_add_" + std::to_string(team) + "_";
  for (const Item& item : menu.items) {
    std::string_view rest = item.window.name;
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    // One plus sign is let through, so "+3" counts as 3; after it only digits pass, which rules
    // out "-1", "3x" and an empty rest. A number beyond 32 bits is passed over and the search goes
    // on.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    if (const auto n = base::parse_u64(rest); n && *n <= UINT32_MAX) return static_cast<std::uint32_t>(*n);
  }
  return std::nullopt;
}

// Ranks count from 0 and show from 1, so rank 0 reads "1". Returns where the name starts, 82 units
// into the slot.
float next_draw_member_rank(NextCanvas& c, const NextRect& slot, std::int32_t rank, std::int32_t prestige) {
  next_draw_image(c, {slot.x + 12, slot.y + 7, 26, 26}, hud::rank_icon_name(c.content, rank, prestige), kWhite);
  next_draw_text(c, slot.x + 46, slot.y + 13.5f, kTagStyle, std::to_string(rank + 1), kMuted, Align::Left);
  return slot.x + 82;
}

void draw_next_lobby_from(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<DrawCommand>& list, const lobby::LobbyView& view, std::int64_t now_ms) {
  if (!entry.menu || entry.menu->window.name != "next_lobby") return;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  // Drawn before the fade is set on the canvas, so the backdrop stands at once while the page
  // fades in over it.
  next_draw_image_backdrop(c, "next:bg_lobby", 0.85f);
  const float a = next_page_fade(now_ms, ui.front_end.next_opened.lobby);
  c.alpha = a;
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  next_draw_text(c, 118, 56, {16, 0.2f, 1, true}, "Play", kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, view.is_public ? "Public Match" : "Private Match", kText,
                 Align::Left);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);
  Page page{c, ui.browser, entry, view, next_focused_name(ui.core, entry), now_ms};
  // The columns slide in from either side as the page fades: at a fade of 0.875 the left one is
  // still 2.5 units to the left and the right one 2.5 to the right. The shift goes back to 0
  // afterwards so that the help line and footer stay put.
  c.dx = -20 * (1 - a);
  draw_left_column(page);
  c.dx = 20 * (1 - a);
  draw_right_column(page);
  c.dx = 0;
  const char* help = view.locked         ? "The host picks the settings."
                     : view.split_screen ? "Select a player to change their controller, the arrow to switch their team."
                                         : "Select a bot to remove it.";
  next_draw_text(c, 826, 43.0f * static_cast<float>(view.setting_rows) + 468, {17, 0.02f, 0, false}, help, kDim,
                 Align::Left);
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Leave"}}};
  next_draw_standard_footer(c, entry, prompts);
}

void draw_next_lobby(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                     std::vector<DrawCommand>& list) {
  // Checked here as well as in the function below, so that no lobby view is built for another
  // menu.
  if (!entry.menu || entry.menu->window.name != "next_lobby") return;
  draw_next_lobby_from(ui, entry, width, height, list,
                       lobby::lobby_view_build(ui.stats, ui.content.content, ui.lobby.lobby, ui.local),
                       next_now_ms(ui.core));
}

}  // namespace ui::frontend
