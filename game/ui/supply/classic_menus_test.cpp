/*
 * Checks the row builders, text helpers and box timing on small hand-built menus, then runs the
 * whole overlay over sample content and reads back the draw commands it appends. The helpers lay
 * out a row as a highlight backdrop followed by a button at the same y, so a cloned row is
 * expected back as two items in that order. The overlay tests share one supply record that
 * outlives each UiRecords, so they set it to a fresh state before drawing.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/classic_menus.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/ui/expr/expr.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::supply {
namespace {

namespace gen = drelk::zone::generic;
using expr::Op;

// The five tokens of localvarint("ui_highlight") == n. No left parenthesis follows OP_LOCALVARINT,
// so the number sits at index 4, where highlight_of looks for it.
gen::Expression highlight_test(std::int32_t n) {
  return {gen::ExprOp{Op::OP_LOCALVARINT}, gen::ExprString{"ui_highlight"}, gen::ExprOp{Op::OP_RIGHTPAREN},
          gen::ExprOp{Op::OP_EQUALS}, gen::ExprInt{n}};
}

// Type 1 makes a button and 0 a plain backdrop. The default horz of 1 puts the item in the
// left-aligned column; 3 makes it right-aligned and so not part of a row to clone. The name is set
// so that a test can see a clone lose it.
Item item(float x, float y, float h, std::int32_t type, std::uint8_t horz = 1) {
  Item i;
  i.window.name = "row";
  i.window.rect = {x, y, 180, h, horz, 1};
  i.item_type = type;
  return i;
}

// A left-column button at `y` with its highlight backdrop.
void add_row(Menu& m, float y, std::int32_t highlight) {
  // Both items start at an x below 230, so both belong to the column. Only the backdrop tests
  // ui_highlight; the button's expression is a constant, so the highest highlight number of a menu
  // comes from its backdrops.
  Item back = item(0, y, 20, 0);
  back.visible_exp = highlight_test(highlight);
  Item button = item(10, y, 20, 1);
  button.visible_exp = {gen::ExprInt{1}};
  button.mouse_enter = "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" " + std::to_string(highlight) + " ;";
  button.action = "\"open\" \"somewhere\"";
  m.items.push_back(back);
  m.items.push_back(button);
}

// Returns the matches in menu order as pointers into m.items, so the menu must outlive the result
// and its items must not be added to meanwhile. Exact comparison of floats works because the
// heights used here are whole numbers.
std::vector<const Item*> at_height(const Menu& m, float y) {
  std::vector<const Item*> out;
  for (const Item& i : m.items)
    if (i.window.rect.y == y) out.push_back(&i);
  return out;
}

// Returns the first integer that has at least four tokens before it, or -1. The bound is written
// as k + 5 so that a short expression, such as a button's single constant, skips the loop instead
// of wrapping the unsigned size below zero.
std::int32_t highlight_of(const Item& i) {
  for (std::size_t k = 0; k + 5 <= i.visible_exp.size(); ++k)
    if (const auto* n = std::get_if<gen::ExprInt>(&i.visible_exp[k + 4])) return n->value;
  return -1;
}

// Two new rows 24 units apart go directly above the template row at 250, at 202 and 226, which is
// why the column above them moves up by 48. The highest highlight number in use is 3, so they take
// 4 and 5.
TEST(ClassicSupplyMenus, MainMenuGetsCharacterAndSupplyRows) {
  Menu main;
  main.window.name = "main_text";
  add_row(main, 178, 2);
  add_row(main, 250, 3);
  main.items.push_back(item(400, 100, 20, 1, 3));  // right-aligned: stays
  main.items.push_back(item(300, 120, 20, 1));     // x past the column: stays
  const auto out = supply_hub_items(main);
  ASSERT_TRUE(out);
  // Two rows of two items each.
  ASSERT_EQ(out->items.size(), main.items.size() + 4);
  EXPECT_EQ(out->items[0].window.rect.y, 130);  // the row at 178 moved up by 48
  EXPECT_EQ(out->items[2].window.rect.y, 250);  // the template row stays
  // These two lie above the template row as well, but outside the left column, so they must not
  // move with it.
  EXPECT_EQ(out->items[4].window.rect.y, 100);
  EXPECT_EQ(out->items[5].window.rect.y, 120);
  struct Want {
    float y;
    std::int32_t highlight;
    gen::Expression text;
    std::string action;
  };
  const std::vector<Want> wants = {
      {202, 4, {gen::ExprOp{Op::OP_LEFTPAREN}, gen::ExprString{"Character"}},
       "\"play\" \"mouse_click\" ; \"open\" \"supply_character\" ; "},
      {226, 5, {gen::ExprOp{Op::OP_DVARSTRING}, gen::ExprString{"ui_supply_label"}, gen::ExprOp{Op::OP_RIGHTPAREN}},
       "\"play\" \"mouse_click\" ; \"open\" \"supply_drops\" ; "},
  };
  for (const Want& w : wants) {
    const auto row = at_height(*out, w.y);
    ASSERT_EQ(row.size(), 2u) << w.y;
    EXPECT_EQ(highlight_of(*row[0]), w.highlight) << w.y;
    EXPECT_TRUE(row[0]->window.name.empty());
    EXPECT_EQ(row[1]->text_exp, w.text) << w.y;
    EXPECT_EQ(row[1]->action, w.action) << w.y;
    // The closing " ;" is part of the search so that the whole number has to match: 4 would
    // otherwise also be found in 40.
    EXPECT_NE(row[1]->mouse_enter.find("\"ui_highlight\" " + std::to_string(w.highlight) + " ;"), std::string::npos)
        << row[1]->mouse_enter;
  }
  // Without a button in the row at 250 the menu is left alone.
  Menu plain;
  plain.items.push_back(item(0, 250, 20, 0));
  EXPECT_FALSE(supply_hub_items(plain));
}

// The open script reads stat 201, from which the primary slot follows as 201 + 1 = 202 and the
// secondary as 201 + 3 = 204. The mixed case of the command shows that it is matched in lower
// case. With 6 as the highest highlight number, the new rows take 7 and 8.
TEST(ClassicSupplyMenus, ClassPopupGetsVariantRows) {
  Menu popup;
  popup.window.name = "menu_cac_assault";
  popup.on_open = "setLocalVarInt ui_x 1 ; statGetInDvar 201 ui_primary ;";
  add_row(popup, 198, 6);
  popup.items.push_back(item(0, 230, 8, 0));  // the divider
  const auto out = supply_variant_items(popup);
  ASSERT_TRUE(out);
  // A divider of the same height as the one at 230 is expected 16 units below it, ahead of the new
  // rows.
  ASSERT_EQ(at_height(*out, 246).size(), 1u);
  EXPECT_EQ(at_height(*out, 246)[0]->window.rect.h, 8);
  const auto primary = at_height(*out, 254), secondary = at_height(*out, 278);
  ASSERT_EQ(primary.size(), 2u);
  ASSERT_EQ(secondary.size(), 2u);
  EXPECT_EQ(primary[1]->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyVariants\" \"202\" ; ");
  EXPECT_EQ(secondary[1]->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyVariants\" \"204\" ; ");
  EXPECT_EQ(highlight_of(*primary[0]), 7);
  EXPECT_EQ(highlight_of(*secondary[0]), 8);

  struct Case {
    const char* open;
    std::optional<std::int32_t> index;
  };
  for (const Case& c : std::vector<Case>{{"STATGETINDVAR 250 x", 250},
                                         {"statgetindvar -3 x", -3},
                                         {"statgetindvar x", std::nullopt},
                                         {"statgetindvar 99999999999 x", std::nullopt},
                                         {"open something", std::nullopt}}) {
    // Only the open script differs from the popup above, so the template row stays valid and the
    // index alone decides whether rows are added. A negative index still counts as one.
    Menu m = popup;
    m.on_open = c.open;
    EXPECT_EQ(menu_statgetindvar_index(m), c.index) << c.open;
    EXPECT_EQ(supply_variant_items(m).has_value(), c.index.has_value()) << c.open;
  }
}

TEST(ClassicSupplyMenus, EquipArgumentsTimesAndCounts) {
  struct Equip {
    std::string_view script;
    std::optional<std::string> variant;
  };
  // The first argument is the slot and the second the variant, so a command with the slot alone
  // names none. "none" comes back as an ordinary name; it is not turned into an empty result here.
  for (const Equip& e : std::vector<Equip>{
           {"\"uiScript\" \"supplyEquip\" \"202\" \"m4/iron duke\" ; \"close\" self", "m4/iron duke"},
           {"\"play\" \"x\" ; \"uiScript\" \"supplyEquip\" \"202\" \"none\"", "none"},
           {"\"uiScript\" \"supplyEquip\" \"202\"", std::nullopt},
           {"\"uiScript\" \"supplyWear\" \"a\" \"b\"", std::nullopt}})
    EXPECT_EQ(script_supply_equip_args(e.script), e.variant) << e.script;

  struct Time {
    float seconds;
    const char* text;
  };
  // 60.2 s rounds up to 61 s and so reads 1:01. Negative and NaN times both fall back to 0:00.
  for (const Time& t : std::vector<Time>{{61, "1:01"}, {60.2f, "1:01"}, {600, "10:00"}, {0, "0:00"}, {-5, "0:00"},
                                         {std::numeric_limits<float>::quiet_NaN(), "0:00"}})
    EXPECT_EQ(supply_time_left(t.seconds), t.text) << t.seconds;
  EXPECT_EQ(supply_drop_count_text(0), "No supply drops to open");
  EXPECT_EQ(supply_drop_count_text(1), "1 supply drop to open");
  EXPECT_EQ(supply_drop_count_text(7), "7 supply drops to open");
}

TEST(ClassicSupplyMenus, BoxesTurnIntoCardsOneAfterAnother) {
  // A drop opened at T = 1000: the opening time is T + 450.
  const std::int64_t opening = 1000 + 450;
  struct Case {
    std::int64_t now;
    std::uint32_t slot;
    SupplySlotShow show;
  };
  // The slots turn 550 ms apart: at 1450, 2000 and 2550. At 2600 the last card is therefore 2600 -
  // 2550 = 50 ms old.
  const std::vector<Case> cases = {
      {1449, 0, {true, true, 0}},   {1450, 0, {false, false, 0}}, {1999, 1, {true, true, 0}},
      {2000, 1, {false, false, 0}}, {2549, 2, {true, true, 0}},   {2600, 2, {false, false, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(supply_slot_show(true, opening, c.now, c.slot), c.show) << c.now << " " << c.slot;
  // No opening in progress: items show as revealed 400 ms ago and boxes do not pulse.
  EXPECT_EQ(supply_slot_show(true, std::nullopt, 5000, 2), (SupplySlotShow{false, false, 400}));
  EXPECT_EQ(supply_slot_show(false, std::nullopt, 5000, 2), (SupplySlotShow{true, false, 0}));
  // A slot without an item stays a box, and keeps pulsing, however long ago its turn came.
  EXPECT_EQ(supply_slot_show(false, opening, 5000, 2), (SupplySlotShow{true, true, 0}));
}

// Keeps the texts in drawing order and drops every other kind of command.
std::vector<std::string> texts(const std::vector<draw::DrawCommand>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands)
    if (const auto* t = std::get_if<draw::Text>(&c)) out.push_back(t->text);
  return out;
}

TEST(ClassicSupplyMenus, DropsOverlayCountsAndBoxes) {
  const auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  UiRecords state = ui_records_new(content, default_setting_pages(), StatsStore{});
  OpenMenu entry;
  entry.name = "supply_drops";
  auto menu = std::make_shared<Menu>();
  menu->window.name = "supply_drops";
  entry.menu = menu;
  const draw::ScreenPlacement placement{640, 480, 1, 0};
  state.core.supply.with([](::supply::SupplyState& s) {
    s = ::supply::SupplyState{};
    s.unopened_drops = 1;
    // 600 - 539 leaves 61 s, shown as 1:01 below.
    s.progress = 539;
  });
  std::vector<draw::DrawCommand> commands;
  supply_menu_draw(state, entry, placement, commands, 0);
  const auto shown = texts(commands);
  const auto has = [&](std::string_view t) { return std::find(shown.begin(), shown.end(), t) != shown.end(); };
  EXPECT_TRUE(has("1 supply drop to open"));
  EXPECT_TRUE(has("Next drop in 1:01 of match time"));  // 600 s a drop
  // Nothing is owned in the fresh record; the one character counted is the default one.
  EXPECT_TRUE(has("Characters collected: 1 of 203"));
  EXPECT_TRUE(has("ELITE"));
  EXPECT_TRUE(has("8%  guns +2+1/-1, leads"));
  EXPECT_TRUE(has("Open a supply drop to see what's inside"));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "SUPPLY DROP"), 3);
  // Another menu draws nothing.
  commands.clear();
  // Only the entry's name changes while its menu stays the same, so this shows that the overlay is
  // chosen by entry.name.
  entry.name = "main_text";
  supply_menu_draw(state, entry, placement, commands, 0);
  EXPECT_TRUE(commands.empty());
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
}

TEST(ClassicSupplyMenus, VariantListChecksTheEquippedRowOnly) {
  const auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  UiRecords state = ui_records_new(content, default_setting_pages(), StatsStore{});
  auto menu = std::make_shared<Menu>();
  menu->window.name = "supply_variants";
  // Each row carries its variant in its action script, which is where the overlay has to read it
  // from.
  const auto row = [&](std::string variant, float y) {
    Item i = item(20, y, 20, 1);
    i.action = "\"uiScript\" \"supplyEquip\" \"202\" \"" + variant + "\"";
    menu->items.push_back(i);
  };
  row("none", 100);
  row("m16/some variant", 130);
  row("none", 160);  // not visible: no mark
  OpenMenu entry;
  entry.name = "supply_variants";
  entry.menu = menu;
  // Runs parallel to menu->items. The hidden third row also says "none", so it would get a check
  // mark of its own if visibility were ignored.
  entry.item_visible = {true, true, false};
  const draw::ScreenPlacement placement{640, 480, 1, 0};
  state.core.supply.with([](::supply::SupplyState& s) { s = ::supply::SupplyState{}; });
  struct Case {
    const char* slot;
    std::vector<std::pair<std::string, float>> marks;  // image and its y
  };
  // The marks sit 3 units below the top of their rows: 100 gives 103 and 130 gives 133. A slot
  // setting that is not a number gives no marks at all, not even clear ones.
  const std::vector<Case> cases = {
      // Nothing equipped for the slot: "none" is the equipped row.
      {"202", {{"hud_checkbox_checked", 103}, {"hud_checkbox_clear", 133}}},
      {"not a slot", {}},
  };
  for (const Case& c : cases) {
    dvar_set(state.core, state.stats, "ui_supply_slot", c.slot);
    std::vector<draw::DrawCommand> commands;
    supply_menu_draw(state, entry, placement, commands, 0);
    std::vector<std::pair<std::string, float>> marks;
    for (const auto& cmd : commands)
      if (const auto* img = std::get_if<draw::Image>(&cmd)) marks.emplace_back(img->image, img->y);
    EXPECT_EQ(marks, c.marks) << c.slot;
  }
}

}  // namespace
}  // namespace ui::supply
