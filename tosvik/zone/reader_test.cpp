// The Sorrel zone reader over zone images written by the test writer.
#include "tosvik/zone/reader.hpp"

#include <gtest/gtest.h>

#include "drelk/generic/value.hpp"
#include "testing/tosvik/zone_writer.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {
namespace {

using testing::tosvik::AssetEntry;
using testing::tosvik::kInline;
using testing::tosvik::kInsert;
using testing::tosvik::kNull;
using testing::tosvik::ref;
using testing::tosvik::SorrelStruct;
using testing::tosvik::SorrelZoneWriter;

// Each value is the type's position in TosvikAssetType, counted from zero, and it is what the
// asset list stores for an entry. Reordering the enum would make these images announce different
// types.
constexpr std::uint32_t kRawFile = 36, kMapEnts = 19, kXModel = 4, kMenuList = 25, kGameWorldSp = 17;

// A raw file asset: the root in block 0, its name and bytes in block 3.
void write_raw_file(SorrelZoneWriter& w, std::string_view name, std::string_view text) {
  // The reader goes front to back, so the bytes must follow the order of the pointer fields: root
  // struct first, then the name, then the buffer. The len field leaves out the closing zero, which
  // is still written: "abc" gives len 3 and four buffer bytes.
  SorrelStruct root("RawFile");
  root.ptr("name", kInline).i32("len", static_cast<std::int32_t>(text.size())).ptr("data::buffer", kInline);
  w.begin_root(root.bytes());
  w.string(name);
  std::vector<std::uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  w.data(b);
  w.end_root();
}

TosvikZone read_ok(const std::vector<std::uint8_t>& image) {
  auto z = tosvik_read_zone(image);
  EXPECT_TRUE(z) << (z ? "" : z.error().to_string());
  return z ? std::move(*z) : TosvikZone{};
}

// Sees only failures that refuse the whole image; one that stopped the asset walk would give "(no
// error)".
std::string read_error(const std::vector<std::uint8_t>& image) {
  auto z = tosvik_read_zone(image);
  return z ? std::string("(no error)") : z.error().to_string();
}

TEST(SorrelZoneReader, EmptyAndTooSmall) {
  SorrelZoneWriter w;
  w.asset_list({});
  auto image = w.image();
  // With no strings and no assets the image is just its fixed 56-byte start, the smallest size
  // accepted. One byte less is refused outright.
  ASSERT_EQ(image.size(), 56u);
  TosvikZone z = read_ok(image);
  EXPECT_TRUE(z.script_strings.empty());
  EXPECT_TRUE(z.assets.empty());
  EXPECT_TRUE(z.entries.empty());
  EXPECT_FALSE(z.error);
  image.pop_back();
  EXPECT_EQ(read_error(image), "zone too small");
}

TEST(SorrelZoneReader, ScriptStrings) {
  {
    SorrelZoneWriter w;
    w.script_strings_raw(3, kInline);
    // A null string pointer has no bytes in the image, but it keeps its place as an empty string,
    // so "third" stays at index 2.
    w.u32s({kInline, kNull, kInline});
    w.string("first");
    w.string("third");
    w.asset_list({});
    EXPECT_EQ(read_ok(w.image()).script_strings, (std::vector<std::string>{"first", "", "third"}));
  }
  // Without an inline pointer array the count of 2 is not acted on: no strings come out and no
  // bytes are taken. The raw file that follows shows that the reading position is still right.
  for (std::uint32_t code : {kNull, ref(0x30000010u)}) {
    SorrelZoneWriter w;
    w.script_strings_raw(2, code);
    w.asset_list({{kRawFile, kInline}});
    write_raw_file(w, "a.txt", "abc");
    TosvikZone z = read_ok(w.image());
    EXPECT_TRUE(z.script_strings.empty());
    ASSERT_EQ(z.assets.size(), 1u);
    EXPECT_EQ(z.assets[0].name, "a.txt");
  }
  {
    SorrelZoneWriter w;
    w.script_strings_raw(1, kInline);
    w.u32s({kInline});
    std::vector<std::uint8_t> no_end = {'a', 'b'};
    w.data(no_end);
    // The string starts after the 56-byte start and one 4-byte pointer, 56 + 4 = 60, which is the
    // 0x3c in the message.
    auto image = w.image();
    // Large enough for the PC check, but the string runs to the end.
    EXPECT_EQ(read_error(image), "unterminated string at 0x3c");
  }
}

TEST(SorrelZoneReader, PcCheckNamesTheHeader) {
  SorrelZoneWriter w;
  // The count says five, but only one 8-byte entry is written: 56 + 8 = 64 bytes, shown as
  // 00000040 in the message, with 8 as the size of block 3.
  w.declare_asset_count(5);
  w.asset_list({{kRawFile, kInline}});
  std::string e = read_error(w.image());
  EXPECT_NE(e.find("this zone's asset list is not a Sorrel PC one (0 script strings, 5 assets in 64 bytes; zone 64 "
                   "bytes, header: size 00000040, external 00000000, blocks [00000000 00000000 00000000 00000008"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("assets 00000005 at ffffffff); the file looks modded"), std::string::npos) << e;
}

TEST(SorrelZoneReader, SkippedTypesInvalidTypesAndStops) {
  SorrelZoneWriter w;
  // Types 3 and 23 are skipped: they stay as unresolved entries and have no bytes in the image, so
  // only the two valid raw files are written. Type 43 is one past the last valid type and ends the
  // walk at entry 4, leaving the last raw file unread.
  w.asset_list({{3, kInline}, {kRawFile, kInline}, {23, kInline}, {kRawFile, kInline}, {43, kInline}, {kRawFile, kInline}});
  write_raw_file(w, "one", "1");
  write_raw_file(w, "two", "22");
  TosvikZone z = read_ok(w.image());
  ASSERT_EQ(z.entries.size(), 4u);
  EXPECT_FALSE(z.entries[0].resolved);
  EXPECT_TRUE(z.entries[1].resolved);
  EXPECT_FALSE(z.entries[2].resolved);
  EXPECT_EQ(z.entries[3].index, 1u);
  EXPECT_EQ(z.error, "asset #4: invalid type 43");
  EXPECT_EQ(z.processed, 4u);
  ASSERT_EQ(z.assets.size(), 2u);
  EXPECT_EQ(z.assets[1].name, "two");
  const auto* data = drelk::generic_get_struct(z.assets[1].value, "data");
  ASSERT_NE(data, nullptr);
  const auto* buffer = drelk::generic_struct_member(*data, "buffer");
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::get<drelk::gv::Bytes>(*buffer).data, (std::vector<std::uint8_t>{'2', '2', 0}));

  // The stop type is inclusive. Entry 0 is skipped, entry 1 is the first raw file and is still
  // read, then the walk ends without an error: two processed, one asset.
  auto stopped = tosvik_read_zone(w.image(), kRawFile);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->processed, 2u);
  EXPECT_EQ(stopped->assets.size(), 1u);
  EXPECT_FALSE(stopped->error);
}

TEST(SorrelZoneReader, TemporaryRootsAndAliases) {
  SorrelZoneWriter w;
  auto fields = w.asset_list({{kRawFile, kInline}, {kRawFile, kNull}});
  write_raw_file(w, "maps/mp/x.lsc", "setDvar()");
  std::uint32_t block3 = w.block_position(3);
  auto image = w.image();
  // Point the second entry at the first entry's pointer field.
  std::uint32_t word = ref(fields[0]);
  // The second entry's pointer follows the 56-byte start, the first entry (8 bytes) and its own
  // type (4 bytes), so it sits at byte 68. The word is stored low byte first.
  for (int i = 0; i < 4; ++i) image[56 + 12 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  TosvikZone z = read_ok(image);
  ASSERT_EQ(z.entries.size(), 2u);
  // The alias resolves to the asset already read, so both entries share index 0 and no second
  // asset is added.
  EXPECT_TRUE(z.entries[1].resolved);
  EXPECT_EQ(z.entries[1].index, 0u);
  EXPECT_EQ(z.assets.size(), 1u);
  // Roots are temporary: block 0 is back at zero after the asset, while block 3 keeps everything
  // placed in it.
  EXPECT_EQ(z.block_positions[0], 0u);
  EXPECT_EQ(z.block_positions[3], block3);
}

TEST(SorrelZoneReader, RuntimeBlockTakesNoFileBytes) {
  SorrelZoneWriter w;
  w.asset_list({{kGameWorldSp, kInline}});
  SorrelStruct root("GameWorldSp");
  root.ptr("name", kInline).ptr("path::basenodes", kInline);
  w.begin_root(root.bytes());
  w.string("mp_x");
  w.push_block(2);
  std::vector<std::uint8_t> runtime(1, 0);
  w.data(runtime);
  w.pop_block();
  w.end_root();
  TosvikZone z = read_ok(w.image());
  ASSERT_EQ(z.assets.size(), 1u);
  EXPECT_EQ(z.assets[0].name, "mp_x");
  // The block's position still advances by the one byte of runtime data, even though that data is
  // not read from the file.
  EXPECT_EQ(z.block_positions[2], 1u);
  EXPECT_FALSE(z.error);
}

TEST(SorrelZoneReader, UnresolvedStringsAndAssetLists) {
  SorrelZoneWriter w;
  w.asset_list({{kMenuList, kInline}});
  SorrelStruct root("MenuList");
  // The name refers to a place where no string was read. That is counted and replaced by a
  // placeholder instead of stopping the walk.
  root.ptr("name", ref(0x3000ABCDu)).i32("menuCount", 3).ptr("menus", kInline);
  w.begin_root(root.bytes());
  w.u32s({kInline, kNull, kInline});
  for (const char* n : {"m1", "m3"}) {
    SorrelStruct menu("menuDef_t");
    menu.ptr("window::name", kInline);
    w.begin_root(menu.bytes());
    w.string(n);
    w.end_root();
  }
  w.end_root();
  TosvikZone z = read_ok(w.image());
  ASSERT_FALSE(z.error) << *z.error;
  ASSERT_EQ(z.assets.size(), 3u);
  EXPECT_EQ(z.unresolved_strings, 1u);
  // Nested menus are finished before the list that holds them, so they take indices 0 and 1 and
  // the list comes last. The null menu keeps its slot among the items but has no index.
  EXPECT_EQ(z.assets[0].name, "m1");
  EXPECT_EQ(z.assets[1].name, "m3");
  EXPECT_EQ(z.assets[2].name, "<unresolved>");
  auto items = drelk::generic_get_items(z.assets[2].value, "menus");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].index, 0u);
  EXPECT_FALSE(items[1].index);
  EXPECT_EQ(items[2].index, 1u);
}

// A model's base matrices inserted once and named again by a later model.
TEST(SorrelZoneReader, InsertedReusableDataIsFoundAgain) {
  SorrelZoneWriter w;
  w.asset_list({{kXModel, kInline}, {kXModel, kInline}});
  SorrelStruct a("XModel");
  a.ptr("name", kInline).u8("numBones", 2).ptr("baseMat", kInsert);
  w.begin_root(a.bytes());
  w.string("first");
  // The slot is taken before the matrix data is written, and its address is what the second model
  // refers to. That model has no matrix bytes of its own.
  std::uint32_t slot = w.insert_slot();
  std::vector<std::uint8_t> mats(64, 0);
  mats[0] = 7;
  // Two bones share 64 bytes, 32 each, so byte 32 is the first byte of the second matrix, checked
  // below as second[1].raw[0].
  mats[32] = 9;
  w.data(mats, 4);
  w.end_root();
  SorrelStruct b("XModel");
  b.ptr("name", kInline).u8("numBones", 2).ptr("baseMat", ref(slot));
  w.begin_root(b.bytes());
  w.string("second");
  w.end_root();
  TosvikZone z = read_ok(w.image());
  ASSERT_FALSE(z.error) << *z.error;
  ASSERT_EQ(z.assets.size(), 2u);
  auto first = drelk::generic_get_structs(z.assets[0].value, "baseMat");
  auto second = drelk::generic_get_structs(z.assets[1].value, "baseMat");
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].raw[0], 9);
}

TEST(SorrelZoneReader, FailedAssetKeepsEarlierOnes) {
  SorrelZoneWriter w;
  w.asset_list({{kRawFile, kInline}, {kRawFile, kInline}});
  write_raw_file(w, "ok", "x");
  SorrelStruct root("RawFile");
  // The length promises far more data than the image holds, as nothing is written after the name.
  // The failed asset is neither kept nor counted as processed.
  root.ptr("name", kInline).i32("len", 1000).ptr("data::buffer", kInline);
  w.begin_root(root.bytes());
  w.string("cut");
  w.end_root();
  TosvikZone z = read_ok(w.image());
  ASSERT_TRUE(z.error);
  EXPECT_EQ(z.error->rfind("asset #1 (RawFile) at 0x", 0), 0u) << *z.error;
  EXPECT_NE(z.error->find("runs past the end of the zone"), std::string::npos) << *z.error;
  EXPECT_EQ(z.assets.size(), 1u);
  EXPECT_EQ(z.processed, 1u);
}

TEST(SorrelZoneReader, PerThreadRecordsClearedWithTheZone) {
  SorrelZoneWriter w;
  w.asset_list({{kRawFile, kInline}});
  write_raw_file(w, "r", "abc");
  read_ok(w.image());
  // Both lookups run after the read has returned, on the same thread, so anything the walk left
  // behind would show up here.
  EXPECT_FALSE(thread_records::recent_array_element("buffer", 0));
  EXPECT_EQ(thread_records::pointer_cache_size(), 0u);
}

TEST(SorrelZoneReader, WatchOffsetText) {
  // Repeated prefixes are all stripped, and a leading plus sign is accepted.
  EXPECT_EQ(parse_watch_offset("0x0x1A0"), 0x1A0u);
  EXPECT_EQ(parse_watch_offset("1a0"), 0x1A0u);
  EXPECT_EQ(parse_watch_offset("+ff"), 0xFFu);
  EXPECT_FALSE(parse_watch_offset("xyz"));
  // This is 2^32, one more than 32 bits can hold, so it is refused and not cut down to zero.
  EXPECT_FALSE(parse_watch_offset("100000000"));
  EXPECT_FALSE(parse_watch_offset(""));
}

}  // namespace
}  // namespace tosvik
