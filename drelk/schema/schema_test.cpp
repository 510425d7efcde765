/*
 * Feeds small hand-written JSON texts to the schema loader, runs the table helpers on the results,
 * and then checks facts of the embedded schema that other code counts on. The loader tests cover
 * defaults, refused texts and records written as arrays. The helper tests pin down layouts,
 * typedef chains, the depth limit of the pointer search and the two ways of putting reorder groups
 * back. The last test reads the shared embedded schema, so it fails when that data changes even if
 * the code has not.
 */
#include <gtest/gtest.h>

#include "drelk/schema/schema.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace drelk::zone::schema {
namespace {

// Both arguments are spliced in raw as the inside of an object, so callers pass key and value
// pairs without outer braces or a trailing comma. With both empty the text is still a whole schema
// with its four top-level keys.
std::string doc(std::string_view types, std::string_view extra = "") {
  return std::string("{\"assets\":{},\"enums\":{") + std::string(extra) + "},\"rules\":{},\"types\":{" +
         std::string(types) + "}}";
}

TEST(SchemaLoader, DefaultsAndIgnoredKeys) {
  auto s = parse_schema(doc(
      R"("A":{"kind":"struct"},"E":{"kind":"prim","size":4,"enum":true},)"
      R"("B":{"kind":"struct","size":8,"members":[{"name":"m","type":"int","ptr":0,"arr":[],"align":null},)"
      R"({"name":null,"anon":true,"type":"A","ptr":0,"arr":[]},{"name":"b","type":"uint","ptr":0,"arr":[],"bits":3,"bit_offset":5}]})",
      R"("BIG":4293918720,"NEG":-5)"));
  ASSERT_TRUE(s) << s.error().message();
  const TypeDef* a = s->type("A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size, 0u);
  // The record gives neither size nor align, so both load as 0; the layout keeps the size and
  // raises the alignment to 1.
  EXPECT_EQ(schema_type_layout(s->types, "A"), (Layout{0, 1}));
  const TypeDef* b = s->type("B");
  ASSERT_EQ(b->members.size(), 3u);
  EXPECT_EQ(b->members[0].offset, 0u);
  // A JSON null name loads as no name at all, not as empty text, and this is what member lookup
  // tests for.
  EXPECT_FALSE(b->members[1].name);
  EXPECT_TRUE(b->members[1].anon);
  EXPECT_EQ(*b->members[2].bits, 3u);
  EXPECT_EQ(b->members[2].size, 0u);
  // 4293918720 does not fit a signed 32-bit integer; enumeration values are held in 64 bits, so it
  // stays positive beside negative ones.
  EXPECT_EQ(s->enum_value("BIG"), 4293918720ll);
  EXPECT_EQ(s->enum_value("NEG"), -5);
}

TEST(SchemaLoader, InvalidTexts) {
  struct Case {
    std::string text;
    std::string message_part;
  };
  // Each text breaks one rule, and only a part of the message is compared, so the loader may add a
  // position or other detail. The last case expects 8 elements because kind_tag is derived from
  // kind and is not a field of the written record.
  const Case cases[] = {
      {doc(R"("A":{"size":4})"), "missing field `kind`"},
      {doc(R"("A":{"kind":"struct","members":[{"name":"m","ptr":0,"arr":[]}]})"), "missing field `type`"},
      {doc(R"("A":{"kind":"struct","members":[{"name":"m","type":"int","arr":[]}]})"), "missing field `ptr`"},
      {doc(R"("A":{"kind":"struct","members":[{"name":"m","type":"int","ptr":0}]})"), "missing field `arr`"},
      {doc(R"("A":{"kind":"struct","kind":"union"})"), "duplicate field `kind`"},
      {doc(R"("A":{"kind":"struct","size":-1})"), "expected u32"},
      {doc(R"("A":{"kind":"struct","size":4294967296})"), "expected u32"},
      {doc(R"("A":{"kind":"struct","size":4.0})"), "floating point"},
      {doc("", R"("X":1.0)"), "floating point"},
      {doc("") + " x", "parse error"},
      {R"({"enums":{},"rules":{},"types":{}})", "missing field `assets`"},
      {doc(R"("A":["struct", 1])"), "struct TypeDef with 8 elements"},
  };
  for (const Case& c : cases) {
    auto s = parse_schema(c.text);
    ASSERT_FALSE(s) << c.text;
    EXPECT_NE(s.error().message().find(c.message_part), std::string::npos) << s.error().message();
  }
  EXPECT_TRUE(parse_schema(doc("") + " \r\n\t "));
  // Records written as arrays give their fields in declaration order:
  // a schema's types, enums, rules, assets; a rules entry's type, members.
  auto arrays = parse_schema(
      R"([{"T":{"kind":"struct","size":4}},{"E":3},{"T":[{"block":"XFILE_BLOCK_TEMP"},{"m":{"string":true}}]},)"
      R"({"T":"AssetT"}])");
  ASSERT_TRUE(arrays) << arrays.error().message();
  EXPECT_EQ(arrays->type("T")->size, 4u);
  EXPECT_EQ(arrays->enum_value("E"), 3);
  EXPECT_EQ(arrays->rules_of("T")->type.block, "XFILE_BLOCK_TEMP");
  EXPECT_TRUE(arrays->rules_of("T")->members.at("m").string);
  EXPECT_EQ(*arrays->asset_kind("T"), "AssetT");
  // A name given twice in a name-keyed map keeps the later entry.
  auto s = parse_schema(doc(R"("A":{"kind":"struct","size":1},"A":{"kind":"struct","size":2})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type("A")->size, 2u);
}

TEST(SchemaHelpers, PrimitivesLayoutsAndTypedefs) {
  const NameMap<TypeDef> none;
  EXPECT_EQ(schema_type_layout(none, "void"), (Layout{1, 1}));
  EXPECT_EQ(schema_type_layout(none, "long"), (Layout{4, 4}));
  EXPECT_EQ(schema_type_layout(none, "__int64"), (Layout{8, 8}));
  // Names are case-sensitive: "Void" is no primitive and is not in the empty table, so it gets the
  // 4-byte fallback, while "void" counts as 1 byte.
  EXPECT_EQ(schema_type_layout(none, "Void"), (Layout{4, 4}));
  EXPECT_FALSE(schema_primitive_size("Void"));

  auto s = parse_schema(doc(
      R"("T6":{"kind":"typedef","of":"ushort","size":6,"align":4,"arr":[3]},)"
      R"("P":{"kind":"typedef","of":"T6","ptr":1,"size":4,"align":4},)"
      R"("In":{"kind":"typedef","of":"float","arr":[3],"size":12},"Out":{"kind":"typedef","of":"In","arr":[2],"size":24},)"
      R"("NoOf":{"kind":"typedef"})"));
  ASSERT_TRUE(s);
  // A typedef's layout comes from its own entry. Worked out from ushort the alignment would be 2,
  // but the entry says 4.
  EXPECT_EQ(schema_type_layout(s->types, "T6"), (Layout{6, 4}));
  ResolvedType r = schema_resolve_type(s->types, "T6");
  EXPECT_EQ(r.name, "ushort");
  EXPECT_EQ(r.dims, (std::vector<std::uint32_t>{3}));
  r = schema_resolve_type(s->types, "P");
  // P adds a pointer level, so the chain stops at the type pointed to. T6's dimension of 3 belongs
  // to the pointee and must not appear among P's own.
  EXPECT_EQ(r.name, "T6");
  EXPECT_EQ(r.ptr, 1u);
  r = schema_resolve_type(s->types, "Out");
  EXPECT_EQ(r.name, "float");
  // Dimensions are gathered from the outside in: Out gives 2, then In gives 3, which reads as
  // float[2][3] and agrees with the 24 bytes of Out.
  EXPECT_EQ(r.dims, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(schema_resolve_type(s->types, "NoOf").name, "");
}

TEST(SchemaHelpers, PointerSearchStopsBelowSeventeenLevels) {
  // L0 embeds L1 ... embeds L16 which holds a pointer; L17 exists only in the deep chain.
  std::string types;
  // Writes levels + 1 structs: numbers 0 to levels - 1 embed the next one, and the last holds the
  // pointer. Each entry ends in a comma so that chains can be joined; the final comma is popped
  // before parsing.
  auto chain = [&](const std::string& prefix, int levels) {
    for (int i = 0; i < levels; ++i)
      types += "\"" + prefix + std::to_string(i) + "\":{\"kind\":\"struct\",\"size\":4,\"members\":[{\"name\":\"m\",\"type\":\"" +
               prefix + std::to_string(i + 1) + "\",\"ptr\":0,\"arr\":[]}]},";
    types += "\"" + prefix + std::to_string(levels) +
             "\":{\"kind\":\"struct\",\"size\":4,\"members\":[{\"name\":\"p\",\"type\":\"int\",\"ptr\":1,\"arr\":[]}]},";
  };
  chain("A", 16);
  chain("B", 17);
  types.pop_back();
  auto s = parse_schema(doc(types));
  ASSERT_TRUE(s) << s.error().message();
  // The search starts at depth 0 and gives up above 16. A16 is reached at depth 16 and its pointer
  // is seen; B17 would be reached at depth 17, so the answer for B0 is false although a pointer
  // exists.
  EXPECT_TRUE(schema_type_walk_contains(s->types, "A0"));
  EXPECT_FALSE(schema_type_walk_contains(s->types, "B0"));
}

TEST(SchemaHelpers, ReorderAndDrop) {
  auto s = parse_schema(std::string(R"({"assets":{},"enums":{},"rules":{)") +
                        R"("R1":{"type":{"reorder":["...","a","b"]}},"R2":{"type":{"reorder":["b","a"]}},)"
                        R"("R3":{"type":{"reorder":["passArray","name"]}}},"types":{)"
                        R"("R1":{"kind":"struct","members":[{"name":"x","type":"int","ptr":0,"arr":[]},{"name":"b","type":"int","ptr":0,"arr":[]},{"name":"y","type":"int","ptr":0,"arr":[]},{"name":"a","type":"int","ptr":0,"arr":[]}]},)"
                        R"("R2":{"kind":"struct","members":[{"name":"x","type":"int","ptr":0,"arr":[]},{"name":"b","type":"int","ptr":0,"arr":[]},{"name":"y","type":"int","ptr":0,"arr":[]},{"name":"a","type":"int","ptr":0,"arr":[]}]},)"
                        R"("R3":{"kind":"struct","members":[{"name":"name","type":"int","ptr":0,"arr":[]},{"name":"flags","type":"int","ptr":0,"arr":[]},{"name":"passCount","type":"int","ptr":0,"arr":[]},{"name":"passArray","type":"int","ptr":0,"arr":[]}]}}})");
  ASSERT_TRUE(s) << s.error().message();
  auto names = [&](std::string_view t, ReorderStyle style = ReorderStyle::Base) {
    std::string out;
    for (const Member* m : schema_members_in_order(*s, t, style)) out += *m->name + " ";
    return out;
  };
  // In R1 "a" is listed first and stands at place 3, with "b" declared before it, so the group
  // goes back at 3 - 1 = 2, behind x and y.
  EXPECT_EQ(names("R1"), "x y a b ");
  // In R2 "b" is listed first, at place 1 with no group member before it, so the group goes back
  // at 1, between x and y.
  EXPECT_EQ(names("R2"), "x b a y ");
  // passArray stands at 3 and two members remain, so Clamped limits 3 to 2 and then takes off 1
  // for "name", giving place 1. Base would take 3 - 1 = 2 and put the group last, so this case
  // tells the two styles apart.
  EXPECT_EQ(names("R3", ReorderStyle::Clamped), "flags passArray name passCount ");
  std::vector<const Member*> ms;
  for (const Member& m : s->type("R3")->members) ms.push_back(&m);
  drop_named_members(ms, {"name", "passCount"});
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(*ms[0]->name, "flags");
}

TEST(EmbeddedSchema, LoadsWithTheFactsOtherCodeRelies) {
  const Schema& s = zone::zone_schema();
  EXPECT_EQ(s.assets.size(), 25u);
  EXPECT_EQ(*s.asset_kind("WeaponDef"), "AssetWeapon");
  // A struct that is no asset's root has no entry in the asset table, which must read as null.
  EXPECT_FALSE(s.asset_kind("FxElemDef"));
  EXPECT_EQ(s.type("WeaponDef")->size, 2168u);
  EXPECT_EQ(s.type("menuDef_t")->size, 284u);
  EXPECT_EQ(s.enum_value("XFILE_BLOCK_INDEX"), 8);
  EXPECT_EQ(s.enum_value("FX_ELEM_TYPE_DECAL"), 9);
  // Constants whose numbers the hand walks and converters use directly.
  const std::pair<const char*, std::int64_t> numbered[] = {
      {"MTL_ARG_LITERAL_VERTEX_CONST", 1}, {"MTL_ARG_LITERAL_PIXEL_CONST", 7}, {"TS_WATER_MAP", 11},
      {"ITEM_TYPE_LISTBOX", 6},           {"ITEM_TYPE_MULTI", 12},            {"ITEM_TYPE_DVARENUM", 13},
      {"VAL_STRING", 2},                  {"EET_OPERAND", 1},                 {"FX_ELEM_TYPE_RUNNER", 10}};
  for (auto [name, value] : numbered) EXPECT_EQ(s.enum_value(name), value) << name;
  ResolvedType r = schema_resolve_type(s.types, "XSurfaceTri16");
  EXPECT_EQ(r.name, "XSurfaceTri");
  // The alignment is declared on the typedef, and must survive although the resolved name is that
  // of the plain struct.
  EXPECT_EQ(r.force_align, 16u);
  EXPECT_EQ(schema_resolve_type(s.types, "ByteVec").dims, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(schema_resolve_type(s.types, "ScriptString").name, "ushort");
  auto x = schema_member_offset(s, "vec3_t", "x");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->offset, 0u);
  EXPECT_TRUE(schema_member_offset(s, "vec3_t", "v"));
  // Every asset root has the size its walk reads.
  const std::pair<const char*, std::uint32_t> roots[] = {
      {"PhysPreset", 44}, {"XAnimParts", 88}, {"XModel", 220}, {"Material", 80}, {"MaterialTechniqueSet", 148},
      {"GfxImage", 36}, {"snd_alias_list_t", 12}, {"SndCurve", 72}, {"LoadedSound", 44}, {"clipMap_t", 284},
      {"ComWorld", 16}, {"GameWorldSp", 44}, {"GameWorldMp", 4}, {"MapEnts", 12}, {"GfxWorld", 732},
      {"GfxLightDef", 16}, {"Font_s", 24}, {"MenuList", 12}, {"LocalizeEntry", 8}, {"FxEffectDef", 32},
      {"FxImpactTable", 8}, {"RawFile", 12}, {"StringTable", 16}, {"XModelPieces", 12}, {"SndDriverGlobals", 4}};
  for (auto [name, size] : roots) {
    ASSERT_TRUE(s.type(name)) << name;
    EXPECT_EQ(s.type(name)->size, size) << name;
  }
}

}  // namespace
}  // namespace drelk::zone::schema
