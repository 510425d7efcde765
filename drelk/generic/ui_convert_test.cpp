// Menu, window, item, string table and font conversion from generic values
// built the way the schema reader builds them (raw bytes plus the members
// behind pointers).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk::zone::generic {
namespace {
using testing::drelk::StructBytes;

// Copies the builder's bytes into a struct with no members yet; what sits behind pointers is added
// afterwards through with(). An empty fill is skipped, as calling an empty std::function throws.
GenericStruct make(const std::string& type, const std::function<void(StructBytes&)>& fill = {}) {
  StructBytes b(type);
  if (fill) fill(b);
  return {type, {b.bytes().begin(), b.bytes().end()}, {}, {}};
}
// Changes s in place and returns the same object. It takes an lvalue, so each struct needs a name
// before members can be added.
GenericStruct& with(GenericStruct& s, std::string name, GenericValue v) {
  s.members.push_back({std::move(name), std::move(v)});
  return s;
}
// A nullopt gives a member that is present but null, which is a different case from having no such
// member.
gv::String text(std::optional<std::string> t) { return gv::String{std::move(t)}; }
gv::Structs structs(std::vector<GenericStruct> items) { return gv::Structs{std::move(items)}; }

MaterialAsset named_material(std::string name) {
  MaterialAsset m;
  m.name = std::move(name);
  return m;
}

// The material is the zone's only asset and so has index 0, which is what AssetLink{0} refers to
// in the tests below.
Zone zone_with_material(std::string name) {
  Zone z;
  MaterialAsset m;
  m.name = std::move(name);
  z.assets.push_back({4, m});
  return z;
}

// A menu with nothing filled in must convert to plain defaults, with no items and no handlers.
TEST(MenuConvert, EmptyMenuAndWindow) {
  Zone z;
  Menu m = convert_menu_def(z, make("menuDef_t"));
  EXPECT_EQ(m.window, Window{});
  EXPECT_FALSE(m.window.background);
  EXPECT_TRUE(m.items.empty());
  EXPECT_TRUE(convert_key_handlers(make("menuDef_t")).empty());
}

TEST(MenuConvert, MenuWithWindowItemsAndHandlers) {
  // The leading commas must not reach the result: the background is expected as "ui_bg".
  Zone z = zone_with_material(",,ui_bg");
  GenericStruct window = make("windowDef_t", [](StructBytes& b) {
    b.f32("rect::x", 10).f32("rect::w", 200).u32("rect::horzAlign", 2).i32("style", 1).f32("foreColor[3]", 0.5f);
    // The value has only the top bit set, so it shows that the flags survive narrowing as
    // unsigned.
    b.u32("staticFlags", 0x80000000u).u32("dynamicFlags[0]", 4);
  });
  with(window, "name", text("main"));
  with(window, "background", gv::Asset{AssetLink{0}});

  // The handlers are built last to first, because structs() takes a copy: a handler added to
  // "next" must already be complete. This last one has neither action nor next, so it covers both
  // the empty text and the end of the chain.
  GenericStruct h3 = make("ItemKeyHandler", [](StructBytes& b) { b.i32("key", 3); });
  GenericStruct h2 = make("ItemKeyHandler", [](StructBytes& b) { b.i32("key", 2); });
  with(h2, "action", text("close self"));
  with(h2, "next", structs({h3}));
  GenericStruct h1 = make("ItemKeyHandler", [](StructBytes& b) { b.i32("key", 1); });
  with(h1, "action", text("open x"));
  with(h1, "next", structs({h2}));

  GenericStruct item = make("itemDef_s", [](StructBytes& b) { b.i32("type", 1).f32("textscale", 0.4f); });
  with(item, "text", text("@MENU_PLAY"));
  with(item, "action", text("play"));

  GenericStruct menu = make("menuDef_t", [](StructBytes& b) { b.i32("fullScreen", 1).f32("focusColor[1]", 0.25f); });
  with(menu, "window", structs({window}));
  with(menu, "onOpen", text("setfocus x"));
  with(menu, "onKey", structs({h1}));
  // The second item is blank and must still be counted, giving two items and not one.
  with(menu, "items", structs({item, make("itemDef_s")}));

  Menu m = convert_menu_def(z, menu);
  EXPECT_EQ(m.window.name, "main");
  EXPECT_EQ(m.window.background, "ui_bg");
  EXPECT_EQ(m.window.rect.x, 10.0f);
  EXPECT_EQ(m.window.rect.w, 200.0f);
  EXPECT_EQ(m.window.rect.horz_align, 2);
  EXPECT_EQ(m.window.style, 1);
  EXPECT_EQ(m.window.fore_color[3], 0.5f);
  EXPECT_EQ(m.window.static_flags, 0x80000000u);
  EXPECT_EQ(m.window.dynamic_flags, 4u);
  EXPECT_TRUE(m.full_screen);
  EXPECT_EQ(m.focus_color[1], 0.25f);
  EXPECT_EQ(m.on_open, "setfocus x");
  // Chain order is kept, and the missing action of the third handler reads as an empty text.
  EXPECT_EQ(m.key_handlers, (std::vector<KeyHandler>{{1, "open x"}, {2, "close self"}, {3, ""}}));
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[0].text, "@MENU_PLAY");
  EXPECT_EQ(m.items[0].action, "play");
  EXPECT_EQ(m.items[0].item_type, 1);
  EXPECT_EQ(m.items[0].text_scale, 0.4f);

  // A background that is not an asset reference gives none.
  GenericStruct plain = make("windowDef_t");
  with(plain, "background", text("not an asset"));
  EXPECT_FALSE(convert_window_def(z, &plain).background);
}

TEST(MenuConvert, Expressions) {
  // The operand is written as a raw word through intVal, also for floats, because the int and
  // float operands share the same bytes. Callers therefore pass a float as its bit pattern.
  auto entry = [](std::int32_t type, std::int32_t data_type, std::uint32_t word) {
    return make("expressionEntry", [&](StructBytes& b) {
      b.i32("type", type).u32("data::operand::dataType", static_cast<std::uint32_t>(data_type));
      if (type != 0) b.u32("data::operand::internals::intVal", word);
    });
  };
  // The value is wider than a byte on purpose: only 0x0F may remain.
  GenericStruct op = make("expressionEntry", [](StructBytes& b) { b.u32("data::op", 0x10F); });
  GenericStruct str = entry(1, 2, 0);
  // Built from the inside out, matching the steps the converter takes: data, operand, internals,
  // then stringVal.
  GenericStruct internals = make("operandInternalDataUnion");
  with(internals, "stringVal", text("hello"));
  GenericStruct operand = make("Operand");
  with(operand, "internals", structs({internals}));
  GenericStruct data = make("entryInternalData");
  with(data, "operand", structs({operand}));
  with(str, "data", structs({data}));
  float f = 2.5f;
  std::uint32_t fbits;
  // Copies the bits without a pointer cast, which would break the aliasing rules; 2.5f becomes
  // 0x40200000.
  std::memcpy(&fbits, &f, 4);
  // The converter takes a span, and the temporary vector lives until the end of this full
  // expression, so the span stays valid for the whole call.
  Expression e = convert_expression(std::vector<GenericStruct>{op, entry(1, 0, 42), entry(1, 1, fbits), str, entry(1, 7, 0)});
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0], ExprEntry(ExprOp{0x0F}));
  EXPECT_EQ(e[1], ExprEntry(ExprInt{42}));
  EXPECT_EQ(e[2], ExprEntry(ExprFloat{2.5f}));
  EXPECT_EQ(e[3], ExprEntry(ExprString{"hello"}));
  EXPECT_EQ(e[4], ExprEntry(ExprString{""}));  // value type 7 reads as a string, here a missing one

  GenericStruct statement = make("statement_s");
  // Checks the way from an item to its entries through a statement struct, which the direct call
  // above leaves out.
  with(statement, "entries", structs({op}));
  GenericStruct item = make("itemDef_s");
  with(item, "visibleExp", structs({statement}));
  EXPECT_EQ(convert_item_def(Zone{}, item).visible_exp.size(), 1u);
}

TEST(MenuConvert, ItemTypeData) {
  Zone z = zone_with_material("icon");
  // Passing nullopt leaves typeData out altogether, while passing an empty itemDefData_t gives
  // typeData without the member the type asks for. Both must end in monostate.
  auto item_of = [](std::int32_t type, std::optional<GenericStruct> u) {
    GenericStruct item = make("itemDef_s", [&](StructBytes& b) { b.i32("type", type); });
    if (u) with(item, "typeData", structs({*u}));
    return item;
  };
  // List box with too many columns.
  GenericStruct lb = make("listBoxDef_s", [](StructBytes& b) {
    // Asks for 20 columns when 16 are kept, and marks column 15, the last one that survives, so a
    // limit that is one too low would show.
    b.i32("numColumns", 20).i32("columnInfo[15]::width", 7).f32("elementHeight", 12).i32("noScrollBars", 1);
  });
  with(lb, "selectIcon", gv::Asset{AssetLink{0}});
  GenericStruct u = make("itemDefData_t");
  with(u, "listBox", structs({lb}));
  auto list = std::get<ListBox>(convert_item_def(z, item_of(6, u)).type_data);
  // An ASSERT, because the next line indexes column 15 and must not run on a shorter vector.
  ASSERT_EQ(list.columns.size(), 16u);
  EXPECT_EQ(list.columns[15].width, 7);
  EXPECT_EQ(list.element_height, 12.0f);
  EXPECT_TRUE(list.no_scroll_bars);
  EXPECT_EQ(list.select_icon, "icon");
  // A list box item without its struct.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(convert_item_def(z, item_of(6, make("itemDefData_t"))).type_data));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(convert_item_def(z, item_of(6, std::nullopt)).type_data));

  // count is what the data says; n is the number of entries expected after clamping.
  struct MultiCase {
    std::int32_t count;
    std::size_t n;
  };
  // Covers a count above the limit, one below zero and one in range that must pass unchanged.
  for (MultiCase c : {MultiCase{40, 32}, MultiCase{-3, 0}, MultiCase{3, 3}}) {
    GenericStruct md = make("multiDef_s", [&](StructBytes& b) { b.i32("count", c.count).f32("dvarValue[2]", 9); });
    // Both lists hold 32 texts whatever the count, so the sizes checked below come from the
    // clamped count and not from a lack of texts.
    std::vector<std::optional<std::string>> names(32, std::string("n"));
    std::vector<std::optional<std::string>> values(32, std::string("v"));
    // A null in the middle must become an empty text in its place. If it were dropped, index 1
    // would hold "v" instead.
    values[1] = std::nullopt;
    with(md, "dvarList", gv::Strings{names});
    with(md, "dvarStr", gv::Strings{values});
    GenericStruct mu = make("itemDefData_t");
    with(mu, "multi", structs({md}));
    // std::get throws when the variant holds another alternative, so this line also checks that
    // type 12 chose Multi.
    auto m = std::get<Multi>(convert_item_def(z, item_of(12, mu)).type_data);
    EXPECT_EQ(m.dvar_list.size(), c.n) << c.count;
    EXPECT_EQ(m.dvar_str.size(), c.n) << c.count;
    EXPECT_EQ(m.dvar_value.size(), c.n) << c.count;
    // The values are checked only here: with a count of -3 the lists are empty and indexing them
    // would be out of range.
    if (c.n == 3) {
      EXPECT_EQ(m.dvar_str[1], "");
      EXPECT_EQ(m.dvar_value[2], 9.0f);
    }
  }

  GenericStruct eu = make("itemDefData_t");
  with(eu, "enumDvarName", text("ui_mapname"));
  EXPECT_EQ(std::get<EnumDvar>(convert_item_def(z, item_of(13, eu)).type_data).name, "ui_mapname");
  GenericStruct nu = make("itemDefData_t");
  // The member exists but its text is null, which must count as no name and give monostate, not an
  // EnumDvar with an empty name.
  with(nu, "enumDvarName", text(std::nullopt));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(convert_item_def(z, item_of(13, nu)).type_data));

  // A plain text item gets edit field data.
  GenericStruct ef = make("editFieldDef_s", [](StructBytes& b) { b.f32("maxVal", 100).i32("maxChars", 12); });
  GenericStruct fu = make("itemDefData_t");
  with(fu, "editField", structs({ef}));
  // Type 0 has no case of its own, so this goes through the default branch.
  auto edit = std::get<EditField>(convert_item_def(z, item_of(0, fu)).type_data);
  EXPECT_EQ(edit.max_val, 100.0f);
  EXPECT_EQ(edit.max_chars, 12);
}

TEST(UiZoneConvert, StringTablesFontsAndLocalizedStrings) {
  Zone z;
  // The same zone is converted while still empty, before assets are added to it.
  EXPECT_TRUE(convert_ui_zone(z).menus.empty());
  EXPECT_TRUE(convert_ui_zone(z).string_tables.empty());

  // Pushed first so that the font's AssetLink{0} finds it. The name differs in case from the
  // font's own name, so a mix-up of the two would fail the check on the material.
  z.assets.push_back({4, named_material(",fonts/normalfont")});
  GenericStruct table = make("StringTable", [](StructBytes& b) { b.i32("columnCount", 3).i32("rowCount", 2); });
  with(table, "name", text("mp/t.csv"));
  // The values run row by row. With 3 columns, cell(1, 0) is value 1 * 3 + 0 = 3, "d", and cell(0,
  // 2) is value 2, the null one, which reads as an empty text.
  with(table, "values", gv::Strings{{"a", "b", std::nullopt, "d", "e", "f"}});
  z.assets.push_back({32, GenericAsset{"mp/t.csv", table}});
  // A negative column count must come out as 0, not as a large unsigned number.
  GenericStruct neg = make("StringTable", [](StructBytes& b) { b.i32("columnCount", -1); });
  z.assets.push_back({32, GenericAsset{"neg", neg}});

  // The letter 300 doesn't fit in a byte, so it shows the full 16 bits are read. The byte 0xFE in
  // x0 is read as signed and gives -2.
  GenericStruct g = make("Glyph", [](StructBytes& b) { b.u16("letter", 300).u8("x0", 0xFE).u8("dx", 9).f32("t1", 0.5f); });
  GenericStruct font = make("Font_s", [](StructBytes& b) { b.i32("pixelHeight", 16); });
  with(font, "fontName", text("fonts/normalFont"));
  with(font, "material", gv::Asset{AssetLink{0}});
  // Not an asset reference, so the font's glow material is expected as an empty text, where a
  // window's background would be nullopt.
  with(font, "glowMaterial", text("not an asset"));
  with(font, "glyphs", structs({g, g}));
  z.assets.push_back({19, GenericAsset{"fonts/normalFont", font}});

  GenericStruct loc = make("LocalizeEntry");
  // Only the name is given; the entry must still be listed, with an empty text as its second
  // field.
  with(loc, "name", text("MENU_OK"));
  z.assets.push_back({22, GenericAsset{"MENU_OK", loc}});
  z.assets.push_back({31, RawFileAsset{"raw", {}}});

  UiZone ui = convert_ui_zone(z);
  ASSERT_EQ(ui.string_tables.size(), 2u);
  const StringTable& t = ui.string_tables[0];
  EXPECT_EQ(t.name, "mp/t.csv");
  EXPECT_EQ(t.column_count, 3u);
  EXPECT_EQ(t.row_count, 2u);
  // The cell is returned as a pointer, so it is checked for null before the next line reads
  // through it.
  ASSERT_NE(t.cell(1, 0), nullptr);
  EXPECT_EQ(*t.cell(1, 0), "d");
  EXPECT_EQ(*t.cell(0, 2), "");
  // Row 2 is just past the last of the two rows and gives null.
  EXPECT_EQ(t.cell(2, 0), nullptr);
  EXPECT_EQ(ui.string_tables[1].column_count, 0u);
  ASSERT_EQ(ui.fonts.size(), 1u);
  EXPECT_EQ(ui.fonts[0].material, "fonts/normalfont");
  EXPECT_EQ(ui.fonts[0].glow_material, "");
  EXPECT_EQ(ui.fonts[0].pixel_height, 16u);
  ASSERT_EQ(ui.fonts[0].glyphs.size(), 2u);
  EXPECT_EQ(ui.fonts[0].glyphs[0].letter, 300);
  EXPECT_EQ(ui.fonts[0].glyphs[0].x0, -2);
  EXPECT_EQ(ui.fonts[0].glyphs[0].t1, 0.5f);
  EXPECT_EQ(ui.localized, (std::vector<LocalizedString>{{"MENU_OK", ""}}));
  EXPECT_EQ(zone_string_tables(z).size(), 2u);
  // Index 4 is the localized entry: the material, the two tables and the font come before it. An
  // asset that isn't a string table must give no result.
  EXPECT_FALSE(read_string_table_asset(z.assets[4]));
}

}  // namespace
}  // namespace drelk::zone::generic

namespace drelk::zone::generic {
namespace {

// A menu list, a font and a string table written as zone data, read through
// the schema and converted.
TEST(UiZoneConvert, ReadZoneConverts) {
  using namespace testing::drelk;
  ZoneWriter w;
  // The bodies below must be written in the same order as this list: menu list, font, string
  // table.
  w.asset_list({{20}, {19}, {32}});
  StructBytes ml("MenuList");
  // Data for the inline pointers follows the struct in member order: first the name, then the
  // menus array.
  ml.ptr("name", kInline).i32("menuCount", 1).ptr("menus", kInline);
  w.push_block(0);
  w.data(ml.bytes(), 4);
  w.push_block(4);
  w.string("ui/menus.txt");
  // The single element of the menus array, four 0xFF bytes, with the menu itself written right
  // after it.
  std::vector<std::uint8_t> word = {0xFF, 0xFF, 0xFF, 0xFF};
  w.data(word, 4);
  StructBytes menu("menuDef_t");
  menu.ptr("window::name", kInline).f32("window::rect::w", 640).i32("fullScreen", 1).i32("itemCount", 0);
  w.push_block(0);
  w.data(menu.bytes(), 4);
  w.push_block(4);
  w.string("main");
  // Four pops match the four pushes since the asset list, two for the menu list and two for the
  // menu inside it, so the font starts from the same block state.
  w.pop_block();
  w.pop_block();
  w.pop_block();
  w.pop_block();

  StructBytes font("Font_s");
  // The glyph count must match the one glyph written after the name.
  font.ptr("fontName", kInline).i32("pixelHeight", 24).i32("glyphCount", 1).ptr("glyphs", kInline);
  w.push_block(0);
  w.data(font.bytes(), 4);
  w.push_block(4);
  w.string("fonts/bigFont");
  StructBytes glyph("Glyph");
  glyph.u16("letter", 65).u8("dx", 12);
  w.data(glyph.bytes(), 4);
  w.pop_block();
  w.pop_block();
  write_string_table(w, "mp/rank.csv", 2, {"0", "rank_a", "1", "rank_b"});

  auto image = w.image();
  auto z = drelk_read_zone(image);
  // Stops the test with the reader's message, since the result is dereferenced next.
  ASSERT_TRUE(z) << z.error().to_string();
  UiZone ui = convert_ui_zone(*z);
  // The menu has no entry of its own in the asset list, so this also shows that menus inside a
  // menu list are collected.
  ASSERT_EQ(ui.menus.size(), 1u);
  EXPECT_EQ(ui.menus[0].window.name, "main");
  EXPECT_EQ(ui.menus[0].window.rect.w, 640.0f);
  EXPECT_TRUE(ui.menus[0].full_screen);
  ASSERT_EQ(ui.fonts.size(), 1u);
  EXPECT_EQ(ui.fonts[0].name, "fonts/bigFont");
  EXPECT_EQ(ui.fonts[0].pixel_height, 24u);
  ASSERT_EQ(ui.fonts[0].glyphs.size(), 1u);
  EXPECT_EQ(ui.fonts[0].glyphs[0].letter, 65);
  EXPECT_EQ(ui.fonts[0].glyphs[0].dx, 12);
  ASSERT_EQ(ui.string_tables.size(), 1u);
  // With 2 columns, cell(1, 1) is value 1 * 2 + 1 = 3, the last text written.
  EXPECT_EQ(*ui.string_tables[0].cell(1, 1), "rank_b");
}

}  // namespace
}  // namespace drelk::zone::generic
