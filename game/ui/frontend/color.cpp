/*
 * Builds the colour picker's menu and paints its page, two separate jobs tied together by the same
 * cell sizes, origins and item names. The items carry no colour state: each one sends a script
 * command with the value of its cell. The painter reads the pick from the settings on each call,
 * draws the grid and the hue strip from it, and puts markers on the nearest cells. It also parses
 * the focused item's name back into a cell to place the focus brackets, so a change to the names
 * or the geometry in the builder has to be made in the painter too.
 */
#include "game/ui/frontend/color.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

// Eleven cells, for 0 to 100 in steps of 10, fill 600 units: 600 / 11. The frame around the grid
// is drawn for exactly that size.
constexpr float kCell = 54.545456f;
// The 36 hue cells fill the same 600 units as the grid, 600 / 36, so the strip and the grid end on
// one line.
constexpr float kHueCell = 16.666666f;
// Shared by Escape and the Back item, so both ways out send the same command.
constexpr std::string_view kCancel = "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorCancel ;";

// The live camo editor's design and preview slot.
constexpr std::uint64_t kEditedCamo = 308;
constexpr std::uint32_t kPreviewId = 2101;

// Red is the lowest byte, then green, then blue. Bits above the 24th are ignored and alpha is
// always 1: 0x0000FF gives pure red, not blue.
Colour byte_colour(std::uint32_t packed) {
  return {static_cast<float>(packed & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
          static_cast<float>((packed >> 16) & 0xFF) / 255.0f, 1};
}
Colour hsv_colour(float h, float s, float v) { return byte_colour(camos::hsv_to_rgb(h, s, v)); }

// The action is assigned after the template has run, so it is the one that stays whatever the
// template fills in.
Item picker_item(std::string_view name, const NextRect& rect, std::string_view text, std::string action) {
  Item it;
  it.item_type = 1;
  it = next_item_from_template(std::move(it), rect, name, text);
  it.action = std::move(action);
  return it;
}

// Black and text-colour rings around a marked rectangle.
void marker(NextCanvas& c, const NextRect& m) {
  // The black ring lies wholly outside the rectangle, 3 units wide. The text-colour ring comes
  // after it and straddles the edge by one unit on each side, so 2 units of black remain visible
  // around it.
  const Colour black{0, 0, 0, 1};
  next_draw_solid(c, {m.x - 3, m.y - 3, m.w + 6, 3}, black);
  next_draw_solid(c, {m.x - 3, m.y + m.h, m.w + 6, 3}, black);
  next_draw_solid(c, {m.x - 3, m.y, 3, m.h}, black);
  next_draw_solid(c, {m.x + m.w, m.y, 3, m.h}, black);
  next_draw_solid(c, {m.x - 1, m.y - 1, m.w + 2, 2}, kText);
  next_draw_solid(c, {m.x - 1, m.y + m.h - 1, m.w + 2, 2}, kText);
  next_draw_solid(c, {m.x - 1, m.y + 1, 2, m.h - 2}, kText);
  next_draw_solid(c, {m.x + m.w - 1, m.y + 1, 2, m.h - 2}, kText);
}

// Callers pass the top and bottom strips at full width and the side strips only between them. The
// strips are translucent, so an overlap would show as a brighter corner.
void frame4(NextCanvas& c, const NextRect (&parts)[4]) {
  for (const NextRect& r : parts) next_draw_solid(c, r, {1, 1, 1, 0.2f});
}


}  // namespace

// Only repacks the result into named bytes; the wrapping and clamping of the settings happen in
// the camos function.
PickState ccamo_pick_state(const MenuCore& core) {
  const camos::ColourPick c = camos::ccamo_pick_state(core);
  return {c.row, c.h, c.s, c.v, c.colour[0], c.colour[1], c.colour[2]};
}

std::string pick_hex(const PickState& p) { return fmt::format("#{:02X}{:02X}{:02X}", p.r, p.g, p.b); }

// Rounds to the nearest cell: shade 0.24 gives 2.4 and so column 2. The hue needs the modulo
// because the strip is a circle: 357 gives 35.7, rounds to 36 and wraps to cell 0, where it would
// otherwise sit below the strip.
PickMarkers pick_markers(const PickState& p) {
  return {static_cast<std::int64_t>(std::round(p.s * 100 / 10)), static_cast<std::int64_t>(std::round(p.v * 100 / 10)),
          static_cast<std::int64_t>(std::round(p.h / 10)) % 36};
}

Menu build_color_picker_items() {
  Menu menu;
  menu.window.name = "next_camo_color";
  menu.full_screen = true;
  menu.on_esc = std::string(kCancel);
  // Shade grows to the right and light grows upwards, hence the 10 - b / 10. "sv_30_70" sits in
  // column 3 and in the third row below the top one. The inner loop runs over light, so an item's
  // index is 11 * (a / 10) + b / 10.
  for (int a = 0; a <= 100; a += 10)
    for (int b = 0; b <= 100; b += 10)
      menu.items.push_back(picker_item(fmt::format("sv_{}_{}", a, b),
                                       {96 + kCell * a / 10, 226 + kCell * (10 - b / 10), kCell, kCell}, "",
                                       fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorSV {} {} ;", a, b)));
  // Stops at 350 because 360 is the same hue as 0. "hue_120" is cell 12, 200 units below the top
  // of the strip.
  for (int n = 0; n <= 350; n += 10)
    menu.items.push_back(picker_item(fmt::format("hue_{}", n), {760, 226 + kHueCell * n / 10, 64, kHueCell}, "",
                                     fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorHue {} ;", n)));
  menu.items.push_back(picker_item("color_done", {890, 772, 934, 54}, "Done",
                                   "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorDone ;"));
  // Takes the first cell as its model, so it has to come after the loops have filled the list.
  Item back = next_back_item(menu.items.front(), kCancel);
  back.on_focus.clear();  // the picker's items carry no script but their action
  menu.items.push_back(std::move(back));
  return menu;
}

void draw_next_color_picker(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_camo_color") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_loadout_backdrop(c);
  // Read once, so the header, grid, markers and panel of one frame all show the same colour.
  const PickState p = ccamo_pick_state(core);
  next_draw_standard_header(c, "Custom Camos  /  Camo Editor", "Colour " + std::to_string(p.row));
  const std::optional<std::string_view> focused = next_focused_name(core, entry);

  next_draw_label_divider(c, 96, 192, 600, "Shade");
  // The whole grid is painted in the picked hue, so a new hue recolours every cell. The top-left
  // cell, with no shade and full light, is white at any hue.
  for (int i = 0; i <= 10; ++i)
    for (int k = 0; k <= 10; ++k)
      next_draw_solid(c, {96 + kCell * i, 226 + kCell * (10 - k), kCell, kCell},
                      hsv_colour(p.h, static_cast<float>(i) / 10, static_cast<float>(k) / 10));
  frame4(c, {{94, 224, 604, 2}, {94, 826, 604, 2}, {94, 226, 2, 600}, {696, 226, 2, 600}});
  next_draw_text(c, 792, 192, {16, 0.2f, 1, true}, "Hue", kMuted, Align::Centre);
  // Always at full shade and light, so the strip stays readable when the picked colour is dark or
  // grey.
  for (int j = 0; j < 36; ++j)
    next_draw_solid(c, {760, 226 + kHueCell * j, 64, kHueCell}, hsv_colour(10.0f * j, 1, 1));
  frame4(c, {{758, 224, 68, 2}, {758, 826, 68, 2}, {758, 226, 2, 600}, {824, 226, 2, 600}});

  // Markers follow the cells so that neighbouring cells don't cover their rings. They snap to a
  // cell, while the panel on the right prints the unsnapped values.
  const PickMarkers m = pick_markers(p);
  marker(c, {96 + kCell * m.column, 226 + kCell * (10 - m.row), kCell, kCell});
  marker(c, {760, 226 + kHueCell * m.hue_cell, 64, kHueCell});

  // "sv_30_70" splits at the second underscore into 30 and 70, giving column 3 and row 10 - 7 = 3.
  // A part that doesn't parse counts as 0. The brackets stand 5 units outside the cell, so their
  // box is the cell size plus 10.
  if (focused && focused->starts_with("sv_")) {
    const std::string_view rest = focused->substr(3);
    const auto us = rest.find('_');
    const auto a = base::parse_i64(rest.substr(0, us)).value_or(0);
    const auto b = us == std::string_view::npos ? 0 : base::parse_i64(rest.substr(us + 1)).value_or(0);
    next_draw_corner_brackets(
        c, {96 + kCell * static_cast<float>(a / 10) - 5, 226 + kCell * static_cast<float>(10 - b / 10) - 5, 64.545456f, 64.545456f},
        10, 3, kAccent);
  } else if (focused && focused->starts_with("hue_")) {
    // Unlike the grid branch, a name without a readable number draws no brackets at all.
    if (const auto n = base::parse_i64(focused->substr(4)))
      next_draw_corner_brackets(c, {755, 226 + kHueCell * static_cast<float>(*n / 10) - 5, 74, 26.666666f}, 10, 3,
                                kAccent);
  }

  next_draw_frame_panel(c, {890, 226, 934, 520}, 70, 1);
  // The preview gets the full spec, but the table lookup only the part before the first colon.
  // Without a colon, find returns npos and substr keeps the whole string.
  const std::string spec = camos::ccamo_preview_target(core, stats, content).weapon;
  const std::string gun = spec.substr(0, spec.find(':'));
  next_draw_preview(c, {930, 250, 854, 300}, kPreviewId, spec, kEditedCamo,
                    ui_table_lookup(*content, "mp/statstable.csv", 4, gun, 6));
  next_draw_nine_slice(c, {930, 576, 120, 120}, "next:panels/box_square", 130, 126, 30, 0.923077f, kWhite);
  next_draw_solid(c, {940, 586, 100, 100},
                  {static_cast<float>(p.r) / 255, static_cast<float>(p.g) / 255, static_cast<float>(p.b) / 255, 1});
  next_draw_text(c, 1074, 582, {36, 0.02f, 2, true}, "Colour " + std::to_string(p.row), kText, Align::Left);
  next_draw_text(c, 1074, 628, {22, 0, 0, false}, pick_hex(p), kMuted, Align::Left);
  next_draw_text(c, 1074, 660, {18, 0.02f, 0, false},
                 fmt::format("Hue {:.0f}\u00b0  \u00b7  Shade {:.0f}%  \u00b7  Light {:.0f}%", p.h, p.s * 100, p.v * 100),
                 kDim, Align::Left);
  // The rectangle repeats that of the "color_done" item. With nothing focused the optional is
  // empty and compares unequal.
  next_draw_chevron_button(c, {890, 772, 934, 54}, "Done", focused == std::optional<std::string_view>("color_done"));
  const Prompt prompts[] = {{0, "Pick"}, {1, "Cancel"}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::frontend
