/*
 * Builds small fastfiles and zone images with the test writers and checks what the loader, the
 * walk and the schema make of them. The container test also uses a temporary install folder for
 * path lookup and error texts. The walk tests add entries and their data in the same order,
 * because the walk reads the data in step with the entry list, and a size read wrongly would show
 * in the asset after it. The schema tests cover type numbers, bit-fields and the added text rule.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "drelk/generic/access.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/reader.hpp"
#include "peskar/zone/schema.hpp"
#include "testing/peskar/kinds_writer.hpp"
#include "testing/peskar/zone_writer.hpp"
#include "testing/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;
using testing::kInline;

TEST(PeskarFastfile, ContainerAndZonePaths) {
  const std::vector<std::uint8_t> image(60, 1);
  auto ok = peskar::peskar_inflate_fastfile(testing::peskar_fastfile(image));
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(ok->size(), 60u);
  auto v472 = peskar::peskar_inflate_fastfile(testing::peskar_fastfile(image, 472));
  ASSERT_FALSE(v472);
  EXPECT_EQ(v472.error().to_string(), "unsupported fastfile version 472 (expected 473, PC Grenmark)");
  const std::vector<std::uint8_t> short_file(11, 'Q');
  EXPECT_EQ(peskar::peskar_inflate_fastfile(short_file).error().to_string(), "not an unsigned fastfile");

  // The process id keeps parallel runs out of each other's folders, and the removal clears what an
  // aborted run with the same id left behind.
  const fs::path install = fs::temp_directory_path() / ("peskar_zone_" + std::to_string(::getpid()));
  fs::remove_all(install);
  testing::write_peskar_zone(install, "common", "both", image);
  testing::write_peskar_zone(install, "english", "both", image);
  testing::write_peskar_zone(install, "english", "language_only", image);
  EXPECT_EQ(peskar::peskar_zone_path(install, "both"), install / "zone" / "common" / "both.ff");
  EXPECT_EQ(peskar::peskar_zone_path(install, "language_only"), install / "zone" / "english" / "language_only.ff");
  // A zone found nowhere still gets the common path, which the load error below then names.
  const fs::path missing = install / "zone" / "common" / "nowhere.ff";
  EXPECT_EQ(peskar::peskar_zone_path(install, "nowhere"), missing);
  auto e = peskar::grenmark_zone_load(install, "nowhere");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "reading " + missing.string());
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the load. Eight characters with nothing after them aren't accepted as a container, and the
  // error puts the path in front of the reason.
  std::ofstream(install / "zone" / "common" / "bad.ff") << "QZffu100";
  auto bad = peskar::grenmark_zone_load(install, "bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "decompressing " + (install / "zone" / "common" / "bad.ff").string() +
                                         ": not an unsigned fastfile");
  fs::remove_all(install);
}

// A string table, a localize entry and then type 19, which has no struct. The call itself
// succeeds: the zone keeps the two assets already read and carries the reason for stopping in its
// own error.
TEST(PeskarZoneWalk, TablesTextsAndStops) {
  testing::ZoneSpec spec;
  spec.entries.push_back({37, kInline});
  spec.data.append(testing::grenmark_string_table("mp/statstable.csv", 3, {"1", "a", "b", "2", "c", "d"}));
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("WEAPON_AK47", "AK-47"));
  spec.entries.push_back({19, kInline});
  auto zone = peskar::peskar_read_zone(testing::ulkor_zone_image(spec));
  ASSERT_TRUE(zone) << zone.error().to_string();
  ASSERT_EQ(zone->assets.size(), 2u);
  EXPECT_EQ(zone->assets[0].name, "mp/statstable.csv");
  // Six cells in three columns make two rows.
  EXPECT_EQ(peskar::peskar_get_int(zone->assets[0].value, "rowCount"), 2);
  const auto* cells = std::get_if<drelk::gv::Structs>(drelk::generic_struct_member(zone->assets[0].value, "values"));
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->items.size(), 6u);
  EXPECT_EQ(drelk::generic_get_string(cells->items[5], "string"), "d");
  // Asset headers sit in the temporary block, which records no addresses;
  // what they point to is read in block 4, element after element.
  EXPECT_FALSE(zone->assets[0].value.address);
  ASSERT_TRUE(cells->items[0].address && cells->items[1].address);
  // The bits from 29 up hold the block number, so block 4 starts at 0x80000000.
  EXPECT_EQ(*cells->items[0].address >> 29, 4u);
  EXPECT_EQ(*cells->items[1].address - *cells->items[0].address, cells->items[0].raw.size());
  EXPECT_EQ(zone->error, "asset #2: unsupported type UiMap");

  // 43 is one past the last type and is reported as invalid, while 19 above is a known type that
  // is merely unsupported.
  testing::ZoneSpec invalid;
  invalid.entries.push_back({43, kInline});
  EXPECT_EQ(peskar::peskar_read_zone(testing::ulkor_zone_image(invalid))->error, "asset #0: invalid type 43");

  testing::ZoneSpec stop;
  stop.entries.push_back({23, kInline});
  stop.data.append(testing::localize_entry("A", "a"));
  stop.entries.push_back({23, kInline});
  stop.data.append(testing::localize_entry("B", "b"));
  // Stopping at type 23 ends the walk after the first such asset and counts as a normal end, so no
  // error is set.
  auto stopped = peskar::peskar_read_zone(testing::ulkor_zone_image(stop), 23);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->assets.size(), 1u);
  EXPECT_FALSE(stopped->error);
}

// Traced texts that resolve nowhere name their address in hexadecimal with
// the 0x prefix, the first offset of a block (0) included; only the first
// four of a zone are traced.
TEST(PeskarZoneWalk, UnresolvedTextsAreTracedWithHexOffsets) {
  // The header, then five script-string pointers: references to block 0
  // offsets 0, 0x10, 0x20, 0x30 and 0x40, which nothing recorded.
  std::vector<std::uint8_t> image(52, 0);
  // Writes a little-endian 32-bit value, growing the image when needed; the five pointers from
  // offset 52 on extend it to 72 bytes.
  auto put = [&](std::size_t at, std::uint32_t v) {
    if (image.size() < at + 4) image.resize(at + 4, 0);
    for (int b = 0; b < 4; ++b) image[at + b] = std::uint8_t(v >> (8 * b));
  };
  put(36, 5);
  put(40, 0xFFFFFFFFu);
  // A reference holds the offset plus one, so the values are 0x01, 0x11, 0x21, 0x31 and 0x41, and
  // offset 0 stays distinct from a zero word.
  for (std::uint32_t k = 0; k < 5; ++k) put(52 + 4 * k, 0x10 * k + 1);
  const testing::ScopedEnv trace("PESKAR_TRACE", "1");
  ::testing::internal::CaptureStderr();
  auto zone = peskar::peskar_read_zone(image);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(zone) << zone.error().to_string();
  // The fifth text is counted and replaced like the other four, though its trace line is left out.
  EXPECT_EQ(zone->unresolved_strings, 5u);
  EXPECT_EQ(zone->script_strings, std::vector<std::string>(5, "<unresolved>"));
  EXPECT_EQ(err,
            "unresolved string -> block 0 offset 0x0\n"
            "unresolved string -> block 0 offset 0x10\n"
            "unresolved string -> block 0 offset 0x20\n"
            "unresolved string -> block 0 offset 0x30\n");
}

// A struct whose size follows from its own contents (an arraysize rule) is
// read in place with its real bounds, whether or not a member rule names a
// block: read as a fixed-size array, the rest of the zone would be misread.
TEST(PeskarZoneWalk, VariableSizeStructsAreReadToTheirOwnBounds) {
  testing::ZoneSpec spec;
  spec.entries.push_back({8, kInline});
  testing::GrenmarkImageSpec icon{.name = "icon", .width = 4, .height = 2, .pixels = {}};
  // Ten bytes don't follow from a 4 by 2 size, so the length has to come from resourceSize. The
  // rising values let the last byte show where reading ended.
  for (int i = 0; i < 10; ++i) icon.pixels.push_back(static_cast<std::uint8_t>(0xA0 + i));
  spec.data.append(testing::grenmark_image(icon));  // a load definition of resourceSize 10
  // This entry comes out right only if the image before it consumed exactly its own bytes.
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("AFTER", "still in step"));
  auto zone = peskar::peskar_read_zone(testing::ulkor_zone_image(spec));
  ASSERT_TRUE(zone) << zone.error().to_string();
  ASSERT_FALSE(zone->error) << *zone->error;
  ASSERT_EQ(zone->assets.size(), 2u);
  const drelk::GenericStruct* texture = drelk::generic_get_struct(zone->assets[0].value, "texture");
  ASSERT_NE(texture, nullptr);
  const auto* load = std::get_if<drelk::gv::Structs>(drelk::generic_struct_member(*texture, "loadDef"));
  ASSERT_NE(load, nullptr);
  ASSERT_EQ(load->items.size(), 1u);
  // Twelve fixed bytes and the ten pixels make 22, and the last one is 0xA0 + 9.
  EXPECT_EQ(load->items[0].raw.size(), 12u + 10u);
  EXPECT_EQ(load->items[0].raw.back(), 0xA9);
  EXPECT_EQ(zone->assets[1].name, "AFTER");
  EXPECT_EQ(drelk::generic_get_string(zone->assets[1].value, "value"), "still in step");
}

TEST(PeskarSchema, AssetKindsAndBlocks) {
  struct Kind {
    const char* kind;
    std::uint8_t type;
  };
  // AssetSound is just the beginning of two known kinds; it gives 255 because kinds are compared
  // whole.
  for (Kind k : {Kind{"AssetSoundBank", 9}, {"AssetSoundPatch", 10}, {"AssetLocalize", 23}, {"AssetWeapon", 24},
                 {"AssetSoundDriverGlobals", 27}, {"AssetStringTable", 37}, {"AssetEmblemSet", 42},
                 {"AssetSound", 255}})
    EXPECT_EQ(peskar::peskar_asset_type_of_kind(k.kind), k.type) << k.kind;
  EXPECT_EQ(peskar::peskar_asset_type_of("StringTable"), 37);
  EXPECT_EQ(peskar::peskar_asset_type_of("StringTableCell"), 255);
  EXPECT_EQ(peskar::peskar_asset_type_name(19), "UiMap");
  EXPECT_EQ(peskar::peskar_schema().enum_value("XFILE_BLOCK_PHYSICAL"), 6);
}

// A draw-surface word packs nine fields into one 64-bit unit; each reads
// its own bits, those past bit 31 included.
TEST(PeskarSchema, SixtyFourBitFieldsReadTheirWholeUnit) {
  // The fields are packed from the lowest bit up. materialSortedIndex takes bits 29 to 39, across
  // the middle of the word: the low half gives its lowest three bits, 5, and the high half gives
  // 0xB4, and (0xB4 << 3) | 5 is 0x5A5.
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
    const drelk::MemberValue v = peskar::peskar_member_value("GfxDrawSurfFields", raw, f.name);
    EXPECT_EQ(v.kind, drelk::MemberValue::Kind::Integer) << f.name;
    EXPECT_EQ(v.integer, f.value) << f.name;
  }
  // A unit cut short holds none of them.
  EXPECT_EQ(peskar::peskar_member_value("GfxDrawSurfFields", std::span(raw).first(7), "objectId").kind,
            drelk::MemberValue::Kind::Absent);
}

TEST(PeskarSchema, WindowNamesAreTextAndOneRecordServesEveryCall) {
  const auto& s = peskar::peskar_schema();
  EXPECT_EQ(&s, &peskar::peskar_schema());
  const auto* rules = s.rules_of("windowDef_t");
  ASSERT_NE(rules, nullptr);
  const auto name = rules->members.find("name");
  ASSERT_NE(name, rules->members.end());
  EXPECT_TRUE(name->second.string);
  // Setting the text flag creates a rule whose other settings stay empty, so the name isn't
  // treated as counted, conditional or tied to a block.
  EXPECT_FALSE(name->second.count || name->second.condition || name->second.block || name->second.reusable);
}

}  // namespace
