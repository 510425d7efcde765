// Opening a fastfile's zone with the read following the inflation: the same
// zone and the same errors as inflating the whole image and then reading it,
// however the inflated bytes arrive.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/reader.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {
using namespace testing::drelk;
using testing::drelk::reference::zone_difference;

GenStruct sound_list(int i) {
  std::vector<GenStruct> heads;
  for (int k = 0; k < 3; ++k) {
    GenStruct file("SoundFile");
    file.u8("type", 2).text("u::streamSnd::dir", "sound/amb").text("u::streamSnd::name", "wind" + std::to_string(k));
    GenStruct alias("snd_alias_t");
    alias.text("aliasName", "amb_" + std::to_string(i)).text("subtitle", "SUB").f32("volMax", 0.5f)
        .point("soundFile", GenData::of_structs({file}));
    heads.push_back(alias);
  }
  GenStruct list("snd_alias_list_t");
  list.text("aliasName", "amb_" + std::to_string(i)).i32("count", 3).point("head", GenData::of_structs(heads));
  return list;
}

// Every asset read through the schema (so the zone borrows from the image),
// texts long enough to lie across the pieces the inflater publishes.
std::vector<std::uint8_t> schema_zone() {
  ZoneWriter w;
  std::vector<AssetEntry> list(40, AssetEntry{7});
  list.resize(80, AssetEntry{22});
  w.asset_list(list);
  for (int i = 0; i < 40; ++i) write_generic_asset(w, {7, sound_list(i)});
  for (int i = 0; i < 40; ++i)
    write_localize_entry(w, "MENU_" + std::to_string(i), std::string(static_cast<std::size_t>(i * 7), 'x') + "end");
  return w.image();
}

// Hand-read kinds beside schema-read ones, an insert slot and a reference
// to it, and script strings.
std::vector<std::uint8_t> mixed_zone() {
  ZoneWriter w;
  w.script_strings({"tag_origin", "j_head"});
  w.asset_list({{31}, {15}, {32}, {22}, {31, kInsert}, {31, ref(0x40000000u | 20)}, {7}});
  std::vector<std::uint8_t> raw(3000, 'r');
  write_raw_file(w, "raw/a", raw);
  write_map_ents(w, "maps/x", build_entity_string({{{"classname", "worldspawn"}}}));
  write_string_table(w, "t.csv", 2, {"a", "b", "c", "d"});
  write_localize_entry(w, "KEY", "value");
  w.insert_slot();
  write_raw_file(w, "raw/b", raw);
  write_generic_asset(w, {7, sound_list(0)});
  return w.image();
}

// The open's outcome against the whole inflation's then the read's: empty
// when equal.
std::string open_difference(std::span<const std::uint8_t> file, std::size_t chunk,
                            std::uint64_t cap = kMaxZoneImageBytes) {
  auto opened = zone_open_in_chunks(file, chunk, cap);
  base::Result<Zone> read = base::fail("not read");
  bool decoding = true;
  if (auto image = drelk_decode_fastfile(file, cap)) {
    decoding = false;
    read = drelk_read_zone(std::move(*image));
  } else {
    read = base::fail(std::move(image).error());
  }
  if (opened.has_value() != read.has_value())
    return opened ? "only the whole read fails: " + read.error().to_string()
                  : "only the open fails: " + opened.error().error.to_string();
  if (!opened) {
    if (opened.error().decoding != decoding) return "stages differ";
    if (opened.error().error.to_string() != read.error().to_string())
      return "errors differ: " + opened.error().error.to_string() + " | " + read.error().to_string();
    return {};
  }
  return zone_difference(*opened, *read);
}

TEST(OpenZone, SameZoneInPiecesOfAnySize) {
  for (const auto& image : {schema_zone(), mixed_zone()}) {
    const auto ff = make_harnak_fastfile(image);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, ZoneStream::kChunk})
      EXPECT_EQ(open_difference(ff, chunk), "") << "pieces of " << chunk;
  }
}

// Cut anywhere, the zone fails or stops as the whole read of the same bytes
// does; a stream cut short fails as its inflation does.
TEST(OpenZone, CutShortImagesAndStreams) {
  const auto image = schema_zone();
  const auto mixed = mixed_zone();
  for (const auto* source : {&image, &mixed}) {
    for (std::size_t k = 0; k < 40; ++k) {
      const std::size_t len = source->size() * k / 40;
      const std::vector<std::uint8_t> cut(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(len));
      EXPECT_EQ(open_difference(make_harnak_fastfile(cut), 13), "") << "image cut at " << len;
    }
  }
  auto ff = make_harnak_fastfile(image);
  for (std::size_t k = 1; k < 20; ++k) {
    const std::vector<std::uint8_t> cut(ff.begin(), ff.begin() + static_cast<std::ptrdiff_t>(ff.size() * k / 20));
    EXPECT_EQ(open_difference(cut, 13), "") << "stream cut at " << cut.size();
  }
}

// The inflation's errors come first even where the zone itself reads whole,
// and the header's are told apart from the read's.
TEST(OpenZone, ErrorsAndTheirStages) {
  const auto image = schema_zone();
  auto bad_check = make_harnak_fastfile(image);
  bad_check.back() ^= 0x55;
  auto opened = drelk_open_zone(bad_check);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().decoding);
  EXPECT_EQ(opened.error().error.message(), "incorrect data check");
  EXPECT_EQ(open_difference(bad_check, 100), "");

  std::vector<std::uint8_t> too_small(59, 0);
  opened = drelk_open_zone(make_harnak_fastfile(too_small));
  ASSERT_FALSE(opened);
  EXPECT_FALSE(opened.error().decoding);
  EXPECT_EQ(opened.error().error.message(), "zone too small");

  opened = drelk_open_zone(std::vector<std::uint8_t>(11, 0));
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().decoding);
  EXPECT_EQ(opened.error().error.message(), "file too small to be a fastfile");

  const std::size_t cap = image.size() / 2;
  EXPECT_EQ(open_difference(make_harnak_fastfile(image), 512, cap), "");
}

// The zone keeps the image its values borrow from: they stay readable after
// everything else of the open is gone, and the zone's storage holds the
// image once, the bytes the inflater wrote.
TEST(OpenZone, ValuesBorrowTheImageTheZoneKeeps) {
  const auto image = schema_zone();
  std::optional<GenericStruct> kept;
  {
    auto zone = zone_open_in_chunks(make_harnak_fastfile(image), 100);
    ASSERT_TRUE(zone) << zone.error().error.to_string();
    ASSERT_TRUE(zone->storage);
    EXPECT_EQ(std::vector<std::uint8_t>(zone->storage->image().begin(), zone->storage->image().end()), image);
    const auto* list = std::get_if<GenericAsset>(&zone->assets.at(zone->top_level.at(3).link.index.value()).value);
    ASSERT_NE(list, nullptr);
    kept = list->value;
  }
  std::vector<std::string> names;
  for (const GenericStruct& head : generic_get_structs(*kept, "head")) {
    const GenericStruct* file = generic_get_struct(head, "soundFile");
    const GenericStruct* u = file ? generic_get_struct(*file, "u") : nullptr;
    const GenericStruct* stream = u ? generic_get_struct(*u, "streamSnd") : nullptr;
    ASSERT_NE(stream, nullptr);
    names.push_back(generic_get_string(*stream, "name").value_or("?"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"wind0", "wind1", "wind2"}));
}

TEST(OpenZone, LoadNamesThePath) {
  auto r = drelk_load_zone("/nonexistent/x.ff");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().decoding);
  EXPECT_EQ(r.error().error.message(), "reading /nonexistent/x.ff");
  const std::string path = ::testing::TempDir() + "open_zone_bad_check.ff";
  auto bad = make_harnak_fastfile(schema_zone());
  bad.back() ^= 0x55;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
  r = drelk_load_zone(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.message(), "decompressing " + path);
  ASSERT_TRUE(r.error().error.cause());
  EXPECT_EQ(r.error().error.cause()->message(), "incorrect data check");
  const auto good = make_harnak_fastfile(mixed_zone());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  r = drelk_load_zone(path);
  ASSERT_TRUE(r) << r.error().error.to_string();
  EXPECT_EQ(r->assets_read, 7u);
}

}  // namespace
}  // namespace drelk
