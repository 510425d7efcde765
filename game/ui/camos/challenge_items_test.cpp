// Item surgery on copied menus: highlight renumbering and the attachment
// popup's confirming row (its place under the option column, the scripts it
// gets, the rows copied with it, and the templates it refuses).
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/challenge_items.hpp"

#include <gtest/gtest.h>

namespace ui::camos {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;

// The name can be varied so that a test can spell the variable in another case; the other four
// tokens keep their shape.
Expression highlight(std::int32_t n, const char* name = "ui_highlight") {
  return {ExprOp{58}, ExprString{name}, ExprOp{1}, ExprOp{12}, ExprInt{n}};
}
Expression cat(Expression a, const Expression& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every input is renumbered to 9. The variable matches in any case and keeps its spelling, a test
// of another variable keeps its 3, and four tokens without the closing number are left as they
// are, as is an empty list.
TEST(HighlightIndex, EveryTestInTheListIsRenumbered) {
  struct Case {
    Expression in, out;
  };
  const Expression other = {ExprOp{58}, ExprString{"ui_other"}, ExprOp{1}, ExprOp{12}, ExprInt{3}};
  const Case cases[] = {
      {highlight(3), highlight(9)},
      {cat(cat(highlight(1), {ExprOp{14}}), highlight(2)), cat(cat(highlight(9), {ExprOp{14}}), highlight(9))},
      {highlight(4, "UI_Highlight"), highlight(9, "UI_Highlight")},
      {other, other},
      {{ExprOp{58}, ExprString{"ui_highlight"}, ExprOp{1}, ExprOp{12}}, {ExprOp{58}, ExprString{"ui_highlight"}, ExprOp{1}, ExprOp{12}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Expression e = c.in;
    expr_set_highlight_index(e, 9);
    EXPECT_EQ(e, c.out);
  }
}

Item row(float x, float y, std::int32_t type, std::string action) {
  Item i;
  i.item_type = type;
  i.window.rect = {x, y, 200, 18, 1, 1};
  i.action = std::move(action);
  return i;
}
// Builds the script of one attachment choice. The commands in before and after stand outside the
// stat command, so a test can tell what is carried over to the confirming row from what is
// dropped.
std::string choose(const char* key, const char* before = "", const char* after = "") {
  return std::string(before) + "\"statsetusingtable\" 202 tablelookup mp/attachmenttable.csv 4 " + key + " 9 ;" + after;
}

// The option column has rows at 100, 120 and 140, so the step is 20. The highest highlight number
// is 5, on the "none" row, and the bar beside that row has 3.
Menu popup() {
  Menu m;
  m.window.name = "assault_attachment_popup";
  Item bar = row(90, 100, 0, "");
  bar.text_exp = {ExprString{"@MPUI_NONE"}};
  bar.visible_exp = highlight(3);
  m.items.push_back(bar);
  Item none = row(100, 100, 1, choose("none"));
  none.visible_exp = highlight(5);
  m.items.push_back(none);
  m.items.push_back(row(100, 120, 1, choose("acog", "\"close\" \"assault_attachment_popup\" ; ", " \"open\" \"menu_cac_assault\" ;")));
  m.items.push_back(row(100.3f, 120.3f, 1, ""));  // merges into the row at 120
  m.items.push_back(row(100, 140, 1, choose("silencer")));
  return m;
}

TEST(AttachmentPopup, ConfirmingRowUnderTheColumn) {
  const Menu source = popup();
  const auto built = build_attachment_popup_menu(source);
  ASSERT_TRUE(built);
  // Two items are appended: the copied bar at index 5, then the button at index 6.
  ASSERT_EQ(built->items.size(), source.items.size() + 2);
  const Item& bar = built->items[5];
  const Item& accept = built->items[6];
  // 140, the last row, plus the step of 20 gives 160.
  EXPECT_FLOAT_EQ(bar.window.rect.y, 160);
  EXPECT_FLOAT_EQ(accept.window.rect.y, 160);
  // The row copied beside the button keeps its own script and gets the new text and highlight.
  EXPECT_TRUE(bar.action.empty());
  EXPECT_EQ(bar.text_exp, (Expression{ExprOp{16}, ExprString{"@MENU_ACCEPT"}}));
  // One above the template's highest number: 5 + 1, not the bar's own 3 + 1.
  EXPECT_EQ(bar.visible_exp, highlight(6));
  // The "close" before the acog choice and the "open" after it are kept in that order behind the
  // click sound; the "statsetusingtable" command between them is gone.
  EXPECT_EQ(accept.action, "\"play\" \"mouse_click\" ; \"close\" \"assault_attachment_popup\" ; \"open\" \"menu_cac_assault\" ; ");
  EXPECT_EQ(accept.on_focus,
            "\"play\" \"mouse_submenu_over\" ; \"setLocalVarInt\" \"ui_highlight\" 6 ; \"setLocalVarString\" "
            "\"ui_choicegroup\" \"popmenu\" ; \"setdvar\" \"ui_attachment_highlighted\" \"\" ; ");
  // The template is left as it was.
  EXPECT_EQ(source.items.size(), 5u);

  // Without any highlight test the row is number 1.
  Menu plain = popup();
  for (Item& i : plain.items) i.visible_exp.clear();
  EXPECT_EQ(build_attachment_popup_menu(plain)->items[6].on_focus.find("\"ui_highlight\" 1 ;") != std::string::npos, true);
}

TEST(AttachmentPopup, TemplatesOfAnotherShapeAreRefused) {
  Menu no_none = popup();
  no_none.items[1].action = choose("grip");
  Menu one_row = popup();
  // Only the bar and the "none" row stay. The acog row added at 100.2 merges with 100, which
  // leaves a single row height and so no step to place a new row by.
  one_row.items.resize(2);
  one_row.items.push_back(row(100, 100.2f, 1, choose("acog")));
  Menu only_gl = popup();
  only_gl.items[2].action = choose("gl");
  only_gl.items[4].action = choose("gl");
  Menu other_stat = popup();
  // The same "none" script, but writing stat 201 instead of 202, does not count as the "none" row.
  other_stat.items[1].action = "\"statsetusingtable\" 201 tablelookup mp/attachmenttable.csv 4 none 9 ;";
  for (const Menu* m : {&no_none, &one_row, &only_gl, &other_stat}) EXPECT_FALSE(build_attachment_popup_menu(*m));
}

}  // namespace
}  // namespace ui::camos
