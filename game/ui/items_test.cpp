/*
 * Checks item visibility, rectangles, text and setting values against small menus and settings
 * pages built in memory. The menu tests add items to a fixture's single menu and, where open-menu
 * state matters, open it before setting values and querying. The last test needs no menu: it
 * builds records from its own settings pages and asks for the text of loose items that carry just
 * a setting name.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/items.hpp"

#include <gtest/gtest.h>

#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;

// Holds one menu, "m", owned by the content; the raw menu pointer lets tests add items and read
// them back. Add the items first, then call open(), then set values.
struct ItemsFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;
  Menu* menu = nullptr;

  ItemsFixture() {
    auto m = std::make_shared<Menu>();
    menu = m.get();
    content->menus["m"] = m;
    // The padding makes the trimmed and untrimmed texts differ.
    content->localized["PLAY"] = "  Play  ";
  }
  // The reference points into the items vector, and the next add_item may reallocate it, so finish
  // with one item before adding another.
  Item& add_item() {
    Item i;
    // Flag 4 makes the item start out shown; without it the item stays hidden when the menu opens.
    i.window.dynamic_flags = 4;
    i.window.rect = {10, 20, 100, 30, 1, 2};
    menu->items.push_back(i);
    return menu->items.back();
  }
  const OpenMenu& open() {
    // Rebuilds the records, so settings made before open() are lost. The returned reference is
    // into the open-menu stack and holds until that stack changes.
    state = ui_records_new(content, {}, {});
    menu_open(state, "m");
    return state.core.open.back();
  }
};

TEST(MenuItems, Visibility) {
  ItemsFixture f;
  f.add_item();                                   // 0: plain
  f.add_item().window.dynamic_flags = 0;          // 1: not shown at open
  f.add_item().visible_exp = {ExprOp{29}, ExprString{"ui_show"}, ExprOp{1}};  // 2: dvarbool(ui_show)
  Item& shown_when = f.add_item();                // 3: shown when ui_mode is a or b
  shown_when.dvar_test = "ui_mode";
  // The quoted capital checks that words are split with their quotes removed and compared without
  // case.
  shown_when.enable_dvar = "a \"B\"";
  shown_when.dvar_flags = 4;
  Item& hidden_when = f.add_item();               // 4: hidden when ui_mode is a
  hidden_when.dvar_test = "ui_mode";
  hidden_when.enable_dvar = "a";
  hidden_when.dvar_flags = 8;
  f.add_item().window.owner_draw_flags = 4;       // 5: favourites only
  f.add_item().window.owner_draw_flags = 0x1000;  // 6: not with favourites
  Item& enable_only = f.add_item();               // 7: an enabling test does not hide
  enable_only.dvar_test = "ui_mode";
  enable_only.enable_dvar = "zzz";
  // Flag 1 is outside the visibility mask of 12, so the word "zzz", which no case matches, must
  // have no effect.
  enable_only.dvar_flags = 1;
  const OpenMenu& open = f.open();

  struct Case {
    const char* ui_show;
    const char* ui_mode;
    std::uint8_t source;
    std::vector<bool> visible;
  };
  // Column i is item i. An empty ui_mode matches no word, so item 3 hides and item 4 shows. "b"
  // matches the quoted "B" but not item 4's "a", so both show. "A" matches both lists, which shows
  // item 3 and hides item 4, while source 2 swaps items 5 and 6.
  const std::vector<Case> cases = {
      {"", "", 0, {true, false, false, false, true, false, true, true}},
      {"1", "b", 0, {true, false, true, true, true, false, true, true}},
      {"0", "A", 2, {true, false, false, true, false, true, false, true}},
  };
  for (const auto& c : cases) {
    dvar_set(f.state.core, f.state.stats, "ui_show", c.ui_show);
    dvar_set(f.state.core, f.state.stats, "ui_mode", c.ui_mode);
    f.state.browser.source = c.source;
    std::vector<bool> got;
    for (std::size_t i = 0; i < open.menu->items.size(); ++i)
      got.push_back(menu_item_visible(f.state.core, f.state.stats, f.state.content.content, f.state.browser, open, i));
    EXPECT_EQ(got, c.visible) << c.ui_show << "/" << c.ui_mode;
  }
  menu_run_script(f.state, "hide \"\"", "m");  // items without a name
  // Item 0 was visible in every case above and has no test of its own, so only its shown flag can
  // hide it now.
  EXPECT_FALSE(menu_item_visible(f.state.core, f.state.stats, f.state.content.content, f.state.browser,
                                 f.state.core.open.back(), 0));
}

TEST(MenuItems, RectangleAndText) {
  ItemsFixture f;
  f.add_item().text = "@play";
  Item& computed = f.add_item();
  // Evaluates to 5 times 3, so y becomes 15 in place of 20 while x and the width keep their stored
  // values.
  computed.rect_y_exp = {ExprInt{5}, ExprOp{2}, ExprInt{3}};
  // A string result is converted to a number for the rectangle.
  computed.rect_h_exp = {ExprString{"12.5"}};
  computed.text = "ignored";
  // Joins the string and the integer into "Round 2", and must displace the literal text set above.
  computed.text_exp = {ExprString{"Round "}, ExprOp{5}, ExprInt{2}};
  f.open();
  const Item& plain = f.menu->items[0];
  EXPECT_EQ(menu_item_rect(f.state.core, f.state.stats, f.state.content.content, plain), (Rect{10, 20, 100, 30, 1, 2}));
  EXPECT_EQ(menu_item_rect(f.state.core, f.state.stats, f.state.content.content, computed),
            (Rect{10, 15, 100, 12.5f, 1, 2}));
  EXPECT_EQ(menu_item_text_expr(f.state.core, f.state.stats, f.state.content.content, plain), "Play");
  EXPECT_EQ(menu_item_text_expr_untrimmed(f.state.core, f.state.stats, f.state.content.content, plain), "  Play  ");
  EXPECT_EQ(menu_item_text_expr(f.state.core, f.state.stats, f.state.content.content, computed), "Round 2");
}

TEST(MenuItems, SideButtonFilter) {
  ItemsFixture f;
  // A copy, so the variants below leave the fixture's menu alone. No menu is opened, because the
  // filter works from the item itself.
  Item side = f.add_item();
  side.item_type = 1;
  side.window.rect = {-250, 0, 100, 20, 2, 0};
  EXPECT_TRUE(menu_item_filter_side_button(f.state.core, f.state.stats, f.state.content.content, side));
  Item back = side;
  back.window.name = "Back";
  Item right = side;
  // Exactly at the limit, which must fail because the comparison is strict. Each variant differs
  // from side in one field, so each rejection tests one condition.
  right.window.rect.x = -200;
  Item hidden = side;
  hidden.visible_exp = {ExprInt{0}};
  for (const Item* i : {&back, &right, &hidden})
    EXPECT_FALSE(menu_item_filter_side_button(f.state.core, f.state.stats, f.state.content.content, *i));
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(MenuItems, BoundToSettings) {
  auto content = std::make_shared<UiContent>();
  // The number after the kind is the decimals shown, and the one after the unit is the binding's
  // action, 0 for bind_forward and 1 for bind_back.
  std::vector<SettingDefault> pages = {
      {"snd_volume", "80", SettingKind::Slider, 0, "%", 0, 0, 1, 0.1f, {}, {}, {}},
      {"r_gamma", "1", SettingKind::Slider, 2, "", 0, 0, 1, 0.1f, {}, {}, {}},
      {"bind_forward", "KeyW", SettingKind::KeyBinding, 0, "", 0, 0, 1, 0.1f, {}, {}, {}},
      {"bind_back", "KeyS", SettingKind::KeyBinding, 0, "", 1, 0, 1, 0.1f, {}, {}, {}},
      {"cg_drawfps", "0", SettingKind::Toggle, 0, "", 0, 0, 1, 0.1f, {}, {}, {}},
  };
  UiRecords s = ui_records_new(content, pages, {});
  auto text_of = [&](const char* dvar) {
    Item i;
    i.dvar = dvar;
    return menu_item_dvar_text(s.core, i);
  };
  dvar_set(s.core, s.stats, "snd_volume", "87.6");
  // 87.6 with no decimals rounds to 88, and the differently cased name still finds its entry.
  EXPECT_EQ(text_of("SND_Volume"), "88%");
  dvar_set(s.core, s.stats, "snd_volume", "90");
  EXPECT_EQ(text_of("snd_volume"), "90%");
  // Nothing has set r_gamma yet, so this is the page's default of 1 written with two decimals.
  EXPECT_EQ(text_of("r_gamma"), "1.00");
  dvar_set(s.core, s.stats, "r_gamma", "bright");
  EXPECT_EQ(text_of("r_gamma"), "0.00");
  dvar_set(s.core, s.stats, "bind_forward", "KeyW ArrowUp");
  EXPECT_EQ(text_of("bind_forward"), "W or UPARROW");
  // Action 1 belongs to bind_back, so the prompt replaces its key while bind_forward still lists
  // both of its own.
  s.core.capture_action = 1;
  EXPECT_EQ(text_of("bind_back"), "Press a key...");
  EXPECT_EQ(text_of("bind_forward"), "W or UPARROW");
  dvar_set(s.core, s.stats, "bind_forward", "");
  EXPECT_EQ(text_of("bind_forward"), "");
  // A toggle has an entry but no value text, whereas the next two find no entry; all three give
  // nullopt, unlike the empty string of an unbound key.
  EXPECT_EQ(text_of("cg_drawfps"), std::nullopt);
  EXPECT_EQ(text_of("not_a_page_key"), std::nullopt);
  EXPECT_EQ(text_of(""), std::nullopt);
}

}  // namespace
}  // namespace ui
