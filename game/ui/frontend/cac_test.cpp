// The create-a-class menus rebuilt as hit regions: the editor's rows by the
// base game's button texts, the Back scripts with and without the class
// list open, the items every editor gets, the class slots by their action,
// and when one of the two menus is the visible top.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/cac.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using testing_support::fixed_font_state;

// The hover script, text scale and window name are filled in so that tests can see what a rebuild
// keeps or replaces. All inputs share the name "b", so a name such as "cac_primary" in a result
// comes from the builder.
gen::Item button(std::string text, std::string action = "open x") {
  gen::Item i;
  i.item_type = 1;
  i.text = std::move(text);
  i.action = std::move(action);
  i.window.name = "b";
  i.mouse_enter = "play hover";
  i.window.fore_color = {1, 1, 1, 1};
  i.text_scale = 0.3f;
  return i;
}

// The on_esc text is recognisable because the editor builder reuses it as the Back action when the
// template has no Back button.
Menu class_menu(std::vector<gen::Item> items) {
  Menu m;
  m.window.name = "menu_cac_assault";
  m.on_esc = "close self ;";
  m.items = std::move(items);
  return m;
}

// Gives the first match, so with two "cac_secondary" rows it returns the earlier one. The pointer
// goes into m.items and is null when no item has the name.
const gen::Item* find(const Menu& m, std::string_view name) {
  for (const auto& i : m.items)
    if (i.window.name == name) return &i;
  return nullptr;
}

std::vector<std::string> names(const Menu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.window.name);
  return out;
}

TEST(CacEditorLayout, SectionsAndRows) {
  const CacEditorLayout l = cac_editor_layout();
  const std::vector<std::pair<float, std::string_view>> headers{
      {176, "Weapons"}, {520, "Perks"}, {738, "Kill Streaks"}, {830, "Class"}};
  EXPECT_EQ(l.headers, headers);
  // Rows are 38 high with a step of 42, and a section's first row lies 32 below its heading, as in
  // 520 + 32 = 552.
  const float ys[14] = {208, 250, 292, 334, 376, 418, 460, 552, 594, 636, 678, 770, 862, 904};
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(l.rows[i], (NextRect{96, ys[i], 560, 38})) << "row " << i;
}

TEST(CacMenus, CanvasRectanglesInTheMenuSpace) {
  // The canvas is 1080 units high and the menu space 480, so sizes shrink by 4/9 and x is measured
  // from the canvas centre: (96 - 960) * 4/9 = -384 and 984 * 4/9 = 437.33.
  const auto back = next_item_rect({96, 984, 150, 44});
  EXPECT_NEAR(back.x, -384, 1e-3);
  EXPECT_NEAR(back.y, 437.3333, 1e-3);
  EXPECT_NEAR(back.w, 66.6667, 1e-3);
  EXPECT_NEAR(back.h, 19.5556, 1e-3);
  const auto slot0 = next_item_rect({96, 226, 560, 56});
  EXPECT_NEAR(slot0.y, 100.4444, 1e-3);
  EXPECT_NEAR(slot0.w, 248.8889, 1e-3);
}

// Six buttons give five rows: both secondary names land on the same row, " Camo " matches once its
// spaces are trimmed, and lower-case "camo" is dropped because the comparison respects case.
TEST(CacEditMenu, RowsByTheButtonsExactTexts) {
  UiRecords ui = fixed_font_state();
  auto m =
      build_next_cac_edit_menu(ui.core, ui.stats, ui.content.content,
                               class_menu({button("Primary Weapon"), button("Side Arm"), button("Secondary Weapon"),
                                           button(" Camo "), button("camo"), button("Perk 2")}));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "next_cac_edit");
  EXPECT_EQ(names(*m), (std::vector<std::string>{"cac_primary", "cac_secondary", "cac_secondary", "cac_camo",
                                                 "cac_perk2", "cac_back", "cac_primary_laser",
                                                 "cac_secondary_laser", "cac_streaks"}));
  const CacEditorLayout l = cac_editor_layout();
  EXPECT_EQ(m->items[1].window.rect, m->items[2].window.rect);
  EXPECT_EQ(m->items[1].window.rect, next_item_rect(l.rows[4]));
  EXPECT_EQ(m->items[3].text, "Camo");
  EXPECT_EQ(m->items[0].action, "open x");  // the base game's script stays
  EXPECT_EQ(m->items[0].mouse_enter, "play hover");
  // The template's 0.3 is cleared, although its action and hover script survive.
  EXPECT_EQ(m->items[0].text_scale, 0);
  // The added items: their own scripts, no hover script, no visibility test.
  const gen::Item* laser = find(*m, "cac_secondary_laser");
  ASSERT_TRUE(laser);
  EXPECT_EQ(laser->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"cacLaser\" \"3\" ; ");
  EXPECT_EQ(laser->on_focus, "\"play\" \"mouse_over\" ; ");
  EXPECT_TRUE(laser->mouse_enter.empty());
  EXPECT_EQ(laser->window.rect, next_item_rect(l.rows[6]));
  EXPECT_EQ(find(*m, "cac_streaks")->action, "\"play\" \"mouse_click\" ; \"open\" \"next_streaks\" ; ");
  // No Back button in the template: the standard one runs Escape's script.
  EXPECT_EQ(find(*m, "cac_back")->action, "close self ;");
  EXPECT_EQ(find(*m, "cac_back")->window.rect, next_item_rect({96, 984, 150, 44}));

  // The added Back, laser and streak items do not count: without one recognised button there is no
  // menu at all.
  EXPECT_FALSE(build_next_cac_edit_menu(ui.core, ui.stats, ui.content.content, class_menu({button("Nothing here")})));
}

TEST(CacEditMenu, BackReopensTheClassListWhenItIsOpen) {
  UiRecords ui = fixed_font_state();
  const Menu tmpl = class_menu({button("Primary Weapon"), button("Back", "close menu_cac_assault ;")});
  auto alone = build_next_cac_edit_menu(ui.core, ui.stats, ui.content.content, tmpl);
  ASSERT_TRUE(alone);
  EXPECT_EQ(find(*alone, "cac_back")->action, "close menu_cac_assault ;");
  EXPECT_EQ(alone->on_esc, "close self ;");

  // The entry is open as "pc_cac_popup" while its menu's window is the rebuilt "next_cac_select";
  // the script that reopens it uses the entry's name.
  auto list = std::make_shared<Menu>();
  list->window.name = "next_cac_select";
  OpenMenu e;
  e.name = "pc_cac_popup";
  e.menu = list;
  ui.core.open.push_back(e);
  auto over_list = build_next_cac_edit_menu(ui.core, ui.stats, ui.content.content, tmpl);
  ASSERT_TRUE(over_list);
  const std::string suffix = " \"open\" \"pc_cac_popup\" ; ";
  // The length pins both outer spaces; the leading one separates the added command from the
  // template's closing ";".
  EXPECT_EQ(suffix.size(), 25u);
  EXPECT_EQ(find(*over_list, "cac_back")->action, "close menu_cac_assault ;" + suffix);
  EXPECT_EQ(over_list->on_esc, "close self ;" + suffix);
  EXPECT_EQ(names(*over_list).size(), 5u);  // the template's Back is kept, no second one
}

TEST(CacSelectMenu, SlotsByTheClassMenuTheyOpen) {
  UiRecords ui = fixed_font_state();
  Menu popup;
  popup.window.name = "pc_cac_popup";
  popup.on_esc = "close pc_cac_popup";
  // Matching ignores case (MENU_CAC_SNIPER) but needs the whole menu name, so "menu_cac_assaultx"
  // makes no slot.
  popup.items = {button("Sniper", "open \"MENU_CAC_SNIPER\" ;"), button("Assault", "open \"menu_cac_assault\""),
                 button("Assault 2", "open \"menu_cac_assaultx\""), button("Label", "close self")};
  popup.items.push_back(button("Demolitions", "open \"menu_cac_demolitions\""));
  popup.items.back().item_type = 0;  // not a button
  auto m = build_next_cac_select_menu(ui.core, ui.stats, ui.content.content, popup);
  ASSERT_TRUE(m);
  // The order follows the popup's items while the number follows the class. The number also sets
  // the place: Sniper comes first in the list but sits at 226 + 62 * 4 = 474.
  EXPECT_EQ(names(*m), (std::vector<std::string>{"cac_slot_4", "cac_slot_0", "cac_back"}));
  EXPECT_EQ(m->items[0].window.rect, next_item_rect({96, 226 + 62 * 4, 560, 56}));
  EXPECT_EQ(m->items[0].text, "Sniper");
  EXPECT_EQ(m->items[2].action, "close pc_cac_popup");
  EXPECT_FALSE(build_next_cac_select_menu(ui.core, ui.stats, ui.content.content,
                                          class_menu({button("Sniper", "open menu_cac_sniper")})));
}

TEST(CacMenus, OnTopUnlessAMenuAboveShows) {
  UiRecords ui = fixed_font_state();
  // Adds a menu above those already pushed, so the checks below build on one another.
  auto push = [&](const char* name, gen::Expression visible) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    m->visible_exp = std::move(visible);
    OpenMenu e;
    e.name = name;
    e.menu = m;
    ui.core.open.push_back(e);
  };
  EXPECT_FALSE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
  push("next_cac_edit", {});
  EXPECT_TRUE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
  // A visibility result of "0" or of an empty string hides the menu, which then does not cover the
  // editor.
  push("zero", {gen::ExprString{"0"}});
  EXPECT_TRUE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
  push("empty", {gen::ExprString{""}});
  EXPECT_TRUE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
  // NaN differs from zero, so this menu counts as visible.
  push("nan", {gen::ExprFloat{std::numeric_limits<float>::quiet_NaN()}});
  EXPECT_FALSE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
  // The NaN menu must go first, or it would cover the editor by itself and the last check would
  // say nothing about a menu without a visibility expression.
  ui.core.open.pop_back();
  push("plain popup", {});
  EXPECT_FALSE(next_cac_menu_on_top(ui.core, ui.stats, ui.content.content));
}

}  // namespace
}  // namespace ui::frontend
