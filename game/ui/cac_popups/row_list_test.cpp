// Popups made from a base-game list popup: where the cloned rows go, how
// the decorations around the list follow, and what each clone is given.
#include "drelk/generic/menu.hpp"
#include "game/ui/cac_popups/row_list.hpp"

#include <gtest/gtest.h>

namespace ui::cac_popups {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;

Item item(float x, float y, float h, std::int32_t type = 0) {
  Item i;
  i.window.rect = {x, y, 200, h, 1, 1};
  i.window.dynamic_flags = 4;
  i.item_type = type;
  return i;
}
Item row(float y, std::string value = "m16") {
  Item i = item(10, y, 20, 1);
  i.window.name = "row";
  i.on_focus = "\"setLocalVarInt\" \"ui_highlight\" 7 ; \"execnow\" \"set ui_primary_highlighted " + value + "\" ;";
  i.text_exp = {ExprOp{16}, ExprString{"@MPUI_M16"}};
  i.visible_exp = {ExprOp{58}, ExprString{"UI_HIGHLIGHT"}, ExprOp{1}, ExprOp{12}, ExprInt{7}};
  i.action = "old";
  i.dvar_flags = 3;
  return i;
}
// A frame spanning the rows, a title above, rows at the given heights and a Back button at 200.
Menu list_menu(std::vector<float> rows) {
  Menu m;
  m.window.name = "assault_popup_cac_assault";
  m.items.push_back(item(0, 95, 70));  // spans 95..165
  m.items.push_back(item(10, 60, 20));
  for (float y : rows) m.items.push_back(row(y));
  m.items.push_back(item(10, 200, 20, 1));
  m.items.back().action = "close self";
  m.items.push_back(item(300, 100, 20, 1));  // right of the column: never touched
  return m;
}

std::vector<CacListEntry> entries(std::size_t n) {
  std::vector<CacListEntry> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({label_expr("@ROW_" + std::to_string(i)), "act " + std::to_string(i), std::nullopt, {}});
  return out;
}

std::vector<const Item*> clones(const Menu& m) {
  std::vector<const Item*> out;
  for (const Item& i : m.items)
    if (i.item_type == 1 && i.window.name.empty() && i.action.starts_with("act")) out.push_back(&i);
  return out;
}

TEST(CacRowList, RowsFollowTheCountAndTheFrameAndBackButtonMove) {
  struct Case {
    std::vector<float> rows;
    std::size_t entries;
    std::vector<float> want_rows;
    float frame_h, back_y;
  };
  const Case cases[] = {
      {{100, 120, 140}, 5, {100, 120, 140, 160, 180}, 110, 240},
      {{100, 120, 140}, 1, {100}, 30, 160},
      // 100 and 100.3 are one row (both are its templates), found in any order.
      {{120, 100.3f, 100}, 2, {100, 100, 120, 120}, 70, 200},
      {{100}, 2, {100, 120}, 90, 220},                          // a single row has a pitch of 20
  };
  for (const Case& c : cases) {
    const auto built = cac_weapon_list_build(list_menu(c.rows), "peskar|list|assault|201|smg", entries(c.entries));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->window.name, "peskar|list|assault|201|smg");
    std::vector<float> ys;
    for (const Item* i : clones(*built)) ys.push_back(i->window.rect.y);
    EXPECT_EQ(ys, c.want_rows) << c.entries;
    EXPECT_FLOAT_EQ(built->items[0].window.rect.h, c.frame_h);
    EXPECT_FLOAT_EQ(built->items[1].window.rect.y, 60) << "the title above the list stays";
    const auto back = std::find_if(built->items.begin(), built->items.end(),
                                   [](const Item& i) { return i.action == "close self"; });
    ASSERT_NE(back, built->items.end());
    EXPECT_FLOAT_EQ(back->window.rect.y, c.back_y);
    EXPECT_TRUE(std::any_of(built->items.begin(), built->items.end(),
                            [](const Item& i) { return i.window.rect.x == 300; }));
  }
  EXPECT_FALSE(cac_weapon_list_build(list_menu({}), "x", entries(2))) << "a template without rows builds nothing";
}

TEST(CacRowList, EachCloneGetsItsNumberLabelActionAndHighlightValue) {
  auto e = entries(2);
  e[1].replace_from = "m16";
  e[1].replace_to = "peskar_ak47";
  Menu m = list_menu({100, 120});
  m.items[2].material_exp = {ExprString{"M16"}};  // expressions compare without case
  const auto built = cac_weapon_list_build(m, "k", e);
  ASSERT_TRUE(built);
  const auto rows = clones(*built);
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::get<ExprInt>(rows[i]->visible_exp[4]).value, static_cast<std::int32_t>(i + 1));
    EXPECT_NE(rows[i]->on_focus.find("\"ui_highlight\" " + std::to_string(i + 1) + " ;"), std::string::npos);
    EXPECT_EQ(rows[i]->text_exp, e[i].label);
    EXPECT_EQ(rows[i]->dvar_flags, 0);
  }
  EXPECT_NE(rows[0]->on_focus.find("set ui_primary_highlighted m16\""), std::string::npos);
  EXPECT_NE(rows[1]->on_focus.find("set ui_primary_highlighted peskar_ak47\""), std::string::npos);
  EXPECT_EQ(rows[0]->material_exp, (drelk::zone::generic::Expression{ExprString{"M16"}}));
  EXPECT_EQ(rows[1]->material_exp, (drelk::zone::generic::Expression{ExprString{"peskar_ak47"}}));
}

TEST(CacRowList, LockTestsBadgesAndRowsThatCannotBeChosen) {
  Menu m = list_menu({100, 120});
  // The template's lock badge beside its first row, and its button shown while its weapon is unlocked.
  Item badge = item(180, 100, 16);
  badge.window.background = "specialty_locked";
  badge.visible_exp = {ExprOp{16}, ExprOp{32}, ExprInt{3012}, ExprOp{1}, ExprOp{18}, ExprInt{1}};
  m.items.push_back(badge);
  Item icon = item(160, 100, 16);  // an icon without text keeps its empty label
  icon.text_exp = {ExprOp{16}, ExprString{""}};
  m.items.push_back(icon);
  m.items[2].visible_exp.push_back(ExprOp{32});

  auto e = entries(3);
  e[2].action.clear();
  const std::int32_t locks[] = {3401};
  const auto built = cac_weapon_list_build(m, "k", e, locks);
  ASSERT_TRUE(built);
  std::vector<const Item*> at[3];
  for (const Item& i : built->items)
    for (int n = 0; n < 3; ++n)
      if (i.window.name.empty() && i.window.rect.x < 230 && i.window.rect.y == 100 + 20 * n && i.window.rect.x != 0)
        at[n].push_back(&i);
  // Entry 1 has a lock value: its button tests bit 0 of its stat and its badge follows the stat.
  ASSERT_EQ(at[0].size(), 3u);
  EXPECT_EQ(at[0][0]->visible_exp,
            (drelk::zone::generic::Expression{ExprOp{16}, ExprOp{32}, ExprInt{3401}, ExprOp{1}, ExprOp{18}, ExprInt{1}}));
  EXPECT_EQ(std::get<ExprInt>(at[0][1]->visible_exp[2]).value, 3401);
  EXPECT_EQ(at[0][2]->text_exp, (drelk::zone::generic::Expression{ExprOp{16}, ExprString{""}}));
  // Entry 2 has none: no badge, and its button's stat test is gone.
  ASSERT_EQ(at[1].size(), 2u);
  EXPECT_TRUE(at[1][0]->visible_exp.empty());
  // Entry 3 cannot be chosen: its button is never shown.
  ASSERT_EQ(at[2].size(), 2u);
  EXPECT_EQ(at[2][0]->visible_exp, (drelk::zone::generic::Expression{ExprOp{16}, ExprInt{0}}));
}

}  // namespace
}  // namespace ui::cac_popups
