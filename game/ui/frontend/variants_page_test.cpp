// The weapon variants screen: the rows the builder takes and their pitch,
// the title by class slot, and the panel when nothing is equipped.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/variants_page.hpp"

#include <gtest/gtest.h>

#include "game/loadout/variants.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;
using testing_support::drew_letters;
using testing_support::fixed_font_state;
using testing_support::joined_letters;

// Sets the looks, group and visibility condition that the builder has to strip, besides the type
// and action by which it picks a row.
Item equip_button(std::string text, std::string action) {
  Item i;
  i.text = std::move(text);
  i.action = std::move(action);
  i.item_type = 1;
  i.window.rect = {40, 60, 200, 20, 1, 1};
  i.window.group = "rows";
  i.window.background = "gradient";
  i.window.back_color = {1, 1, 1, 1};
  i.visible_exp = {drelk::zone::generic::ExprInt{1}};
  i.text_scale = 0.3f;
  return i;
}
// Gives n equip buttons for n of 1 or more, the standard weapon first, and then two items the
// builder must leave out. For n = 3 that is five items, of which three become rows.
Menu variants_template(std::size_t n) {
  Menu m;
  m.window.name = "supply_variants";
  m.on_esc = "\"close\" \"self\" ; ";
  m.items.push_back(equip_button("Standard", "\"uiScript\" \"supplyEquip\" \"201\" \"none\" ; "));
  for (std::size_t k = 1; k < n; ++k)
    m.items.push_back(equip_button("V" + std::to_string(k), "\"uiScript\" \"supplyEquip\" \"201\" \"m4/v" + std::to_string(k) + "\" ; "));
  m.items.push_back(equip_button("Unquoted", "uiScript supplyEquip m4/x"));
  Item close = equip_button("Close", "\"close\" \"self\"");
  m.items.push_back(close);
  return m;
}
// The menu is opened under the template's name although its window is called "next_variants", so a
// test that sets the focus has to use "supply_variants" as the menu.
OpenMenu entry_of(Menu menu) { return testing_support::entry_of(std::move(menu), "supply_variants"); }

TEST(VariantsScreen, RowPitch) {
  struct Case {
    std::size_t n;
    float pitch, height;
  } cases[] = {{0, 54, 50}, {3, 54, 50}, {13, 54, 50}, {20, 36.7f, 32.7f}, {14, 734.0f / 14, 734.0f / 14 - 4}};
  for (const Case& k : cases) {
    const auto [p, h] = variant_row_pitch(k.n);
    EXPECT_NEAR(p, k.pitch, 1e-4) << k.n;
    EXPECT_NEAR(h, k.height, 1e-4) << k.n;
  }
}

TEST(VariantsScreen, BuiltRows) {
  const auto built = build_next_variants_menu(variants_template(3));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->window.name, "next_variants");
  std::vector<std::string> names;
  for (const Item& i : built->items) names.push_back(i.window.name);
  // The unquoted command and the close button are not equip rows.
  EXPECT_EQ(names, (std::vector<std::string>{"variant_0", "variant_1", "variant_2", "cac_back"}));
  const Item& row = built->items[1];
  // The second row starts one full pitch below the first. The item's stored rectangle is turned
  // back to canvas units first, hence the tolerance.
  EXPECT_NEAR(next_canvas_rect(row.window.rect).y, 226 + 54, 1e-3);
  EXPECT_TRUE(row.visible_exp.empty());
  EXPECT_TRUE(row.window.group.empty());
  EXPECT_FALSE(row.window.background);
  EXPECT_EQ(row.window.dynamic_flags, 4u);
  // The text and the command must come through unchanged: the painter reads the variant id from
  // the action.
  EXPECT_EQ(row.text, "V1");
  EXPECT_EQ(row.action, "\"uiScript\" \"supplyEquip\" \"201\" \"m4/v1\" ; ");
  EXPECT_EQ(built->items.back().action, "\"close\" \"self\" ; ");
  Menu none = variants_template(1);
  // With the standard button gone, what is left is the unquoted command and the close button;
  // neither makes a row, so there is no menu to build.
  none.items.erase(none.items.begin());
  EXPECT_FALSE(build_next_variants_menu(none));
}

TEST(VariantsScreen, TitleBySlotAndNothingForABadSlot) {
  EXPECT_EQ(variants_title(201), "Primary Variant");
  EXPECT_EQ(variants_title(203), "Secondary Variant");
  const OpenMenu e = entry_of(*build_next_variants_menu(variants_template(2)));
  struct Case {
    const char* slot;
    std::optional<std::string> title;
  } cases[] = {{"201", "PRIMARYVARIANT"}, {"+213", "SECONDARYVARIANT"}, {"abc", std::nullopt}, {"", std::nullopt}};
  for (const Case& k : cases) {
    UiRecords ui = fixed_font_state();
    dvar_set(ui.core, ui.stats, "ui_supply_slot", k.slot);
    std::vector<draw::DrawCommand> list;
    draw_next_variants_page(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, {});
    if (!k.title) {
      EXPECT_TRUE(list.empty()) << k.slot;
      continue;
    }
    // Drawn text is matched without its blanks, and in capitals where the page draws it so.
    EXPECT_TRUE(drew_letters(joined_letters(list), *k.title)) << k.slot;
  }
}

TEST(VariantsScreen, NothingEquipped) {
  UiRecords ui = fixed_font_state();
  dvar_set(ui.core, ui.stats, "ui_supply_slot", "201");
  const OpenMenu e = entry_of(*build_next_variants_menu(variants_template(2)));
  struct Case {
    std::size_t owned;
    bool no_variants_line;
  } cases[] = {{0, true}, {2, false}};
  for (const Case& k : cases) {
    std::vector<draw::DrawCommand> list;
    // The view is given by hand, so the result does not depend on what the supply record holds.
    draw_next_variants_page(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, {"none", k.owned});
    const std::string letters = joined_letters(list);
    // "none" is highlighted: the standard weapon, in use.
    EXPECT_TRUE(drew_letters(letters, "STANDARDISSUE"));
    EXPECT_TRUE(drew_letters(letters, "asissued."));
    EXPECT_TRUE(drew_letters(letters, "Equipped."));
    EXPECT_FALSE(drew_letters(letters, "Selecttoequip."));
    // The owned count changes this line alone; the checks above hold for both cases.
    EXPECT_EQ(drew_letters(letters, "variantsyet."), k.no_variants_line) << k.owned;
    // The green tick on the "none" row only.
    std::size_t ticks = 0;
    // Only quads in the accent colour count, so an icon of another colour from the same atlas is
    // not taken for a tick.
    for (const auto& q : testing_support::quads_of(list, "next:icons_menu")) ticks += q.colour == kAccent ? 1 : 0;
    EXPECT_EQ(ticks, 1u);
  }
  // Focus on another row: it is highlighted and can be equipped.
  ui.core.focus_menu = "supply_variants";
  // Item 1 is the "m4/v1" row. The status line compares ids, so it changes even if the catalogue
  // has no such variant and the panel still shows the standard name.
  ui.core.focus_item = 1;
  std::vector<draw::DrawCommand> list;
  draw_next_variants_page(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, {"none", 0});
  EXPECT_TRUE(drew_letters(joined_letters(list), "Selecttoequip."));
}

// The slot's equip entry counts only for a variant of the slot's gun that
// the player owns: otherwise the standard weapon is the one in use.
TEST(VariantsScreen, AnEquipEntryNotWornShowsTheStandardWeapon) {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] =
      testing::drelk::string_table_rows(5, {{"30", "", "weapon_assault", "", "ak47"}});
  UiRecords ui = fixed_font_state(content);
  ui.stats.stats[201] = 30;
  dvar_set(ui.core, ui.stats, "ui_supply_slot", "201");
  // Takes the first variant of the gun from the catalogue, so the test does not depend on a
  // particular id.
  const loadout::WeaponVariant* ak = nullptr;
  for (const auto& v : loadout::weapon_catalog())
    if (!ak && v.weapon == "ak47") ak = &v;
  ASSERT_TRUE(ak);
  const OpenMenu e = entry_of(*build_next_variants_menu(variants_template(2)));
  for (const bool owned : {false, true}) {
    ui.core.supply.with([&](::supply::SupplyState& s) {
      // The equip entry is the same in both passes; ownership alone decides whether the variant
      // counts as worn.
      s.equip = {{201, ak->id}};
      s.owned_variants.clear();
      if (owned) s.owned_variants[ak->id] = 1;
    });
    std::vector<draw::DrawCommand> list;
    draw_next_variants(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list);
    // No row is focused, so the panel shows the equipped variant. The "none" row reads "Standard
    // Issue" in both passes, but the capitals match only the panel's heading.
    EXPECT_EQ(drew_letters(joined_letters(list), "STANDARDISSUE"), !owned) << owned;
  }
  // Takes out the entries the loop put in the supply record.
  ui.core.supply.with([](::supply::SupplyState& s) {
    s.equip.clear();
    s.owned_variants.clear();
  });
}

}  // namespace
}  // namespace ui::frontend
