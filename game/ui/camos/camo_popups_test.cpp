// The per-weapon camo popups rebuilt from a small camo popup template (slot
// stats moved to the secondary and RPG slots, rows removed and added, the
// pistol row expression, the Gold and custom rows' scripts, the layout
// changes and the goal text) and the camo step of the menu content load
// (class menus and attachment popups rewired, classes without a template
// left alone).
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/camo_popups.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ui::camos {
namespace {

using drelk::zone::generic::ExprFloat;
using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

constexpr float kY0 = 130;

Item at(float x, float y, float w, float h, std::int32_t type = 0) {
  Item i;
  i.item_type = type;
  i.window.rect = {x, y, w, h, 1, 1};
  return i;
}
// Names stat 209 whatever popup is built, so the slot number in a resulting script must come from
// the build.
std::string pick(const char* camo) {
  return fmt::format("\"play\" \"mouse_click\" ; \"statsetusingtable\" 209 tablelookup mp/attachmenttable.csv 4 {} 11 ; "
                     "\"close\" \"self\" ;",
                     camo);
}
Tokens highlight(std::int32_t n) { return {ExprOp{58}, ExprString{"ui_highlight"}, ExprOp{1}, ExprOp{12}, ExprInt{n}}; }

// The order matters, since tests pick items by index: 0 is the title, 1 and 2 the backgrounds, 3
// the None row, 4 to 12 the camo rows, and the last but one the description.
Menu camo_template() {
  Menu m;
  m.window.name = "assault_popup_cac_camo";
  Item title = at(0, 106, 200, 20);
  title.text_exp = {ExprString{"@MPUI_CAMO"}};
  m.items.push_back(title);
  m.items.push_back(at(0, 128, 220, 166));  // the background grows by two rows
  m.items.push_back(at(0, 130, 220, 170));  // too tall to count as it
  Item none = at(0, kY0, 200, 18, 1);
  none.window.name = "camo_none";
  none.action = pick("camo_none");
  // An added row rewrites both parts of this script: index 1 becomes the row's highlight and
  // camo_none its reference.
  none.on_focus = "\"setLocalVarInt\" \"ui_highlight\" 1 ; set ui_camo_highlighted camo_none";
  none.visible_exp = highlight(1);
  none.text_exp = {ExprString{"@MPUI_NONE"}};
  none.material_exp = {ExprOp{32}, ExprInt{201}, ExprOp{1}};
  m.items.push_back(none);
  // Rows 1 to 5 get a new condition and 6 to 8 are removed, which leaves row 9 at y 310. None has
  // a text expression, and that keeps row 4, at y 210, from being taken for the description.
  for (int r = 1; r <= 9; ++r) {
    Item row = at(0, kY0 + 20.0f * r, 200, 18, 1);
    row.action = pick("camo_brockhaurd");
    row.visible_exp = {ExprOp{32}, ExprInt{202}, ExprOp{1}};
    m.items.push_back(row);
  }
  Item description = at(230, 210, 200, 60);
  description.text_exp = {ExprOp{16}, ExprOp{31}, ExprString{"ui_camo_highlighted"}, ExprOp{1}};
  description.window.fore_color = {0.2f, 0.4f, 0.6f, 1};
  m.items.push_back(description);
  m.items.push_back(at(240, 294, 100, 20));
  return m;
}

// The tokens for stat s holding weapon w, with their own parentheses, as they appear inside longer
// expressions.
Tokens stat_is(std::int32_t s, std::int32_t w) {
  return {ExprOp{16}, ExprOp{32}, ExprInt{s}, ExprOp{1}, ExprOp{12}, ExprInt{w}, ExprOp{1}};
}
// Keeps the menu's order, so an added button comes after the template's in the same row. The
// pointers refer into m, which must outlive them. With buttons_only set, the tall background that
// shares the None row's y is left out.
std::vector<const Item*> items_at(const Menu& m, float y, bool buttons_only = true) {
  std::vector<const Item*> out;
  for (const Item& i : m.items)
    if (std::fabs(i.window.rect.y - y) < 0.01f && i.window.rect.x <= 220 && (!buttons_only || i.item_type == 1))
      out.push_back(&i);
  return out;
}
bool has_int(const Tokens& t, std::int32_t n) {
  return std::any_of(t.begin(), t.end(), [&](const auto& e) {
    const auto* i = std::get_if<ExprInt>(&e);
    return i && i->value == n;
  });
}

// Weapon 2 is both a camo weapon and a pistol. Of the three in kA, only 25 ends up in the
// condition of the base game's rows.
const std::vector<std::int32_t> kA = {25, 2, 55}, kB = {2};

TEST(CamoPopup, SlotStatsFollowThePopupsSlot) {
  const Menu t = camo_template();
  struct Case {
    std::int32_t s, weapon, attachment, camo;
  };
  // The first case keeps the template's slot; the second moves its stats by 2, from 201 to 203 and
  // from 202 to 204.
  for (const Case& c : {Case{201, 201, 202, 209}, Case{203, 203, 204, 4803}}) {
    const auto p = build_camo_popup(t, "x", 201, c.s, kA, kB);
    ASSERT_TRUE(p);
    const Item& none = *items_at(*p, kY0)[0];
    EXPECT_TRUE(has_int(none.material_exp, c.weapon)) << c.s;
    EXPECT_TRUE(has_int(items_at(*p, kY0 + 20)[0]->visible_exp, c.attachment)) << c.s;
    EXPECT_EQ(none.action, fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" \"camoPick\" \"{}\" \"camo_none\" ;  "
                                       "\"close\" \"self\" ;",
                                       c.s));
    (void)c.camo;
  }
}

TEST(CamoPopup, RowsRemovedAddedAndTheLayout) {
  const auto p = build_camo_popup(camo_template(), "assault_popup_cac_camo", 201, 201, kA, kB);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->window.name, "assault_popup_cac_camo");
  EXPECT_FLOAT_EQ(p->items[1].window.rect.h, 206);
  EXPECT_FLOAT_EQ(p->items[2].window.rect.h, 170);
  // Rows 6 to 8 hold the added rows now; row 9 of the template stays.
  const char* added[] = {"camo_gold", "camo_platinum", "camo_custom", "camo_reticle"};
  for (int r = 6; r <= 9; ++r) {
    const auto row = items_at(*p, kY0 + 20.0f * r);
    ASSERT_EQ(row.size(), r == 9 ? 2u : 1u) << r;
    // Added rows are appended, so back() is the added one even at row 9, where the template's own
    // button comes first.
    EXPECT_NE(row.back()->on_focus.find(added[r - 6]), std::string::npos);
    EXPECT_TRUE(row.back()->window.name.empty());
  }
  // The base game's camo rows show for the weapons that take its camos.
  const Tokens& row1 = items_at(*p, kY0 + 20)[0]->visible_exp;
  // The first 16 belongs to the wrapping and-expression, the second to the weapon condition. Only
  // this prefix is compared; the row's earlier condition follows it.
  const Tokens harnak_only = {ExprOp{16}, ExprOp{16}, ExprOp{32}, ExprInt{201}, ExprOp{1}, ExprOp{12}, ExprInt{25}, ExprOp{1}, ExprOp{1}, ExprOp{14}};
  EXPECT_TRUE(std::equal(harnak_only.begin(), harnak_only.end(), row1.begin()));
  // Gold: its own camoPick script, highlight 7, the key's text, the pistol row expression.
  const Item& gold = *items_at(*p, kY0 + 120)[0];
  EXPECT_EQ(gold.action, "\"play\" \"mouse_click\" ; \"uiScript\" \"camoPick\" \"201\" \"camo_gold\" ;  \"close\" \"self\" ;");
  EXPECT_EQ(gold.on_focus, "\"setLocalVarInt\" \"ui_highlight\" 7 ; set ui_camo_highlighted camo_gold");
  EXPECT_EQ(gold.text_exp, (Tokens{ExprString{"@TARNWICK_CAMO_GOLD"}}));
  // Gold is row 6, at y 250. For a pistol the expression gives 250 - 100 = 150, the place of row
  // 1.
  Tokens rect = {ExprFloat{kY0 + 120}, ExprOp{6}, ExprInt{100}, ExprOp{2}, ExprOp{16}};
  const Tokens pistol = stat_is(201, 2);
  rect.insert(rect.end(), pistol.begin(), pistol.end());
  const Tokens close = {ExprOp{1}};
  rect.insert(rect.end(), close.begin(), close.end());
  EXPECT_EQ(gold.rect_y_exp, rect);
  const Item& custom = *items_at(*p, kY0 + 160)[0];
  EXPECT_EQ(custom.action, "\"play\" \"mouse_click\" ; \"uiScript\" \"ccamoOpen\" \"201\" ;");
  // The item under the list moves down; the goal text copies the description.
  bool moved = false;
  for (const Item& i : p->items) moved |= i.window.rect.x == 240 && i.window.rect.y == 334;
  EXPECT_TRUE(moved);
  const Item& goal = p->items.back();
  EXPECT_FLOAT_EQ(goal.window.rect.h, 82);
  EXPECT_FLOAT_EQ(goal.window.rect.x, 230);
  EXPECT_EQ(goal.window.fore_color, (drelk::zone::generic::Color4{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(goal.text_exp, (Tokens{ExprOp{16}, ExprOp{31}, ExprString{"tarnwick_camo_goal"}, ExprOp{1}}));
  EXPECT_EQ(goal.text_align_mode, 4);

  // No pistols in the stats table: y - 100 * 0.
  const auto q = build_camo_popup(camo_template(), "x", 201, 201, kA, {});
  // Without pistols the condition shrinks to a plain 0, so the row stays at 250.
  const Tokens expected = {ExprFloat{kY0 + 120}, ExprOp{6}, ExprInt{100}, ExprOp{2}, ExprOp{16}, ExprInt{0}, ExprOp{1}};
  EXPECT_EQ(items_at(*q, kY0 + 120)[0]->rect_y_exp, expected);
}

TEST(CamoPopup, RpgPopup) {
  const auto p = build_camo_popup(camo_template(), "assault_popup_cac_camorpg", 201, 205, kA, kB);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->items[0].text_exp, (Tokens{ExprString{"Camouflage"}}));
  EXPECT_EQ(items_at(*p, kY0 + 100)[0]->visible_exp, (Tokens{ExprInt{0}}));  // the base game's row 5
  const char* added[] = {"camo_gold", "camo_platinum", "camo_custom", "camo_reticle"};
  for (int r = 1; r <= 4; ++r) {
    const auto row = items_at(*p, kY0 + 20.0f * r);
    ASSERT_EQ(row.size(), 2u) << r;  // the hidden base-game row and the added one
    const Item& item = *row.back();
    EXPECT_NE(item.on_focus.find(added[r - 1]), std::string::npos);
    // These rows are placed at 1 to 4 from the start, so they need no pistol shift.
    EXPECT_TRUE(item.rect_y_exp.empty());
    // 186 is not in kA, so the RPG popup's condition does not come from the weapon list passed in.
    // Starting at begin() + 1 skips the parenthesis that expr_and opens.
    const Tokens rpg = stat_is(205, 186);
    EXPECT_TRUE(std::equal(rpg.begin(), rpg.end(), item.visible_exp.begin() + 1));
  }
}

TEST(CamoPopup, TemplatesWithoutTheirRowsAreRefused) {
  Menu no_none = camo_template();
  // Index 3 is the None row. With another camo in its script no button picks camo_none, although
  // the item's name still says so.
  no_none.items[3].action = pick("camo_brockhaurd");
  Menu no_description = camo_template();
  // end() - 2 is the description, just before the item at y 294. The camo row at y 210 has no text
  // and can't stand in for it.
  no_description.items.erase(no_description.items.end() - 2);
  EXPECT_FALSE(build_camo_popup(no_none, "x", 201, 201, kA, kB));
  EXPECT_FALSE(build_camo_popup(no_description, "x", 201, 201, kA, kB));
}

// Builds an assault class with a camo popup and a class menu, and a sniper popup whose class has
// neither. The flag decides whether the button's script contains _pc_rename, the text the class
// menu step searches for.
MenuMap class_menus(bool rename) {
  MenuMap menus;
  menus["assault_popup_cac_camo"] = std::make_shared<Menu>(camo_template());
  Menu cls;
  cls.window.name = "menu_cac_assault";
  Item button = at(10, 200, 110, 20, 1);
  button.action = rename ? "\"open\" \"assault_pc_rename\" ;" : "\"open\" \"other\" ;";
  button.text_exp = {ExprString{"@MENU_RENAME"}};
  cls.items.push_back(button);
  // The preview reads 201 and the backdrop 209, so each reaches the swap by a different test. Both
  // lie away from the button's row and are not copied into the RPG button.
  Item preview = at(300, 60, 200, 100);
  preview.material_exp = {ExprOp{32}, ExprInt{201}, ExprOp{1}};
  cls.items.push_back(preview);
  Item backdrop = at(300, 60, 200, 100);
  backdrop.material_exp = {ExprOp{32}, ExprInt{209}, ExprOp{1}};
  cls.items.push_back(backdrop);
  menus["menu_cac_assault"] = std::make_shared<Menu>(cls);
  auto popup = [&](const char* name, const char* action) {
    Menu m;
    m.window.name = name;
    Item i = at(0, 0, 10, 10, 1);
    i.action = action;
    m.items.push_back(i);
    menus[name] = std::make_shared<Menu>(m);
  };
  // Of the two assault attachment popups only the one whose name ends in 2 is redirected; this one
  // keeps the primary camo popup.
  popup("assault_attachment_popup_silencer", "\"open\" \"assault_popup_cac_camo\" ;");
  popup("assault_attachment_popup_2", "\"open\" \"assault_popup_cac_camo\" ;");
  // The script holds a quoted 201, which marks it as the primary's, so its two open commands
  // become one.
  popup("assault_popup_cac_primary",
        "\"setdvar\" \"x\" \"201\" ; \"open\" \"assault_attachment_popup_fake\" ; \"open\" \"assault_popup_cac_camo2\" ;");
  popup("sniper_attachment_popup_2", "\"open\" \"sniper_popup_cac_camo\" ;");
  return menus;
}
const std::string& first_action(const MenuMap& m, const char* name) { return m.at(name)->items[0].action; }

TEST(CamoMenus, ClassMenusAndAttachmentPopups) {
  MenuMap menus = class_menus(true);
  // The tables start out empty: the popups are built even without a loaded stats table.
  StringTables tables;
  Localized localized;
  build_camo_menus(menus, tables, localized);
  for (const char* n : {"assault_popup_cac_camo", "assault_popup_cac_camo2", "assault_popup_cac_camorpg"})
    ASSERT_TRUE(menus.count(n)) << n;
  EXPECT_EQ(first_action(menus, "assault_attachment_popup_silencer"), "\"open\" \"assault_popup_cac_camo\" ;");
  EXPECT_EQ(first_action(menus, "assault_attachment_popup_2"), "\"open\" \"assault_popup_cac_camo2\" ;");
  EXPECT_EQ(first_action(menus, "assault_popup_cac_primary"), "\"setdvar\" \"x\" \"201\" ; \"open\" \"assault_popup_cac_camo\" ;");
  // No camo popup for the sniper class: its menus stay as loaded.
  EXPECT_EQ(first_action(menus, "sniper_attachment_popup_2"), "\"open\" \"sniper_popup_cac_camo\" ;");
  EXPECT_FALSE(menus.count("sniper_popup_cac_camo2"));

  const Menu& cls = *menus.at("menu_cac_assault");
  // Three original items, then one RPG button copied from the rename button, then the RPG copies
  // of the preview and the backdrop, in that order.
  ASSERT_EQ(cls.items.size(), 3u + 1 + 2);
  const Item& camo = cls.items[3];
  EXPECT_EQ(camo.action, "\"play\" \"mouse_click\" ; \"open\" \"assault_popup_cac_camorpg\" ;");
  EXPECT_EQ(camo.text_exp, (Tokens{ExprString{"Camo"}}));
  EXPECT_FLOAT_EQ(camo.window.rect.y, 236);
  // The button's x of 10 scales to about 2.45 before 138 is taken off, giving about -135.55.
  EXPECT_FLOAT_EQ(camo.window.rect.x, 10 * 0.24545455f - 138);
  const Tokens rpg = stat_is(205, 186);
  EXPECT_TRUE(std::equal(rpg.begin(), rpg.end(), camo.visible_exp.begin() + 1));
  // The weapon preview and the camo backdrop swap to the RPG while its popup is open.
  const Item& preview_rpg = cls.items[4];
  EXPECT_EQ(preview_rpg.material_exp, (Tokens{ExprOp{32}, ExprInt{205}, ExprOp{1}}));
  EXPECT_EQ(cls.items[5].window.name, "tarnwick_camo_backdrop");
  // 4805 is 201 + 4604, the RPG's counterpart of 209; the original backdrop keeps 209.
  EXPECT_TRUE(has_int(cls.items[5].material_exp, 4805));
  EXPECT_TRUE(has_int(cls.items[2].material_exp, 209));
  EXPECT_EQ(cls.items[2].material_exp.size(), 23u);
  // The 0 stands for a closed RPG popup, so the primary preview hides while that popup is open.
  const Tokens open_rpg = {ExprOp{16}, ExprOp{44}, ExprString{"assault_popup_cac_camorpg"}, ExprOp{1}, ExprOp{12}, ExprInt{0}};
  EXPECT_TRUE(std::equal(open_rpg.begin(), open_rpg.end(), cls.items[1].visible_exp.begin()));

  // Without the rename button the class menu stays; the popups and redirection still happen.
  MenuMap plain = class_menus(false);
  const auto before = plain.at("menu_cac_assault");
  build_camo_menus(plain, tables, localized);
  // Compares pointers: the entry still holds the very same object, not an equal copy.
  EXPECT_EQ(plain.at("menu_cac_assault"), before);
  EXPECT_TRUE(plain.count("assault_popup_cac_camo2"));
  EXPECT_EQ(first_action(plain, "assault_attachment_popup_2"), "\"open\" \"assault_popup_cac_camo2\" ;");
}

}  // namespace
}  // namespace ui::camos
