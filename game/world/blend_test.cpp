// Keyframe blending of half-float texels and grid records; Sorrel records.
#include "game/world/blend.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drelk/zone/zone.hpp"
#include "game/world/sorrel_records.hpp"

namespace world {
namespace {

// The ties are the telling rows. 65520 lies halfway between 65504, the largest finite half, and
// 65536, so it becomes infinity. 1 + 1/2048 falls between 0x3C00 and 0x3C01 and goes down to the
// even one, while 1 + 3/2048 goes up to 0x3C02.
TEST(Blend, HalfFloatsRoundToNearestEven) {
  struct Row {
    float in;
    std::uint16_t out;
  } const rows[] = {{0.0f, 0x0000},  {-0.0f, 0x8000}, {1.0f, 0x3C00},   {0.5f, 0x3800},
                    {65504.0f, 0x7BFF}, {65520.0f, 0x7C00}, {1e9f, 0x7C00}, {-1e9f, 0xFC00},
                    {5.960464477539063e-8f, 0x0001}, {1.0f + 1.0f / 2048, 0x3C00}, {1.0f + 3.0f / 2048, 0x3C02}};
  for (const Row& r : rows) EXPECT_EQ(float_to_half(r.in), r.out) << r.in;
  EXPECT_TRUE(std::isnan(drelk::half_to_float(float_to_half(std::numeric_limits<float>::quiet_NaN()))));
  std::vector<std::uint16_t> out;
  // These are 1, 0, 2 against 2, 1. At x = 0.25 the results are 0.75 + 0.5 = 1.25 and 0 + 0.25 =
  // 0.25; the third texel has no partner and is dropped.
  const std::vector<std::uint16_t> a = {0x3C00, 0x0000, 0x4000}, b = {0x4000, 0x3C00};
  blend_half_texels(a, b, 0.25f, out);
  ASSERT_EQ(out.size(), 2u);  // the common range
  EXPECT_EQ(drelk::half_to_float(out[0]), 1.25f);
  EXPECT_EQ(drelk::half_to_float(out[1]), 0.25f);
}

// The keys differ on purpose: records pair up by index, not by key, and B's key 9 is lost.
TEST(Blend, GridRecordsKeepTheFirstKey) {
  GridRecord a, b;
  a.key[0] = 7;
  b.key[0] = 9;
  a.values.fill(2);
  b.values.fill(4);
  LightGrid out;
  blend_grid_records(std::vector{a}, std::vector{b}, 0.5f, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.begin()->first[0], 7);
  EXPECT_EQ(out.begin()->second[17], 3.0f);
}

TEST(SorrelRecords, AliasesAndPaneCentres) {
  drelk::ZoneAsset raw{31, drelk::RawFileAsset{"maps/mp/mp_crash_fx.lsc", {1, 2}}};
  auto alias = sorrel_rawfile_alias("mp_crash", raw);
  ASSERT_TRUE(alias);
  EXPECT_EQ(drelk::asset_name(*alias), "maps/mp/sorrel_mp_crash_fx.lsc");
  EXPECT_FALSE(sorrel_rawfile_alias("mp_other", raw));
  // An asset of another kind gets no alias, even with the map's name in its path.
  EXPECT_FALSE(sorrel_rawfile_alias("mp_crash", drelk::ZoneAsset{15, drelk::MapEntsAsset{"maps/mp/mp_crash", ""}}));
  const auto c = glass_pane_centres(
      {GlassPane{.outline = {{0, 0, 0}, {2, 4, 6}}, .material = std::nullopt, .texture_coordinates = {}}, GlassPane{}});
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (std::array<float, 3>{1, 2, 3}));
  // A pane without an outline has its centre at the origin.
  EXPECT_EQ(c[1], (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace world
