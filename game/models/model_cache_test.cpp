#include "game/models/model_cache.hpp"

#include <gtest/gtest.h>

namespace models {
namespace {

TEST(NormalMaps, PixelsFromAlphaAndGreen) {
  struct Case {
    std::uint8_t a, g;
    std::array<std::uint8_t, 4> want;
  } cases[] = {
      {255, 255, {213, 213, 170, 255}},
      {0, 0, {42, 42, 169, 255}},
      {130, 130, {128, 128, 255, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(normal_from_alpha_green(c.a, c.g), c.want) << int(c.a);
}

// One DXT5 block: alpha endpoints and 3-bit indices, then two 5-6-5
// colours (only their green is read) and 2-bit indices.
std::array<std::uint8_t, 16> block(std::uint8_t a0, std::uint8_t a1, std::uint64_t alpha_bits, std::uint16_t c0,
                                   std::uint16_t c1, std::uint32_t colour_bits) {
  std::array<std::uint8_t, 16> b{a0, a1};
  for (int k = 0; k < 6; ++k) b[2 + k] = static_cast<std::uint8_t>(alpha_bits >> (8 * k));
  b[8] = c0 & 0xff, b[9] = c0 >> 8, b[10] = c1 & 0xff, b[11] = c1 >> 8;
  for (int k = 0; k < 4; ++k) b[12 + k] = static_cast<std::uint8_t>(colour_bits >> (8 * k));
  return b;
}

TEST(NormalMaps, BlocksDecodeThroughBothPalettes) {
  // Pixel 0 takes alpha index 0 and green index 0; pixel 1 alpha index 7 and
  // green index 1; the rest index 0.
  const std::uint16_t green_max = 63 << 5, green_zero = 0;
  {
    // a0 > a1: index 7 is (a0 + 6 a1) / 7.
    const auto b = block(255, 0, std::uint64_t{7} << 3, green_max, green_zero, 1u << 2);
    const auto out = decode_dxt5_normal(b, 4, 4);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 64u);
    const auto p0 = normal_from_alpha_green(255, 255), p1 = normal_from_alpha_green(255 / 7, 0);
    EXPECT_TRUE(std::equal(p0.begin(), p0.end(), out->begin()));
    EXPECT_TRUE(std::equal(p1.begin(), p1.end(), out->begin() + 4));
  }
  {
    // a0 <= a1: index 7 is 255, index 6 is 0.
    const auto b = block(10, 20, (std::uint64_t{7} << 3) | (std::uint64_t{6} << 6), green_zero, green_max, 1u << 2);
    const auto out = decode_dxt5_normal(b, 4, 4);
    ASSERT_TRUE(out);
    const auto p1 = normal_from_alpha_green(255, 255), p2 = normal_from_alpha_green(0, 0);
    EXPECT_TRUE(std::equal(p1.begin(), p1.end(), out->begin() + 4));
    EXPECT_TRUE(std::equal(p2.begin(), p2.end(), out->begin() + 8));
  }
}

TEST(NormalMaps, SizesThatAreNoBlocksAreRefused) {
  const std::vector<std::uint8_t> one(16, 0), none;
  EXPECT_FALSE(decode_dxt5_normal(one, 6, 4));
  EXPECT_FALSE(decode_dxt5_normal(one, 4, 2));
  EXPECT_FALSE(decode_dxt5_normal(one, 8, 4));  // two blocks named, one there
  EXPECT_FALSE(decode_dxt5_normal(none, 0, 0));
  EXPECT_TRUE(decode_dxt5_normal(one, 4, 4));
}

}  // namespace
}  // namespace models
