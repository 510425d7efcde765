// The base game's main menu rewritten: the create-server row becomes
// "Private Match" and copies of its row are added above it, renumbered.
#include "drelk/generic/menu.hpp"
#include "game/ui/main_menu.hpp"

#include <gtest/gtest.h>

#include "game/ui/expr/expr.hpp"
#include "game/ui/record_set.hpp"

namespace ui {
namespace {

namespace gen = drelk::zone::generic;
using expr::Op;

// The five-entry run that for_highlights looks for, with n in the last place, where the rewrite
// reads and replaces it.
gen::Expression highlight(std::int32_t n) {
  return {gen::ExprOp{Op::OP_LOCALVARINT}, gen::ExprString{"ui_highlight"}, gen::ExprOp{Op::OP_RIGHTPAREN},
          gen::ExprOp{Op::OP_EQUALS}, gen::ExprInt{n}};
}

gen::Item row_item(std::int32_t type, float y, std::int32_t n, std::string action = "") {
  gen::Item i;
  i.item_type = type;
  i.window.name = type == 1 ? "button" : "bar";
  // Alignment 1 and x 20 (below 230) meet the row filter, so y alone decides which items share a
  // row.
  i.window.rect = {20, y, 200, 20, 1, 1};
  i.visible_exp = highlight(n);
  i.action = std::move(action);
  i.on_focus = "setLocalVarInt \"ui_highlight\" " + std::to_string(n) + " ; play mouse_over";
  i.dvar_flags = 3;
  return i;
}

// Five rows; the create-server row (highlight 3) is a bar and a button at y 200.
Menu base_main() {
  Menu m;
  m.window.name = "main_text";
  for (std::int32_t n = 1; n <= 5; ++n) {
    // n = 3 gives y 250, and its pair lands at indices 4 (bar) and 5 (button), which the tests
    // below address directly. Rows are 50 apart, well beyond the 0.5 tolerance.
    const float y = 100 + 50.0f * n;
    m.items.push_back(row_item(0, y, n));
    m.items.push_back(row_item(1, y, n, n == 3 ? "play mouse_click ; \"createserver\"" : "open x"));
  }
  return m;
}

// A rewritten button carries its label as the second entry of a two-entry text_exp; anything else
// falls back to the plain text field.
std::string text_of(const gen::Item& i) {
  if (i.text_exp.size() == 2)
    if (const auto* s = std::get_if<gen::ExprString>(&i.text_exp[1])) return s->value;
  return i.text;
}

TEST(MainMenuRewrite, ThePrivateMatchRowAndTheNewRowsAboveIt) {
  const Menu base = base_main();
  auto out = main_menu_add_entries(base, true, FirstMission{"First Mission", "m1_training"});
  ASSERT_TRUE(out);
  EXPECT_EQ(base.items[5].action, "play mouse_click ; \"createserver\"");  // the given menu is unchanged
  EXPECT_EQ(text_of(out->items[5]), "Private Match");
  EXPECT_EQ(out->items[5].action, "\"play\" \"mouse_click\" ; \"open\" \"private_match\" ; ");
  // Three entries times the two items of the source row.
  ASSERT_EQ(out->items.size(), base.items.size() + 6);
  struct Row {
    const char* text;
    float y;
    std::int32_t n;
    const char* action;
  };
  // 250 less 48, 72 and 96 gives the y values; highlights run on from the highest in use, 5.
  const Row rows[] = {
      {"Headquarters", 202, 6, "\"play\" \"mouse_click\" ; \"uiScript\" startHeadquarters ; "},
      {"Campaign", 178, 7, "\"play\" \"mouse_click\" ; \"uiScript\" startCampaign ; "},
      {"First Mission", 154, 8, "\"play\" \"mouse_click\" ; \"uiScript\" startCampaign m1_training ; "},
  };
  // Clones follow the source order, so a bar at 2r precedes its button at 2r + 1.
  for (std::size_t r = 0; r < 3; ++r) {
    const gen::Item& bar = out->items[base.items.size() + 2 * r];
    const gen::Item& button = out->items[base.items.size() + 2 * r + 1];
    SCOPED_TRACE(rows[r].text);
    EXPECT_EQ(bar.item_type, 0);
    EXPECT_TRUE(bar.window.name.empty());
    EXPECT_EQ(bar.window.rect.y, rows[r].y);
    EXPECT_EQ(bar.visible_exp, highlight(rows[r].n));
    EXPECT_EQ(bar.action, "");  // not a button: keeps its action
    EXPECT_EQ(text_of(button), rows[r].text);
    EXPECT_EQ(button.action, rows[r].action);
    EXPECT_EQ(button.visible_exp, highlight(rows[r].n));
    EXPECT_EQ(button.on_focus, "setLocalVarInt \"ui_highlight\" " + std::to_string(rows[r].n) + " ; play mouse_over");
    EXPECT_EQ(button.dvar_flags, 0);
  }
}

TEST(MainMenuRewrite, WithoutTheSwitchOneRowAndWithoutHighlightsNumbersFromOne) {
  Menu base = base_main();
  // With no run to scan, numbering starts at 1. The source button's on_focus still says 3, so the
  // check below also shows that the script is renumbered.
  for (auto& i : base.items) i.visible_exp.clear();
  auto out = main_menu_add_entries(base, false, FirstMission{"First Mission", "m1"});
  ASSERT_TRUE(out);
  // The mission is passed in but adds nothing while the test features are off.
  ASSERT_EQ(out->items.size(), base.items.size() + 2);
  EXPECT_EQ(text_of(out->items.back()), "Headquarters");
  EXPECT_EQ(out->items.back().on_focus, "setLocalVarInt \"ui_highlight\" 1 ; play mouse_over");
  // The bare word without its quotes is no create-server button.
  Menu bare = base_main();
  bare.items[5].action = "createserver";
  EXPECT_FALSE(main_menu_add_entries(bare, true, std::nullopt));
}

TEST(MainMenuRewrite, ClassIndexAndPipeKeys) {
  EXPECT_EQ(weapon_class_index("boltaction"), 0);
  EXPECT_EQ(weapon_class_index("pistol"), 5);
  // Capital letters miss, since the comparison is exact.
  EXPECT_EQ(weapon_class_index("Rifle"), 255);
  EXPECT_EQ(ui_pipe_key("attachment_popup", "m16", 3, ""), "ulkor|attachment_popup|m16|3|");
  // A negative number keeps its sign, and the empty last part above still leaves its separator.
  EXPECT_EQ(ui_pipe_key("groups", "a", -1, "c"), "ulkor|groups|a|-1|c");
}

}  // namespace
}  // namespace ui
