/*
 * Checks the light bake format by encoding small pages and grids, decoding them again and
 * comparing values, and by writing raw files byte by byte so that the layout itself is pinned. The
 * tests share one stamp and one sample page, and the decoder has to be handed the stamp the bytes
 * were made with. Further tests cover the quantiser and residual coder directly, the choice of
 * bake folder from the environment, and a round trip through the disk. The tests that touch the
 * disk work in their own folder under the system's temporary directory, clearing it before and
 * after.
 */
#include "game/light_bin/cache.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "drelk/zone/zone.hpp"
#include "game/world/blend.hpp"
#include "testing/scoped_env.hpp"

namespace light_bin {
namespace {

// The first number is the source size, stored at byte 8; the second follows at byte 16. The
// refusal cases below change one or the other by one.
constexpr std::pair<std::uint64_t, std::uint64_t> kStamp{1234, 99};

// A 3 x 2 page whose values cover the colour and direction ranges.
std::vector<std::uint16_t> sample_halves() {
  // Two layers of 3 x 2 texels with four halves each: 48 values, layer 0 complete before layer 1.
  std::vector<std::uint16_t> h(3 * 2 * 8);
  for (std::size_t i = 0; i < 6; ++i)
    for (int layer = 0; layer < 2; ++layer)
      for (int c = 0; c < 4; ++c) {
        // Channels 0 to 2 are colours from 0 to 0.5 * (5 + 2 + 1) = 4. Channel 3 is a direction
        // from -1 at texel 0 to 1 at texel 5, so both ends of its range are coded.
        const float v = c < 3 ? 0.5f * float(i + c + layer) : -1.0f + 0.4f * float(i);
        h[(layer * 6 + i) * 4 + c] = world::float_to_half(v);
      }
  return h;
}

TEST(LightBin, EncodedPagesAndGridDecodeToTheQuantisedValues) {
  const auto halves = sample_halves();
  // The second page has no texels. It must keep its place in the list and decode as an empty
  // entry, or later page numbers would shift.
  const std::vector<PageOut> pages = {{3, 2, halves}, {}};
  GridOut g;
  g.cell = {4100, 4097, 2050};
  for (int k = 0; k < 18; ++k) g.colours[k] = 0.25f * float(k);
  const auto bytes = light_bin_encode(kStamp, pages, std::vector<GridOut>{g});
  auto baked = light_bin_decode(bytes, kStamp.first, kStamp.second, false);
  ASSERT_TRUE(baked);
  ASSERT_EQ(baked->pages.size(), 2u);
  ASSERT_TRUE(baked->pages[0]);
  EXPECT_FALSE(baked->pages[1]);
  for (std::size_t i = 0; i < halves.size(); ++i) {
    // Texels come back as halves in the input's order, so one index serves both sides.
    const float want = drelk::half_to_float(halves[i]), got = drelk::half_to_float(baked->pages[0]->texels[i]);
    // The 255 steps over -1..1 are 2/255 wide, so rounding costs a direction at most 1/255. The
    // colour tolerance grows with the value: 0.08 at 4, and a flat 0.02 up to 1.
    const bool direction = i % 4 == 3;
    // 11-bit colour codes over 0..24 on a 2.2 curve; 8-bit directions.
    EXPECT_NEAR(got, want, direction ? 1.0f / 255.0f : 0.02f * std::max(want, 1.0f)) << i;
  }
  ASSERT_EQ(baked->grid.size(), 1u);
  EXPECT_EQ(baked->grid[0].position, (std::array<float, 3>{4100, 4097, 2050}));
  EXPECT_FLOAT_EQ(baked->grid[0].colours[17], 4.25f);
}

// A file of no pages and the given grid records, each a position of three
// words (f32 or i32) and colours k/4 for k = 0..17.
template <typename Word>
std::vector<std::uint8_t> grid_file(const std::vector<std::array<Word, 3>>& positions) {
  base::ByteWriter w;
  w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("TWRB"), 4));
  // Header order: magic, version 2, the two stamp numbers, the page count 0, then the grid count,
  // which follows directly because there are no pages.
  w.u32(2).u64(kStamp.first).u64(kStamp.second).u32(0).u32(static_cast<std::uint32_t>(positions.size()));
  for (const auto& p : positions) {
    for (Word v : p) {
      if constexpr (std::is_same_v<Word, float>) w.f32(v);
      else w.i32(v);
    }
    for (int k = 0; k < 18; ++k) w.u16(world::float_to_half(0.25f * float(k)));
  }
  return w.take();
}

// Grid records hold their position as three f32; a bake written before,
// with three i32 cell numbers, reads the same.
TEST(LightBin, GridPositionsAreThreeFloatsAndEarlierCellNumbersStillRead) {
  // Both forms carry version 2, so the version number cannot tell them apart and the decoder has
  // to go by the words. The all-zero position has the same bytes in either form.
  const std::vector<std::array<float, 3>> want = {{4100, 4097, 2050}, {0, 12, 7}, {0, 0, 0}};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"three f32", grid_file<float>(want)},
      {"three i32 of an earlier bake", grid_file<std::int32_t>({{4100, 4097, 2050}, {0, 12, 7}, {0, 0, 0}})},
  };
  for (const auto& c : cases) {
    auto baked = light_bin_decode(c.bytes, kStamp.first, kStamp.second, false);
    ASSERT_TRUE(baked) << c.what;
    ASSERT_EQ(baked->grid.size(), want.size()) << c.what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(baked->grid[i].position, want[i]) << c.what << ", point " << i;
      EXPECT_FLOAT_EQ(baked->grid[i].colours[17], 4.25f) << c.what << ", point " << i;
    }
  }
  // A damaged file's positions still convert to cells.
  GridPoint odd;
  // NaN and negatives become cell 0, and a huge value stops at 16777216 (2 to the 24th), so the
  // conversion to an unsigned integer never sees a value out of range.
  odd.position = {NAN, -5.0f, 1e30f};
  EXPECT_EQ(grid_point_cell(odd), (std::array<std::uint32_t, 3>{0, 0, 16777216}));
  odd.position = {4100.0f, 12.0f, 7.0f};
  EXPECT_EQ(grid_point_cell(odd), (std::array<std::uint32_t, 3>{4100, 12, 7}));
  // The writer stores the f32 form: the record's first word is 4100.0's bits.
  GridOut g;
  g.cell = {4100, 4097, 2050};
  for (int k = 0; k < 18; ++k) g.colours[k] = 0.25f * float(k);
  const auto bytes = light_bin_encode(kStamp, {}, std::vector<GridOut>{g});
  // The header takes 4 + 4 + 8 + 8 + 4 + 4 = 32 bytes; one record takes 3 words and 18 halves, 12
  // + 36 = 48.
  ASSERT_EQ(bytes.size(), 32u + 48u);
  EXPECT_EQ(base::load_le<std::uint32_t>(bytes.data() + 32), std::bit_cast<std::uint32_t>(4100.0f));
  EXPECT_EQ(bytes, grid_file<float>({{4100, 4097, 2050}}));
}

// Each faulty case damages one thing in a file that decodes when whole, so a refusal can be traced
// to that change.
TEST(LightBin, FaultyContentIsRefused) {
  const auto halves = sample_halves();
  const std::vector<PageOut> pages = {{3, 2, halves}};
  const auto good = light_bin_encode(kStamp, pages, {});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool accepted;
  };
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  // Overwrites four bytes at an offset: 4 is the version, 8 the low word of the source size, 24
  // the page count and 28 the first page's width.
  auto with = [&](std::size_t at, std::uint32_t v) {
    auto b = good;
    std::memcpy(b.data() + at, &v, 4);  // little-endian machine
    return b;
  };
  auto trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3});
  // With no grid records the last four bytes are the grid count, so cutting them leaves the pages
  // whole. The oversized counts must be refused against the bytes at hand. Bytes after the grid
  // are ignored.
  const Case cases[] = {
      {"whole", good, true},
      {"trailing bytes after the grid", trailing, true},
      {"no grid count", cut(good.size() - 4), false},
      {"cut inside a plane", cut(40), false},
      {"bad magic", with(0, 0x42525758), false},
      {"version 3", with(4, 3), false},
      {"another source size", with(8, 1235), false},
      {"a page count the data cannot hold", with(24, 0x10000000), false},
      {"a page size the data cannot hold", with(28, 0x40000), false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(light_bin_decode(c.bytes, kStamp.first, kStamp.second, false).has_value(), c.accepted) << c.what;
  // The last argument decides whether a differing second stamp number matters: 98 against the
  // stored 99 fails with false and passes with true.
  EXPECT_FALSE(light_bin_decode(good, kStamp.first, 98, false));
  EXPECT_TRUE(light_bin_decode(good, kStamp.first, 98, true));  // a shipped bake survives a new stamp
}

TEST(LightBin, EmptyPageTakesEightBytesWhateverItsHeight) {
  base::ByteWriter w;
  w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("TWRB"), 4));
  // One page of width 0 and height 5, then a grid count of 0. If the height made the decoder
  // expect texel data, it would run past the end of the file.
  w.u32(2).u64(kStamp.first).u64(kStamp.second).u32(1).u32(0).u32(5).u32(0);
  auto baked = light_bin_decode(w.take(), kStamp.first, kStamp.second, false);
  ASSERT_TRUE(baked);
  ASSERT_EQ(baked->pages.size(), 1u);
  EXPECT_FALSE(baked->pages[0]);
  EXPECT_TRUE(baked->grid.empty());
}

TEST(LightBin, QuantisationAndResiduals) {
  using world::float_to_half;
  const std::vector<std::uint16_t> h = {float_to_half(0), float_to_half(0), float_to_half(0), float_to_half(-1),
                                        float_to_half(24), float_to_half(30), float_to_half(INFINITY), float_to_half(1)};
  // Two texels of layer 0 only (W = 2, H = 1 needs 16 halves: pad layer 1).
  std::vector<std::uint16_t> page = h;
  // The quantiser takes page, layer, channel, width and height. Texel 0 holds 0, 0, 0, -1 and
  // texel 1 holds 24, 30, infinity, 1.
  page.resize(16, 0);
  const auto red = light_plane_quantize(page, 0, 0, 2, 1);
  // Colour codes run from 0 to 2047, with 24 at the top; infinity in channel 2 clamps to the same
  // top code. Directions map -1 to 0 and 1 to 255.
  EXPECT_EQ(red, (std::vector<std::int32_t>{0, 2047}));
  EXPECT_EQ(light_plane_quantize(page, 0, 2, 2, 1), (std::vector<std::int32_t>{0, 2047}));
  EXPECT_EQ(light_plane_quantize(page, 0, 3, 2, 1), (std::vector<std::int32_t>{0, 255}));
  // A value that is not a number codes as 0 in a colour and in a direction.
  std::vector<std::uint16_t> nan_page(16, float_to_half(0.5f));
  for (int c = 0; c < 4; ++c) nan_page[c] = float_to_half(NAN);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(light_plane_quantize(nan_page, 0, c, 2, 1)[0], 0) << "channel " << c;
  // A constant plane: only the first texel carries a residual.
  const std::vector<std::int32_t> flat(6, 7);
  // Signed differences are folded into unsigned ones: 7 becomes 14 and -1 becomes 1. The fourth
  // value starts the second row and is 0 too, so a row start is predicted from the row above and
  // not from zero.
  EXPECT_EQ(light_plane_residuals(flat, 3), (std::vector<std::uint16_t>{14, 0, 0, 0, 0, 0}));
  EXPECT_EQ(light_plane_residuals(std::vector<std::int32_t>{0, -1}, 2), (std::vector<std::uint16_t>{0, 1}));
}

TEST(BakeFolders, ProfilesAndCacheFolders) {
  const auto tmp = std::filesystem::temp_directory_path() / "tarnwick_bake_folders_test";
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp / "tarnwick");
  // Points the default bake location into the test's folder for the length of the test.
  testing::ScopedEnv local("LOCALAPPDATA", tmp.c_str());
  struct Case {
    const char* value;
    std::optional<std::string> profile;
  };
  // A null value stands for an unset variable. Of these values just the last names a profile, and
  // it comes back in lower case.
  const Case cases[] = {{nullptr, std::nullopt}, {" Bold ", std::nullopt}, {"DEFAULT", std::nullopt}, {"", std::nullopt},
                        {"Modern", "modern"}};
  for (const auto& c : cases) {
    testing::ScopedEnv p("TARNWICK_BAKE_PROFILE", c.value);
    EXPECT_EQ(bake_profile_from_env(), c.profile) << (c.value ? c.value : "unset");
  }
  EXPECT_EQ(variant_folder_name(std::string("modern")), "v2-modern");
  EXPECT_EQ(light_bin_path("mp_x", std::nullopt), tmp / "tarnwick" / "bake" / "mp_x" / "v2");
  // Map and profile names become path parts, so a name that would step out of its folder or add a
  // level gives no path.
  EXPECT_FALSE(light_bin_path("../etc", std::nullopt));
  EXPECT_FALSE(light_bin_path("mp_x", std::string("a/b")));
  {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next call reads it. The spaces and the newline around the path must be trimmed.
    std::ofstream(tmp / "tarnwick" / "bake_dir.txt") << "  " << (tmp / "elsewhere").string() << "  \n";
  }
  EXPECT_EQ(bake_cache_dir(), tmp / "elsewhere");
  // The redirected folder does not exist yet: it is still returned as the cache folder, and the
  // search in it finds nothing without failing.
  EXPECT_FALSE(bake_dir_has_light_bin(tmp / "elsewhere"));
  std::filesystem::create_directories(tmp / "elsewhere" / "mp_x" / "v2-modern");
  std::ofstream(tmp / "elsewhere" / "mp_x" / "v2-modern" / "light.bin") << "x";
  EXPECT_FALSE(bake_dir_has_light_bin(tmp / "elsewhere"));  // only under a profile
  std::filesystem::create_directories(tmp / "elsewhere" / "mp_x" / "v2");
  // One byte of content is enough, so the search tests for the file's presence and does not decode
  // it.
  std::ofstream(tmp / "elsewhere" / "mp_x" / "v2" / "light.bin") << "x";
  EXPECT_TRUE(bake_dir_has_light_bin(tmp / "elsewhere"));
  EXPECT_FALSE(bake_dir_has_light_bin(std::nullopt));
  std::filesystem::remove_all(tmp);
}

TEST(LightBin, WrittenFileReadsBack) {
  const auto tmp = std::filesystem::temp_directory_path() / "tarnwick_light_bin_write_test";
  std::filesystem::remove_all(tmp);
  const auto halves = sample_halves();
  const std::vector<PageOut> pages = {{3, 2, halves}};
  // The target folders do not exist at this point, so the writer has to create them.
  ASSERT_TRUE(light_bin_write(tmp / "map" / "v2", light_bin_encode(kStamp, pages, {})));
  EXPECT_FALSE(std::filesystem::exists(tmp / "map" / "v2" / "light.bin.tmp"));
  auto baked = light_bin_read(tmp / "map" / "v2", kStamp.first, kStamp.second);
  ASSERT_TRUE(baked);
  EXPECT_EQ(baked->pages.size(), 1u);
  EXPECT_FALSE(light_bin_read(tmp / "map" / "v2", kStamp.first, kStamp.second + 1));
  std::filesystem::remove_all(tmp);
}

}  // namespace
}  // namespace light_bin
