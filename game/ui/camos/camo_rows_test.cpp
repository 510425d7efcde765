// Copies and script rewrites of the create-a-class builders, the camo rows
// added to the attachment table, the weapon lists and the camo conditions.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/camos/camo_rows.hpp"

#include <gtest/gtest.h>

#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/expr/expr.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::camos {
namespace {

namespace gen = drelk::zone::generic;
using namespace expr;

// Expected tokens use raw operator numbers, so a renumbered constant fails the tests. Matched with
// the builders, 16 and 1 are the parentheses, 32 is stat, 31 dvarString, 12 equal, 14 and, 15 or,
// 2 multiply, 5 add and 8 less than.
gen::ExprEntry op(std::uint8_t c) { return gen::ExprOp{c}; }
gen::ExprEntry n(std::int32_t v) { return gen::ExprInt{v}; }
gen::ExprEntry s(const char* v) { return gen::ExprString{v}; }

using testing::drelk::string_table_rows;
// Rows may be given shorter than the column count: attachments() passes five cells for a row of
// twelve, and the later check for 72 values relies on the rest being filled in.
auto table(std::uint64_t columns, std::vector<std::vector<std::string>> rows = {}) {
  return string_table_rows(columns, std::move(rows));
}
// Does no bounds check, so r must name a complete row of the table.
std::vector<std::string> row(const gen::StringTable& t, std::uint64_t r) {
  return {t.values.begin() + static_cast<std::ptrdiff_t>(r * t.column_count),
          t.values.begin() + static_cast<std::ptrdiff_t>((r + 1) * t.column_count)};
}

TEST(MenuClone, HighlightIndex) {
  // Only the first quoted name followed by a space has its number replaced. A missing number is
  // put in before the semicolon, while an upper-case name or a digit directly after the quote
  // leaves the script as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" 3 ;",
       "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" 7 ;"},
      {"\"setLocalVarInt\" \"ui_highlight\" ;", "\"setLocalVarInt\" \"ui_highlight\" 7;"},
      {"\"ui_highlight\" 12 ; \"ui_highlight\" 3", "\"ui_highlight\" 7 ; \"ui_highlight\" 3"},
      {"\"UI_HIGHLIGHT\" 12", "\"UI_HIGHLIGHT\" 12"},
      {"\"ui_highlight\"3", "\"ui_highlight\"3"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(script_set_highlight_index(in, 7), want) << in;
  // A negative index is written with its sign.
  EXPECT_EQ(script_set_highlight_index("\"ui_highlight\" 1", -4), "\"ui_highlight\" -4");
}

TEST(MenuClone, SetValue) {
  gen::Menu m;
  EXPECT_FALSE(script_set_value(m, "ui_camo_highlighted"));
  // Item 2 is the first with a matching set command: setdvar in item 1 does not count, and item 4
  // shows that a later match is not used.
  for (const char* focus : {"", "setdvar ui_camo_highlighted camo_x", "set ui_camo_highlighted camo_none; x", "",
                            "set ui_camo_highlighted camo_later", "set other v"}) {
    gen::Item it;
    it.on_focus = focus;
    m.items.push_back(it);
  }
  EXPECT_EQ(script_set_value(m, "ui_camo_highlighted"), "camo_none");
  // The closing quote ends the value and is not part of it.
  m.items[2].on_focus = "\"execnow\" \"set ui_camo_highlighted camo_q\"";
  EXPECT_EQ(script_set_value(m, "ui_camo_highlighted"), "camo_q");
  m.items[2].on_focus = "set ui_camo_highlighted a\tb";
  EXPECT_EQ(script_set_value(m, "ui_camo_highlighted"), "a");
  // The literal is split because a hex escape takes in as many hex digits as follow, and b is one.
  m.items[2].on_focus = "set ui_camo_highlighted a\xc2\xa0" "b";  // a no-break space ends it too
  EXPECT_EQ(script_set_value(m, "ui_camo_highlighted"), "a");
  m.items[2].on_focus = "set ui_camo_highlighted ";
  // An empty value is still a found value, unlike the missing one in the next check, and the
  // search does not go on to item 4.
  EXPECT_EQ(script_set_value(m, "ui_camo_highlighted"), "");
  EXPECT_FALSE(script_set_value(m, "nothing"));
}

TEST(MenuClone, TableRowInt) {
  // Covers both ends of the 32-bit range and one past the top. One leading plus is accepted, but
  // not a sign alone, two signs, a leading space or trailing letters.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"+12", 12},       {"-7", -7},         {"2147483647", 2147483647}, {"-2147483648", -2147483648},
      {"2147483648", {}}, {"", {}},          {"+", {}},                  {"-", {}},
      {"12a", {}},       {" 12", {}},        {"+-7", {}},                {"007", 7},
  };
  for (const auto& [text, want] : cases) {
    const auto t = table(2, {{text, "x"}});
    EXPECT_EQ(table_row_int(t, 0), want) << '"' << text << '"';
  }
  const auto t = table(2, {{"1"}});
  // Row 1 is just past the only row, and the next table has neither rows nor columns; both give no
  // number instead of a read out of range.
  EXPECT_FALSE(table_row_int(t, 1));
  EXPECT_FALSE(table_row_int(gen::StringTable{}, 0));
}

TEST(MenuClone, BandRemovalAndCopies) {
  auto item = [](float x, float y, float h) {
    gen::Item it;
    it.window.rect = {x, y, 10, h};
    return it;
  };
  // The two removed items lie on the edges, at x 0, y 160, height 18 and at x 220, y 120, height
  // 0, so these limits are inclusive. Each of the other four misses by a single value: x 221, y
  // 119.5, height 18.5 or x -1.
  std::vector<gen::Item> items = {item(0, 160, 18), item(221, 140, 10), item(100, 119.5f, 10), item(100, 140, 18.5f),
                                  item(220, 120, 0), item(-1, 140, 10)};
  items_remove_band(items, 0);
  ASSERT_EQ(items.size(), 4u);
  // The first and last survivors show that the order is kept.
  EXPECT_FLOAT_EQ(items[0].window.rect.x, 221);
  EXPECT_FLOAT_EQ(items[3].window.rect.x, -1);
  gen::Menu menu;
  menu.window.name = "template";
  menu.items = items;
  // The copy must own its items and their expressions; otherwise the edits below would show up in
  // the template.
  gen::Menu copy = menu_def_clone(menu);
  copy.items[0].text = "edited";
  copy.items[0].visible_exp.push_back(n(1));
  EXPECT_EQ(menu.items[0].text, "");
  EXPECT_TRUE(menu.items[0].visible_exp.empty());
  gen::StringTable t = table(3, {{"a", "b", "c"}});
  // Returns the index of the new row, here 1 after the single row 0, and keeps row_count in step.
  EXPECT_EQ(table_append_blank_row(t), 1u);
  EXPECT_EQ(row(t, 1), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(t.row_count, 2u);
}

// Column 10 holds "1" and column 11 "0" in the model row, so a test can tell a copied cell from an
// overwritten one.
gen::StringTable attachments() {
  std::vector<std::string> none(12);
  none[2] = "camo";
  none[3] = "MPUI_CAMO_NONE";
  none[4] = "camo_none";
  none[10] = "1";
  none[11] = "0";
  return table(12, {{"0", "", "none", "", "none"}, none});
}

TEST(CamoRows, AddedOnceAndUpdatedInPlace) {
  StringTables tables{{"mp/attachmenttable.csv", attachments()}};
  // The reference stays valid across add_camo_rows, which looks the table up and adds no tables to
  // the map.
  auto& t = tables["mp/attachmenttable.csv"];
  std::vector<std::string> gold(12);
  gold[0] = "keep";
  gold[4] = "camo_gold";
  // This row is put in by hand ahead of the call, so row_count has to be raised by hand as well.
  // The "keep" in column 0 shows whether an update leaves other cells alone.
  t.values.insert(t.values.end(), gold.begin(), gold.end());
  t.row_count = 3;
  Localized texts;
  add_camo_rows(tables, texts);
  // Gold updated in place, platinum appended, then the custom and reticle rows.
  ASSERT_EQ(t.row_count, 6u);
  // Columns 0, 1, 5 and 9 are not written by an update: "keep" survives and the other three stay
  // empty.
  EXPECT_EQ(row(t, 2), (std::vector<std::string>{"keep", "", "camo", "TARNWICK_CAMO_GOLD", "camo_gold", "", "ui_camoskin_gold",
                                                 "TARNWICK_CAMO_GOLD_DESC", "TARNWICK_CAMO_GOLD_DESC", "", "8192", "6"}));
  EXPECT_EQ(row(t, 3)[4], "camo_platinum");
  EXPECT_EQ(row(t, 3)[10], "16384");
  EXPECT_EQ(row(t, 3)[11], "200");
  EXPECT_EQ(row(t, 4)[4], "camo_custom");
  EXPECT_EQ(row(t, 4)[2], "camo");  // from the camo_none row
  EXPECT_EQ(row(t, 4)[10], "1");
  // The copied "0" has been replaced by 999, while column 10 above still has the model's "1".
  EXPECT_EQ(row(t, 4)[11], "999");
  EXPECT_EQ(row(t, 5)[4], "camo_reticle");
  EXPECT_EQ(row(t, 5)[6], "tarnwick_reticle_0");
  EXPECT_EQ(texts["TARNWICK_CAMO_PLATINUM_DESC"], "Earn Gold, then reach 500 kills with this weapon.");
  EXPECT_EQ(texts["TARNWICK_CAMO_CUSTOM"], "Custom Camos...");
  // Loading again into the same tables adds nothing.
  add_camo_rows(tables, texts);
  EXPECT_EQ(t.row_count, 6u);
  // Six rows of twelve cells; a second set of rows would raise this even if row_count were not
  // updated.
  EXPECT_EQ(t.values.size(), 72u);
}

TEST(CamoRows, SkippedWithoutRoomOrModel) {
  // Eleven columns end at index 10, one short of the column that takes the camo value.
  StringTables narrow{{"mp/attachmenttable.csv", table(11, {{"0", "", "camo", "", "camo_none"}})}};
  Localized texts;
  add_camo_rows(narrow, texts);
  EXPECT_EQ(narrow["mp/attachmenttable.csv"].row_count, 1u);
  EXPECT_EQ(texts.count("TARNWICK_CAMO_GOLD"), 1u);  // texts registered, no row touched
  EXPECT_EQ(texts.count("TARNWICK_CAMO_CUSTOM"), 0u);
  StringTables no_model{{"mp/attachmenttable.csv", table(12, {{"0", "", "none", "", "none"}})}};
  Localized texts2;
  add_camo_rows(no_model, texts2);
  // One row to start with plus gold and platinum. Without a camo_none row there is nothing to
  // copy, so the function returns before the extra texts are registered.
  EXPECT_EQ(no_model["mp/attachmenttable.csv"].row_count, 3u);  // the two mastery rows only
  EXPECT_EQ(texts2.count("TARNWICK_RETICLE"), 0u);
  StringTables none;
  Localized texts3;
  add_camo_rows(none, texts3);
  EXPECT_TRUE(texts3.empty());
}

TEST(CamoRows, WeaponLists) {
  // Five rows must drop out: 21 and 31 for their prefixes, "x" for having no number, 30 for its
  // empty reference and 40 for not being a weapon. Row 55 stays in through its rpg reference.
  const auto stats = table(5, {{"10", "", "weapon_smg", "", "mp5"},
                               {"20", "", "weapon_pistol", "", "colt45"},
                               {"21", "", "weapon_pistol", "", "peskar_p99"},
                               {"55", "", "weapon_projectile", "", "rpg"},
                               {"x", "", "weapon_lmg", "", "saw"},
                               {"30", "", "weapon_assault", "", ""},
                               {"31", "", "weapon_assault", "", "ulkor_ak"},
                               {"40", "", "specialty", "", "specialty_x"},
                               {"41", "", "weapon_shotgun", "", "m1014"}});
  const auto a = camo_weapon_rows(&stats);
  EXPECT_EQ(a, (std::vector<std::int32_t>{10, 20, 55, 41}));
  const auto b = camo_pistol_rows(&stats, a);
  // Row 21 has the pistol class too, but is missing from a.
  EXPECT_EQ(b, (std::vector<std::int32_t>{20}));
  // 20 goes as a pistol; 55 goes although b does not list it.
  EXPECT_EQ(camo_harnak_rows(a, b), (std::vector<std::int32_t>{10, 41}));
  EXPECT_TRUE(camo_weapon_rows(nullptr).empty());
  // Two columns leave no class column to read, which gives an empty list.
  const auto narrow = table(2, {{"10", "weapon_smg"}});
  EXPECT_TRUE(camo_weapon_rows(&narrow).empty());
}

TEST(CamoConditions, TokenLists) {
  struct Case {
    const char* what;
    Tokens got, want;
  };
  // Slot 205 ends in 5, so its weapons 10 and 20 are ignored and only 186 is compared. The two
  // highlight cases differ just in the operators: 13 with 14 for mode 0, 12 with 15 for mode 1.
  const Case cases[] = {
      {"two weapons", camo_weapon_condition(201, {10, 20}),
       {op(16), op(32), n(201), op(1), op(12), n(10), op(1), op(15), op(16), op(32), n(201), op(1), op(12), n(20), op(1)}},
      {"the perk slot tests the rocket launcher", camo_weapon_condition(205, {10, 20}),
       {op(16), op(32), n(205), op(1), op(12), n(186), op(1)}},
      {"no weapons", camo_weapon_condition(201, {}), {n(0)}},
      {"not mastery", camo_highlight_condition(0),
       {op(16), op(31), s("ui_camo_highlighted"), op(1), op(13), s("camo_gold"), op(1), op(14), op(16), op(31),
        s("ui_camo_highlighted"), op(1), op(13), s("camo_platinum"), op(1)}},
      {"mastery", camo_highlight_condition(1),
       {op(16), op(31), s("ui_camo_highlighted"), op(1), op(12), s("camo_gold"), op(1), op(15), op(16), op(31),
        s("ui_camo_highlighted"), op(1), op(12), s("camo_platinum"), op(1)}},
      {"and", expr_and({n(1)}, {n(2)}), {op(16), n(1), op(1), op(14), n(2)}},
      {"and with nothing", expr_and({n(1)}, {}), {op(16), n(1), op(1), op(14), n(1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(CamoConditions, StatDisplayWrap) {
  const Tokens wrapped{op(16), op(32), n(209), op(1), op(2), op(16), op(32), n(209), op(1), op(8), n(200), op(1),
                       op(5),  n(6),   op(2),  op(16), op(32), n(209), op(1), op(12), n(201), op(1), op(1)};
  // Holds the three-token form, the four-token form and a read of 208, which must stay as it is.
  Tokens t{op(32), n(209), op(1), op(12), op(32), op(16), n(209), op(1), op(1), op(15), op(32), n(208), op(1)};
  camo_stat_display_wrap(t, 209);
  Tokens want = wrapped;
  want.push_back(op(12));
  want.insert(want.end(), wrapped.begin(), wrapped.end());
  // The first token is the closing parenthesis that followed the four-token match; it is not part
  // of the match and remains after the wrap.
  for (auto&& e : {op(1), op(15), op(32), n(208), op(1)}) want.push_back(e);
  EXPECT_EQ(t, want);
  // The call breaks off before its closing parenthesis, so neither form fits and nothing past the
  // end is read.
  EXPECT_EQ(expr_match_stat_call({op(32), op(16), n(209)}, 209, 0), std::nullopt);
}

TEST(CamoConditions, RenumberSlotStats) {
  gen::Item it;
  // 210 is b + 9, which is not a slot stat that moves, and the string "201" is not an integer
  // token; both must come through unchanged.
  it.visible_exp = {n(201), n(202), n(209), n(210), s("201")};
  it.text_exp = {n(209)};
  auto moved = it;
  item_renumber_slot_stats(moved, 201, 203);
  EXPECT_EQ(moved.visible_exp, (Tokens{n(203), n(204), n(4803), n(210), s("201")}));
  EXPECT_EQ(moved.text_exp, (Tokens{n(4803)}));
  auto same = it;
  // With s equal to b each number maps to itself; 209 stays too, because a slot ending in 1 adds 8
  // and not 4600.
  item_renumber_slot_stats(same, 201, 201);
  EXPECT_EQ(same.visible_exp, it.visible_exp);
  gen::Item perk;
  // The same read occurs twice to check that the replacement repeats. Each 201 first becomes 205,
  // and then the seven tokens around it shrink to three.
  perk.material_exp = {op(32), op(32), n(201), op(1), op(5), n(3000), op(1), op(15), op(32), op(32), n(201), op(1), op(5),
                       n(3000), op(1)};
  item_renumber_slot_stats(perk, 201, 205);
  EXPECT_EQ(perk.material_exp, (Tokens{op(32), n(3055), op(1), op(15), op(32), n(3055), op(1)}));
}

TEST(CamoScripts, StatsetParseAndPick) {
  // The second script has no semicolon, so its arguments run to the end of the text. In the fifth
  // the 11 comes after the semicolon, which leaves five arguments, one too few.
  const std::pair<const char*, std::optional<std::pair<std::int32_t, std::string>>> parses[] = {
      {"\"play\" \"mouse_click\" ; \"statsetusingtable\" 209 tablelookup mp/attachmenttable.csv 4 camo_brockhaurd 11 ;",
       std::pair{209, std::string("camo_brockhaurd")}},
      {"STATSETUSINGTABLE \"209\" x MP/ATTACHMENTTABLE.CSV \"4\" camo_x \"11\"", std::pair{209, std::string("camo_x")}},
      {"statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 silencer 9 ;", std::nullopt},
      {"statsetusingtable abc tablelookup mp/attachmenttable.csv 4 camo_x 11 ;", std::nullopt},
      {"statsetusingtable 209 tablelookup mp/attachmenttable.csv 4 camo_x ; 11", std::nullopt},
      {"statsetusingtable 209 tablelookup mp/other.csv 4 camo_x 11", std::nullopt},
      {"\"open\" \"x\"", std::nullopt},
  };
  for (const auto& [script, want] : parses) EXPECT_EQ(camo_statset_parse(script), want) << script;

  // The slot passed in, 201, is written rather than the script's own 209. The two spaces before
  // "close" are the one ending the new command and the one kept from the old text.
  EXPECT_EQ(camo_pick_script("\"play\" \"mouse_click\" ; \"statSetUsingTable\" 209 t m 4 camo_x 11 ; \"close\" self ;", 201,
                             "camo_x"),
            "\"play\" \"mouse_click\" ; \"uiScript\" \"camoPick\" \"201\" \"camo_x\" ;  \"close\" self ;");
  // camo_statset_parse reads unquoted commands, but this rewrite needs the quotes and returns the
  // script as given.
  const char* unquoted = "statsetusingtable 209 t m 4 camo_x 11 ;";
  EXPECT_EQ(camo_pick_script(unquoted, 201, "camo_x"), unquoted);
  // Without a semicolon the end of the command is not known, so nothing is replaced.
  const char* no_end = "\"statsetusingtable\" 209";
  EXPECT_EQ(camo_pick_script(no_end, 201, "camo_x"), no_end);
}

}  // namespace
}  // namespace ui::camos
