// The schema-driven reader against the reference walk it replaced: equal
// results on zones of every schema-read kind, and on the same zones cut short.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/fx_writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {
using testing::drelk::AssetEntry;
using testing::drelk::GenAsset;
using testing::drelk::GenData;
using testing::drelk::GenStruct;
using testing::drelk::ZoneWriter;
using testing::drelk::fx_elem_def;
using testing::drelk::reference::cut_short_difference;
using testing::drelk::reference::reader_difference;

// Three records nested through pointers: the list's head leads to one alias, whose soundFile leads
// to one file record. The list's count of 1 has to agree with the single alias behind head. The
// same name goes into both the list and the alias, and with .mp3 added into the file record. Used
// as an asset of its own and as the sound a weapon points at.
GenStruct sound_alias(const std::string& name) {
  GenStruct file("SoundFile");
  file.u8("type", 2).text("u::streamSnd::dir", "music").text("u::streamSnd::name", name + ".mp3");
  GenStruct alias("snd_alias_t");
  alias.text("aliasName", name).text("subtitle", "SUB_" + name).f32("volMax", 0.75f)
      .point("soundFile", GenData::of_structs({file}));
  GenStruct list("snd_alias_list_t");
  list.text("aliasName", name).i32("count", 1).point("head", GenData::of_structs({alias}));
  return list;
}

// An item of each kind its type data tells apart (and one no condition picks).
GenStruct item(int k, std::int32_t type) {
  GenStruct it("itemDef_s");
  it.text("window::name", "item" + std::to_string(k)).text("text", "@MENU_TEXT_" + std::to_string(k))
      .i32("type", type).text("action", "close self");
  // The type chooses which typeData member gets written: 6 a list box, 12 a multi, 13 a text held
  // directly in the item, 4 and 0 the same edit field. The remaining types that menus() passes (1,
  // 9 and 19) write no type data.
  if (type == 6) {
    GenStruct box("listBoxDef_s");
    box.text("onDoubleClick", "open lobby").i32("numColumns", 2);
    it.point("typeData::listBox", GenData::of_structs({box}));
  } else if (type == 12) {
    GenStruct multi("multiDef_s");
    // dvarList fills slots 0 and 1, matching the count of 2, while dvarStr has its one text at
    // slot 3, past that count and after three unset slots.
    multi.text("dvarList[0]", "Low").text("dvarList[1]", "High").text("dvarStr[3]", "three").i32("count", 2);
    it.point("typeData::multi", GenData::of_structs({multi}));
  } else if (type == 13) {
    it.text("typeData::enumDvarName", "ui_enum_dvar");
  } else if (type == 4 || type == 0) {
    GenStruct edit("editFieldDef_s");
    edit.i32("maxChars", 12);
    it.point("typeData::editField", GenData::of_structs({edit}));
  }
  // A visibility expression: an operator, an int, a float and a string operand.
  std::vector<GenStruct> entries;
  GenStruct op("expressionEntry");
  op.i32("type", 0).i32("data::op", 3);
  entries.push_back(op);
  // The data type says which operand member holds the value: 0 the int 7, 1 the float 0.5, 2 the
  // string. With the operator before them this makes four entries.
  for (int dt : {0, 1, 2}) {
    GenStruct e("expressionEntry");
    e.i32("type", 1).i32("data::operand::dataType", dt);
    if (dt == 0) e.i32("data::operand::internals::intVal", 7);
    if (dt == 1) e.f32("data::operand::internals::floatVal", 0.5f);
    if (dt == 2) e.text("data::operand::internals::stringVal", "ui_visible");
    entries.push_back(e);
  }
  // The count is taken from the vector, here 4, so it cannot drift from the array written behind
  // the pointer.
  it.i32("visibleExp::numEntries", static_cast<std::int32_t>(entries.size()))
      .point("visibleExp::entries", GenData::of_structs(entries));
  // Even items get one key handler and odd ones leave onKey null. NullAndPresentMembersAnswerAlike
  // relies on this: item 0 answers with one struct, item 1 with none.
  if (k % 2 == 0) {
    GenStruct handler("ItemKeyHandler");
    handler.i32("key", 13).text("action", "exec");
    it.point("onKey", GenData::of_structs({handler}));
  }
  return it;
}

void menus(ZoneWriter& w) {
  // Item k gets types[k], so the loop bound of 8 below must follow the length of this table. The
  // member test expects eight items and looks at items 0 and 1 by index; reordering the table
  // changes what those hold.
  const std::int32_t types[] = {0, 1, 4, 6, 9, 12, 13, 19};
  std::vector<GenStruct> items;
  for (int k = 0; k < 8; ++k) items.push_back(item(k, types[k]));
  GenStruct menu("menuDef_t");
  menu.text("window::name", "main").text("onOpen", "play intro").text("font", "fonts/bigfont")
      .i32("itemCount", static_cast<std::int32_t>(items.size())).point("items", GenData::of_structs(items));
  GenStruct list("MenuList");
  // Two slots for a menuCount of 2: a menu asset written in place and a null pointer, so the null
  // counts as an element of the array too.
  list.text("name", "ui/main.txt").i32("menuCount", 2).point(
      "menus", GenData::of_assets({std::make_shared<GenAsset>(GenAsset{21, menu}), nullptr}));
  testing::drelk::write_generic_asset(w, {20, list});
}

// The weapon carries a whole sound asset behind fireSound, and a knot array whose length comes
// from another member: accuracyGraphKnotCount[0] is 3 and the array has 24 bytes, 8 for each knot.
// Changing one without the other would put the data after the knots out of step.
void weapon(ZoneWriter& w, int i) {
  GenStruct wd("WeaponDef");
  wd.text("szInternalName", "gun" + std::to_string(i) + "_mp").text("szDisplayName", "WEAPON_GUN")
      .point("fireSound", GenData::of_asset({7, sound_alias("weap_fire_" + std::to_string(i))}))
      .f32("fMinDamageRange", 1000.0f).i32("accuracyGraphKnotCount[0]", 3).text("aiVsAiAccuracyGraphName", "graph")
      .point("aiVsAiAccuracyGraphKnots", GenData::of_bytes(std::vector<std::uint8_t>(24, 7)));
  // Fills nine slots, 0, 4, 8 and so on up to 32, leaving null pointers between the texts so that
  // the two mix within one array.
  for (int k = 0; k < 33; k += 4) wd.text("szXAnims[" + std::to_string(k) + "]", "anim" + std::to_string(k));
  testing::drelk::write_generic_asset(w, {23, wd});
}

void string_table(ZoneWriter& w) {
  std::vector<std::string> cells;
  for (int c = 0; c < 12; ++c) cells.push_back("cell" + std::to_string(c));
  testing::drelk::write_string_table(w, "mp/table.csv", 3, cells);
}

void localize(ZoneWriter& w) {
  GenStruct e("LocalizeEntry");
  e.text("name", "MENU_PLAY").text("value", "Play");
  testing::drelk::write_generic_asset(w, {22, e});
}

// Texts the walk keeps apart: an empty one, a null pointer, bytes that are
// not UTF-8 (read in their lossy form), and null struct and asset pointers.
void odd_texts(ZoneWriter& w) {
  // A present pointer to a text of no characters, to be kept apart from the null pointer of the
  // next entry, whose value is never set.
  GenStruct empty("LocalizeEntry");
  empty.text("name", "MENU_EMPTY").text("value", "");
  testing::drelk::write_generic_asset(w, {22, empty});
  GenStruct none("LocalizeEntry");
  none.text("name", "MENU_NONE");
  testing::drelk::write_generic_asset(w, {22, none});
  GenStruct bad("LocalizeEntry");
  // The literal is split because a hex escape takes in as many hex digits as follow it: without
  // the break, B, A and D would become part of \xfe. The value ends in \xc3, which opens a
  // two-byte UTF-8 sequence that never gets its second byte.
  bad.text("name", "MENU_\xff\xfe" "BAD").text("value", "caf\xc3");
  testing::drelk::write_generic_asset(w, {22, bad});
  GenStruct wd("WeaponDef");
  wd.text("szInternalName", "bare_mp");
  testing::drelk::write_generic_asset(w, {23, wd});
  // No name at all: the asset is named by nothing.
  GenStruct unnamed("LocalizeEntry");
  unnamed.text("value", "Nameless");
  testing::drelk::write_generic_asset(w, {22, unnamed});
}

// An effect whose elements play a sound, run a child effect and draw nothing.
void effect(ZoneWriter& w, int i) {
  // The two counts add up to the number of elements behind elemDefs: 2 looping and 1 one-shot for
  // the three written.
  GenStruct fx("FxEffectDef");
  fx.text("name", "fx/effect" + std::to_string(i)).i32("elemDefCountLooping", 2).i32("elemDefCountOneShot", 1);
  fx.point("elemDefs", GenData::of_structs({fx_elem_def(8, i), fx_elem_def(10, i), fx_elem_def(3, i)}));
  testing::drelk::write_generic_asset(w, {25, fx});
}

struct Case {
  const char* name;
  // The assets the zone lists, which fill must then write in the same order. Assets nested inside
  // these, such as a weapon's sound, are not listed here.
  std::vector<AssetEntry> assets;
  std::function<void(ZoneWriter&)> fill;
};

std::vector<Case> cases() {
  return {
      {"menus with every kind of item", {{20}}, menus},
      {"weapons with sounds and counted knots", {{23}, {23}}, [](ZoneWriter& w) { weapon(w, 0), weapon(w, 1); }},
      {"string table of pointers to strings", {{32}}, string_table},
      {"sound alias with nested structs", {{7}}, [](ZoneWriter& w) {
         testing::drelk::write_generic_asset(w, {7, sound_alias("amb_wind")});
       }},
      {"localized text", {{22}}, localize},
      {"effects with sound and child elements", {{25}, {25}}, [](ZoneWriter& w) { effect(w, 0), effect(w, 1); }},
      {"empty, null and lossy texts, null pointers", {{22}, {22}, {22}, {23}, {22}}, odd_texts},
      {"mixed zone", {{22}, {20}, {23}, {32}}, [](ZoneWriter& w) {
         // The comma operator runs these left to right, which keeps the bodies in the order of the
         // list above: 22, 20, 23, 32.
         localize(w), menus(w), weapon(w, 2), string_table(w);
       }},
  };
}

// The asset list has to be written before the bodies it announces, and the image is taken once
// both are in.
std::vector<std::uint8_t> image_of(const Case& c) {
  ZoneWriter w;
  w.asset_list(c.assets);
  c.fill(w);
  return w.image();
}

TEST(ReaderCompare, WholeZonesMatchTheReference) {
  for (const Case& c : cases()) {
    auto image = image_of(c);
    auto z = drelk_read_zone(image);
    ASSERT_TRUE(z) << c.name << ": " << z.error().to_string();
    // Counts the listed assets and not the nested ones: the menus zone expects 1, though its menu
    // also appears as an entry of its own in the zone's assets.
    EXPECT_EQ(z->assets_read, c.assets.size()) << c.name;
    EXPECT_EQ(reader_difference(image), "") << c.name;
  }
}

TEST(ReaderCompare, ZonesCutShortFailAlikeAndReadNothingPastTheEnd) {
  for (const Case& c : cases()) {
    auto image = image_of(c);
    EXPECT_EQ(cut_short_difference(image, 64), "") << c.name;
    // Cut two thirds in: an error that says the data ran out.
    std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() * 2 / 3));
    auto z = drelk_read_zone(cut);
    // Must hold before error() is called below, since a successful result has no error to give.
    // The accepted wordings differ because the cut may fall inside a record or inside a text,
    // which then has no terminating NUL.
    ASSERT_FALSE(z) << c.name;
    const std::string text = z.error().to_string();
    EXPECT_TRUE(text.find("past end of zone") != std::string::npos ||
                text.find("past the end of the zone") != std::string::npos ||
                text.find("unterminated string") != std::string::npos)
        << c.name << ": " << text;
  }
}

// A menu item's members as the API answers them: null pointers read as the
// empty value of their kind, present ones hold what was written, a member
// no condition admits is absent; count and order as the reference reads them.
TEST(ReaderCompare, NullAndPresentMembersAnswerAlike) {
  ZoneWriter w;
  w.asset_list({{20}});
  menus(w);
  const auto image = w.image();
  auto z = drelk_read_zone(image);
  auto ref = testing::drelk::reference::read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_TRUE(ref) << ref.error().to_string();
  // Finds the menu among the zone's assets by its type name. The span does not own the items, so
  // both zones stay alive in the test body while it is used. Without a menu it is empty, and the
  // size checks below stop the test before anything is indexed.
  auto items_of = [](const Zone& zone) {
    for (const ZoneAsset& a : zone.assets)
      if (const auto* g = asset_if<GenericAsset>(&a.value); g && g->value.type_name == "menuDef_t")
        return generic_get_structs(g->value, "items");
    return std::span<const GenericStruct>();
  };
  const auto items = items_of(*z), ref_items = items_of(*ref);
  ASSERT_EQ(items.size(), 8u);
  ASSERT_EQ(ref_items.size(), 8u);
  enum class Is { Absent, EmptyStructs, OneStruct, NoText, Text, NoAsset };
  struct Row {
    std::size_t item;
    const char* member;
    Is is;
    const char* text = "";
  };
  // Item 0 has type 0 and a key handler, item 1 has neither. The window struct, embedded in the
  // item and not behind a pointer, answers as a list of one.
  const Row rows[] = {
      {0, "text", Is::Text, "@MENU_TEXT_0"}, {1, "action", Is::Text, "close self"}, {0, "onFocus", Is::NoText},
      {0, "dvar", Is::NoText},           {0, "focusSound", Is::NoAsset},       {0, "onKey", Is::OneStruct},
      {1, "onKey", Is::EmptyStructs},    {0, "window", Is::OneStruct},         {0, "parent", Is::Absent},
      {0, "no_such_member", Is::Absent},
  };
  auto answer = [](const GenericStruct& s, std::string_view name) -> std::pair<Is, std::string> {
    const GenericValue* v = generic_struct_member(s, name);
    if (!v) return {Is::Absent, ""};
    if (const auto* st = std::get_if<gv::Structs>(v))
      return {st->items.empty() ? Is::EmptyStructs : st->items.size() == 1 ? Is::OneStruct : Is::Absent, ""};
    // A null text and an empty one both give "" here, so the kind alone tells them apart.
    if (const auto* t = std::get_if<gv::String>(v)) return {t->value ? Is::Text : Is::NoText, t->value.value_or("")};
    if (const auto* a = std::get_if<gv::Asset>(v)) return {a->link.empty() ? Is::NoAsset : Is::Absent, ""};
    // The text makes a value of an unhandled kind fail its row, even one that expects Absent,
    // because rows without a text expect "".
    return {Is::Absent, "other kind"};
  };
  for (const Row& row : rows) {
    const auto got = answer(items[row.item], row.member);
    EXPECT_EQ(got.first, row.is) << row.item << " " << row.member;
    EXPECT_EQ(got.second, row.text) << row.item << " " << row.member;
    EXPECT_EQ(answer(ref_items[row.item], row.member), got) << row.item << " " << row.member;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::vector<std::string> names, ref_names;
    for (const GenericMember& m : items[i].members) names.push_back(m.name.str());
    for (const GenericMember& m : ref_items[i].members) ref_names.push_back(m.name.str());
    EXPECT_EQ(names, ref_names) << i;
    // Two empty or stunted member lists would compare equal above, so a minimum length is required
    // as well.
    EXPECT_GT(names.size(), 20u) << i;
  }
}

}  // namespace
}  // namespace drelk
