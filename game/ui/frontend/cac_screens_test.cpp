// The class list and class editor pages: their small rules as tables (slot
// numbers, the forced slot, class keys, camo names, indented rows) and what
// they paint for small menus: the slot a focus or TARNWICK_UINEXT picks, the
// editor's title, values and detail panel that stays on the row focused
// last, and the dimmed editor under a popup.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/cac_screens.hpp"

#include <gtest/gtest.h>

#include "game/loadout/variants.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::frontend {
namespace {

namespace ts = testing_support;
using drelk::zone::generic::Item;

TEST(CacScreens, SmallRules) {
  struct Slot {
    const char* name;
    std::optional<std::uint32_t> n;
  };
  for (const Slot& s : {Slot{"cac_slot_0", 0u}, Slot{"cac_slot_+7", 7u}, Slot{"cac_slot_", std::nullopt},
                        Slot{"cac_slot_1x", std::nullopt}, Slot{"cac_back", std::nullopt}})
    EXPECT_EQ(cac_slot_number(s.name), s.n) << s.name;

  struct Forced {
    std::optional<std::string_view> uinext;
    std::optional<std::uint32_t> slot;
  };
  for (const Forced& f : {Forced{"cac:2", 1u}, Forced{"cac:0", 0u}, Forced{":5", 4u}, Forced{"cac:x", std::nullopt},
                          Forced{"2", std::nullopt}, Forced{std::nullopt, std::nullopt}, Forced{"a:b:3", std::nullopt}})
    EXPECT_EQ(cac_forced_slot(f.uinext), f.slot) << f.uinext.value_or("(none)");

  struct Key {
    const char* stack;
    std::optional<std::uint32_t> slot;
  };
  for (const Key& k :
       {Key{"menu_cac_assault", 0u}, Key{"menu_cac_sniper", 4u}, Key{"menu_cac_demolitions", 3u},
        Key{"menu_cac_snipers", std::nullopt}, Key{"menu_cac_", std::nullopt}, Key{"pc_cac_popup", std::nullopt}})
    EXPECT_EQ(cac_menu_class_slot(k.stack), k.slot) << k.stack;

  struct Camo {
    std::uint32_t n;
    const char* name;
  };
  for (const Camo& c : {Camo{0, "None"}, Camo{4, "Red Tiger"}, Camo{6, "Gold"}, Camo{7, "Camo"}, Camo{200, "Platinum"},
                        Camo{201, "Diamond"}, Camo{202, "Camo"}, Camo{301, "Custom Camo"}})
    EXPECT_EQ(cac_camo_name(c.n), c.name) << c.n;

  EXPECT_TRUE(cac_row_indented("cac_camo"));
  EXPECT_TRUE(cac_row_indented("cac_secondary_laser"));
  EXPECT_FALSE(cac_row_indented("cac_secondary"));
  EXPECT_FALSE(cac_row_indented("cac_perk1"));
}

Item hit(std::string name, std::string text) {
  Item i;
  i.item_type = 1;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.dynamic_flags = 4;
  return i;
}

std::vector<draw::DrawCommand> paint_edit(ConstMenuRecords ui, const OpenMenu& entry, ScreenMemory& memory) {
  std::vector<draw::DrawCommand> list;
  draw_next_cac_edit(ui, entry, 1920, 1080, list, memory);
  return list;
}

TEST(CacScreens, ClassEditorPage) {
  UiRecords ui = ts::fixed_font_state();
  ScreenMemory memory;
  Menu m;
  m.window.name = "next_cac_edit";
  for (const CacEditorRow& row : CAC_EDITOR_ROWS) m.items.push_back(hit(std::string(row.item), std::string(row.label)));
  m.items.push_back(hit("cac_back", "Back"));
  m.items[8].window.dynamic_flags = 0;  // Perk 2 hidden: not available

  // A menu of another name, or an entry that is not a class menu, draws nothing.
  EXPECT_TRUE(paint_edit(ui, ts::entry_of(m, "menu_cac_rifleman"), memory).empty());
  Menu other = m;
  other.window.name = "next_cac_select";
  EXPECT_TRUE(paint_edit(ui, ts::entry_of(other, "menu_cac_sniper"), memory).empty());

  ui.core.open.push_back(ts::entry_of(m, "menu_cac_demolitions"));
  auto list = paint_edit(ui, ui.core.open.back(), memory);
  EXPECT_EQ(memory.class_slot, 3u);
  std::string letters = ts::joined_letters(list);
  for (const char* text : {"CUSTOMSLOT4", "WEAPONS", "PERKS", "KILLSTREAKS", "IRLaser", "ResettoDefault", "Change"})
    EXPECT_TRUE(ts::drew_letters(letters, text)) << text;

  // Focus on Perk 2, then on Back: the detail keeps showing Perk 2, with its note.
  ui.core.focus_menu = "menu_cac_demolitions";
  ui.core.focus_item = 8;
  paint_edit(ui, ui.core.open.back(), memory);
  EXPECT_EQ(memory.class_row, "cac_perk2");
  ui.core.focus_item = CAC_EDITOR_ROWS.size();
  letters = ts::joined_letters(paint_edit(ui, ui.core.open.back(), memory));
  EXPECT_EQ(memory.class_row, "cac_perk2");
  EXPECT_TRUE(ts::drew_letters(letters, "PERK2"));
  EXPECT_TRUE(ts::drew_letters(letters, "Set by the primary weapon's attachment."));

  // A popup above without a visibility expression dims the editor and drops the prompts.
  Menu popup;
  popup.window.name = "popup";
  ui.core.open.push_back(ts::entry_of(popup, "popup"));
  list = paint_edit(ui, ui.core.open.front(), memory);
  letters = ts::joined_letters(list);
  EXPECT_FALSE(ts::drew_letters(letters, "Change"));
  EXPECT_TRUE(ts::drew_letters(letters, "Back"));
  bool dimmed = false;
  for (const auto& q : ts::quads_of(list, "next:solid"))
    if (std::abs(q.colour[3] - 0.45f) < 1e-4f) dimmed = true;
  EXPECT_TRUE(dimmed);
}

// A variant row says "Equipped" only for the variant the class's gun wears,
// the one its name and preview show: an equip entry left from the slot's
// earlier gun, or for a variant the player does not own, shows "None".
TEST(CacScreens, VariantRowsShowTheVariantTheGunWears) {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] = testing::drelk::string_table_rows(
      5, {{"0", "", "", "", "none"}, {"30", "", "weapon_assault", "", "ak47"}, {"2", "", "weapon_pistol", "", "usp_mp"}});
  UiRecords ui = ts::fixed_font_state(content);
  ui.stats.stats[201] = 30;  // custom class 1: the AK-47 and a pistol
  ui.stats.stats[203] = 2;
  const loadout::WeaponVariant *ak = nullptr, *m16 = nullptr;
  for (const auto& v : loadout::weapon_catalog()) {
    if (!ak && v.weapon == "ak47") ak = &v;
    if (!m16 && v.weapon == "m16") m16 = &v;
  }
  ASSERT_TRUE(ak && m16);
  Menu m;
  m.window.name = "next_cac_edit";
  for (const CacEditorRow& row : CAC_EDITOR_ROWS) m.items.push_back(hit(std::string(row.item), std::string(row.label)));
  ui.core.open.push_back(ts::entry_of(m, "menu_cac_assault"));
  struct Case {
    const char* name;
    std::vector<std::string> owned;
    std::string equipped;  // the primary slot's equip entry, empty for none
    bool shows_equipped;
  };
  const Case cases[] = {{"the gun's own owned variant", {ak->id}, ak->id, true},
                        {"a variant not owned", {}, ak->id, false},
                        {"a variant of the slot's earlier gun", {m16->id}, m16->id, false},
                        {"nothing equipped", {ak->id}, "", false}};
  for (const Case& c : cases) {
    ui.core.supply.with([&](::supply::SupplyState& s) {
      s.equip.clear();
      if (!c.equipped.empty()) s.equip[201] = c.equipped;
      s.owned_variants.clear();
      for (const std::string& id : c.owned) s.owned_variants[id] = 1;
    });
    ScreenMemory memory;
    const std::string letters = ts::joined_letters(paint_edit(ui, ui.core.open.back(), memory));
    EXPECT_EQ(ts::drew_letters(letters, "Equipped"), c.shows_equipped) << c.name;
    // The name shows the variant exactly when the row says it is worn.
    EXPECT_EQ(ts::drew_letters(letters, ak->display_name), c.shows_equipped) << c.name;
  }
  ui.core.supply.with([](::supply::SupplyState& s) {
    s.equip.clear();
    s.owned_variants.clear();
  });
}

TEST(CacScreens, ClassListPageSlot) {
  UiRecords ui = ts::fixed_font_state();
  ScreenMemory memory;
  Menu m;
  m.window.name = "next_cac_select";
  for (int k = 0; k < 5; ++k)
    m.items.push_back(hit("cac_slot_" + std::to_string(k), "Custom Slot " + std::to_string(k + 1)));
  m.items.push_back(hit("cac_slot_7", "Seventh"));
  m.items.push_back(hit("cac_back", "Back"));
  ui.core.open.push_back(ts::entry_of(m, "pc_cac_popup"));
  auto paint = [&](std::optional<std::string_view> uinext) {
    std::vector<draw::DrawCommand> list;
    draw_next_cac_select(ui, ui.core.open.back(), 1920, 1080, list, uinext, memory);
    return list;
  };
  paint("shot:2");  // nothing focused: the forced slot
  EXPECT_EQ(memory.class_slot, 1u);
  ui.core.focus_menu = "pc_cac_popup";
  ui.core.focus_item = 5;  // cac_slot_7: kept as 7, shown as 4
  const std::string letters = ts::joined_letters(paint(std::nullopt));
  EXPECT_EQ(memory.class_slot, 7u);
  EXPECT_TRUE(ts::drew_letters(letters, "CREATEACLASS"));
  EXPECT_TRUE(ts::drew_letters(letters, "EditClass"));
  ui.core.focus_item = 6;  // Back keeps the slot
  paint(std::nullopt);
  EXPECT_EQ(memory.class_slot, 7u);
  paint("shot:3");  // Back is no slot, so a forced slot applies
  EXPECT_EQ(memory.class_slot, 2u);
}

}  // namespace
}  // namespace ui::frontend
