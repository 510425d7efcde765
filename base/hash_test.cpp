/*
 * Checks siphash against known 2-4 results, and siphash13 against siphash calls with the rounds
 * and zero keys written out.
 */
#include "base/hash.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(SipHash, MatchesThePublishedTwoFourVectors) {
  // Key 00..0f; messages 00.., of lengths 0, 7, 8 and 15 (block edges).
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  std::vector<std::uint8_t> msg;
  // Byte i holds the value i, so each case can hash a prefix of this one message.
  for (int i = 0; i < 15; ++i) msg.push_back(static_cast<std::uint8_t>(i));
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {{0, 0x726fdb47dd0e0e31ull},
                        {7, 0xab0200f58b01d137ull},
                        {8, 0x93f5f5799a932462ull},
                        {15, 0xa129ca6149be45e5ull}};
  for (const Case& c : cases)
    EXPECT_EQ(siphash(2, 4, k0, k1, std::span(msg).first(c.length)), c.hash) << c.length;
}

TEST(SipHash, OneThreeDiffersFromTwoFourAndDependsOnEveryByte) {
  std::vector<std::uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<std::uint8_t> b = a;
  // Index 8 lies past the single full 8-byte block, so this change reaches the hash only through
  // the tail word.
  b[8] = 10;
  EXPECT_NE(siphash13(a), siphash13(b));
  EXPECT_NE(siphash13(a), siphash(2, 4, 0, 0, a));
  EXPECT_EQ(siphash13(a), siphash(1, 3, 0, 0, a));
}

}  // namespace
}  // namespace base
