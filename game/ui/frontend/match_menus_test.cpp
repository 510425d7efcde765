// The in-match menus of the new style: which templates are rebuilt, the
// sections and row slots, rows shared by buttons, the data items and the
// Back button; the painter's header texts, section labels, row extras,
// the panel that follows the focus and the class remembered across openings.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/match_menus.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using testing_support::drew_letters;
using testing_support::fixed_font_state;
using testing_support::joined_letters;

// The factor from the 1080-high canvas to the menus' own 480-high units, 480 / 1080. The builder's
// rects are in menu units, so the tests multiply or divide by this to speak in canvas units.
constexpr float kK = 0.44444445f;

// A left-hand column button of a base-game match menu.
Item button(std::string name, std::string text, float y, std::string response = "", bool shown = true) {
  // The values set here are the ones the tests depend on: type 1, a rect at x -300, which counts
  // as the left-hand column, and bit 4 of the dynamic flags for "shown". The style, gradient and
  // text scale are there so that a test can see them cleared.
  Item i;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.item_type = 1;
  i.window.rect = {-300, y, 200, 20, 2, 1};
  i.window.dynamic_flags = shown ? 4 : 0;
  i.window.style = 1;
  i.window.background = "gradient";
  i.text_scale = 0.35f;
  // An empty response leaves the item without an action at all. With "assault_mp,0" the action
  // plays the click sound and then sends that response, so a reader of the action has to get past
  // the first command.
  if (!response.empty()) i.action = "\"play\" \"mouse_click\" ; \"scriptMenuResponse\" \"" + response + "\" ; ";
  return i;
}
Item label(std::string text, float y) {
  // No name, type or action is set: a section heading is known by its text and its y alone.
  Item i;
  i.text = std::move(text);
  i.window.rect = {-300, y, 200, 20, 2, 1};
  i.window.dynamic_flags = 4;
  return i;
}
Menu tmpl(std::vector<Item> items) {
  // The window name stays "changeclass" whichever menu a test builds, because the builder is told
  // the menu's word in a separate argument.
  Menu m;
  m.window.name = "changeclass";
  m.on_open = "setdvar ui_x 1";
  // The same command string is expected later as the action of the added Back button.
  m.on_esc = "\"scriptMenuResponse\" \"back\" ; ";
  m.items = std::move(items);
  return m;
}
std::vector<std::string> names(const Menu& m) {
  std::vector<std::string> out;
  for (const Item& i : m.items) out.push_back(i.window.name);
  return out;
}
const Item* find(const Menu& m, std::string_view name) {
  // The pointer goes into the menu passed in, so that menu must outlive it. With several items of
  // one name, such as two "mrow" rows, the first is returned.
  for (const Item& i : m.items)
    if (i.window.name == name) return &i;
  return nullptr;
}
// Undoes the scale for headers and rows, whose y counts from the top of the canvas: a stored y of
// 93.33 gives 210. The Back button is checked through next_canvas_rect instead.
float canvas_y(const Item& i) { return i.window.rect.y / kK; }

// One template is built under each accepted word, then under words that must be refused. "Class"
// is among those, so the match is case-sensitive, and "changeclass_axis" shows that a known
// beginning is not enough.
TEST(MatchMenuBuild, OnlyTheSixMenusAreRebuilt) {
  const UiRecords ui = fixed_font_state();
  const Menu m = tmpl({button("a", "ASSAULT", 100, "assault_mp,0")});
  for (const char* n : {"class", "hq_pause", "team_marinesopfor", "changeclass", "changeclass_marines", "changeclass_opfor"}) {
    const auto built = build_next_match_menu(ui.core, ui.stats, ui.content.content, m, n);
    ASSERT_TRUE(built) << n;
    // The painter picks its menu by the word after the bar, so this name is what links the build
    // step to the paint step.
    EXPECT_EQ(built->window.name, std::string("next_match|") + n);
    EXPECT_EQ(built->on_open, m.on_open);
  }
  for (const char* n : {"main_text", "changeclass_axis", "", "Class"})
    EXPECT_FALSE(build_next_match_menu(ui.core, ui.stats, ui.content.content, m, n)) << n;
  EXPECT_EQ(match_menu_kind("team_marinesopfor"), 1);
  EXPECT_EQ(match_menu_kind("changeclass_opfor"), 2);
}

// The expected places follow from a few steps: a header at 176, its first row 34 lower at 210,
// then 50 for each row. After two rows the next slot would be 310; 22 more puts the second header
// at 332 and its rows at 366 and 416.
TEST(MatchMenuBuild, SectionsAndRowSlots) {
  const UiRecords ui = fixed_font_state();
  struct Case {
    const char* name;
    std::vector<float> ys;  // button rows
    std::optional<float> heading;
    std::vector<std::pair<std::string, float>> headers;  // name, canvas y
    // In the order of ys, so rows[i] belongs to the button named "b" plus i.
    std::vector<float> rows;                             // canvas y of each row button
  } cases[] = {
      // No heading: every row under "msec_0".
      {"changeclass", {50, 80, 120}, std::nullopt, {{"msec_0", 176}}, {210, 260, 310}},
      // Two sections, 22 more before the second header.
      {"changeclass", {50, 80, 120, 150}, 100, {{"msec_0", 176}, {"msec_1", 332}}, {210, 260, 366, 416}},
      // Every row below the heading: only the custom section.
      {"changeclass", {120, 150}, 100, {{"msec_1", 176}}, {210, 260}},
      // The pause and team menus never split.
      {"class", {50, 120}, 100, {{"msec_0", 176}}, {210, 260}},
      {"team_marinesopfor", {50, 120}, 100, {{"msec_0", 176}}, {210, 260}},
  };
  for (const Case& k : cases) {
    std::vector<Item> items;
    if (k.heading) items.push_back(label("@MPUI_CUSTOM_CLASSES", *k.heading));
    // Listed from the bottom up: rows follow y, not the template's order.
    for (std::size_t i = k.ys.size(); i-- > 0;) items.push_back(button("b" + std::to_string(i), "B", k.ys[i], "x"));
    const auto built = build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl(items), k.name);
    ASSERT_TRUE(built) << k.name;
    // Walks the front of the item list: the section headers must come before every row, in the
    // order given by the case.
    std::size_t at = 0;
    for (const auto& [name, y] : k.headers) {
      ASSERT_LT(at, built->items.size());
      const Item& h = built->items[at++];
      EXPECT_EQ(h.window.name, name);
      EXPECT_NEAR(canvas_y(h), y, 1e-3) << name;
      // A header goes out hidden and without text. It only marks the place, and the painter
      // supplies the label.
      EXPECT_EQ(h.window.dynamic_flags, 0u);
      EXPECT_TRUE(h.text.empty());
    }
    for (std::size_t i = 0; i < k.ys.size(); ++i) {
      // Looked up by name because the buttons were handed over in reverse. An index into the built
      // items would tie the check to their order.
      const Item* row = find(*built, "b" + std::to_string(i));
      ASSERT_TRUE(row);
      EXPECT_NEAR(canvas_y(*row), k.rows[i], 1e-3) << k.name << " row " << i;
      // With alignment 2 the x is measured from the middle of the 1920-wide canvas: 96 - 960 =
      // -864, which is -384 in menu units.
      EXPECT_NEAR(row->window.rect.x, (96 - 960) * kK, 1e-3);
      EXPECT_NEAR(row->window.rect.h, 48 * kK, 1e-3);
      EXPECT_EQ(row->window.rect.horz_align, 2);
      // The style, background and text scale that button() set are gone, so nothing of the old
      // look is left on the row.
      EXPECT_EQ(row->window.style, 0);
      EXPECT_FALSE(row->window.background);
      EXPECT_EQ(row->text_scale, 0);
    }
  }
}

TEST(MatchMenuBuild, RowsSharedByButtonsAndDroppedButtons) {
  const UiRecords ui = fixed_font_state();
  // At 60.3 it is close enough to the 60 of "ONE" to fall into the same row. Its shown flag is set
  // and only the expression hides it, which is why it is kept while "lone", with the flag off, is
  // dropped.
  Item hidden_by_exp = button("", "LATE", 60.3f, "late");
  hidden_by_exp.visible_exp = {ExprInt{0}};
  Item right_hand = button("right", "RIGHT", 70, "r");
  right_hand.window.rect.x = 100;  // not in the left-hand column
  const auto built = build_next_match_menu(
      ui.core, ui.stats, ui.content.content,
      tmpl({button("", "ONE", 60, "one"), hidden_by_exp, button("lone", "LONE", 200, "lone", false),
            button("two", "TWO", 90, "two"), right_hand, button("Back", "BACK", 120, "back")}),
      "changeclass");
  ASSERT_TRUE(built);
  // The hidden button at a y of its own, the right-hand one and "back" are gone;
  // the button hidden by its expression shares the first row; both unnamed are "mrow".
  EXPECT_EQ(names(*built), (std::vector<std::string>{"msec_0", "mrow", "mrow", "two", "cac_back"}));
  EXPECT_NEAR(canvas_y(built->items[1]), 210, 1e-3);
  EXPECT_NEAR(canvas_y(built->items[2]), 210, 1e-3);
  // The expression must survive the build: both buttons sit in one slot, and it decides at run
  // time whether this one is visible.
  EXPECT_EQ(built->items[2].visible_exp, hidden_by_exp.visible_exp);
  // The button at y 90 takes the second slot, 210 + 50, so the two buttons at 60 and 60.3 used up
  // one slot between them.
  EXPECT_NEAR(canvas_y(built->items[3]), 260, 1e-3);
  // No showing left-hand button, or none at all: no menu.
  EXPECT_FALSE(build_next_match_menu(ui.core, ui.stats, ui.content.content,
                                     tmpl({button("a", "A", 50, "a", false), right_hand}), "class"));
  EXPECT_FALSE(build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl({}), "class"));
}

TEST(MatchMenuBuild, DataItemsAndBack) {
  UiRecords ui = fixed_font_state();
  // Makes a visible text item whose name says nothing. The builder has to recognise the data items
  // by their size or text expression, and it gives them the "m_" names itself.
  auto data = [](std::string text, drelk::zone::generic::Expression exp) {
    Item i;
    i.window.name = "anything";
    i.text = std::move(text);
    i.text_exp = std::move(exp);
    i.window.rect = {40, 30, 120, 20, 1, 1};
    i.window.dynamic_flags = 4;
    i.text_scale = 0.4f;
    return i;
  };
  // Three candidates for the faction item: a text in a rect of 100 by 100.5 is accepted, so the
  // size may be slightly off; the same square without text and the 90 by 90 one are both left out.
  Item faction = data("MARINES", {});
  faction.window.rect = {20, 40, 100, 100.5f, 1, 1};
  Item blank_faction = data("", {});
  blank_faction.window.rect = {20, 40, 100, 100, 1, 1};
  Item narrow = data("OPFOR", {});
  narrow.window.rect = {20, 40, 90, 90, 1, 1};
  // The game type and the description differ only in their second operator, 68 against 70, so that
  // is what must tell them apart.
  const Item game_type = data("", {ExprOp{16}, ExprOp{68}, ExprOp{1}, ExprOp{1}});
  const Item description = data("", {ExprOp{16}, ExprOp{70}, ExprOp{1}, ExprOp{1}});
  const Item map = data("", {ExprOp{16}, ExprOp{56}, ExprString{"mp/mapsTable.csv"}, ExprOp{1}});
  // Differs from the map item only in the case of one letter of the table's name and must not be
  // taken for it. The names below hold a single "m_map".
  const Item other_table = data("", {ExprOp{16}, ExprOp{56}, ExprString{"mp/mapstable.csv"}, ExprOp{1}});
  const auto built =
      build_next_match_menu(ui.core, ui.stats, ui.content.content,
                            tmpl({faction, blank_faction, narrow, button("", "ASSAULT", 50, "assault_mp,0"), game_type,
                                  description, map, other_table}),
                            "class");
  ASSERT_TRUE(built);
  // The kept items stay in the template's order between the section header in front and the Back
  // button at the end, so a data item listed before a row remains before it.
  EXPECT_EQ(names(*built), (std::vector<std::string>{"msec_0", "m_faction", "mrow", "m_gametype", "m_gamedesc", "m_map",
                                                     "cac_back"}));
  const Item& f = built->items[1];
  EXPECT_EQ(f.text, "MARINES");
  // The item is reduced to a carrier of its text: no size and no text scale, though x keeps the
  // template's value.
  EXPECT_EQ(f.window.rect.w, 0);
  EXPECT_EQ(f.window.rect.h, 0);
  EXPECT_EQ(f.window.rect.x, 20);
  EXPECT_EQ(f.text_scale, 0);
  EXPECT_EQ(built->items[3].text_exp, game_type.text_exp);  // kept, for the painter to evaluate
  const Item& back = built->items.back();
  EXPECT_EQ(back.text, "Back");
  EXPECT_EQ(back.action, "\"scriptMenuResponse\" \"back\" ; ");
  EXPECT_EQ(back.on_focus, "\"play\" \"mouse_over\" ; ");
  EXPECT_EQ(back.window.dynamic_flags & 4, 4u);
  // Converted back to canvas units: the button shares its left edge, 96, with the rows and ends at
  // 984 + 44 = 1028.
  const NextRect at = next_canvas_rect(back.window.rect);
  EXPECT_NEAR(at.x, 96, 1e-3);
  EXPECT_NEAR(at.y, 984, 1e-3);
  EXPECT_NEAR(at.w, 150, 1e-3);
  EXPECT_NEAR(at.h, 44, 1e-3);
  // A row's text is fixed at build time.
  Item expr_row = button("r", "", 50, "assault_mp,0");
  expr_row.text_exp = {ExprOp{16}, ExprString{"Assault"}, ExprOp{1}};
  const auto fixed = build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl({expr_row}), "changeclass");
  ASSERT_TRUE(fixed);
  EXPECT_EQ(find(*fixed, "r")->text, "Assault");
  EXPECT_TRUE(find(*fixed, "r")->text_exp.empty());
}

// The word is the quoted argument of scriptMenuResponse up to the comma, so "custom2,0" gives
// "custom2". There is no word for "back", for an empty argument, for one that starts with the
// comma, or when the command has no argument.
TEST(MatchMenuPaint, ResponseWords) {
  struct Case {
    const char* action;
    std::optional<std::string> word;
  } cases[] = {
      {"\"play\" \"mouse_click\" ; \"scriptMenuResponse\" \"assault_mp,0\" ; ", "assault_mp"},
      {"\"scriptMenuResponse\" \"custom2,0\"", "custom2"},
      {"\"scriptMenuResponse\" \"changeteam\"", "changeteam"},
      {"\"scriptMenuResponse\" \"back\"", std::nullopt},
      {"\"scriptMenuResponse\" \"\"", std::nullopt},
      {"\"scriptMenuResponse\" \",0\"", std::nullopt},
      {"\"close\" \"self\"", std::nullopt},
      {"scriptMenuResponse", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(row_response_word(k.action), k.word) << k.action;
}

// The painter's own mapping returns an empty optional for a word it does not know, with the same
// case-sensitive match as the builder.
TEST(MatchMenuPaint, KindsByWord) {
  EXPECT_EQ(match_menu_painter_kind("hq_pause"), MatchMenuKind::PauseMenu);
  EXPECT_EQ(match_menu_painter_kind("changeclass_marines"), MatchMenuKind::ClassMenu);
  EXPECT_EQ(match_menu_painter_kind("team_marinesopfor"), MatchMenuKind::TeamMenu);
  EXPECT_FALSE(match_menu_painter_kind("Class"));
  EXPECT_FALSE(match_menu_painter_kind(""));
}

using testing_support::entry_of;
// Takes the name the builder would give, such as "m_map". The tests append these items after the
// build, which lets them set the painter's data without writing the expressions the builder looks
// for.
Item text_item(std::string name, std::string text, bool shown = true) {
  Item i;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.dynamic_flags = shown ? 4 : 0;
  return i;
}
// The background is an emblem to fall back on. Marines and Opfor have fixed emblems, so these
// tests can leave it out.
Item faction_item(std::string text, std::optional<std::string> background = std::nullopt) {
  Item i = text_item("m_faction", std::move(text));
  i.window.background = std::move(background);
  return i;
}

std::string painted(ConstMenuRecords ui, const OpenMenu& e, const MatchMenuCampaign& campaign = {},
                    ScreenMemory* memory = nullptr) {
  // Without a memory from the caller each paint starts from an empty one, so no earlier case can
  // affect the result. Tests about remembered classes pass their own and paint into it repeatedly.
  ScreenMemory fresh;
  std::vector<draw::DrawCommand> list;
  draw_next_match_menu(ui, e, 1920, 1080, list, campaign, memory ? *memory : fresh);
  // The letters come back joined without spaces, which is why the tests look for "CHOOSETEAM" and
  // "DRILLYARD".
  return joined_letters(list);
}

// Which text heads the menu depends on its kind: game type and map for the pause menu, the game
// type for the team menu, the player's faction for the class menu, with "MATCH" when there is
// none. A running campaign replaces the game type, with or without a mission title.
TEST(MatchMenuPaint, HeaderTexts) {
  const UiRecords ui = fixed_font_state();
  struct Case {
    const char* word;
    std::vector<Item> data;
    MatchMenuCampaign campaign;
    std::vector<std::string> drawn, absent;
  } cases[] = {
      {"class", {text_item("m_gametype", "Domination"), text_item("m_map", "Drill Yard")}, {},
       {"DOMINATION\u00b7DRILLYARD", "PAUSED", "MATCH", "GAMETYPE"}, {}},
      // No map: the game type alone, no dot.
      {"class", {text_item("m_gametype", "Domination")}, {}, {"DOMINATION", "PAUSED"}, {"DOMINATION\u00b7"}},
      {"class", {text_item("m_gametype", "Domination")}, {true, "Ambush"}, {"CAMPAIGN", "AMBUSH", "MISSION"},
       {"DOMINATION", "GAMETYPE"}},
      {"class", {text_item("m_gametype", "Domination")}, {true, std::nullopt}, {"CAMPAIGN", "MISSION"}, {"DOMINATION"}},
      {"hq_pause", {text_item("m_gametype", "Domination")}, {}, {"HEADQUARTERS", "PAUSED"}, {"DOMINATION"}},
      {"team_marinesopfor", {text_item("m_gametype", "Sabotage")}, {}, {"SABOTAGE", "CHOOSETEAM", "TEAMS"}, {}},
      {"changeclass", {text_item("m_gametype", "Sabotage"), faction_item("Marines")}, {}, {"MARINES", "CHOOSECLASS"},
       {"SABOTAGE"}},
      {"changeclass", {}, {}, {"MATCH", "CHOOSECLASS", "DEFAULTCLASSES"}, {}},
  };
  for (const Case& k : cases) {
    const auto built =
        build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl({button("x", "Options", 50, "x")}), k.word);
    ASSERT_TRUE(built) << k.word;
    // Copied because the built menu is const here and the data items are added behind its own
    // items.
    Menu m = *built;
    m.items.insert(m.items.end(), k.data.begin(), k.data.end());
    const std::string letters = painted(ui, entry_of(m, k.word), k.campaign);
    for (const auto& t : k.drawn) EXPECT_TRUE(drew_letters(letters, t)) << k.word << ": " << t;
    for (const auto& t : k.absent) EXPECT_FALSE(drew_letters(letters, t)) << k.word << ": " << t;
  }
  // Another word after the bar draws nothing.
  Menu m =
      *build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl({button("x", "Options", 50, "x")}), "class");
  // Set by hand, since the builder refuses this word and would return no menu to paint.
  m.window.name = "next_match|changeclass_axis";
  std::vector<draw::DrawCommand> list;
  ScreenMemory memory;
  draw_next_match_menu(ui, entry_of(m, "changeclass_axis"), 1920, 1080, list, {}, memory);
  EXPECT_TRUE(list.empty());
}

TEST(MatchMenuPaint, HiddenSectionHeadersAreDrawnHiddenRowsAreNot) {
  const UiRecords ui = fixed_font_state();
  // The heading at 65 lies between the buttons at 50 and 80, so Alpha falls in the default section
  // and Bravo, on its own, in the custom one.
  const auto built = build_next_match_menu(
      ui.core, ui.stats, ui.content.content,
      tmpl({button("a", "Alpha", 50, "a"), button("b", "Bravo", 80, "b"), label("@MPUI_CUSTOM_CLASSES", 65)}),
      "changeclass");
  ASSERT_TRUE(built);
  OpenMenu e = entry_of(*built, "changeclass");
  ASSERT_EQ(e.menu->items[0].window.name, "msec_0");
  // Hiding the header item must not remove its label. The custom label must also stay, even though
  // the only row under it is hidden just below.
  e.item_visible[0] = false;
  for (std::size_t i = 0; i < e.menu->items.size(); ++i)
    if (e.menu->items[i].window.name == "b") e.item_visible[i] = false;
  const std::string letters = painted(ui, e);
  EXPECT_TRUE(drew_letters(letters, "DEFAULTCLASSES"));
  EXPECT_TRUE(drew_letters(letters, "CUSTOMCLASSES"));
  EXPECT_TRUE(drew_letters(letters, "Alpha"));
  EXPECT_FALSE(drew_letters(letters, "Bravo"));
}

// With both factions in the data the first one, Marines, counts as the player's team, so focus on
// Opfor offers "Join". Each case also checks that the texts of the other panels are absent, as
// only one panel may be drawn.
TEST(MatchMenuPaint, TeamPanelFollowsTheFocusedTeam) {
  UiRecords ui = fixed_font_state();
  struct Case {
    std::vector<Item> data;
    const char* focused;  // row text
    std::vector<std::string> drawn, absent;
  } cases[] = {
      // A team row: "Join" for the other team, "Your team" for one's own.
      {{faction_item("Marines"), faction_item("Opfor")}, "Opfor", {"JOIN", "OPFOR"}, {"YOURTEAM", "GAMETYPE"}},
      {{faction_item("Marines")}, "Marines", {"YOURTEAM"}, {"JOIN"}},
      // Auto-Assign names no team: the player's team, else the match panel.
      {{faction_item("Marines")}, "Auto-Assign", {"YOURTEAM", "MARINES"}, {"JOIN"}},
      {{}, "Auto-Assign", {"GAMETYPE"}, {"YOURTEAM", "JOIN"}},
  };
  for (const Case& k : cases) {
    std::vector<Item> rows = {button("marines", "Marines", 50, "allies"), button("opfor", "Opfor", 80, "axis"),
                              button("auto", "Auto-Assign", 110, "autoassign")};
    const auto built = build_next_match_menu(ui.core, ui.stats, ui.content.content, tmpl(rows), "team_marinesopfor");
    ASSERT_TRUE(built);
    Menu m = *built;
    m.items.insert(m.items.end(), k.data.begin(), k.data.end());
    const OpenMenu e = entry_of(m, "team_marinesopfor");
    // The focus is a menu name plus an item index, and the name has to be the one the entry was
    // opened under.
    ui.core.focus_menu = "team_marinesopfor";
    // The type check matters: a faction item has the same text as its team's row and comes later
    // in the list. This loop keeps the last match, so without the check the focus would land on
    // the data item.
    for (std::size_t i = 0; i < m.items.size(); ++i)
      if (m.items[i].text == k.focused && m.items[i].item_type == 1) ui.core.focus_item = i;
    const std::string letters = painted(ui, e);
    for (const auto& t : k.drawn) EXPECT_TRUE(drew_letters(letters, t)) << k.focused << ": " << t;
    for (const auto& t : k.absent) EXPECT_FALSE(drew_letters(letters, t)) << k.focused << ": " << t;
  }
}

TEST(MatchMenuPaint, ClassPanelKeepsTheLastFocusedClass) {
  UiRecords ui = fixed_font_state();
  // "back_row" has the response "back" but is kept as an ordinary row, so that response does not
  // by itself get a button dropped. It is needed below as a focusable row that names no class.
  const auto built = build_next_match_menu(
      ui.core, ui.stats, ui.content.content,
      tmpl({button("team", "Change Team", 40, "changeteam"), button("assault", "Assault", 50, "assault_mp,0"),
            button("sniper", "Sniper", 80, "sniper_mp,0"), button("back_row", "Nothing", 110, "back")}),
      "changeclass");
  ASSERT_TRUE(built);
  const OpenMenu e = entry_of(*built, "changeclass");
  auto index_of = [&](std::string_view name) {
    for (std::size_t i = 0; i < e.menu->items.size(); ++i)
      if (e.menu->items[i].window.name == name) return i;
    // A wrong name is reported as a failure but still returns index 0, so the test goes on to its
    // end.
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  ScreenMemory memory;
  // First opening, nothing focused: the first row with a response.
  painted(ui, e, {}, &memory);
  EXPECT_EQ(class_response_of(memory, 0), std::nullopt);
  ui.core.focus_menu = "changeclass";
  ui.core.focus_item = index_of("sniper");
  painted(ui, e, {}, &memory);
  // Stored without the part after the comma: "sniper_mp,0" is kept as "sniper_mp".
  EXPECT_EQ(class_response_of(memory, 0), "sniper_mp");
  // The back row and the Back button feed nothing; the stored class stays.
  for (const char* other : {"back_row", "cac_back"}) {
    ui.core.focus_item = index_of(other);
    painted(ui, e, {}, &memory);
    EXPECT_EQ(class_response_of(memory, 0), "sniper_mp") << other;
  }
  // Another opening with no focus still shows it.
  ui.core.focus_menu.reset();
  painted(ui, e, {}, &memory);
  EXPECT_EQ(class_response_of(memory, 0), "sniper_mp");
}

// In split screen each player's class panel follows that player's own focus:
// one player's hover never changes what another player's panel shows.
TEST(MatchMenuPaint, EachLocalPlayersClassPanelKeepsItsOwnClass) {
  UiRecords ui = fixed_font_state();
  const auto built = build_next_match_menu(
      ui.core, ui.stats, ui.content.content,
      tmpl({button("team", "Change Team", 40, "changeteam"), button("assault", "Assault", 50, "assault_mp,0"),
            button("sniper", "Sniper", 80, "sniper_mp,0")}),
      "changeclass");
  ASSERT_TRUE(built);
  const OpenMenu e = entry_of(*built, "changeclass");
  std::size_t sniper = 0, assault = 0;
  for (std::size_t i = 0; i < e.menu->items.size(); ++i) {
    if (e.menu->items[i].window.name == "sniper") sniper = i;
    if (e.menu->items[i].window.name == "assault") assault = i;
  }
  // One memory serves both players through all the steps, so each expectation builds on the steps
  // before it and their order matters.
  ScreenMemory memory;
  struct Step {
    std::uint32_t player;
    std::optional<std::size_t> focus;
    std::optional<std::string> player0, player1;
  };
  const Step steps[] = {
      {0, sniper, "sniper_mp", std::nullopt},      // player 1 hovers Sniper: player 2's panel is untouched
      {1, std::nullopt, "sniper_mp", std::nullopt},  // player 2 paints with no focus: the first class, stored nowhere
      {1, assault, "sniper_mp", "assault_mp"},     // player 2's own hover
      {0, std::nullopt, "sniper_mp", "assault_mp"},
  };
  for (const Step& s : steps) {
    // The active slot decides whose entry a paint reads and writes. It must be set before
    // painting.
    ui.local.active_slot = s.player;
    if (s.focus) {
      ui.core.focus_menu = "changeclass";
      ui.core.focus_item = *s.focus;
    } else {
      // Only the menu name is cleared; focus_item still holds Sniper's index from the first step.
      // That player 2 stores nothing then shows that an index without a focused menu does not
      // count.
      ui.core.focus_menu.reset();
    }
    painted(ui, e, {}, &memory);
    // Both players are checked after every step, so a write to the wrong slot shows up at once.
    // The messages count players from 1, the slots from 0.
    EXPECT_EQ(class_response_of(memory, 0), s.player0) << "after player " << s.player + 1;
    EXPECT_EQ(class_response_of(memory, 1), s.player1) << "after player " << s.player + 1;
  }
}

}  // namespace
}  // namespace ui::frontend
