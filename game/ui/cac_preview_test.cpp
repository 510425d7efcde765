// The create-a-class gun figure: a slot's gun with its attachments, camo,
// reticle and supply variant, what a hovered popup row would change, which
// popups edit a secondary slot, and the one figure a classic menu queues.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac_preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/loadout/variants.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::cac {
namespace {

namespace gen = drelk::zone::generic;

using testing::drelk::string_table_rows;
auto table(std::uint64_t columns, std::vector<std::vector<std::string>> rows = {}) {
  return string_table_rows(columns, std::move(rows));
}

// Slots without a stat read as item 0, which the table names "none", so every class but the first
// starts out empty. Stat 4201 is left unset on purpose: the acog mask then comes from the single
// attachment number in stat 202.
UiRecords preview_state() {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] = table(5, {{"0", "", "", "", "none"},
                                                          {"31", "", "", "", "m16"},
                                                          {"32", "", "", "", "beretta"},
                                                          {"650", "", "", "", "ulkor_dragunov"}});
  // Attachment table: name (4), single attachment number (9), camo number (11).
  content->string_tables["mp/attachmenttable.csv"] =
      table(12, {{"", "", "", "", "none", "", "", "", "", "0", "", ""},
                 {"", "", "", "", "acog", "", "", "", "", "1", "", ""},
                 {"", "", "", "", "reflex", "", "", "", "", "4", "", ""},
                 {"", "", "", "", "silencer", "", "", "", "", "3", "", ""},
                 {"", "", "", "", "camo_red", "", "", "", "", "", "", "7"},
                 {"", "", "", "", "camo_none", "", "", "", "", "", "", "999"},
                 {"", "", "", "", "camo_negative", "", "", "", "", "", "", "-2"}});
  UiRecords s = ui_records_new(content, {}, {});
  s.stats.stats[201] = 31;  // m16 with an acog
  s.stats.stats[202] = 1;
  s.stats.stats[209] = 3;  // its camo
  return s;
}

// The preview code looks at the names and order of the open menus, so an empty Menu is enough. The
// entry pushed last is the top one.
void open_top(MenuCore& core, std::string name) {
  OpenMenu e;
  e.name = std::move(name);
  e.menu = std::make_shared<Menu>();
  core.open.push_back(std::move(e));
}

// An unset highlight and "0" both mean that nothing is highlighted. The name is used as it stands,
// without a table lookup: "ak47" has no row in the test's stats table and still gives "ak47:".
TEST(CacGunPreview, HighlightedWeapon) {
  UiRecords s = preview_state();
  EXPECT_FALSE(cac_slot_gun_preview(s.core, s.stats, s.content.content, 0));
  dvar_set(s.core, s.stats, "ui_primary_highlighted", "0");
  EXPECT_FALSE(cac_slot_gun_preview(s.core, s.stats, s.content.content, 0));
  dvar_set(s.core, s.stats, "ui_primary_highlighted", "ak47");
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 0), (GunPreview{"ak47:", 0}));
}

TEST(CacGunPreview, SlotWithReticle) {
  UiRecords s = preview_state();
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201), (GunPreview{"m16:acog", 3}));
  EXPECT_FALSE(cac_slot_gun_preview(s.core, s.stats, s.content.content, 211));  // an empty class
  // The reticle of slot 201 is in stat 5101. With all its bits set, the fields come out as shape
  // 6, colour 7 and size code 2, not as 15 each.
  s.stats.stats[5101] = 0xFFFF;
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 3u | 6u << 16 | 7u << 20 | 2u << 24);
  // A negative stat means no reticle, so only the camo number is left in the word.
  s.stats.stats[5101] = -1;
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 3u);
  s.stats.stats[5101] = 0x215;  // shape 5, colour 1, size code 2
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 3u | 5u << 16 | 1u << 20 | 2u << 24);
  // The perk slot's launcher shows as "rpg", without attachments or reticle.
  s.stats.stats[205] = 186;
  // A reticle is stored for the perk slot as well, so the expected 0 proves that it is ignored
  // there and not merely absent.
  s.stats.stats[5105] = 0xFFFF;
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 205), (GunPreview{"rpg:", 0}));
  // This item is a perk and not a weapon, so the slot has no gun to show.
  s.stats.stats[205] = 150;
  EXPECT_FALSE(cac_slot_gun_preview(s.core, s.stats, s.content.content, 205));
}

// Each case starts from the m16 with its acog, mask 2. Hovering the silencer gives 2 | 8 = 10,
// shown as "acog+silencer", while the reflex removes the acog first and leaves 4.
TEST(CacGunPreview, HoveredAttachmentFollowsTheGamesRule) {
  UiRecords s = preview_state();
  open_top(s.core, "assault_attachment_popup_assault");
  struct Case {
    const char* hovered;
    const char* spec;
  } cases[] = {
      {"", "m16:acog"},
      {"0", "m16:acog"},
      {"acog", "m16:acog"},               // fitted already: unchanged
      {"reflex", "m16:reflex"},           // the other sight replaces it
      {"silencer", "m16:acog+silencer"},  // combinations stay
      {"gl", "m16:gl"},
      {"none", "m16:"},  // no bit: nothing fitted
  };
  // The preview changes its own copy of the mask and leaves the stats alone, so no case affects
  // the next one.
  for (const auto& c : cases) {
    dvar_set(s.core, s.stats, "ui_attachment_highlighted", c.hovered);
    EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->spec, c.spec) << c.hovered;
  }
  // A secondary popup does not change the primary.
  dvar_set(s.core, s.stats, "ui_attachment_highlighted", "silencer");
  s.core.open.back().name = "assault_attachment_popup_secondary";
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->spec, "m16:acog");
  // An Ostvald gun takes one attachment at a time.
  s.core.open.back().name = "ulkor|attachment_popup|assault|211|";
  // The popup's name carries slot 211, so the hover applies to that slot and not to 201. Item 650
  // falls among the guns that take a single choice.
  s.stats.stats[211] = 650;
  s.stats.stats[4211] = 16777216;  // bayonet
  dvar_set(s.core, s.stats, "ui_attachment_highlighted", "bipod");
  // The bayonet's bit is dropped when the bipod's is set; a rule that allows combinations would
  // list both names here.
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 211)->spec, "ulkor_dragunov:bipod");
}

TEST(CacGunPreview, HoveredCamo) {
  UiRecords s = preview_state();
  open_top(s.core, "assault_popup_cac_camo");
  // The slot's own camo is 3. The value 999 and a name without a row both keep it, while -2 does
  // replace it and is then packed as 0. As -2 is not 0 itself, the supply variant is not asked for
  // a camo in that case.
  for (auto [hovered, camo] : {std::pair{"camo_red", 7u}, {"camo_none", 3u}, {"camo_missing", 3u}, {"", 3u}, {"camo_negative", 0u}}) {
    dvar_set(s.core, s.stats, "ui_camo_highlighted", hovered);
    EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, camo) << hovered;
  }
  // The camo popup of another class leaves this slot alone.
  s.core.open.back().name = "specops_popup_cac_camo";
  dvar_set(s.core, s.stats, "ui_camo_highlighted", "camo_red");
  // The popup's name gives the slot of another class, so the hovered row is not even looked up for
  // slot 201.
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 3u);
}

TEST(CacGunPreview, SupplyVariantCamo) {
  // Holds pointers into the catalogue, which is why the loop takes its entries by reference.
  // Variants with camo 0 are left out because they could not be told apart from having no variant
  // at all.
  std::vector<const loadout::WeaponVariant*> m16;
  for (const auto& v : loadout::weapon_catalog())
    if (v.weapon == "m16" && v.camo != 0) m16.push_back(&v);
  // Must stop the test here, since m16[0] is read below without another check.
  ASSERT_GE(m16.size(), 1u);
  const loadout::WeaponVariant* other = nullptr;
  for (const auto& v : loadout::weapon_catalog())
    if (v.weapon == "beretta") other = &v;
  ASSERT_TRUE(other);

  UiRecords s = preview_state();
  // A variant's camo is used only while the slot's own camo is 0, so the camo 3 set by
  // preview_state has to go first.
  s.stats.stats.erase(209);  // no camo of its own
  auto with_supply = [&](auto f) { s.core.supply.with(f); };
  with_supply([&](::supply::SupplyState& st) {
    st.equip = {{201, m16[0]->id}};
    st.owned_variants = {{m16[0]->id, 1}};
  });
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo,
            static_cast<std::uint32_t>(m16[0]->camo));
  // The variant stays in the equip list; without an owned copy it no longer counts as equipped.
  with_supply([&](::supply::SupplyState& st) { st.owned_variants.clear(); });
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 0u);  // not owned
  // The variants screen of this slot previews the hovered variant of the same weapon only.
  open_top(s.core, "supply_variants");
  dvar_set(s.core, s.stats, "ui_supply_slot", "201");
  dvar_set(s.core, s.stats, "ui_variant_highlighted", m16[0]->id);
  // Nothing is owned at this point, so this camo can come only from the hovered row: the variants
  // screen previews a gun the player does not have yet.
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo,
            static_cast<std::uint32_t>(m16[0]->camo));
  // A beretta variant does not fit the m16 in the slot, so it is dropped and the camo stays 0.
  dvar_set(s.core, s.stats, "ui_variant_highlighted", other->id);
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 0u);
  s.stats.stats[209] = 2;
  dvar_set(s.core, s.stats, "ui_variant_highlighted", m16[0]->id);
  EXPECT_EQ(cac_slot_gun_preview(s.core, s.stats, s.content.content, 201)->camo, 2u);  // the slot's own camo wins
  with_supply([](::supply::SupplyState& st) {
    st.equip.clear();
    st.owned_variants.clear();
  });
}

// Names that carry a slot are judged by its last digit, 3 for a secondary, whatever text follows:
// 203 and 243 count, while 201 does not, even with "pistol" at the end. The other names go by
// their ending, and case matters, as "popup_Pistol" shows.
TEST(CacGunPreview, PopupsThatEditASecondary) {
  struct Case {
    const char* name;
    bool secondary;
  } cases[] = {
      {"assault_popup_cac_camo2", true},
      {"assault_popup_cac_camo", false},
      {"tosvik|list|assault|203|", true},
      {"peskar|list|assault|201|pistol", false},  // the slot decides
      {"ulkor|list|sniper|243|x", true},
      {"menu_weapon2", true},
      {"popup_secondary", true},
      {"popup_pistol", true},
      {"popup_Pistol", false},
      {"assault_attachment_popup_assault", false},
  };
  // A new state for each case keeps the popup under test the only open menu.
  for (const auto& c : cases) {
    UiRecords s = preview_state();
    open_top(s.core, c.name);
    EXPECT_EQ(cac_popup_edits_secondary(s.core.open), c.secondary) << c.name;
  }
  EXPECT_FALSE(cac_popup_edits_secondary({}));
}

TEST(CacGunPreview, OneFigureForTheClassGunPicture) {
  UiRecords s = preview_state();
  Menu menu;
  // Builds the expression that the drawing code recognises as a class slot's gun picture; the stat
  // number in it is the slot.
  auto picture_item = [](std::int32_t stat) {
    gen::Item item;
    item.material_exp = {gen::ExprOp{56},    gen::ExprString{"mp/statstable.csv"},
                         gen::ExprOp{17},    gen::ExprInt{0},
                         gen::ExprOp{17},    gen::ExprOp{32},
                         gen::ExprInt{stat}, gen::ExprOp{17},
                         gen::ExprInt{6}};
    return item;
  };
  // The order matters: the first item has no picture expression and 212 is not a primary slot, so
  // 201 is the first match, and 211 must not add a second figure.
  menu.items = {gen::Item{}, picture_item(212), picture_item(201), picture_item(211)};
  // The fresh state has no character worn or owned, so the same lookup with empty arguments gives
  // the expected key.
  const std::string character(wardrobe::find_character_def(std::nullopt, {}).key);
  auto previews = [&](float width, float scale) {
    std::vector<draw::DrawCommand> out;
    menu_items_ownerdraw(s.core, s.stats, s.content.content, menu, width, scale, out);
    std::vector<draw::Preview> got;
    for (const auto& c : out)
      if (const auto* p = std::get_if<draw::Preview>(&c)) got.push_back(*p);
    return got;
  };
  auto got = previews(1280, 1.5f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].spec, "char:" + character + "|gun:m16:acog|camo:3");
  // The sizes scale with the menu while the middle stays at half the width: 640 - 307.5 = 332.5,
  // with a width of 409.5 and a height of 622.5.
  EXPECT_FLOAT_EQ(got[0].x, 640 - 205 * 1.5f);
  EXPECT_FLOAT_EQ(got[0].y, 45);
  EXPECT_FLOAT_EQ(got[0].w, 273 * 1.5f);
  EXPECT_FLOAT_EQ(got[0].h, 415 * 1.5f);
  EXPECT_EQ(got[0].camo, 3u);
  EXPECT_EQ(got[0].slot, 2000);
  // A secondary popup on top shows the secondary, when the class has one.
  open_top(s.core, "popup_secondary");
  // Stat 203 is still unset, so the figure falls back to the primary even under a secondary popup.
  EXPECT_EQ(previews(640, 1)[0].spec, "char:" + character + "|gun:m16:acog|camo:3");
  s.stats.stats[203] = 32;
  // The camo and attachment of the primary must not carry over: the beretta has neither, which
  // leaves "beretta:" and camo 0.
  EXPECT_EQ(previews(640, 1)[0].spec, "char:" + character + "|gun:beretta:|camo:0");
  // An empty class slot shows nothing, and the items after it are not tried.
  s.stats.stats.erase(201);
  s.core.open.clear();
  EXPECT_TRUE(previews(640, 1).empty());
}

TEST(CacGunPreview, FigureSitsJustAboveTheClassMenusBackdrop) {
  UiRecords s = preview_state();
  auto menu = std::make_shared<Menu>();
  auto item_at = [](float w, float h) {
    gen::Item item;
    item.window.rect = {0, 0, w, h, 0, 0};
    item.window.dynamic_flags = 4;
    item.window.fore_color = {1, 1, 1, 1};
    item.window.style = 1;
    return item;
  };
  gen::Item picture = item_at(100, 100);
  picture.material_exp = {gen::ExprOp{56},   gen::ExprString{"mp/statstable.csv"},
                          gen::ExprOp{17},   gen::ExprInt{0},
                          gen::ExprOp{17},   gen::ExprOp{32},
                          gen::ExprInt{201}, gen::ExprOp{17},
                          gen::ExprInt{6}};
  // The second item fills the 640 by 480 screen and acts as the backdrop; the small one before it
  // must not be taken for it.
  menu->items = {item_at(10, 10), item_at(640, 480), picture};
  OpenMenu e;
  e.name = "menu_cac_assault";
  e.menu = menu;
  s.core.open.push_back(e);
  // Turns the draw list into a string with one character per command, so the index of 'P' is the
  // figure's position in the drawing order.
  auto order = [&] {
    std::vector<draw::DrawCommand> out;
    frontend::ScreenMemory memory;
    const frontend::MatchSummaryRecord summary;
    draw::menu_draw_pass(s, {memory, summary}, draw::screen_placement(640, 480), out);
    std::string kinds;
    for (const auto& c : out) kinds += std::holds_alternative<draw::Preview>(c) ? 'P' : '.';
    return kinds;
  };
  const std::string with_backdrop = order();
  ASSERT_EQ(std::count(with_backdrop.begin(), with_backdrop.end(), 'P'), 1);
  // The figure follows the backdrop's own commands and comes before the picture's.
  std::vector<draw::DrawCommand> before;
  OpenMenu first_two = e;
  // Copies the menu itself and not just the pointer, because the open menu shares it and would
  // lose its picture item too.
  auto two = std::make_shared<Menu>(*menu);
  two->items.pop_back();
  first_two.menu = two;
  draw::menu_draw_open_menu(s.core, s.stats, s.content.content, s.browser, first_two, draw::screen_placement(640, 480),
                            before);
  // The number of commands drawn for the first two items is the index right after the backdrop,
  // which is where the figure must be.
  EXPECT_EQ(with_backdrop.find('P'), before.size());
  // Without a backdrop the figure goes under the whole menu; other menus get none.
  menu->items.erase(menu->items.begin() + 1);
  // The open menu shares this Menu object, so erasing the item above changes what the next pass
  // draws.
  EXPECT_EQ(order().find('P'), 0u);
  s.core.open.back().name = "menu_class";
  // The picture item is still in the menu, so it is the name alone that decides here that no
  // figure is drawn.
  EXPECT_EQ(order().find('P'), std::string::npos);
}

}  // namespace
}  // namespace ui::cac
