#include "reel/video/coefficients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "reel/tables/tables.hpp"
#include "testing/reel/bit_writer.hpp"
#include "testing/reel/video_writer.hpp"

namespace {

using testing::reel_enc::BitWriter;

TEST(ReelCoefficients, ScanOrderAndBaseMatrices) {
  const std::uint8_t scan[64] = {0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15,
                                 20, 21, 28, 29, 22, 23, 30, 31, 16, 17, 24, 25, 32, 33, 40, 41,
                                 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59, 18, 19, 26, 27,
                                 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63};
  for (int i = 0; i < 64; ++i) EXPECT_EQ(reel::tables::kCoefficientScan[i], scan[i]);
}

TEST(ReelCoefficients, DequantisationMatricesBeginAsExpected) {
  const auto intra = reel::dequant_matrices(reel::tables::kIntraBase);
  const auto inter = reel::dequant_matrices(reel::tables::kInterBase);
  const std::int32_t intra0[8] = {65536, 90901, 124989, 173365, 85627, 91511, 192998, 160332};
  const std::int32_t inter0[8] = {65536, 96582, 107945, 149724, 90979, 86695, 148460, 133610};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(intra[0][i], intra0[i]) << i;
    EXPECT_EQ(inter[0][i], inter0[i]) << i;
  }
  // The ratios scale the whole matrix: quantiser 15 is 44 times quantiser 0.
  EXPECT_EQ(intra[15][0], 65536 * 44);
  EXPECT_EQ(inter[3][0], 65536 * 2);
}

TEST(ReelCoefficients, IntraDcAloneFillsTheBlock) {
  const auto intra = reel::dequant_matrices(reel::tables::kIntraBase);
  reel::CoefBlock block{};
  block[0] = 1024;
  reel::IndexList none;
  reel::dequantise(block, intra, 0, none);
  EXPECT_EQ(block[0], 32768);
  reel::inverse_dct_8x8(block);
  for (std::int32_t v : block) EXPECT_EQ(v, 128);
}

// The transform against the real-valued 2-D inverse it approximates: input
// k along an axis carries the basis cos((2n+1)k pi/16) / cos(k pi/16).
double reference_pixel(const reel::CoefBlock& in, int x, int y) {
  auto basis = [](int k, int n) {
    return k == 0 ? 1.0 : std::cos((2 * n + 1) * k * std::numbers::pi / 16) / std::cos(k * std::numbers::pi / 16);
  };
  double acc = 0;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) acc += in[v * 8 + u] * basis(u, x) * basis(v, y);
  return acc / 256.0;
}

TEST(ReelCoefficients, InverseTransformMatchesTheRealTransform) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    reel::CoefBlock in{};
    const int nonzero = 1 + round % 20;
    for (int k = 0; k < nonzero; ++k) in[rng() % 64] = static_cast<std::int32_t>(rng() % 20001) - 10000;
    reel::CoefBlock out = in;
    reel::inverse_dct_8x8(out);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_NEAR(out[y * 8 + x], reference_pixel(in, x, y), 1.5) << round;
  }
}

TEST(ReelCoefficients, InverseTransformWrapsLikeThirtyTwoBitIntegers) {
  reel::CoefBlock block{};
  block[0] = 0x7FFFFFFF;
  block[8] = 0x7FFFFFFF;
  reel::inverse_dct_8x8(block);  // defined, no trap: the sums wrap
  SUCCEED();
}

// The vector transform equals the plain one on every kind of block,
// including the columns the plain pass shortcuts and sums that wrap.
TEST(ReelCoefficients, InverseTransformPathsAgree) {
  struct Case {
    const char* name;
    std::int32_t (*value)(std::mt19937&, int position);
  };
  const Case cases[] = {
      {"dc only", [](std::mt19937& g, int pos) { return pos == 0 ? static_cast<std::int32_t>(g() % 65536) - 32768 : 0; }},
      {"sparse", [](std::mt19937& g, int) { return g() % 8 == 0 ? static_cast<std::int32_t>(g() % 20001) - 10000 : 0; }},
      {"first row only", [](std::mt19937& g, int pos) { return pos < 8 ? static_cast<std::int32_t>(g() % 4001) - 2000 : 0; }},
      {"first column only",
       [](std::mt19937& g, int pos) { return pos % 8 == 0 ? static_cast<std::int32_t>(g() % 4001) - 2000 : 0; }},
      {"dense", [](std::mt19937& g, int) { return static_cast<std::int32_t>(g() % 4097) - 2048; }},
      {"full range, wrapping", [](std::mt19937& g, int) { return static_cast<std::int32_t>(g()); }},
  };
  std::mt19937 rng(29);
  for (const Case& c : cases) {
    for (int round = 0; round < 500; ++round) {
      reel::CoefBlock in{};
      for (int pos = 0; pos < 64; ++pos) in[pos] = c.value(rng, pos);
      reel::CoefBlock fast = in, plain = in;
      reel::inverse_dct_8x8(fast);
      reel::inverse_dct_8x8_plain(plain);
      ASSERT_EQ(fast, plain) << c.name << " round " << round;
    }
  }
}

// Random streams of several bit densities and lengths (short ones run past
// the end, where bits read as zero), read from a random start: the word
// readers leave exactly what the one-bit-at-a-time readers leave.
TEST(ReelCoefficients, WordReadersMatchThePlainReadersOnRandomStreams) {
  struct Density {
    const char* name;
    unsigned one_in_256;  // chance of a one bit, in 256ths
  };
  const Density densities[] = {{"even", 128}, {"sparse ones", 24}, {"dense ones", 232}, {"nearly all zero", 3}};
  std::mt19937 rng(41);
  for (const Density& d : densities) {
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> bytes(rng() % 2 == 0 ? rng() % 12 : 12 + rng() % 200);
      for (auto& b : bytes) {
        unsigned v = 0;
        for (int i = 0; i < 8; ++i) v |= (rng() % 256 < d.one_in_256 ? 1u : 0u) << i;
        b = static_cast<std::uint8_t>(v);
      }
      const std::uint64_t start = bytes.empty() ? 0 : rng() % (bytes.size() * 8);
      const std::string where = std::string(d.name) + " round " + std::to_string(round);

      reel::BitReader fast_r(bytes), plain_r(bytes);
      fast_r.set_position(start);
      plain_r.set_position(start);
      reel::CoefBlock fast{}, plain{};
      fast[0] = plain[0] = 17;
      reel::IndexList fast_list, plain_list;
      const auto fq = reel::ac_from_bits(fast_r, fast, fast_list);
      const auto pq = reel::ac_from_bits_plain(plain_r, plain, plain_list);
      ASSERT_EQ(fq.has_value(), pq.has_value()) << where;
      if (fq)
        ASSERT_EQ(*fq, *pq) << where;
      else
        ASSERT_EQ(fq.error().message(), pq.error().message()) << where;
      ASSERT_EQ(fast, plain) << where;
      ASSERT_EQ(fast_list.count, plain_list.count) << where;
      ASSERT_EQ(fast_list.items, plain_list.items) << where;
      ASSERT_EQ(fast_r.position(), plain_r.position()) << where;

      const unsigned budget = rng() % 128;
      fast_r.set_position(start);
      plain_r.set_position(start);
      reel::CoefBlock fast_res{}, plain_res{};
      reel::residue_from_bits(fast_r, fast_res, budget);
      reel::residue_from_bits_plain(plain_r, plain_res, budget);
      ASSERT_EQ(fast_res, plain_res) << where << " budget " << budget;
      ASSERT_EQ(fast_r.position(), plain_r.position()) << where << " budget " << budget;
    }
  }
}

struct AcCase {
  const char* name;
  std::vector<std::pair<int, std::int32_t>> coefs;  // scan index, value
};

TEST(ReelCoefficients, AcCoefficientsRoundTrip) {
  std::vector<AcCase> cases = {
      {"dc only", {}},
      {"plane zero", {{1, 1}, {5, -1}, {63, 1}}},
      {"first groups", {{4, 3}, {7, -2}, {8, 9}, {23, 1}}},
      {"last group", {{44, -100}, {60, 7}, {63, -1}}},
      {"large", {{1, 32767}, {2, -16384}, {30, 5}}},
  };
  std::mt19937 rng(11);
  for (int r = 0; r < 40; ++r) {
    AcCase c{"random", {}};
    const int n = 1 + static_cast<int>(rng() % 63);
    for (int k = 0; k < n; ++k) {
      const int mag = static_cast<int>(rng() % (1u << (rng() % 12)));
      c.coefs.emplace_back(1 + static_cast<int>(rng() % 63), rng() & 1 ? mag : -mag);
    }
    cases.push_back(c);
  }
  for (const AcCase& c : cases) {
    testing::reel_enc::Coeffs coeffs;
    coeffs.q = 9;
    for (auto [idx, v] : c.coefs) coeffs.ac[idx] = v;
    BitWriter ac;
    testing::reel_enc::write_ac_bits(ac, coeffs);
    reel::BitReader r(ac.bytes());
    reel::CoefBlock block{};
    reel::IndexList indices;
    auto q = reel::ac_from_bits(r, block, indices);
    ASSERT_TRUE(q) << c.name;
    EXPECT_EQ(*q, 9u) << c.name;
    EXPECT_EQ(r.position(), ac.size_bits()) << c.name;
    unsigned nonzero = 0;
    for (int i = 1; i < 64; ++i) {
      EXPECT_EQ(block[reel::tables::kCoefficientScan[i]], coeffs.ac[i]) << c.name << " " << i;
      nonzero += coeffs.ac[i] != 0;
    }
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(indices.count, nonzero) << c.name;
  }
}

TEST(ReelCoefficients, NoPlanesReadsOnlyTheQuantiser) {
  BitWriter w;
  w.put(0, 4);
  w.put(13, 4);
  reel::BitReader r(w.bytes());
  reel::CoefBlock block{};
  block[0] = 77;
  reel::IndexList indices;
  auto q = reel::ac_from_bits(r, block, indices);
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, 13u);
  EXPECT_EQ(r.position(), 8u);
  EXPECT_EQ(block[0], 77);
  EXPECT_EQ(indices.count, 0u);
}

TEST(ReelCoefficients, PlaneZeroCoefficientCostsOneSignBit) {
  // One plane; group (4, mode 0) off, (24) off, (44) off; single 1 on with a
  // negative sign; 2 and 3 off.
  BitWriter w;
  w.put(1, 4);
  w.bit(false);
  w.bit(false);
  w.bit(false);
  w.bit(true);
  w.bit(true);  // sign: -1
  w.bit(false);
  w.bit(false);
  w.put(0, 4);
  reel::BitReader r(w.bytes());
  reel::CoefBlock block{};
  reel::IndexList indices;
  ASSERT_TRUE(reel::ac_from_bits(r, block, indices));
  EXPECT_EQ(block[1], -1);
  EXPECT_EQ(r.position(), w.size_bits());
}

TEST(ReelResidue, RoundTrip) {
  std::mt19937 rng(5);
  std::vector<std::array<std::int32_t, 64>> cases;
  cases.push_back({});
  std::array<std::int32_t, 64> big{};
  big[0] = -255;
  big[63] = 128;
  cases.push_back(big);
  for (int r = 0; r < 40; ++r) {
    std::array<std::int32_t, 64> res{};
    unsigned spends = 0;
    for (int k = 0; k < 30; ++k) {
      const int c = static_cast<int>(rng() % 64);
      if (res[c] != 0) continue;
      const int mag = 1 + static_cast<int>(rng() % (1u << (1 + rng() % 8)));
      if (mag > 255 || spends + std::popcount(static_cast<unsigned>(mag)) > 128) continue;
      spends += std::popcount(static_cast<unsigned>(mag));
      res[c] = rng() & 1 ? mag : -mag;
    }
    cases.push_back(res);
  }
  for (const auto& res : cases) {
    BitWriter w;
    testing::reel_enc::write_residue_bits(w, res);
    reel::BitReader r(w.bytes());
    const unsigned budget = r.bits(7);
    reel::CoefBlock block{};
    reel::residue_from_bits(r, block, budget);
    EXPECT_EQ(r.position(), w.size_bits());
    for (int c = 0; c < 64; ++c) EXPECT_EQ(block[reel::tables::kCoefficientScan[c]], res[c]) << c;
  }
}

TEST(ReelResidue, ZeroBudgetPlacesExactlyOneValue) {
  // Mask 2^7 = 128; group (0, mode 2) on, first of its four placed at once.
  BitWriter w;
  w.put(7, 3);
  w.bit(false);  // (4, 0)
  w.bit(false);  // (24, 0)
  w.bit(false);  // (44, 0)
  w.bit(true);   // (0, 2)
  w.bit(false);  // coefficient 0 is placed
  w.bit(false);  // positive
  w.bit(false);  // would be coefficient 1, never read
  reel::BitReader r(w.bytes());
  reel::CoefBlock block{};
  reel::residue_from_bits(r, block, 0);
  EXPECT_EQ(block[0], 128);
  EXPECT_EQ(r.position(), 3u + 6u);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(block[i], 0);
}

TEST(ReelResidue, RefinementMovesAwayFromZero) {
  std::array<std::int32_t, 64> res{};
  res[0] = -3;  // placed as -2, refined by 1 away from zero
  res[1] = 3;
  BitWriter w;
  testing::reel_enc::write_residue_bits(w, res);
  reel::BitReader r(w.bytes());
  const unsigned budget = r.bits(7);
  EXPECT_EQ(budget, 3u);
  reel::CoefBlock block{};
  reel::residue_from_bits(r, block, budget);
  EXPECT_EQ(block[0], -3);
  EXPECT_EQ(block[1], 3);
}

}  // namespace

namespace {

// Two bit planes written out by hand: a group of twenty opening into four
// coefficients and sixteen more, sixteen opening into three groups of four
// (one visited in the same plane), and coefficients deferred to the next
// plane, which are read there before the older entries.
TEST(ReelCoefficients, GroupModesByHandWrittenBits) {
  BitWriter w;
  w.put(2, 4);
  auto coef = [&](bool deferred, int m, bool negative) {  // at plane 1
    w.bit(deferred);
    if (deferred) return;
    w.put(static_cast<std::uint32_t>(m), 1);
    w.bit(negative);
  };
  // Plane 1.
  w.bit(true);  // (4, 0): four from 4, becomes (8, 1)
  coef(false, 1, false);  // 4: +3
  coef(true, 0, false);   // 5: deferred
  coef(false, 0, true);   // 6: -2
  coef(false, 1, true);   // 7: -3
  w.bit(true);   // (8, 1): becomes (8, 2), appends 12, 16, 20
  w.bit(false);  // (8, 2)
  w.bit(false);  // (24, 0)
  w.bit(false);  // (44, 0)
  w.bit(true);   // (1, 3)
  w.put(0, 1);   // 1: +2
  w.bit(false);
  w.bit(false);
  w.bit(false);  // (2, 3), (3, 3)
  w.bit(true);   // (12, 2): four from 12
  coef(false, 1, false);  // 12: +3
  coef(true, 0, false);   // 13: deferred
  coef(false, 0, false);  // 14: +2
  coef(false, 1, true);   // 15: -3
  w.bit(false);
  w.bit(false);  // (16, 2), (20, 2)
  // Plane 0: the deferred 13 and 5 come first.
  w.bit(true);
  w.bit(true);  // 13: -1
  w.bit(true);
  w.bit(false);  // 5: +1
  w.bit(true);   // (8, 2): four from 8
  w.bit(false);
  w.bit(false);  // 8: +1
  w.bit(true);   // 9: deferred past the last plane
  w.bit(false);
  w.bit(true);  // 10: -1
  w.bit(false);
  w.bit(false);  // 11: +1
  for (int i = 0; i < 6; ++i) w.bit(false);  // (24), (44), (2), (3), (16), (20)
  w.put(5, 4);

  reel::BitReader r(w.bytes());
  reel::CoefBlock block{};
  reel::IndexList indices;
  auto q = reel::ac_from_bits(r, block, indices);
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, 5u);
  EXPECT_EQ(r.position(), w.size_bits());
  const std::pair<int, std::int32_t> read[] = {{4, 3},   {6, -2},  {7, -3}, {1, 2}, {12, 3}, {14, 2},
                                               {15, -3}, {13, -1}, {5, 1},  {8, 1}, {10, -1}, {11, 1}};
  ASSERT_EQ(indices.count, std::size(read));
  reel::CoefBlock expected{};
  for (std::size_t i = 0; i < std::size(read); ++i) {
    EXPECT_EQ(indices.items[i], read[i].first) << i;
    expected[reel::tables::kCoefficientScan[read[i].first]] = read[i].second;
  }
  EXPECT_EQ(block, expected);
}


// Forty-eight values of magnitude 3: all placed on the first plane, then
// forty-eight refinement ones, more than one word's worth. Budgets that end
// the residue among the placements, in the first word of refinements and in
// the second leave the same values and position as the plain reader.
TEST(ReelResidue, BudgetEndsInsideLongRefinementRuns) {
  std::array<std::int32_t, 64> res{};
  for (int c = 0; c < 48; ++c) res[c] = c % 3 == 0 ? -3 : 3;
  BitWriter w;
  testing::reel_enc::write_residue_bits(w, res);
  const unsigned written = reel::BitReader(w.bytes()).bits(7);
  ASSERT_EQ(written, 95u);  // one spend per placement and per refinement one, less one
  const unsigned budgets[] = {0, 30, 47, 48, 60, 79, 80, 81, 94, 95, 127};
  for (const unsigned budget : budgets) {
    reel::BitReader fast_r(w.bytes()), plain_r(w.bytes());
    fast_r.skip(7);
    plain_r.skip(7);
    reel::CoefBlock fast{}, plain{};
    reel::residue_from_bits(fast_r, fast, budget);
    reel::residue_from_bits_plain(plain_r, plain, budget);
    EXPECT_EQ(fast, plain) << "budget " << budget;
    EXPECT_EQ(fast_r.position(), plain_r.position()) << "budget " << budget;
    if (budget == written) {
      EXPECT_EQ(fast_r.position(), w.size_bits());
      for (int c = 0; c < 64; ++c) EXPECT_EQ(fast[reel::tables::kCoefficientScan[c]], res[c]) << c;
    }
  }
}

}  // namespace
