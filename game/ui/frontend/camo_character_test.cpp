// The camo editor's rows (layout, the classic designer's items restyled,
// colour rows as buttons) and painter (swatches on the draft's colour rows,
// "Palette" on the active one, the name's caret, unknown rows), and the
// character page's rows, the preview's choice and the collection counter.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/frontend/camo_editor.hpp"
#include "game/ui/frontend/character_page.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using namespace testing_support;

// The defaults describe a plain button without a window name; tests that call the painter directly
// pass the "camo_row_" names the builder would have given.
gen::Item item(std::string text, std::int32_t type = 1, std::string name = {}) {
  gen::Item i;
  i.item_type = type;
  i.text = std::move(text);
  i.window.name = std::move(name);
  i.window.dynamic_flags = 4;
  i.window.fore_color = {1, 1, 1, 1};
  return i;
}

// Converts the menu-space rectangle back to canvas units, so tests can compare with layout
// numbers. Gives none when no item has the name.
std::optional<NextRect> canvas_of(const Menu& m, std::string_view name) {
  for (const auto& i : m.items)
    if (i.window.name == name) return next_canvas_rect(i.window.rect);
  return std::nullopt;
}

TEST(CamoEditorMenu, LayoutAndRestyledRows) {
  const CamoSwatchLayout l = camo_swatch_row_layout();
  const std::vector<std::pair<std::string_view, float>> headings{{"Pattern", 192}, {"Colours", 478}, {"Name", 716}};
  EXPECT_EQ(l.headings, headings);
  // Rows are 44 high and 48 apart. The larger steps are the section breaks: 416 to 510 leaves room
  // for the "Colours" heading at 478, and 748 to 816 sets the two closing buttons apart.
  const std::vector<std::pair<std::string_view, float>> rows{
      {"Pattern", 224},  {"Colours", 272},  {"Scale", 320},    {"Rotation", 368}, {"Finish", 416},   {"Colour 1", 510},
      {"Colour 2", 558}, {"Colour 3", 606}, {"Colour 4", 654}, {"Name", 748},     {"Save Camo", 816}, {"Cancel", 864}};
  ASSERT_EQ(l.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(l.rows[i].first, rows[i].first);
    EXPECT_EQ(l.rows[i].second, (NextRect{96, rows[i].second, 560, 44})) << rows[i].first;
  }

  Menu source;
  source.window.name = "tarnwick_camo_editor";
  source.on_esc = "\"uiScript\" ccamoCancel";
  // One input for each filter: a trailing colon, outer spaces plus a colon, a label without a
  // number, a swatch whose text would match a row but whose name excludes it, a plain button and
  // an empty text.
  source.items = {item("Scale:", 12), item("  Colour 3: ", 12), item("Colour x", 12), item("Pattern", 12, "ccamoSwatch_1"),
                  item("Save Camo"), item("")};
  const auto built = custom_camo_swatch_menu_build(source);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->window.name, "next_camo_edit");
  std::vector<std::string> names;
  for (const auto& i : built->items) names.push_back(i.window.name);
  EXPECT_EQ(names, (std::vector<std::string>{"camo_row_Scale", "camo_row_Colour 3", "camo_row_Save Camo", "cac_back"}));
  // Scale is the canvas row {96, 320, 560, 44}; times 4/9 its y becomes 142.22, its width 248.89
  // and its height 19.56.
  const auto scale = built->items[0].window.rect;
  EXPECT_NEAR(scale.x, -384, 0.01);
  EXPECT_NEAR(scale.y, 142.22, 0.01);
  EXPECT_NEAR(scale.w, 248.89, 0.01);
  EXPECT_NEAR(scale.h, 19.56, 0.01);
  // The source item had type 12; a colour row becomes a button, so that a click runs the script
  // below.
  EXPECT_EQ(built->items[1].item_type, 1);
  EXPECT_EQ(built->items[1].action, "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColor 3 ;");
  EXPECT_EQ(built->items[3].action, source.on_esc);
  Menu none = source;
  // No text here matches a layout row, so not even a menu with just a Back item is made.
  none.items = {item("Colour x", 12), item("Anything")};
  EXPECT_FALSE(custom_camo_swatch_menu_build(none));
}

// A hand-made open editor. The entry keeps the classic menu's name while its window carries the
// rebuilt name, which is the one the painter checks; focus and editing are matched against the
// entry's name.
struct Editor {
  UiRecords ui = fixed_font_state();
  OpenMenu entry;
  explicit Editor(std::vector<gen::Item> items) {
    auto m = std::make_shared<Menu>();
    m->window.name = "next_camo_edit";
    m->items = std::move(items);
    entry.name = "tarnwick_camo_editor";
    // Visibility and slots are indexed like the menu's items, so both need one element per item.
    entry.item_visible.assign(m->items.size(), true);
    entry.item_slots.resize(m->items.size());
    entry.menu = m;
    ui.front_end.next_opened.camo_edit = 0;
  }
  // At 1920 by 1080 a canvas unit is one pixel, so quads can be compared with layout numbers. With
  // the opening time at 0, the default clock paints the page ten seconds after it opened.
  std::vector<draw::DrawCommand> draw(std::int64_t now = 10000) const {
    std::vector<draw::DrawCommand> list;
    draw_next_camo_editor_at(ui, entry, 1920, 1080, list, now);
    return list;
  }
};

TEST(CamoEditorPage, ColourSwatchesFollowTheDraft) {
  // These items carry no gen::Multi data, so the painter takes the button branch, whose swatches
  // are 96 by 28.
  Editor e({item("Colour 1", 1, "camo_row_Colour 1"), item("Colour 2", 1, "camo_row_Colour 2"),
            item("Colour 3", 1, "camo_row_Colour 3"), item("x", 1, "camo_row_Unknown")});
  dvar_set(e.ui.core, e.ui.stats, "ccamo_pattern", "0");
  dvar_set(e.ui.core, e.ui.stats, "ccamo_count", "0");  // two colours
  dvar_set(e.ui.core, e.ui.stats, "ccamo_color1", "0");
  dvar_set(e.ui.core, e.ui.stats, "ccamo_color2", "11");
  ASSERT_EQ(camos::ccamo_preview_target(e.ui.core, e.ui.stats, e.ui.content.content).colours.size(), 2u);
  // The size filter picks the swatches out of the other solid quads. A swatch is centred in its
  // 44-high row: 510 + 22 - 14 = 518 for Colour 1 and 558 + 22 - 14 = 566 for Colour 2.
  const auto swatches = [](const std::vector<draw::DrawCommand>& list) {
    std::vector<float> ys;
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.w == 96 && q.h == 28) ys.push_back(q.y);
    return ys;
  };
  // Swatches on the Colour 1 and Colour 2 rows only (their centres at 532 and 580).
  EXPECT_EQ(swatches(e.draw()), (std::vector<float>{518, 566}));
  // A row that matches no layout row is drawn with an empty rectangle: no label shows.
  EXPECT_FALSE(drew_letters(joined_letters(e.draw()), "Unknown"));
}

TEST(CamoEditorPage, PaletteTagAndNameCaret) {
  gen::Item c1 = item("Colour 1", 12, "camo_row_Colour 1");
  c1.dvar = "ccamo_color1";
  // The choices and their stored values are parallel lists. Having this data sends the row to the
  // painter branch that can draw the "Palette" tag.
  c1.type_data = gen::Multi{{"Black", "Olive"}, {"0", "5"}, {}};
  gen::Item name = item("Name", 4, "camo_row_Name");
  name.dvar = "ccamo_name";
  Editor e({c1, name, item("Cancel", 1, "camo_row_Cancel")});
  dvar_set(e.ui.core, e.ui.stats, "ccamo_active", "1");
  dvar_set(e.ui.core, e.ui.stats, "ccamo_name", "Mine");
  EXPECT_TRUE(drew_letters(joined_letters(e.draw()), "PALETTE"));
  dvar_set(e.ui.core, e.ui.stats, "ccamo_active", "2");
  EXPECT_FALSE(drew_letters(joined_letters(e.draw()), "PALETTE"));
  // The name blinks an underscore while edited, even with the focus elsewhere.
  e.ui.core.focus_menu = e.entry.name;
  // Focus is on Cancel (item 2) while the name (item 1) is edited, so the caret has to come from
  // the edit state.
  e.ui.core.focus_item = 2;
  e.ui.core.edit_menu = e.entry.name;
  e.ui.core.edit_item = 1;
  // The caret shows in even half seconds: 10000 / 500 = 20 is on, 10600 / 500 gives 21 and is off,
  // 11200 / 500 gives 22 and is on again.
  for (auto [now, caret] : std::vector<std::pair<std::int64_t, bool>>{{10000, true}, {10600, false}, {11200, true}})
    EXPECT_EQ(drew_letters(joined_letters(e.draw(now)), "Mine_"), caret) << now;
  e.ui.core.edit_menu.reset();
  EXPECT_FALSE(drew_letters(joined_letters(e.draw()), "Mine_"));
}

// Builds one wear button per key, with the key as the quoted word after "supplyWear", and
// optionally a last button that turns the page.
Menu character_source(std::vector<std::string> keys, bool page_button) {
  Menu m;
  m.window.name = "supply_character";
  m.on_esc = "\"close\" \"self\"";
  for (const auto& k : keys) {
    gen::Item b = item("x");
    b.action = "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyWear\" \"" + k + "\" ;";
    m.items.push_back(b);
  }
  if (page_button) {
    gen::Item b = item("page");
    b.action = "\"uiScript\" \"supplyCharPage\"";
    m.items.push_back(b);
  }
  return m;
}

TEST(CharacterPage, RowsFromTheCharacterButtons) {
  const auto built = build_next_character_menu(character_source({"dez_assault", "Marine_Sniper", "spetsnaz"}, true));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->window.name, "next_character");
  // Character rows are 48 apart; the page button gets 12 more, 322 + 48 + 12 = 382.
  const std::vector<std::pair<std::string, float>> rows{{"char_0", 226}, {"char_1", 274}, {"char_2", 322}, {"char_3", 382}};
  for (const auto& [name, y] : rows) {
    const auto r = canvas_of(*built, name);
    ASSERT_TRUE(r) << name;
    EXPECT_NEAR(r->y, y, 0.01) << name;
  }
  // The key matches although its capitals differ from the other keys, and the row shows a readable
  // name in place of the button's "x".
  EXPECT_EQ(built->items[1].text, "Marine Sniper");
  EXPECT_EQ(built->items[3].text, "More");
  EXPECT_NE(built->items[3].action.find("supplyCharPage"), std::string::npos);
  EXPECT_TRUE(canvas_of(*built, "cac_back"));
  // Unknown characters and other buttons are not rows; without any the classic menu stays.
  EXPECT_FALSE(build_next_character_menu(character_source({"nobody"}, false)));
  gen::Item quote = item("x");
  quote.action = "\"supplyWear\" \"dez_support";  // no closing quote: to the end
  EXPECT_EQ(item_wear_character(quote)->key, "dez_support");
}

TEST(CharacterPage, PreviewsOnlyWhatMayBeWornAndCountsTheCollection) {
  UiRecords ui = fixed_font_state();
  OpenMenu entry;
  entry.name = "supply_character";
  // Dereferencing the result relies on "dez_assault" being a known character.
  entry.menu = std::make_shared<Menu>(*build_next_character_menu(character_source({"dez_assault"}, false)));
  entry.item_visible.assign(entry.menu->items.size(), true);
  entry.item_slots.resize(entry.menu->items.size());
  dvar_set(ui.core, ui.stats, "ui_character_highlighted", "dez_assault");
  auto preview = [&] {
    std::vector<draw::DrawCommand> list;
    draw_next_character_at(ui.core, ui.stats, ui.content.content, ui.front_end, entry, 1920, 1080, list, 10000);
    const auto previews = entries_of<draw::Preview>(list);
    // Collects the first preview's spec, the progress bar's width and the drawn letters. The bar
    // is recognised by its corner and accent colour; -1 means that none was drawn.
    float bar = -1;
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.x == 1480 && q.y == 898 && q.colour == kAccent) bar = q.w;
    return std::pair{previews.empty() ? std::string() : previews[0].spec, std::pair{bar, joined_letters(list)}};
  };
  // Not collected: the worn (default) character is previewed; 1 of 203, a bar of 300 / 203 units.
  auto [spec, rest] = preview();
  EXPECT_EQ(spec, "char:spetsnaz");
  EXPECT_TRUE(drew_letters(rest.second, "1/203"));
  EXPECT_NEAR(rest.first, 1, 0.5);  // 1.48 units, whole pixels at this size
  // Owning the highlighted character changes both results: it may now be previewed, and the count
  // goes from 1 to 2, since the default character was already counted.
  ui.core.supply.with([](::supply::SupplyState& s) { s.owned_characters.insert("dez_assault"); });
  std::tie(spec, rest) = preview();
  EXPECT_EQ(spec, "char:dez_assault");
  EXPECT_TRUE(drew_letters(rest.second, "2/203"));
  // The joined letters contain no spaces, hence the run-together words.
  EXPECT_TRUE(drew_letters(rest.second, "Selecttowear"));
}

}  // namespace
}  // namespace ui::frontend
