// The colour picker: its items and their commands, the pick state read
// from the settings (wrapped hue, clamped shade and light), the markers and
// the focus brackets.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/color.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using testing_support::fixed_font_state;
using testing_support::quads_of;

TEST(ColourPickerMenu, CellsStripDoneAndBack) {
  const Menu m = build_color_picker_items();
  EXPECT_EQ(m.window.name, "next_camo_color");
  EXPECT_TRUE(m.full_screen);
  // Indexes 0 to 120 are the grid, 121 to 156 the hue strip, 157 is Done and 158 is Back. The
  // checks below rely on this order.
  ASSERT_EQ(m.items.size(), 121u + 36 + 2);
  const auto& first = m.items[0];
  EXPECT_EQ(first.window.name, "sv_0_0");
  EXPECT_EQ(first.action, "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorSV 0 0 ;");
  // Sizes and positions are float products, so they match within a thousandth; the alignments must
  // match exactly.
  auto near = [](const gen::Rect& a, const gen::Rect& b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.w - b.w) < 1e-3f &&
           std::fabs(a.h - b.h) < 1e-3f && a.horz_align == b.horz_align && a.vert_align == b.vert_align;
  };
  // No shade and no light is the bottom-left cell, ten cells below the grid's top edge.
  EXPECT_TRUE(near(first.window.rect, next_item_rect({96, 226 + 54.545456f * 10, 54.545456f, 54.545456f})));
  const auto& top_right = m.items[120];
  EXPECT_EQ(top_right.window.name, "sv_100_100");
  EXPECT_TRUE(near(top_right.window.rect, next_item_rect({96 + 54.545456f * 10, 226, 54.545456f, 54.545456f})));
  EXPECT_EQ(m.items[121 + 35].window.name, "hue_350");
  EXPECT_EQ(m.items[121 + 35].action, "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorHue 350 ;");
  EXPECT_EQ(m.items[157].window.name, "color_done");
  EXPECT_EQ(m.items[158].window.name, "cac_back");
  EXPECT_EQ(m.items[158].action, m.on_esc);
  EXPECT_EQ(m.on_esc, "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColorCancel ;");
  for (const auto& i : m.items) {
    EXPECT_EQ(i.item_type, 1) << i.window.name;
    // Holds for Back as well only because the builder clears the focus script that item comes
    // with.
    EXPECT_TRUE(i.on_focus.empty() && i.mouse_enter.empty()) << i.window.name;
    EXPECT_FALSE(i.action.ends_with(' ')) << i.window.name;
  }
}

// The settings are text. Hue wraps (720 to 0, -30 to 330), while shade and light clamp (150 to 1,
// -5 to 0). Text that isn't a finite number reads as 0, so "inf" gives 0 and not the upper limit.
TEST(ColourPicker, PickStateFromTheSettings) {
  struct Case {
    const char *h, *s, *v;
    float want_h, want_s, want_v;
  } cases[] = {{"360", "50", "50", 0, 0.5f, 0.5f},  {"720", "150", "-5", 0, 1, 0},
               {"-30", "0", "100", 330, 0, 1},      {"nan", "x", "inf", 0, 0, 0},
               {"355", "45", "100", 355, 0.45f, 1}};
  // One state serves all the cases. Each case sets all three settings, so nothing carries over
  // from the one before.
  UiRecords ui = fixed_font_state();
  for (const Case& c : cases) {
    dvar_set(ui.core, ui.stats, "ccamo_pick_h", c.h);
    dvar_set(ui.core, ui.stats, "ccamo_pick_s", c.s);
    dvar_set(ui.core, ui.stats, "ccamo_pick_v", c.v);
    const PickState p = ccamo_pick_state(ui.core);
    EXPECT_FLOAT_EQ(p.h, c.want_h) << c.h;
    EXPECT_FLOAT_EQ(p.s, c.want_s) << c.s;
    EXPECT_FLOAT_EQ(p.v, c.want_v) << c.v;
  }
  // 0.45 rounds to column 5, hue 355 to strip cell 0.
  const PickMarkers m = pick_markers(ccamo_pick_state(ui.core));
  // The settings still hold the last case of the table (355, 45, 100), so a case added after it
  // would change these three results.
  EXPECT_EQ(m.column, 5);
  EXPECT_EQ(m.row, 10);
  EXPECT_EQ(m.hue_cell, 0);
}

// Pure red shows up a swapped byte order, which a grey would hide. In the second half shade stays
// at 100 from before: with no light the colour is black at any hue.
TEST(ColourPicker, ColourBytesAndTheirText) {
  UiRecords ui = fixed_font_state();
  dvar_set(ui.core, ui.stats, "ccamo_pick_h", "0");
  dvar_set(ui.core, ui.stats, "ccamo_pick_s", "100");
  dvar_set(ui.core, ui.stats, "ccamo_pick_v", "100");
  EXPECT_EQ(pick_hex(ccamo_pick_state(ui.core)), "#FF0000");
  dvar_set(ui.core, ui.stats, "ccamo_pick_h", "200");
  dvar_set(ui.core, ui.stats, "ccamo_pick_v", "0");
  EXPECT_EQ(pick_hex(ccamo_pick_state(ui.core)), "#000000");
}

TEST(ColourPicker, FocusBracketsSitOnTheFocusedCell) {
  UiRecords ui = fixed_font_state();
  auto menu = std::make_shared<const Menu>(build_color_picker_items());
  OpenMenu e;
  e.name = "next_camo_color";
  e.menu = menu;
  e.item_visible.assign(menu->items.size(), true);
  ui.core.open.push_back(e);
  // Focuses the named item, paints the page and returns where the first bracket arm was drawn, or
  // nothing if there is none. It captures the menu pointer by reference, so a later assignment to
  // that pointer changes where names are looked up.
  auto brackets_at = [&](std::string_view item) -> std::optional<std::pair<float, float>> {
    for (std::size_t i = 0; i < menu->items.size(); ++i)
      if (menu->items[i].window.name == item) ui.core.focus_item = i;
    ui.core.focus_menu = "next_camo_color";
    std::vector<DrawCommand> list;
    draw_next_color_picker(ui.core, ui.stats, ui.content.content, ui.core.open.back(), 1920, 1080, list);
    // The brackets' arms are accent-green solids 10 by 3; the first is the top-left one.
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.colour == kAccent && q.w == 10 && q.h == 3) return std::pair{q.x, q.y};
    return std::nullopt;
  };
  const auto cell = brackets_at("sv_100_0");  // full shade, no light: the bottom-right cell
  ASSERT_TRUE(cell);
  // 96 + 545.45 - 5 is 636.45. The drawn quads sit on whole units, so 636 is expected.
  EXPECT_EQ(cell->first, std::round(96 + 54.545456f * 10 - 5));
  EXPECT_EQ(cell->second, std::round(226 + 54.545456f * 10 - 5));
  const auto hue = brackets_at("hue_120");
  ASSERT_TRUE(hue);
  // Cell 12 starts 200 units down the strip, so the brackets begin at 226 + 200 - 5 = 421.
  EXPECT_EQ(hue->second, std::round(226 + 16.666666f * 12 - 5));
  // Done has neither name prefix. This also shows that nothing else on the page draws an accent
  // solid of 10 by 3, which the search would mistake for a bracket.
  EXPECT_FALSE(brackets_at("color_done"));

  // An item named "hue_" and a letter: no brackets.
  auto odd = std::make_shared<Menu>(*menu);
  // Item 121 is the first hue cell. Both the open entry and the captured pointer must be switched
  // to the changed copy: the painter reads the first, the name search the second.
  odd->items[121].window.name = "hue_x";
  ui.core.open.back().menu = odd;
  menu = odd;
  EXPECT_FALSE(brackets_at("hue_x"));
  // Another menu's entry paints nothing.
  auto other = std::make_shared<Menu>();
  // The entry is still called "next_camo_color"; the painter goes by the name inside the menu and
  // returns before it draws anything.
  other->window.name = "next_lobby";
  ui.core.open.back().menu = other;
  std::vector<DrawCommand> list;
  draw_next_color_picker(ui.core, ui.stats, ui.content.content, ui.core.open.back(), 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ui::frontend
