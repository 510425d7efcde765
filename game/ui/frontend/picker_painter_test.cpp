// The class editor's choice screen painter: its title from the picker
// record, rows in their places (a hidden row leaves its gap), and nothing
// for other menus.
#include <array>

#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/picker.hpp"

namespace ui::frontend::custom_camo {
namespace {

namespace gen = drelk::zone::generic;
using ui::frontend::testing_support::entries_of;

gen::Item button(std::string text, float y) {
  gen::Item i;
  i.item_type = 1;
  i.window.name = "b";
  i.text = std::move(text);
  i.window.rect = {20, y, 180, 20, 0, 0};
  i.window.dynamic_flags = 4;
  i.action = "\"play\" \"mouse_click\"";
  return i;
}

struct Screen {
  UiRecords ui;
  OpenMenu entry;
};

Screen picker_screen() {
  Screen s{ui::frontend::testing_support::fixed_font_state(), {}};
  OpenMenu editor;
  editor.name = "menu_cac_assault";
  auto em = std::make_shared<Menu>();
  em->window.name = "next_cac_edit";
  editor.menu = em;
  s.ui.core.open.push_back(editor);
  Menu popup;
  popup.window.name = "menu_popup_cac_perk1";
  popup.items = {button("Quick", 100), button("Juggernaut", 124)};
  auto built = ui::frontend::build_next_picker_menu(s.ui.core, s.ui.stats, s.ui.content.content, s.ui.front_end, popup,
                                                    "menu_popup_cac_perk1");
  EXPECT_TRUE(built);
  s.entry.name = "menu_popup_cac_perk1";
  s.entry.menu = std::make_shared<const Menu>(*built);
  s.entry.item_visible.assign(built->items.size(), true);
  s.entry.item_slots.resize(built->items.size());
  s.ui.core.open.push_back(s.entry);
  return s;
}

// Row labels are drawn a letter to an entry: the height of a row's first letter.
std::optional<float> text_y(const std::vector<draw::DrawCommand>& list, std::string_view letter) {
  for (const auto& t : entries_of<draw::Text>(list))
    if (t.text == letter) return t.y;
  return std::nullopt;
}

TEST(ChoiceScreen, TitleRowsAndGaps) {
  Screen s = picker_screen();
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, list);
  const std::string letters = ui::frontend::testing_support::joined_letters(list);
  EXPECT_TRUE(ui::frontend::testing_support::drew_letters(letters, "PERK 1"));
  EXPECT_TRUE(ui::frontend::testing_support::drew_letters(letters, "CREATE A CLASS /"));
  const auto first = text_y(list, "Q"), second = text_y(list, "J");
  ASSERT_TRUE(first && second);
  EXPECT_GT(*second, *first);

  // The first row hidden: the second stays where it was.
  s.entry.item_visible[0] = false;
  std::vector<draw::DrawCommand> gap;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, gap);
  EXPECT_FALSE(text_y(gap, "Q"));
  EXPECT_EQ(text_y(gap, "J"), second);
}

TEST(ChoiceScreen, OtherMenusDrawNothing) {
  Screen s = picker_screen();
  for (const char* name : {"next_pick", "menu_popup_cac_perk1", "next_cac_edit"}) {
    auto m = std::make_shared<Menu>(*s.entry.menu);
    m->window.name = name;
    OpenMenu e = s.entry;
    e.menu = m;
    std::vector<draw::DrawCommand> list;
    draw_next_cac_editor(s.ui, e, 1920, 1080, list);
    EXPECT_TRUE(list.empty()) << name;
  }
}

// A weapon screen over a stats table of 11 columns: each row's number,
// its own stat, class, reference (column 4), model (column 6) and unlock
// text key (column 10).
Screen weapon_screen(std::vector<std::array<const char*, 5>> rows, std::vector<gen::Item> items) {
  auto content = std::make_shared<UiContent>();
  gen::StringTable t;
  t.name = "mp/statstable.csv";
  t.column_count = 11;
  for (const auto& [number, stat, group, reference, model] : rows) {
    const std::vector<std::string> cells = {number, stat, group, "", reference, "", model, "", "", "", ""};
    t.values.insert(t.values.end(), cells.begin(), cells.end());
    ++t.row_count;
  }
  content->string_tables["mp/statstable.csv"] = std::move(t);
  Screen s{ui::frontend::testing_support::fixed_font_state(content), {}};
  Menu m;
  m.window.name = "next_pick|-|menu_popup_cac_primary";
  m.items = std::move(items);
  s.entry = ui::frontend::testing_support::entry_of(std::move(m), "menu_popup_cac_primary");
  return s;
}
gen::Item named(gen::Item item, std::string name, std::string on_focus, bool shown = true) {
  item.window.name = std::move(name);
  item.on_focus = std::move(on_focus);
  if (!shown) item.window.dynamic_flags = 0;
  return item;
}

// A weapon row shows its model beside the text, and an unlock not seen yet
// (bit 0x10000 of the weapon's own stat) the "new" badge; a seen one none.
TEST(ChoiceScreen, WeaponRowsShowTheirModelAndTheNewBadge) {
  Screen s = weapon_screen({{"25", "3025", "weapon_assault", "m16", "weapon_m16_model"}},
                           {named(button("M16", 100), "pick_0", "\"set ui_primary_highlighted m16\"")});
  s.ui.stats.stats[3025] = 0x10001;
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, list);
  const auto previews = ui::frontend::testing_support::entries_of<draw::Preview>(list);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].spec, "weapon_m16_model");
  EXPECT_EQ(ui::frontend::testing_support::image_count(list, "next:badge_new"), 1u);

  s.ui.stats.stats[3025] = 1;
  std::vector<draw::DrawCommand> seen;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, seen);
  EXPECT_EQ(ui::frontend::testing_support::image_count(seen, "next:badge_new"), 0u);
}

// A locked gun's label row names the level it unlocks at when the stats
// table gives no unlock text for it.
TEST(ChoiceScreen, ALabelRowWithoutAnUnlockTextShowsTheLevel) {
  gen::Item label;
  label.window.dynamic_flags = 4;
  label.text = "Locked";
  Screen s = weapon_screen({{"400", "3400", "weapon_assault", "tosvik_a", ""}, {"401", "3401", "weapon_assault", "tosvik_b", ""}},
                           {named(button("B", 100), "pick_0", "\"set ui_primary_highlighted tosvik_b\"", false),
                            named(label, "pick_label_0", "")});
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, list);
  EXPECT_TRUE(ui::frontend::testing_support::drew_letters(ui::frontend::testing_support::joined_letters(list), "Level 4"));
}

// The screen fades and slides in over its first 180 ms: 200 ms after it
// opened, the title is drawn at full opacity.
TEST(ChoiceScreen, TheOpeningIsOverAfter180Milliseconds) {
  Screen s = picker_screen();
  s.ui.front_end.next_opened.picker = next_now_ms(s.ui.core) - 200;
  std::vector<draw::DrawCommand> list;
  draw_next_cac_editor(s.ui, s.entry, 1920, 1080, list);
  bool found = false;
  for (const auto& t : ui::frontend::testing_support::entries_of<draw::Text>(list))
    if (t.text == "K") {
      EXPECT_FLOAT_EQ(t.colour[3], 1.0f);
      found = true;
    }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace ui::frontend::custom_camo
