/*
 * Checks the zone reader by building small images with the test writers, reading them back and
 * comparing the resulting zone, its counters or the error text. The early cases go through
 * drelk_read_zone on whole images, while others drive a ZoneReader directly to pin down how the
 * image position and the block sizes move apart. Images must be written in the order the reader
 * consumes them: script strings, then the asset list, then each inline asset's body in list order.
 * The last cases cover the fixed-layout array collectors, concurrent reads of one image and the
 * trace output on stderr.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "base/utf8.hpp"
#include "drelk/zone/reader.hpp"
#include "drelk/zone/walk.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {
using testing::drelk::AssetEntry;
using testing::drelk::kInline;
using testing::drelk::kInsert;
using testing::drelk::kNull;
using testing::drelk::ref;
using testing::drelk::StructBytes;
using testing::drelk::ZoneWriter;

// Adds no closing NUL, which the unterminated string case below relies on.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// The image is a local that dies on return. Passing it as an lvalue picks the span overload, whose
// zone keeps its own copy of what it borrows from, so the returned zone stays usable.
base::Result<Zone> read(const ZoneWriter& w) {
  auto image = w.image();
  return drelk_read_zone(image);
}

TEST(ZoneReader, SizesAndEmptyZone) {
  // The smallest image is 60 bytes: 44 bytes of header, then four words holding the script string
  // count and pointer and the asset count and pointer. 59 bytes is one short of that.
  std::vector<std::uint8_t> small(59, 0);
  auto z = drelk_read_zone(small);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().message(), "zone too small");
  // With all four words 0, both lists are empty and the read succeeds without a stop reason.
  std::vector<std::uint8_t> empty(60, 0);
  z = drelk_read_zone(empty);
  ASSERT_TRUE(z);
  EXPECT_TRUE(z->assets.empty());
  EXPECT_FALSE(z->stop_reason);
}

TEST(ZoneReader, ScriptStringsOnlyWhenInline) {
  ZoneWriter w;
  w.script_strings({"alpha", "", "gamma"});
  w.asset_list({});
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  EXPECT_EQ(z->script_strings, (std::vector<std::string>{"alpha", "", "gamma"}));

  // A null entry keeps its index with an empty string.
  ZoneWriter n;
  n.script_strings_raw(2, kInline);
  n.align(4);
  // Two pointer words, null and inline. Only the second has text after the array, so "b" must land
  // at index 1 and not slide down to 0.
  std::vector<std::uint8_t> words = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  n.data(words, 4);
  n.string("b");
  n.asset_list({});
  z = read(n);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->script_strings, (std::vector<std::string>{"", "b"}));

  // A list whose pointer word is 0 stays empty even with a count.
  ZoneWriter zero;
  zero.script_strings_raw(5, 0);
  zero.asset_list({});
  z = read(zero);
  ASSERT_TRUE(z);
  EXPECT_TRUE(z->script_strings.empty());
}

TEST(ZoneReader, HandReadAssetsRoundTrip) {
  ZoneWriter w;
  // The bodies below must follow in this same order, because an inline entry holds no position:
  // each body is read from where the previous one ended.
  w.asset_list({{31}, {15}, {14}, {22}, {32}});
  std::vector<std::uint8_t> five = bytes_of("hello");
  testing::drelk::write_raw_file(w, "raw/a.txt", five);
  testing::drelk::write_map_ents(w, "maps/mp/x.d3dbsp", "{\n\"classname\" \"worldspawn\"\n}\n");
  testing::drelk::write_game_world_mp(w, "maps/mp/x.d3dbsp");
  testing::drelk::write_localize_entry(w, "MENU_OK", "OK");
  testing::drelk::write_string_table(w, "mp/t.csv", 2, {"a", "b", "c", "d"});
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 5u);
  EXPECT_EQ(z->assets_read, 5u);
  const auto& raw = std::get<RawFileAsset>(z->assets[0].value);
  EXPECT_EQ(raw.name, "raw/a.txt");
  EXPECT_EQ(raw.bytes, five);
  EXPECT_EQ(std::get<MapEntsAsset>(z->assets[1].value).entity_string, "{\n\"classname\" \"worldspawn\"\n}\n");
  EXPECT_EQ(asset_name(z->assets[2]), "maps/mp/x.d3dbsp");
  // LocalizeEntry and StringTable are read through the schema, so they arrive as GenericAsset and
  // their fields are looked up by member name.
  const auto& loc = std::get<GenericAsset>(z->assets[3].value);
  EXPECT_EQ(loc.name, "MENU_OK");
  EXPECT_EQ(generic_get_string(loc.value, "value"), "OK");
  const auto& table = std::get<GenericAsset>(z->assets[4].value);
  EXPECT_EQ(table.name, "mp/t.csv");
  EXPECT_EQ(generic_get_int(table.value, "columnCount"), 2);
  // Four cells in two columns make two rows.
  EXPECT_EQ(generic_get_int(table.value, "rowCount"), 2);
  auto cells = generic_get_strings(table.value, "values");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[3], "d");
  // The result is an index into `assets`, not into the top-level list; the two agree here because
  // each entry reads exactly one asset.
  EXPECT_EQ(zone_find_asset(*z, "mp/t.csv"), 4u);
  EXPECT_FALSE(zone_find_asset(*z, "nothing"));
  // Block 0 is back where it started after every hand-read asset.
  EXPECT_EQ(z->block_sizes[0], 0u);
}

TEST(ZoneReader, StopReasonsAndInvalidTypes) {
  ZoneWriter w;
  // Type 18 is in range but not accepted in the top-level list. Reading ends there without
  // failing: the three assets before it are kept, entry 4 is not reached, and so only three bodies
  // are written.
  w.asset_list({{14}, {14}, {14}, {18}, {14}});
  for (int i = 0; i < 3; ++i) testing::drelk::write_game_world_mp(w, "g" + std::to_string(i));
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  EXPECT_EQ(z->stop_reason, "asset #3: unsupported type UiMap");
  EXPECT_EQ(z->assets_read, 3u);
  EXPECT_EQ(z->declared_asset_count, 5u);

  ZoneWriter bad;
  // 40 lies above the last type number, 32, so it is reported as invalid, not as unsupported.
  bad.asset_list({{40}});
  z = read(bad);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->stop_reason, "asset #0: invalid type 40");
}

TEST(ZoneReader, ReferencesToEarlierAssetsAndInsertSlots) {
  ZoneWriter w;
  // Entry 1 names entry 0's slot; entry 3 names the insert slot of entry 2.
  std::uint32_t slot0 = 0x40000000u | 0;  // asset list at the start of block 4
  std::vector<AssetEntry> entries = {{14, kInline}, {14, ref(slot0 + 4)}, {14, kInsert}, {14, kNull}};
  auto slots = w.asset_list(entries);
  // Each list entry is a type word followed by a pointer word, so the slot of entry i is at slot0
  // + 8 * i + 4. References name the pointer word, not the start of the entry.
  EXPECT_EQ(slots[0], slot0 + 4);
  testing::drelk::write_game_world_mp(w, "first");
  // The slot is claimed before the asset's body, since its address comes from the size of block 4
  // at that moment.
  std::uint32_t slot = w.insert_slot();
  testing::drelk::write_game_world_mp(w, "inserted");
  auto image = w.image();
  // Point the last entry at the insert slot.
  std::uint32_t word = ref(slot);
  // The slot's address is known only after the list has been written, so entry 3 starts as null
  // and is patched here. Its pointer word is at 60 + 3 * 8 + 4 = 88 in the image.
  std::memcpy(image.data() + 60 + 3 * 8 + 4, &word, 4);
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  ASSERT_EQ(z->assets.size(), 2u);
  // Links index `assets` in the order reading finished them. Entry 1 reads nothing new and shares
  // index 0, which leaves index 1 for the asset of entry 2.
  EXPECT_EQ(z->top_level[1].link, AssetLink{0});
  EXPECT_EQ(z->top_level[3].link, AssetLink{1});
  EXPECT_EQ(z->unresolved_pointers, 0u);
}

TEST(ZoneReader, UnresolvedReferencesAreCounted) {
  ZoneWriter w;
  // The first entry refers to an address in block 4 where no asset was registered. It takes no
  // bytes from the image, so the body below belongs to the second entry.
  w.asset_list({{14, ref(0x40001000)}, {14, kInline}});
  StructBytes s("GameWorldMp");
  s.ptr("name", ref(0x10000000));  // block 1 never registers
  w.push_block(0);
  w.data(s.bytes(), 4);
  w.pop_block();
  auto z = read(w);
  ASSERT_TRUE(z) << z.error().to_string();
  // Asset pointers and string pointers are counted apart. Neither miss fails the read: the string
  // becomes a placeholder text and the asset link stays empty.
  EXPECT_EQ(z->unresolved_pointers, 1u);
  EXPECT_EQ(z->unresolved_strings, 1u);
  EXPECT_EQ(asset_name(z->assets[0]), "<unresolved>");
  EXPECT_TRUE(z->top_level[0].link.empty());
}

TEST(ZoneReader, ErrorsCarryTheAssetContext) {
  ZoneWriter w;
  w.asset_list({{14}});
  StructBytes s("GameWorldMp");
  s.ptr("name", kInline);
  w.push_block(0);
  w.data(s.bytes(), 4);
  std::vector<std::uint8_t> no_nul = bytes_of("abc");
  // The image ends right after these three characters, so the search for the NUL reaches the end.
  w.raw(no_nul);
  auto z = read(w);
  ASSERT_FALSE(z);
  // The asset's offset is 60 + 8 for the one list entry = 68 = 0x44. Its header is a single 4-byte
  // pointer, which puts the name at 0x48.
  EXPECT_EQ(z.error().message(), "loading top-level asset #0 (GameWorldMp) at zone offset 0x44");
  ASSERT_TRUE(z.error().cause());
  EXPECT_EQ(z.error().cause()->message(), "unterminated string at 0x48");

  ZoneWriter big;
  big.asset_list({{31}});
  StructBytes rf("RawFile");
  // Promises 1000 bytes of buffer, but nothing follows the header.
  rf.ptr("name", kNull).i32("len", 1000).ptr("buffer", kInline);
  big.push_block(0);
  big.data(rf.bytes(), 4);
  z = read(big);
  ASSERT_FALSE(z);
  EXPECT_NE(z.error().cause()->message().find("runs past the end of the zone"), std::string::npos);

  ZoneWriter huge;
  // 0x20000000 entries of 8 bytes make 2^32 bytes, a product that would wrap to 0 in 32 bits and
  // pass a bounds check. The list itself fails here, so the error carries no asset context.
  huge.declare_asset_count(0x20000000);
  huge.asset_list({});
  z = read(huge);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().message(), "array of 536870912 x 8 bytes at 0x3c runs past the end of the zone");
}

TEST(ZoneReader, UnreadableKinds) {
  // On an empty image, the type 29 message shows that the missing schema is noticed before any
  // bytes are asked for.
  ZoneReader r(std::span<const std::uint8_t>{});
  auto link = drelk_read_asset(r, decode_zone_pointer(kInline), 29, false, 0);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().message(), "asset type 29 has no schema");
  // A hand-read kind on an empty image fails on its header.
  link = drelk_read_asset(r, decode_zone_pointer(kInline), 3, false, 0);
  ASSERT_FALSE(link);
  EXPECT_NE(link.error().message().find("runs past the end of the zone"), std::string::npos);
}

TEST(ZonePrimitives, BlocksPointersAndInsertSlots) {
  std::vector<std::uint8_t> image(200, 0);
  ZoneReader r(image);
  EXPECT_EQ(decode_zone_pointer(0).kind, PointerKind::Null);
  EXPECT_EQ(decode_zone_pointer(0xFFFFFFFEu).kind, PointerKind::Insert);
  // The top four bits give the block and the rest is the offset plus one: 0x50000011 is block 5,
  // offset 0x11 - 1 = 0x10.
  ZonePointer p = decode_zone_pointer(0x50000011u);
  EXPECT_EQ(p.kind, PointerKind::Reference);
  EXPECT_EQ(p.block, 5u);
  EXPECT_EQ(p.offset, 0x10u);

  // Block 2 is a runtime block: its size grows by the bytes taken, but the image holds nothing for
  // them, so the position stays at 44 and the span comes back empty.
  zone_push_block(r, 2);
  auto taken = zone_take_bytes(r, 16);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->empty());
  EXPECT_EQ(r.position, 44u);
  EXPECT_EQ(r.block_sizes[2], 16u);
  zone_pop_block(r);

  // Popping block 0 restores its size from before the push: 12 grows to 20 during the read, then
  // returns to 12. The image position does not go back.
  r.block_sizes[0] = 12;
  zone_push_block(r, 0);
  ASSERT_TRUE(zone_take_bytes(r, 8));
  zone_pop_block(r);
  EXPECT_EQ(r.block_sizes[0], 12u);

  // The slot is aligned to 4 first: size 6 rounds up to 8, which becomes the slot's offset, and
  // its 4 bytes bring the size to 12.
  r.block_sizes[4] = 6;
  std::uint32_t slot = zone_insert_slot(r);
  EXPECT_EQ(slot, 0x40000008u);
  EXPECT_EQ(r.block_sizes[4], 12u);
  // The slot is registered with the current image position, so a reference to it finds the asset
  // about to be read there. The + 1 is the pointer encoding's offset bias.
  EXPECT_EQ(zone_position_of(r, decode_zone_pointer(slot + 1)), r.position);

  auto past = zone_take_bytes(r, 1000);
  ASSERT_FALSE(past);
  // Position 0x34 is 52: the start at 44 plus the 8 bytes taken in block 0. The runtime take and
  // the insert slot moved nothing.
  EXPECT_EQ(past.error().message(), "read past end of zone (pos 0x34, len 1000)");
}

// Inline texts of every length up to past two 16-byte blocks, at every
// offset within a word, with and without bytes above ASCII (valid and not) before the NUL
// and after it: the text up to the NUL (lossy where not UTF-8), taken with
// its NUL; none past the image's end. A runtime block takes nothing.
TEST(ZonePrimitives, InlineTextsAtEveryLengthAndOffset) {
  struct Mark {
    const char* name;
    std::string bytes;  // put at `at` within the text
    std::size_t at;
  };
  // Positions 7, 8, 15, 16 and 31 sit on the edges of 8- and 16-byte steps, where a scan working
  // in blocks is most likely to go wrong. Position 99 is beyond every length tried, so it is
  // clamped to the end of the text.
  const Mark marks[] = {{"ascii", "", 0},         {"two-byte letter first", "\xC3\xA9", 0},
                        {"lone byte last", "\xFF", 99}, {"two-byte letter at 7", "\xC3\xA9", 7},
                        {"lone byte at 8", "\xFF", 8},         {"two-byte letter at 15", "\xC3\xA9", 15},
                        {"lone byte at 16", "\xFF", 16},       {"lone byte at 31", "\xFF", 31}};
  for (const Mark& mark : marks)
    for (std::size_t len = 0; len <= 35; ++len)
      for (std::size_t offset = 0; offset < 8; ++offset) {
        std::string text(len, 'a');
        // A text too short to hold the mark stays plain ASCII.
        if (!mark.bytes.empty() && len >= mark.bytes.size()) {
          const std::size_t at = std::min(mark.at, len - mark.bytes.size());
          text.replace(at, mark.bytes.size(), mark.bytes);
        }
        // The padding before the text is not ASCII, so a scan that looks at bytes ahead of the
        // start would give a different result.
        std::vector<std::uint8_t> image(44 + offset, 0x80);
        image.insert(image.end(), text.begin(), text.end());
        image.push_back(0);
        image.insert(image.end(), {0xFF, 0xC3, 0x41, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // after the NUL
        const std::string what = std::string(mark.name) + " len " + std::to_string(len) + " offset " +
                                 std::to_string(offset);
        ZoneReader r(image);
        r.position = 44 + offset;
        zone_push_block(r, 5);
        // Backing store for the converted text; it must outlive the view, which may point into it.
        std::string lossy;
        auto got = zone_read_string_view(r, decode_zone_pointer(0xFFFFFFFFu), lossy);
        ASSERT_TRUE(got) << what << ": " << got.error().to_string();
        ASSERT_TRUE(got->has_value()) << what;
        EXPECT_EQ(std::string(**got), base::utf8_lossy(text)) << what;
        // The position and the block both move by the raw length plus the NUL, even when replacing
        // invalid bytes makes the returned text longer.
        EXPECT_EQ(r.position, 44 + offset + len + 1) << what;
        EXPECT_EQ(r.block_sizes[5], len + 1) << what;

        // The same bytes with no NUL before the image ends.
        std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(44 + offset + len));
        ZoneReader c(cut);
        c.position = 44 + offset;
        auto none = zone_read_string_view(c, decode_zone_pointer(0xFFFFFFFFu), lossy);
        ASSERT_FALSE(none) << what;
        EXPECT_EQ(none.error().message().rfind("unterminated string at ", 0), 0u) << what;

        // In a runtime block the text is read where the image stands, and
        // only the block grows.
        ZoneReader rt(image);
        rt.position = 44 + offset;
        zone_push_block(rt, 2);
        auto runtime = zone_read_string_view(rt, decode_zone_pointer(0xFFFFFFFFu), lossy);
        ASSERT_TRUE(runtime && runtime->has_value()) << what;
        EXPECT_EQ(std::string(**runtime), base::utf8_lossy(text)) << what;
        EXPECT_EQ(rt.position, 44 + offset) << what;
        EXPECT_EQ(rt.block_sizes[2], len + 1) << what;
      }
}

}  // namespace
}  // namespace drelk

namespace drelk {
namespace {

TEST(ArrayCollectors, RecordsAndRanges) {
  std::vector<std::uint8_t> b(168 * 2);
  // Each byte equals its index modulo 256, so an expected value spells out the offsets it was read
  // from: 0x0B0A means bytes 10 and 11, little-endian.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(collect_u16(std::span(b).first(6)), (std::vector<std::uint16_t>{0x0100, 0x0302, 0x0504}));
  // The range is a first element and a count, in elements: {1, 2} skips bytes 0 to 3 and reads two
  // words from byte 4. A range starting past the end gives an empty result, as the next check
  // shows.
  EXPECT_EQ(collect_u32(b, {1, 2}), (std::vector<std::uint32_t>{0x07060504, 0x0B0A0908}));
  EXPECT_TRUE(collect_u32(b, {1000, 2}).empty());
  // Records are 6 bytes, so 13 bytes hold two and the odd last byte is dropped.
  auto six = collect_u32_u16(std::span(b).first(13));
  ASSERT_EQ(six.size(), 2u);
  EXPECT_EQ(six[1].b, 0x0B0A);
  // Levels of detail, 28 bytes apart from 40: a 100-byte slice holds entries 0 and 1.
  auto lods = collect_model_lods(std::span(b).first(100));
  ASSERT_EQ(lods.size(), 2u);
  EXPECT_EQ(lods[1].surf_count, 0x4948);  // bytes 72 and 73
  EXPECT_EQ(lods[1].first_surf, 0x4B4A);
  EXPECT_EQ(collect_model_lods(b, {1, 1}).size(), 1u);
  // 32 bytes per record: the second starts at 32, with its material index at 32 + 24 = 56 = 0x38.
  auto trees = collect_aabb_trees(std::span(b).first(64));
  ASSERT_EQ(trees.size(), 2u);
  EXPECT_EQ(trees[1].material_index, 0x3938);
  EXPECT_EQ(trees[1].first_child_or_partition, 0x3F3E3D3C);
  auto models = collect_world_models(std::span(b).first(56));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].surface_count, 0x3130);
  std::vector<std::uint8_t> text(72, 0);
  // The name field is the first 64 bytes and ends at its first NUL, so "junk" must not appear. The
  // surface flags follow at byte 64.
  std::memcpy(text.data(), "name\0junk", 9);
  text[64] = 7;
  auto mats = collect_clip_materials(text);
  ASSERT_EQ(mats.size(), 1u);
  EXPECT_EQ(mats[0].name, "name");
  EXPECT_EQ(mats[0].surface_flags, 7);
  std::vector<std::uint8_t> constant(32, 0);
  // The name field starts at byte 4 and is 12 bytes wide. It is filled completely here, so the
  // name has to stop at the field's width without a NUL.
  std::memcpy(constant.data() + 4, "twelve bytes and more", 16);
  EXPECT_EQ(collect_material_constants(constant)[0].name, "twelve bytes");
  // 168 bytes per entry, so the 336-byte buffer holds two.
  EXPECT_EQ(collect_light_grid_colours(b).size(), 2u);
  auto raw = collect_raw_structs(std::span(b).first(16), 8, "Flat");
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[1].type_name, "Flat");
  EXPECT_EQ(raw[1].raw[0], 8);
  ZoneReader r(std::span<const std::uint8_t>{});
  r.script_strings = {"a", "b"};
  // Little-endian 16-bit indexes 1 and 9. With two script strings, 9 is out of range and yields an
  // empty string while keeping its place in the result.
  std::vector<std::uint8_t> idx = {1, 0, 9, 0};
  EXPECT_EQ(collect_script_strings(r, idx), (std::vector<std::string>{"b", ""}));
}

TEST(ZoneReader, ZonesReadOnSeveralThreadsAtOnce) {
  testing::drelk::ZoneWriter w;
  std::vector<testing::drelk::AssetEntry> entries(50, {32});
  w.asset_list(entries);
  for (int i = 0; i < 50; ++i) testing::drelk::write_string_table(w, "t" + std::to_string(i), 1, {"x"});
  const auto image = w.image();
  // Sized before the threads start, so each writes only its own element and the vector never
  // reallocates under them. A failed read leaves 0, which the comparison after the joins catches.
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      auto z = drelk_read_zone(image);
      counts[t] = z ? z->assets.size() : 0;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counts, (std::vector<std::size_t>(4, 50)));
}

}  // namespace
}  // namespace drelk

namespace drelk {
namespace {

TEST(ZoneReader, TraceLinesWhenAsked) {
  testing::drelk::ZoneWriter w;
  std::vector<testing::drelk::AssetEntry> entries(8, {14});
  // This entry has no body, so the writes below skip w6.
  entries[6] = {14, testing::drelk::ref(0x10000004)};  // names nothing
  w.asset_list(entries);
  for (int i = 0; i < 7; ++i)
    if (i != 6) testing::drelk::write_game_world_mp(w, "w" + std::to_string(i));
  testing::drelk::write_game_world_mp(w, "w7");
  auto image = w.image();
  ::setenv("DRELK_TRACE", "", 1);
  ::testing::internal::CaptureStderr();
  auto z = drelk_read_zone(image);
  std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("DRELK_TRACE");
  // Asserted only after the capture has ended and the variable is unset: a failing ASSERT returns
  // at once and would otherwise leave both in force for later tests.
  ASSERT_TRUE(z) << z.error().to_string();
  EXPECT_NE(err.find("#   7 GameWorldMp @ 0x"), std::string::npos) << err;
  // The counts are unresolved pointers, then strings: the reference in entry 6 accounts for the 1.
  EXPECT_NE(err.find(" w7 unresolved 1/0 virt 0x"), std::string::npos) << err;
  // A reference that read no record prints no name.
  EXPECT_NE(err.find("#   6 GameWorldMp @ 0x"), std::string::npos);
  // One line per top-level entry, including the one that read no asset.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 8);
}

}  // namespace
}  // namespace drelk
