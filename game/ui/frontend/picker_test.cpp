// Picker menus: rows in reading order from a popup's layout, row pitch,
// labels and buttons at one position, popups without choices, titles from
// headings and names, the side panel record, the on-top test and reading
// highlighted values out of scripts.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/picker.hpp"

#include <gtest/gtest.h>

#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/picker_panel.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using testing_support::fixed_font_state;

// Builds a source item with alignment 0 on both axes and a script attached. The default size of
// 180 by 20 is one the picker takes as a row; the tests that need a refused item pass their own
// width, text or name.
gen::Item item(std::int32_t type, std::string name, std::string text, float x, float y, float w = 180,
               float h = 20) {
  gen::Item i;
  i.item_type = type;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.rect = {x, y, w, h, 0, 0};
  i.window.fore_color = {1, 1, 1, 1};
  i.window.dynamic_flags = 4;
  i.action = "\"play\" \"mouse_click\"";
  return i;
}

Menu popup(std::string name, std::vector<gen::Item> items) {
  Menu m;
  m.window.name = std::move(name);
  // The escape script matters to the result: the Back row that the build adds is expected to carry
  // this same script as its action.
  m.on_esc = "\"close\" \"self\"";
  m.items = std::move(items);
  return m;
}

// The open entry has two names: the entry keeps "menu_cac_assault", while the menu it holds is
// called "next_cac_edit". Tests start with this one entry on the stack and push others above it,
// or clear it to see what depends on it.
UiRecords editor_state() {
  UiRecords ui = fixed_font_state();
  OpenMenu editor;
  editor.name = "menu_cac_assault";
  auto m = std::make_shared<Menu>();
  m->window.name = "next_cac_edit";
  editor.menu = m;
  ui.core.open.push_back(editor);
  return ui;
}

// Joins name and text for each item, so one vector comparison checks the order, the numbering and
// the labels together, and a failure prints the whole list.
std::vector<std::string> texts_of(const Menu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.window.name + "=" + i.text);
  return out;
}

TEST(PickerMenu, TwoColumnsBecomeOneListInReadingOrder) {
  UiRecords ui = editor_state();
  std::vector<gen::Item> items;
  // Five rows 24 apart in two columns, at x 20 and x 220. W01 is item 0 and W00 is item 1, so item
  // order and reading order disagree in every pair.
  for (int r = 0; r < 5; ++r)
    for (int col = 1; col >= 0; --col)  // right column first in item order
      items.push_back(item(1, "b", "W" + std::to_string(r) + std::to_string(col), 20 + 200.0f * col, 100 + 24.0f * r));
  const auto m = build_next_picker_menu(ui.core, ui.stats, ui.content.content, ui.front_end,
                                        popup("menu_popup_cac_primary", items), "menu_popup_cac_primary");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "next_pick|-|menu_popup_cac_primary");
  // The items stay in source order while the number in the name gives the place on screen. W01
  // comes first in the list but is read second, so it is pick_1; W00 follows it as pick_0. The
  // Back row is added last.
  const std::vector<std::string> expected = {"pick_1=W01", "pick_0=W00", "pick_3=W11", "pick_2=W10", "pick_5=W21",
                                             "pick_4=W20", "pick_7=W31", "pick_6=W30", "pick_9=W41", "pick_8=W40",
                                             "cac_back=Back"};
  EXPECT_EQ(texts_of(*m), expected);
  EXPECT_EQ(m->items.back().action, "\"close\" \"self\"");
  // Row 0 at canvas y 226, rows 54 apart and 50 high.
  EXPECT_FLOAT_EQ(m->items[1].window.rect.y, 226 * 0.44444445f);
  // Item 0 is W01 in row 1, so its y is 226 + 54 = 280 canvas units. The factor 0.44444445 is 480
  // / 1080. Only x is measured from the canvas centre, hence 96 - 960 below, while y counts from
  // the top.
  EXPECT_FLOAT_EQ(m->items[0].window.rect.y, 280 * 0.44444445f);
  EXPECT_FLOAT_EQ(m->items[0].window.rect.h, 50 * 0.44444445f);
  EXPECT_FLOAT_EQ(m->items[0].window.rect.x, (96 - 960) * 0.44444445f);
}

// The expected numbers follow one rule: the rows share 734 canvas units, with a pitch of at most
// 54, and each row is 4 shorter than its pitch. Twenty rows give 734 / 20 = 36.7 and a height of
// 32.7. Thirteen would give 56.46 and are held at 54. Fourteen is the first count below the cap,
// at 52.428571.
TEST(PickerMenu, RowPitchByRowCount) {
  struct Case {
    int rows;
    float last_y, height;
  } cases[] = {{20, 226 + 19 * 36.7f, 32.7f}, {13, 226 + 12 * 54.0f, 50}, {14, 226 + 13 * 52.428571f, 48.428571f}};
  for (const Case& c : cases) {
    UiRecords ui = editor_state();
    std::vector<gen::Item> items;
    for (int r = 0; r < c.rows; ++r) items.push_back(item(1, "b", "W" + std::to_string(r), 20, 20 + 20.0f * r));
    const auto m = build_next_picker_menu(ui.core, ui.stats, ui.content.content, ui.front_end,
                                          popup("x_popup_cac_perk1", items), "x_popup_cac_perk1");
    ASSERT_TRUE(m);
    // With a single column, item order and row order agree, so the item at rows - 1 is also the
    // lowest row. Any error in the pitch has added up to its largest there.
    const gen::Item& last = m->items[static_cast<std::size_t>(c.rows - 1)];
    // Divided back into canvas units, so that the tolerance of 0.01 applies to the same scale as
    // the numbers in the table.
    EXPECT_NEAR(last.window.rect.y / 0.44444445f, c.last_y, 0.01) << c.rows;
    EXPECT_NEAR(last.window.rect.h / 0.44444445f, c.height, 0.01) << c.rows;
  }
}

// One popup mixes what becomes a row, a label, the title or side content with what is dropped. The
// label and the button at y 100 share row 0, so they come out as pick_label_0 and pick_0, with the
// label first.
TEST(PickerMenu, LabelsSidesTitleAndBadRows) {
  UiRecords ui = editor_state();
  std::vector<gen::Item> items = {
      item(0, "heading", "Primary Weapons", 20, 40),          // above the rows, left: the title
      item(0, "label", "Assault", 20, 100),                   // a label at a button's place
      item(1, "b", "M16A4", 20, 100),
      item(1, "b", "AK-47", 20, 124),
      item(1, "back", "Back", 20, 148),                       // never a row
      item(1, "wide", "Wide", 20, 172, 500, 20),              // too wide: dropped
      item(1, "empty", "", 20, 196),                          // no text: dropped
      item(0, "desc", "Fires fast.", 300, 100),               // side text
      item(0, "blank", "", 20, 220),                          // off the grid, no text: dropped
  };
  // Has no text, like "blank" above, but its material expression gives it something to show, so it
  // is kept as a side value instead of being dropped.
  gen::Item picture = item(0, "pic", "", 300, 160);
  picture.material_exp = {gen::ExprString{"weapon_m16a4"}};
  items.push_back(picture);
  const auto m = build_next_picker_menu(ui.core, ui.stats, ui.content.content, ui.front_end,
                                        popup("menu_popup_cac_primary", items), "menu_popup_cac_primary");
  ASSERT_TRUE(m);
  const std::vector<std::string> expected = {"pick_label_0=Assault", "pick_0=M16A4", "pick_1=AK-47", "cac_back=Back"};
  EXPECT_EQ(texts_of(*m), expected);
  // The panel record is stored under the built menu's own window name, not the source popup's. It
  // is copied here, so the second build below cannot change what is being checked.
  const auto panel = *ui.front_end.picker_panels.at(m->window.name);
  EXPECT_EQ(panel.title, "Primary Weapons");
  ASSERT_EQ(panel.side_texts.size(), 1u);
  EXPECT_EQ(panel.side_texts[0].text, "Fires fast.");
  ASSERT_EQ(panel.side_values.size(), 1u);
  EXPECT_EQ(panel.side_values[0].window.name, "pic");

  // A perk popup takes its title from its name, whatever its heading.
  const auto perk = build_next_picker_menu(ui.core, ui.stats, ui.content.content, ui.front_end,
                                           popup("menu_popup_cac_perk2", items), "menu_popup_cac_perk2");
  ASSERT_TRUE(perk);
  EXPECT_EQ(ui.front_end.picker_panels.at(perk->window.name)->title, "Perk 2");

  // Only "Back" buttons: no picker.
  const auto none = build_next_picker_menu(
      ui.core, ui.stats, ui.content.content, ui.front_end,
      popup("menu_popup_cac_camo", {item(1, "Back", "Back", 20, 100), item(1, "BACK", "Back", 20, 124)}),
      "menu_popup_cac_camo");
  EXPECT_FALSE(none);
}

// The middle part of the built name is the weapon's row in the stats table, or "-" when none is
// found, as in the first test. Here the button's material looks up row 203, so the name reads
// next_pick|203|menu_popup_cac_camo2.
TEST(PickerMenu, WeaponRowNamesTheMenu) {
  UiRecords ui = editor_state();
  gen::Item b = item(1, "b", "Red Tiger", 20, 100);
  // The table name is spelled with a capital T here and in lower case in the cases below; both
  // must match. This expression also starts with the function name, which the cases leave out.
  b.material_exp = {gen::ExprString{"tablelookup"}, gen::ExprString{"mp/statsTable.csv"}, gen::ExprInt{0},
                    gen::ExprInt{203}, gen::ExprInt{6}};
  const auto m = build_next_picker_menu(ui.core, ui.stats, ui.content.content, ui.front_end,
                                        popup("menu_popup_cac_camo2", {b}), "menu_popup_cac_camo2");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "next_pick|203|menu_popup_cac_camo2");

  // A row counts when the table is the stats table, the row is one of those accepted and the last
  // number is 6. Row 245 passes; 249, 202 and 251 do not, 241 fails with column 4, and 205 fails
  // in another table. A row given as the text "201" is read as a number, and text that is no
  // number gives 0.
  struct Case {
    gen::Expression exp;
    std::optional<std::int32_t> row;
  } cases[] = {
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprInt{245}, gen::ExprInt{6}}, 245},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprInt{249}, gen::ExprInt{6}}, std::nullopt},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprInt{202}, gen::ExprInt{6}}, std::nullopt},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprInt{251}, gen::ExprInt{6}}, std::nullopt},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprInt{241}, gen::ExprInt{4}}, std::nullopt},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprString{"201"}, gen::ExprInt{6}}, 201},
      {{gen::ExprString{"mp/attachmenttable.csv"}, gen::ExprInt{0}, gen::ExprInt{205}, gen::ExprInt{6}}, std::nullopt},
      {{gen::ExprString{"mp/statstable.csv"}, gen::ExprInt{0}, gen::ExprString{"ui_primary_highlighted"},
        gen::ExprInt{6}},
       0},
      {{gen::ExprString{"ui_primary_highlighted"}}, std::nullopt},
      {{}, std::nullopt},
  };
  // The optional keeps "no row" apart from row 0: the non-numeric row text must return 0, while a
  // lone string or an empty expression must return nothing.
  for (const Case& c : cases) EXPECT_EQ(stats_primary_weapon_row(c.exp), c.row);
}

// The flag changes the answer for one name: menu_popup_cac_primary is "Weapon Class" without it
// and "Secondary Weapon" with it. A digit after "perk" joins the title, so perk3 gives "Perk 3"
// and perks just "Perk". A name with no known part falls back to "Choose".
TEST(PickerMenu, TitlesFromNames) {
  struct Case {
    std::string_view name;
    bool secondary;
    std::string_view title;
  } cases[] = {{"tarnwick_camo_picker", false, "Custom Camos"},
               {"tarnwick_reticle", false, "Reticle"},
               {"peskar|game|x", false, "Choose a game"},
               {"menu_attachment_popup", false, "Attachments"},
               {"menu_popup_cac_camo", false, "Camo"},
               {"menu_popup_cac_perk3", false, "Perk 3"},
               {"menu_popup_cac_perks", false, "Perk"},
               {"menu_popup_cac_extra", false, "Special Grenade"},
               {"menu_popup_cac_primary", false, "Weapon Class"},
               {"menu_popup_cac_primary2", false, "Weapon Class"},
               {"menu_popup_cac_primary", true, "Secondary Weapon"},
               {"menu_popup_cac_secondary", false, "Secondary Weapon"},
               {"menu_popup_cac_other", false, "Choose"}};
  for (const Case& c : cases) EXPECT_EQ(picker_title_from_name(c.name, c.secondary), c.title) << c.name;

  // The function takes a span of open menus, so one local entry is enough. Only its name is set;
  // the menu pointer stays null.
  OpenMenu top;
  top.name = "menu_popup_cac_pistol";
  EXPECT_TRUE(top_menu_is_secondary_weapon(std::span(&top, 1)));
  top.name = "menu_popup_cac_primary";
  EXPECT_FALSE(top_menu_is_secondary_weapon(std::span(&top, 1)));
  // An empty stack has no top entry and must answer false.
  EXPECT_FALSE(top_menu_is_secondary_weapon({}));
}

// Two conditions have to hold: a name of a known picker kind and the class editor on the open
// stack. The loop and "main_text" test the first, the cleared stack the second.
TEST(PickerMenu, WantedOnlyOverTheClassEditor) {
  UiRecords ui = editor_state();
  for (std::string_view name : {"menu_popup_cac_camo", "x_attachment_popup", "tosvik|primary", "tarnwick_reticle"})
    EXPECT_TRUE(picker_menu_wanted(ui.core, name)) << name;
  EXPECT_FALSE(picker_menu_wanted(ui.core, "main_text"));
  // The same name was accepted a moment ago, so the missing editor alone turns the answer to
  // false.
  ui.core.open.clear();
  EXPECT_FALSE(picker_menu_wanted(ui.core, "menu_popup_cac_camo"));
}

TEST(PickerMenu, OnTopWhileMenusAboveAreHidden) {
  UiRecords ui = editor_state();
  // The editor is the top entry here, but its menu is not named as a picker.
  EXPECT_FALSE(next_picker_menu_on_top(ui.core, ui.stats, ui.content.content));
  OpenMenu picker;
  picker.name = "menu_popup_cac_camo";
  auto pm = std::make_shared<Menu>();
  // The entry keeps the base popup's name while its menu carries the "next_pick|" name, the same
  // split as for the editor.
  pm->window.name = "next_pick|-|menu_popup_cac_camo";
  picker.menu = pm;
  ui.core.open.push_back(picker);
  EXPECT_TRUE(next_picker_menu_on_top(ui.core, ui.stats, ui.content.content));
  OpenMenu above;
  above.name = "hidden";
  auto hidden = std::make_shared<Menu>();
  // A constant 0 makes the menu hidden. A hidden entry above the picker is passed over, so the
  // picker still counts as on top.
  hidden->visible_exp = {gen::ExprInt{0}};
  above.menu = hidden;
  ui.core.open.push_back(above);
  EXPECT_TRUE(next_picker_menu_on_top(ui.core, ui.stats, ui.content.content));
  OpenMenu shown;
  shown.name = "popup";
  shown.menu = std::make_shared<Menu>();  // no visibility expression: shown
  // The stack is now editor, picker, hidden menu, shown menu. The shown one covers the picker and
  // ends its turn on top.
  ui.core.open.push_back(shown);
  EXPECT_FALSE(next_picker_menu_on_top(ui.core, ui.stats, ui.content.content));
}

// The value is the word after the keyword, with or without quotes and without a closing semicolon.
// The third case puts an ideographic space (U+3000) before the value, which must be skipped like a
// blank. An empty quoted value counts as none.
TEST(PickerMenu, ScriptArgumentAfterAKeyword) {
  struct Case {
    std::string focus, enter;
    std::optional<std::string> value;
  } cases[] = {
      {"\"setDvar\" \"ui_camo_highlighted\" \"camo_woodland\" ;", "", "camo_woodland"},
      {"setDvar ui_camo_highlighted camo_desert;", "", "camo_desert"},
      {"", "\"setdvar\" \"ui_camo_highlighted\"   \u3000\"camo_snow\"", "camo_snow"},
      {"setDvar ui_primary_highlighted m16", "", std::nullopt},
      {"setDvar ui_camo_highlighted \"\" ;", "", std::nullopt},
      {"setDvar ui_camo_highlighted", "camo_x", "camo_x"},  // the keyword at the end of the focus script
  };
  // The focus script is read before the mouse-enter script, and the two behave as one run of
  // words. In the last case the keyword ends the first script, so its value is the first word of
  // the second, "camo_x".
  for (const Case& c : cases) {
    gen::Item i;
    i.on_focus = c.focus;
    i.mouse_enter = c.enter;
    EXPECT_EQ(item_script_arg_after(i, "ui_camo_highlighted"), c.value) << c.focus << "|" << c.enter;
  }
}

}  // namespace
}  // namespace ui::frontend
