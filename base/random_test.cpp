/*
 * Checks the ChaCha block function against a known vector, the generator built on it for
 * repeatability and ranges, and lowbias32 against fixed values.
 */
#include "base/random.hpp"

#include <array>
#include <set>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ChaCha, BlockFunctionMatchesThePublishedVector) {
  // The 20-round block of the published ChaCha test vector (key 00..1f,
  // block counter 1, nonce 00000009 0000004a 00000000).
  std::array<std::uint32_t, 16> in{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x03020100, 0x07060504,
                                   0x0b0a0908, 0x0f0e0d0c, 0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c,
                                   0x00000001, 0x09000000, 0x4a000000, 0x00000000};
  const std::array<std::uint32_t, 16> want{0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3, 0xc7f4d1c7, 0x0368c033,
                                           0x9aaa2204, 0x4e6cd4c3, 0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                                           0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  // The generator asks for 12 rounds, but both counts run through the same loop, so this also
  // covers the rounds it uses.
  EXPECT_EQ(chacha_block(in, 20), want);
}

TEST(ChaCha, SeededStreamsRepeatAndDiffer) {
  ChaCha12Rng a(2), b(2), c(3);
  EXPECT_EQ(a.key(), b.key());
  EXPECT_NE(a.key(), c.key());
  bool differ = false;
  // Forty words take three blocks of 16, so the counter's step is tested as well.
  for (int i = 0; i < 40; ++i) {  // across block boundaries
    const std::uint32_t x = a.next_u32();
    EXPECT_EQ(x, b.next_u32());
    differ = differ || x != c.next_u32();
  }
  EXPECT_TRUE(differ);
  // The first key word: one expansion step from the seed.
  std::uint64_t s = 2;
  // Argument s is advanced in place, and its first output must be key word 0.
  EXPECT_EQ(ChaCha12Rng(2).key()[0], pcg32_expand_step(s));
}

TEST(ChaCha, UniformIndexStaysInRange) {
  ChaCha12Rng r(1);
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t v = r.uniform_index(5, 12);
    ASSERT_GE(v, 5u);
    ASSERT_LT(v, 12u);
    seen.insert(v);
  }
  // The range [5, 12) holds seven values, 5 to 11, and all must turn up; the fixed seed makes the
  // outcome the same on every run.
  EXPECT_EQ(seen.size(), 7u);
  // An empty range and a reversed one both return the lower bound argument.
  EXPECT_EQ(r.uniform_index(4, 4), 4u);
  EXPECT_EQ(r.uniform_index(9, 3), 9u);
  for (int i = 0; i < 100; ++i) {
    const float f = r.uniform_float();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

TEST(Lowbias32, KnownValues) {
  // Zero stays zero through every shift, xor and multiplication; the static_assert also shows that
  // the function works at compile time.
  static_assert(lowbias32(0) == 0);
  EXPECT_EQ(lowbias32(1), 0x688990c0u);
  EXPECT_EQ(lowbias32(0x12345678u), 0xf5e71c96u);
}

}  // namespace
}  // namespace base
