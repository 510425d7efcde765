/*
 * Builds small menus in memory, draws them and checks the resulting commands by kind, order, place
 * and colour. Most tests share a fixture that holds one menu, registered as "m", which they edit
 * before opening it. Some draw through the fixture's helper; those that need focus, settings or
 * server rows set up the UI state themselves and call the drawing function directly. One test goes
 * through the whole draw pass instead, to cover what is drawn besides the menu's own window and
 * items.
 */
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/menu_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/draw/draw_list.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {
namespace {

using drelk::zone::generic::ExprString;
using drelk::zone::generic::Font;
using drelk::zone::generic::Item;
using drelk::zone::generic::Multi;

constexpr Colour kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1}, kFocus{0, 1, 0, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};

// An enabled item at x 100, 200 wide and 20 high, with text 24 pixels tall at 640x480. Its type
// and action each make it eligible for the focus colour.
Item text_item(std::string text, float y) {
  Item i;
  i.window.dynamic_flags = 4;
  i.window.rect = {100, y, 200, 20, 0, 0};
  i.window.fore_color = kWhite;
  i.item_type = 1;
  i.action = "play x";
  i.text = std::move(text);
  i.text_scale = 0.5f;
  return i;
}

// The content and the fixture share one menu object, so changes made through `menu` reach the next
// menu opened. Its filled window makes one Fill the first command whenever the menu is shown.
struct DrawFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  UiRecords state;
  DrawFixture() {
    menu->window.rect = {0, 0, 640, 480, 0, 0};
    menu->window.style = 1;
    menu->window.back_color = {0, 0, 0.5f, 1};
    menu->focus_color = kFocus;
    menu->disable_color = kGrey;
    content->menus["m"] = menu;
    content->localized["MENU_YES"] = "Yes";
  }
  // Starts from new records on every call, so focus or settings put into `state` beforehand are
  // lost. The default placement has scale 1, which keeps menu units equal to pixels.
  std::vector<DrawCommand> draw(ScreenPlacement p = screen_placement(640, 480), bool* shown = nullptr) {
    state = ui_records_new(content, {}, {});
    dvar_set(state.core, state.stats, "ui_menustyle",
             "classic");  // the menu as loaded (the new style restyles small popups)
    menu_open(state, "m");
    std::vector<DrawCommand> out;
    bool s = menu_draw_open_menu(state.core, state.stats, state.content.content, state.browser, state.core.open.back(),
                                 p, out);
    if (shown) *shown = s;
    return out;
  }
};

TEST(MenuDraw, WindowsBordersAndTexts) {
  DrawFixture f;
  Item boxed = text_item("Play", 100);
  boxed.window.style = 1;
  boxed.window.back_color = kRed;
  boxed.window.border = 1;
  boxed.window.border_size = 2;
  boxed.window.border_color = kWhite;
  boxed.text_align_mode = 8;  // vertically centred
  f.menu->items = {boxed};
  auto out = f.draw(screen_placement(1280, 960));  // scale 2
  // The menu's fill, the item's fill, four border edges and one text. No font is loaded, and the
  // text command must come all the same.
  ASSERT_EQ(out.size(), 7u);
  const auto& back = std::get<Fill>(out[0]);
  EXPECT_EQ(back.w, 1280.0f);
  const auto& item = std::get<Fill>(out[1]);
  EXPECT_EQ(item.colour, kRed);
  EXPECT_EQ((std::array<float, 4>{item.x, item.y, item.w, item.h}), (std::array<float, 4>{200, 200, 400, 40}));
  const auto& top = std::get<Fill>(out[2]);
  // Edges come in the order top, bottom, left, right, so index 5 is the right one.
  const auto& right = std::get<Fill>(out[5]);
  EXPECT_EQ(top.h, 4.0f);
  // The item spans 200 to 600 and the border is 2 units at scale 2, so the right edge starts at
  // 600 - 4.
  EXPECT_EQ(right.x, 596.0f);
  const auto& text = std::get<Text>(out[6]);
  EXPECT_EQ(text.text, "Play");
  EXPECT_EQ(text.x, 200.0f);
  // A text scale of 0.5 at scale 2 is 48 pixels, taller than the 40-pixel item, so the baseline
  // falls 4 pixels below its bottom edge.
  EXPECT_EQ(text.y, 200.0f + (40.0f + 48.0f) / 2);
  EXPECT_EQ(text.colour, kWhite);
}

TEST(MenuDraw, TextColoursAndValues) {
  DrawFixture f;
  Item focused = text_item("Focused", 0);
  Item disabled = text_item("Off", 30);
  // Nothing sets "ui_on" to "1", so the enabling test fails and the item takes the disabled
  // colour.
  disabled.dvar_test = "ui_on";
  disabled.enable_dvar = "1";
  disabled.dvar_flags = 1;
  // Spaces rather than an empty label, to show that the label is trimmed before it is judged
  // blank.
  Item yes = text_item("  ", 60);
  yes.item_type = 11;
  yes.dvar = "ui_flag";
  Item multi = text_item("Mode", 90);
  multi.item_type = 12;
  multi.dvar = "ui_mode";
  // The labels come first, then the text values they stand for; the final flag selects matching by
  // text.
  multi.type_data = Multi{{"First", "Second"}, {"a", "b"}, {}, true};
  Item faded = text_item("Faded", 120);
  // Text that isn't a number gives an alpha of 0. The command is still added, only fully
  // transparent, so five texts are expected below.
  faded.forecolor_a_exp = {ExprString{"junk"}};
  f.menu->items = {focused, disabled, yes, multi, faded};
  // Set up by hand because the fixture's helper would replace the state and with it the focus and
  // settings made here.
  f.state = ui_records_new(f.content, {}, {});
  auto p = screen_placement(640, 480);
  menu_open(f.state, "m");
  dvar_set(f.state.core, f.state.stats, "ui_flag", "1");
  dvar_set(f.state.core, f.state.stats, "ui_mode", "zzz");
  f.state.core.focus_menu = "m";
  f.state.core.focus_item = 0;
  std::vector<DrawCommand> out;
  ASSERT_TRUE(menu_draw_open_menu(f.state.core, f.state.stats, f.state.content.content, f.state.browser,
                                  f.state.core.open.back(), p, out));
  std::vector<Text> texts;
  for (const auto& c : out)
    if (auto* t = std::get_if<Text>(&c)) texts.push_back(*t);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].colour, kFocus);
  EXPECT_EQ(texts[1].colour, kGrey);
  EXPECT_EQ(texts[2].text, "Yes") << "a blank label shows the value alone";
  EXPECT_EQ(texts[3].text, "Mode First") << "no matching value: the first label";
  EXPECT_EQ(texts[4].colour[3], 0.0f);
}

TEST(MenuDraw, HiddenMenuAddsNothingAndTextsAreLaidOutWithTheFont) {
  DrawFixture f;
  // The text "0" counts as false, while the "abc" used further down counts as true.
  f.menu->visible_exp = {ExprString{"0"}};
  bool shown = true;
  EXPECT_TRUE(f.draw(screen_placement(640, 480), &shown).empty());
  EXPECT_FALSE(shown);

  Font font;
  // The glyph scale is the wanted 24 pixels over the font's own 12, so 2.
  font.name = "fonts/bigFont";  // a text scale of 0.5 is 24 pixels tall
  font.pixel_height = 12;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz ")) font.glyphs.push_back({0, 0, 1, 1, std::uint16_t(c), 0, 0, 5, 5, 12});
  // The blank font in front makes the expected index 1, so a lookup that just returned the first
  // font would fail.
  f.content->fonts = {Font{}, font};
  f.menu->visible_exp = {ExprString{"abc"}};
  Item centred = text_item("mid", 0);
  centred.text_align_mode = 1;
  Item wrapped = text_item("aaaa bbbb cccc", 100);
  // "aaaa bbbb" is nine glyphs, 90 pixels; adding " cccc" would make 140, so the last word moves
  // to a second line.
  wrapped.window.rect.w = 100;  // ten glyphs of 10 pixels fit a line
  wrapped.window.static_flags = 0x800000;
  f.menu->items = {centred, wrapped};
  auto out = f.draw(screen_placement(640, 480), &shown);
  ASSERT_TRUE(shown);
  std::vector<Text> texts;
  for (const auto& c : out)
    if (auto* t = std::get_if<Text>(&c)) texts.push_back(*t);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].font, 1u);
  EXPECT_FLOAT_EQ(texts[0].scale, 2.0f);
  // "mid" is three glyphs of 10 pixels, leaving 170 of the 200 to split evenly: x is 185.
  EXPECT_FLOAT_EQ(texts[0].x, 100 + (200 - 30) / 2.0f);
  EXPECT_EQ(texts[1].text, "aaaa bbbb");
  EXPECT_EQ(texts[2].text, "cccc");
  // Lines are one text height apart.
  EXPECT_FLOAT_EQ(texts[2].y - texts[1].y, 24.0f);
}

// The server browser's list box draws its rows from the scroll position on
// (the selected one on a fill), each cell cut to its column; the browser's
// owner-draw items show the game-type filter and the source.
TEST(MenuDraw, ServerListRowsAndTheBrowserValues) {
  DrawFixture f;
  Item list = text_item("", 100);
  list.item_type = 6;
  list.special = 2.0f;
  list.window.rect.h = 40;  // two rows of 20
  drelk::zone::generic::ListBox box;
  box.element_height = 20;
  // The highest column the rows use is 10, so the box needs eleven. Columns not filled in below
  // get no text, as the rows leave those fields empty.
  box.columns.resize(11);
  box.columns[0] = {0, 10, 1, 0};
  box.columns[2] = {20, 100, 4, 0};  // the host name cut to four characters
  box.columns[3] = {120, 60, 20, 0};
  list.type_data = box;
  Item filter = text_item("Type:", 200);
  filter.item_type = 8;
  filter.window.owner_draw = 253;
  Item source = text_item("", 230);
  source.item_type = 8;
  source.window.owner_draw = 220;
  f.menu->items = {list, filter, source};
  // One blank font is enough, but there must be one: the message for an empty list is left out
  // when no font is found.
  f.content->fonts = {Font{}};
  f.state = ui_records_new(f.content, {}, {});
  menu_open(f.state, "m");
  for (int i = 0; i < 3; ++i) {
    BrowserRow row;
    row.fields = {"10.0.0." + std::to_string(i), "Hostname" + std::to_string(i), "map" + std::to_string(i), "", "",
                  ""};
    // Only the last row sets its second number, so only that row gets the star.
    row.numbers = {0, static_cast<std::uint8_t>(i == 2)};
    f.state.browser.list.push_back(row);
  }
  f.state.browser.rows = 3;
  // Scrolled by one with room for two rows, the list shows rows 1 and 2 and leaves out row 0.
  f.state.browser.scroll = 1;
  f.state.browser.selected = 2;
  // Filter 4 is search and destroy; source 2 is the favourites.
  f.state.browser.filter = 4;
  f.state.browser.source = 2;
  std::vector<DrawCommand> out;
  ASSERT_TRUE(menu_draw_open_menu(f.state.core, f.state.stats, f.state.content.content, f.state.browser,
                                  f.state.core.open.back(), screen_placement(640, 480), out));
  std::vector<std::string> texts;
  std::vector<Fill> selection;
  for (const auto& c : out) {
    if (const auto* t = std::get_if<Text>(&c)) texts.push_back(t->text);
    if (const auto* fill = std::get_if<Fill>(&c); fill && fill->colour == Colour{0.1f, 0.2f, 0.37f, 0.8f})
      selection.push_back(*fill);
  }
  // Cells come row by row in column order, so the star precedes its row's host name, and the other
  // items follow the list.
  const std::vector<std::string> want = {"Host", "map1", "*", "Host", "map2", "Type: Search and Destroy",
                                         "Source: Favorites"};
  EXPECT_EQ(texts, want);
  ASSERT_EQ(selection.size(), 1u);
  // Row 2 is on the second line after scrolling by one: 100 + 20.
  EXPECT_FLOAT_EQ(selection[0].y, 120);  // the second row shown
  // No rows: the source's message instead.
  f.state.browser.list.clear();
  f.state.browser.rows = 0;
  // Drawing appends to the list, so the earlier commands have to go first.
  out.clear();
  menu_draw_open_menu(f.state.core, f.state.stats, f.state.content.content, f.state.browser, f.state.core.open.back(),
                      screen_placement(640, 480), out);
  texts.clear();
  for (const auto& c : out)
    if (const auto* t = std::get_if<Text>(&c)) texts.push_back(t->text);
  EXPECT_TRUE(std::find(texts.begin(), texts.end(), "No favourites yet: New Favorite adds one.") != texts.end());
}

// The draw pass gives a hidden menu nothing: not its own window, not a
// built-in panel, not the new-style painter of its screen.
TEST(MenuDraw, AHiddenMenuGetsNoPanelAndNoNewStyleScreen) {
  // Both names get something drawn by the pass itself, so the visible round must give commands and
  // the hidden round none.
  for (const char* name : {"next_camo_color", "tarnwick_reticle"}) {
    SCOPED_TRACE(name);
    for (const bool hidden : {false, true}) {
      DrawFixture f;
      // Without a fill of its own, whatever the visible round yields comes from the pass and not
      // from the menu's window.
      f.menu->window.style = 0;  // no window of its own
      f.menu->window.name = name;
      if (hidden) f.menu->visible_exp = {ExprString{"0"}};
      f.state = ui_records_new(f.content, {}, {});
      // The entry is pushed directly, since the content knows this menu only as "m" and not under
      // the tested name.
      OpenMenu e;
      e.name = name;
      e.menu = f.menu;
      f.state.core.open.push_back(e);
      std::vector<DrawCommand> out;
      frontend::ScreenMemory memory;
      const frontend::MatchSummaryRecord summary;
      menu_draw_pass(f.state, {memory, summary}, screen_placement(640, 480), out);
      EXPECT_EQ(out.empty(), hidden);
    }
  }
}

// A weapon list's picture of the weapon under the pointer (the stats table's
// picture column of "ui_primary_highlighted") draws that gun in 3-D in its
// place, with the flat picture as the fallback, and follows the pointer.
TEST(MenuDraw, AWeaponListPicturePreviewsTheHighlightedWeapon) {
  using drelk::zone::generic::ExprInt;
  using drelk::zone::generic::ExprOp;
  DrawFixture f;
  drelk::zone::generic::StringTable stats;
  stats.name = "mp/statstable.csv";
  stats.column_count = 7;
  stats.row_count = 2;
  // Two rows of seven values. The weapon key is in column 4 and its picture in column 6, the two
  // column numbers used in the expression below.
  stats.values = {"60", "", "", "", "ak47", "", "weapon_ak47", "61", "", "", "", "m16", "", "weapon_m16"};
  f.content->string_tables["mp/statstable.csv"] = stats;
  Item picture;
  picture.window.dynamic_flags = 4;
  picture.window.rect = {300, 80, 280, 160, 0, 0};
  picture.window.fore_color = kWhite;
  picture.material_exp = {ExprOp{56}, ExprString{"mp/statstable.csv"}, ExprOp{17}, ExprInt{4}, ExprOp{17}, ExprOp{31},
                          ExprString{"ui_primary_highlighted"}, ExprOp{1}, ExprOp{17}, ExprInt{6}, ExprOp{1}};
  f.menu->items = {picture};
  // Builds new state for each call, so a weapon highlighted in one can't carry over to the next;
  // null leaves the setting untouched.
  auto previews = [&](const char* highlighted) {
    f.state = ui_records_new(f.content, {}, {});
    dvar_set(f.state.core, f.state.stats, "ui_menustyle", "classic");
    if (highlighted) dvar_set(f.state.core, f.state.stats, "ui_primary_highlighted", highlighted);
    menu_open(f.state, "m");
    std::vector<DrawCommand> out;
    menu_draw_open_menu(f.state.core, f.state.stats, f.state.content.content, f.state.browser, f.state.core.open.back(),
                        screen_placement(640, 480), out);
    std::vector<Preview> found;
    for (const auto& c : out)
      if (const auto* p = std::get_if<Preview>(&c)) found.push_back(*p);
    return found;
  };
  // With no weapon highlighted there is no gun to show, so the item is painted in the ordinary
  // way.
  EXPECT_TRUE(previews(nullptr).empty());  // nothing under the pointer: the picture as it is
  for (const char* key : {"ak47", "m16"}) {
    const auto found = previews(key);
    ASSERT_EQ(found.size(), 1u) << key;
    EXPECT_EQ(found[0].spec, std::string(key) + ":");
    // The fallback is the expression's own result, so this also checks that the table lookup found
    // the right row.
    EXPECT_EQ(found[0].fallback, std::string("weapon_") + key);
    EXPECT_EQ(found[0].slot, 0);
    EXPECT_FLOAT_EQ(found[0].x, 300);
    EXPECT_FLOAT_EQ(found[0].w, 280);
  }
}

}  // namespace
}  // namespace ui::draw
