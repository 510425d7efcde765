#include "reel/video/block_pixels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A plane-sized buffer with random bytes, the block written at an offset
// inside it: the bytes around the block must stay as they were.
struct Canvas {
  std::size_t stride;
  std::vector<std::uint8_t> bytes;
  Canvas(std::mt19937& rng, std::size_t stride) : stride(stride), bytes(stride * 12) {
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  }
  std::uint8_t* block() { return bytes.data() + 2 * stride + 3; }
};

TEST(ReelBlockPixels, VectorWritesEqualThePlainLoops) {
  struct Range {
    const char* name;
    std::int64_t lo, hi;
  };
  // Transform output stays near the byte range; wrapping sums and the full
  // 32-bit range check that only the low byte counts.
  const Range ranges[] = {{"bytes", 0, 255}, {"small signed", -300, 300}, {"full range", INT32_MIN, INT32_MAX}};
  std::mt19937 rng(41);
  for (const Range& range : ranges) {
    std::uniform_int_distribution<std::int64_t> value(range.lo, range.hi);
    for (std::size_t stride : {8u, 11u, 24u, 656u}) {
      for (int round = 0; round < 200; ++round) {
        reel::CoefBlock v;
        for (auto& x : v) x = static_cast<std::int32_t>(value(rng));
        Canvas fast(rng, stride), plain = fast;
        reel::store_block_8x8(fast.block(), stride, v);
        reel::store_block_8x8_plain(plain.block(), stride, v);
        ASSERT_EQ(fast.bytes, plain.bytes) << "store " << range.name << " stride " << stride;
        reel::add_block_8x8(fast.block(), stride, v);
        reel::add_block_8x8_plain(plain.block(), stride, v);
        ASSERT_EQ(fast.bytes, plain.bytes) << "add " << range.name << " stride " << stride;
      }
    }
  }
}

TEST(ReelBlockPixels, TwoColourPatternsEqualThePlainLoop) {
  std::mt19937 rng(43);
  for (std::size_t stride : {8u, 13u, 656u}) {
    for (int round = 0; round < 300; ++round) {
      std::uint8_t rows[8];
      for (auto& r : rows) r = static_cast<std::uint8_t>(rng());
      if (round == 0) std::fill(std::begin(rows), std::end(rows), 0);
      if (round == 1) std::fill(std::begin(rows), std::end(rows), 0xFF);
      const auto c0 = static_cast<std::uint8_t>(rng()), c1 = static_cast<std::uint8_t>(rng());
      Canvas fast(rng, stride), plain = fast;
      reel::two_colour_8x8(fast.block(), stride, rows, c0, c1);
      reel::two_colour_8x8_plain(plain.block(), stride, rows, c0, c1);
      ASSERT_EQ(fast.bytes, plain.bytes) << "stride " << stride << " round " << round;
    }
  }
}

}  // namespace
