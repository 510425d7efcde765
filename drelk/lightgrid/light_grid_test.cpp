/*
 * Checks the direction table and the row decoder against rows built by hand. put_row writes the
 * packed form that decode_light_grid reads, and entries numbers its items so that a point shows
 * which entry it took. The cases cover gaps, swapped axes, two-byte heights, too few entries and
 * cut data.
 */
#include "drelk/lightgrid/light_grid.hpp"

#include <gtest/gtest.h>

#include "base/bytes.hpp"

namespace drelk {
namespace {

// Writes one packed row; runs are (columns, heights, z0).
struct Run {
  std::uint8_t c, h;
  std::uint16_t z0;
};
// Mirrors the decoder's layout: a 12-byte header, the runs, then a zero pair as end mark. Rows are
// aligned to 4 because row starts count 4-byte units.
void put_row(base::ByteWriter& w, std::uint16_t col_start, std::uint16_t col_count, std::uint16_t z_start,
             std::uint16_t z_count, std::uint32_t first, std::initializer_list<Run> runs) {
  w.align(4);
  w.u16(col_start).u16(col_count).u16(z_start).u16(z_count).u32(first);
  for (const Run& r : runs) {
    w.u8(r.c).u8(r.h);
    // A gap run has no z0, and z0 takes two bytes once z_count reaches 256.
    if (r.h != 0) {
      if (z_count >= 256) w.u16(r.z0);
      else w.u8(static_cast<std::uint8_t>(r.z0));
    }
  }
  w.u8(0).u8(0);
}

std::vector<LightGridEntry> entries(std::size_t n) {
  std::vector<LightGridEntry> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::uint16_t>(i), 0, 0});
  return out;
}

TEST(LightGridDirections, CubeSurfaceInFixedOrder) {
  const auto& d = light_grid_directions();
  using V = std::array<float, 3>;
  // Computed with the same float steps as the table, since EXPECT_EQ compares exactly.
  const float l1 = 0 * 0.0f + 1 * 0.6666667f - 1.0f, l2 = 2 * 0.6666667f - 1.0f;
  EXPECT_EQ(d[0], (V{-1, -1, -1}));
  EXPECT_EQ(d[3], (V{1, -1, -1}));
  EXPECT_EQ(d[4], (V{-1, l1, -1}));
  EXPECT_EQ(d[15], (V{1, 1, -1}));
  // The two middle layers hold 12 directions, not 16, so they start at 16 and 28 and the top layer
  // at 40.
  EXPECT_EQ(d[16], (V{-1, -1, l1}));
  EXPECT_EQ(d[20], (V{-1, l1, l1}));
  EXPECT_EQ(d[21], (V{1, l1, l1}));
  EXPECT_EQ(d[22], (V{-1, l2, l1}));
  EXPECT_EQ(d[27], (V{1, 1, l1}));
  EXPECT_EQ(d[40], (V{-1, -1, 1}));
  EXPECT_EQ(d[55], (V{1, 1, 1}));
  for (const auto& v : d) EXPECT_FALSE(std::abs(v[0]) < 1 && std::abs(v[1]) < 1 && std::abs(v[2]) < 1);
}

TEST(LightGrid, RowsRunsAndSkippedRows) {
  base::ByteWriter w;
  put_row(w, 5, 4, 10, 20, 0, {{1, 2, 3}, {2, 0, 0}, {1, 1, 0}});
  std::vector<std::uint16_t> starts{0xFFFF, 0};
  auto ents = entries(10);
  auto bytes = w.take();
  LightGridRows g{starts, bytes, ents, 0, 1, {100, 200, 300}};
  auto pts = decode_light_grid(g);
  ASSERT_EQ(pts.size(), 3u);
  // Row 1 (the skipped row still counts): x = 100 + 1.
  EXPECT_EQ(pts[0].coord, (std::array<std::uint32_t, 3>{101, 5, 13}));
  EXPECT_EQ(pts[1].coord, (std::array<std::uint32_t, 3>{101, 5, 14}));
  EXPECT_EQ(pts[2].coord, (std::array<std::uint32_t, 3>{101, 8, 10})) << "the empty run skips two columns";
  EXPECT_EQ(pts[2].entry.colors_index, 2) << "an empty run consumes no entry";

  g.row_axis = 1;
  g.col_axis = 0;
  auto swapped = decode_light_grid(g);
  EXPECT_EQ(swapped[0].coord, (std::array<std::uint32_t, 3>{5, 201, 13}));
  // Both axes are now 1, which the decoder refuses.
  g.col_axis = 1;
  EXPECT_TRUE(decode_light_grid(g).empty());
}

TEST(LightGrid, WideHeightsAndMissingEntries) {
  base::ByteWriter w;
  put_row(w, 0, 6, 0, 300, 0, {{6, 2, 0x0102}});
  std::vector<std::uint16_t> starts{0};
  auto ents = entries(10);
  auto bytes = w.take();
  LightGridRows g{starts, bytes, ents, 0, 1, {0, 0, 0}};
  auto pts = decode_light_grid(g);
  ASSERT_EQ(pts.size(), 10u) << "12 positions asked for, 10 entries";
  EXPECT_EQ(pts[0].coord[2], 0x0102u);
  // Entry 9 is the second height of column 4, as each column takes two entries: 4 * 2 + 1.
  EXPECT_EQ(pts[9].coord, (std::array<std::uint32_t, 3>{0, 4, 0x0103}));
}

TEST(LightGrid, TruncatedDataNeverReadsPastTheEnd) {
  base::ByteWriter w;
  put_row(w, 0, 8, 0, 4, 0, {{2, 2, 1}, {2, 2, 1}});
  auto full = w.take();
  auto ents = entries(16);
  // The second start points to byte 65536, far past the data, so that row must be skipped.
  std::vector<std::uint16_t> starts{0, 0x4000};
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    LightGridRows g{starts, part, ents, 0, 1, {0, 0, 0}};
    auto pts = decode_light_grid(g);
    // Two runs of 2 columns by 2 heights give at most 8 points.
    EXPECT_LE(pts.size(), 8u);
  }
}

}  // namespace
}  // namespace drelk
