/*
 * Checks the zone walk on small images built from a ZoneSpec, and the schema queries on the
 * embedded schema. In a spec, entries form the asset list and data holds the bytes that follow, so
 * both must be appended in the same order. A header or asset list that cannot be read fails the
 * whole call, while an error inside the walk is stored in the zone next to the assets read so far.
 * Several expected offsets are sums of the image's parts and change with its layout.
 */
#include "ulkor/zone/reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "drelk/generic/access.hpp"
#include "testing/ulkor/zone_writer.hpp"
#include "ulkor/zone/schema.hpp"

namespace {

using testing::kInline;
using testing::ZoneSpec;

// Only failures of the whole read are reported here, and they yield an empty zone. A walk that
// stopped early passes, so tests must look at zone.error themselves.
ulkor::UlkorZone read(const ZoneSpec& spec) {
  auto zone = ulkor::ulkor_read_zone(testing::ulkor_zone_image(spec));
  EXPECT_TRUE(zone) << zone.error().to_string();
  return zone ? std::move(*zone) : ulkor::UlkorZone{};
}

TEST(UlkorZoneReader, HeaderAndList) {
  // 52 zero bytes are a header with empty lists, the smallest image accepted; one byte less is
  // refused.
  std::vector<std::uint8_t> empty(52, 0);
  auto zone = ulkor::ulkor_read_zone(empty);
  ASSERT_TRUE(zone);
  EXPECT_TRUE(zone->assets.empty());
  EXPECT_TRUE(zone->script_strings.empty());
  EXPECT_FALSE(zone->error);

  auto small = ulkor::ulkor_read_zone(std::span(empty).first(51));
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().to_string(), "zone too small");

  ZoneSpec huge;
  // The asset list would start right after the header, at 0x34 = 52. Its size is checked against
  // the image before any entry is read.
  huge.asset_count = 1000000;
  auto e = ulkor::ulkor_read_zone(testing::ulkor_zone_image(huge));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().to_string(), "array of 1000000 x 8 bytes at 0x34 runs past the end of the zone");

  ZoneSpec strings;
  strings.script_strings = {"tag_origin", std::nullopt, "j_gun"};
  // A null script string becomes an empty one and is not dropped, so the index of "j_gun" stays 2.
  EXPECT_EQ(read(strings).script_strings, (std::vector<std::string>{"tag_origin", "", "j_gun"}));
}

TEST(UlkorZoneReader, SkippedAndInvalidTypes) {
  ZoneSpec spec;
  // These are the types without a schema struct. No data is appended for them although their
  // pointers say inline, so skipping one must consume no bytes, or the localize entry that follows
  // would be read from the wrong place.
  for (std::uint32_t t : {0u, 19u, 28u, 29u, 30u, 31u}) spec.entries.push_back({t, kInline});
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("MENU_OK", "OK"));
  // 35 is the first number past the table. It ends the walk, so the valid entry after it is not
  // read, and neither of the two counts among the 7 recorded entries.
  spec.entries.push_back({35, kInline});
  spec.entries.push_back({23, kInline});
  auto zone = read(spec);
  ASSERT_EQ(zone.assets.size(), 1u);
  EXPECT_EQ(zone.assets[0].name, "MENU_OK");
  EXPECT_EQ(zone.entries.size(), 7u);
  EXPECT_FALSE(zone.entries[0].asset);
  EXPECT_EQ(zone.error, "asset #7: invalid type 35");
}

TEST(UlkorZoneReader, StringsTablesAndReferences) {
  ZoneSpec spec;
  spec.entries.push_back({33, kInline});
  spec.data.append(testing::string_table("mp/statstable.csv", 3, {"1", "a", "b", "2", "c", "d"}));
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("WEAPON_X", "X Gun"));
  // An entry whose pointer names the first entry's pointer field.
  spec.entries.push_back({33, testing::ulkor_ref(4, 4)});
  // A localize entry whose name is a reference nothing registered.
  spec.entries.push_back({23, kInline});
  // The value's pointer comes first and is inline; the name's pointer refers to block 5, offset
  // 0x100, where nothing was stored. Only the value's text follows.
  spec.data.u32(kInline).u32(testing::ulkor_ref(5, 0x100)).str("text");
  auto zone = read(spec);
  ASSERT_FALSE(zone.error) << *zone.error;
  ASSERT_EQ(zone.assets.size(), 3u);
  const auto& table = zone.assets[0];
  EXPECT_EQ(table.type, 33);
  EXPECT_EQ(table.name, "mp/statstable.csv");
  auto cells = drelk::generic_get_strings(table.value, "values");
  ASSERT_EQ(cells.size(), 6u);
  // Cells are stored row by row: with 3 columns, row 1, column 1 is index 1 * 3 + 1 = 4.
  EXPECT_EQ(cells[4], "c");
  EXPECT_EQ(drelk::generic_get_string(zone.assets[1].value, "value"), "X Gun");
  // The list starts block 4 and an entry is a 4-byte type and a 4-byte pointer, so offset 4 is the
  // pointer of entry 0. The third entry therefore shares asset 0, which is why four entries give
  // three assets.
  EXPECT_EQ(zone.entries[2].asset, 0u);
  // An unresolved string does not stop the walk; the asset gets a placeholder name and the zone
  // counts the miss.
  EXPECT_EQ(zone.assets[2].name, "<unresolved>");
  EXPECT_EQ(zone.unresolved_strings, 1u);
}

TEST(UlkorZoneReader, TemporaryBlockIsRestoredAndFailuresAreStored) {
  ZoneSpec spec;
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("A", "alpha"));
  auto zone = read(spec);
  EXPECT_EQ(zone.block_positions[0], 0u);  // the root lived in temporary memory
  // The list entry takes 8 bytes, "alpha" 6 and "A" 2, each string with its zero. The 8-byte root
  // is not in this sum.
  EXPECT_EQ(zone.block_positions[4], 8u + 6u + 2u);  // the list entry, then the two strings

  ZoneSpec cut = spec;
  cut.entries.push_back({23, kInline});
  cut.data.u32(kInline).u32(kInline).bytes.push_back('x');  // no terminating zero
  auto stopped = read(cut);
  ASSERT_TRUE(stopped.error);
  EXPECT_EQ(stopped.assets.size(), 1u);
  EXPECT_TRUE(stopped.error->starts_with("asset #1 (LocalizeEntry) at 0x")) << *stopped.error;
  // The offset is where the string starts: 52 for the header, 16 for two list entries, 16 for the
  // first asset and 8 for the second one's pointers make 92 = 0x5c.
  EXPECT_TRUE(stopped.error->ends_with("unterminated string at 0x5c")) << *stopped.error;
}

TEST(UlkorZoneReader, SoundAliasesWithLoadedAndStreamedSounds) {
  ZoneSpec spec;
  spec.entries.push_back({9, kInline});
  testing::AliasSpec loaded;
  loaded.name = "weap_fire";
  loaded.loaded = "weapons/fire.wav";
  loaded.data = {1, 2, 3, 4, 5};
  testing::AliasSpec streamed;
  streamed.name = "weap_fire";
  streamed.stream_dir = "music";
  streamed.stream_name = "theme.wav";
  spec.data.append(testing::sound_alias_list("weap_fire", {loaded, streamed}));
  auto zone = read(spec);
  ASSERT_FALSE(zone.error) << *zone.error;
  // One list entry gives two assets: the nested sound is finished, and so stored, before the list
  // that contains it. The streamed alias adds none.
  ASSERT_EQ(zone.assets.size(), 2u);  // the loaded sound, then the list
  EXPECT_EQ(zone.assets[0].type, 10);
  EXPECT_EQ(zone.assets[0].name, "weapons/fire.wav");
  EXPECT_EQ(zone.assets[1].name, "weap_fire");
}

TEST(UlkorSchema, EmbeddedDocumentHoldsTheRulesItSpellsOut) {
  const auto& s = ulkor::ulkor_schema();
  struct Block {
    const char* name;
    std::int64_t value;
  };
  // The names come from the schema's enums, and the numbers must match what the format uses.
  for (Block b : {Block{"XFILE_BLOCK_TEMP", 0}, {"XFILE_BLOCK_RUNTIME", 1}, {"XFILE_BLOCK_LARGE_RUNTIME", 2},
                  {"XFILE_BLOCK_PHYSICAL_RUNTIME", 3}, {"XFILE_BLOCK_VIRTUAL", 4}, {"XFILE_BLOCK_LARGE", 5},
                  {"XFILE_BLOCK_PHYSICAL", 6}, {"MAX_XFILE_COUNT", 7}, {"FX_ELEM_TYPE_DECAL", 10},
                  {"SAT_LOADED", 1}, {"TS_WATER_MAP", 11}, {"MTL_ARG_CODE_PIXEL_SAMPLER", 4}, {"VAL_STRING", 2},
                  {"ITEM_TYPE_UPREDITFIELD", 18}, {"EET_OPERAND", 1}})
    EXPECT_EQ(s.enum_value(b.name), b.value) << b.name;
  // A name that is not recognised, such as "anything", falls back to block 4, the virtual block.
  for (auto [name, number] : {std::pair{"XFILE_BLOCK_VIRTUAL", 4u}, {"XFILE_BLOCK_VERTEX", 4u}, {"XFILE_BLOCK_TEMP", 0u},
                              {"XFILE_BLOCK_PHYSICAL", 6u}, {"anything", 4u}})
    EXPECT_EQ(ulkor::ulkor_block_number(name), number) << name;

  EXPECT_FALSE(s.rules_of("StringTable")->type.block);
  EXPECT_EQ(s.rules_of("XModel")->type.block, "XFILE_BLOCK_TEMP");
  const auto& surface = s.rules_of("XSurface")->members;
  EXPECT_EQ(surface.at("verts0").block, "XFILE_BLOCK_VIRTUAL");
  EXPECT_EQ(surface.at("triIndices").block, "XFILE_BLOCK_VIRTUAL");
  EXPECT_EQ(surface.at("triIndices").allocalign, "16");
  // Counts are kept as expression text, so the comparison depends on the spelling, spaces
  // included.
  EXPECT_EQ(s.rules_of("StringTable")->members.at("values").count, "columnCount * rowCount");
  EXPECT_EQ(s.rules_of("XModel")->members.at("trans").count, "(numBones - numRootBones) * 4");
  EXPECT_EQ(s.rules_of("GfxImageLoadDef")->members.at("data").arraysize, "resourceSize");
  EXPECT_EQ(s.type("snd_alias_t")->members.size(), 22u);
  EXPECT_EQ(s.type("SndDriverGlobals")->size, 23556u);
  EXPECT_EQ(s.type("Material")->size, 112u);
  EXPECT_EQ(s.type("MaterialTechniqueSet")->size, 248u);
  EXPECT_EQ(s.type("LoadedSound")->size, 12u);

  struct Kind {
    const char* root;
    std::uint8_t type;
  };
  // XSurface has a type in the schema but is not an asset of its own, so it gives 255.
  for (Kind k : {Kind{"LocalizeEntry", 23}, {"StringTable", 33}, {"snd_alias_list_t", 9}, {"LoadedSound", 10},
                 {"SndDriverGlobals", 25}, {"Material", 6}, {"MaterialTechniqueSet", 7}, {"GfxImage", 8},
                 {"XModel", 5}, {"XAnimParts", 4}, {"PhysPreset", 1}, {"RawFile", 32}, {"XSurface", 255}})
    EXPECT_EQ(ulkor::ulkor_asset_type_of(k.root), k.type) << k.root;
  EXPECT_EQ(ulkor::ulkor_asset_type_of_kind("AssetClipMapPvs"), 12);
  EXPECT_EQ(ulkor::ulkor_asset_type_of_kind("AssetPackIndex"), 34);
  EXPECT_EQ(ulkor::ulkor_asset_type_of_kind("AssetSoundCurve"), 255);
}

// A draw-surface word packs nine fields into one 64-bit unit; each reads
// its own bits, those past bit 31 included.
TEST(UlkorSchema, SixtyFourBitFieldsReadTheirWholeUnit) {
  // The fields are listed from the lowest bits up. materialSortedIndex crosses the middle of the
  // word: bits 29 to 31 give 5 and bits 32 to 39 give 0xB4, so the value is (0xB4 << 3) + 5 =
  // 0x5A5. A reader limited to 32 bits would lose the upper part.
  const std::uint64_t word = 0xBAA70EB4B5561234ull;
  std::vector<std::uint8_t> raw(8);
  std::memcpy(raw.data(), &word, 8);
  struct Field {
    const char* name;
    std::int64_t value;
  };
  for (Field f : {Field{"objectId", 0x1234}, {"reflectionProbeIndex", 0x56}, {"customIndex", 0x15},
                  {"materialSortedIndex", 0x5A5}, {"prepass", 2}, {"primaryLightIndex", 0xC3}, {"surfType", 9},
                  {"primarySortKey", 0x2A}, {"unused", 0xB}}) {
    const drelk::MemberValue v = ulkor::ulkor_member_value("GfxDrawSurfFields", raw, f.name);
    EXPECT_EQ(v.kind, drelk::MemberValue::Kind::Integer) << f.name;
    EXPECT_EQ(v.integer, f.value) << f.name;
  }
  // A unit cut short holds none of them.
  EXPECT_EQ(ulkor::ulkor_member_value("GfxDrawSurfFields", std::span(raw).first(7), "objectId").kind,
            drelk::MemberValue::Kind::Absent);
}

TEST(UlkorSchema, ReadingOrderGathersTheListedMembers) {
  auto names = [](std::string_view type) {
    std::vector<std::string> out;
    for (const auto* m : ulkor::ulkor_member_order(type)) out.push_back(m->name.value_or(""));
    return out;
  };
  // "name" is declared last, after "texture": both end up where it stood.
  auto image = names("GfxImage");
  // Stops the test before end() - 2 could reach in front of a short vector.
  ASSERT_GE(image.size(), 2u);
  EXPECT_EQ(image.front(), "mapType");
  EXPECT_EQ(std::vector<std::string>(image.end() - 2, image.end()), (std::vector<std::string>{"name", "texture"}));
  auto surface = names("XSurface");
  // zoneHandle, vertInfo, verts0, vertList, triIndices together where zoneHandle stood.
  auto at = std::find(surface.begin(), surface.end(), "zoneHandle");
  ASSERT_NE(at, surface.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 5),
            (std::vector<std::string>{"zoneHandle", "vertInfo", "verts0", "vertList", "triIndices"}));
}

}  // namespace
