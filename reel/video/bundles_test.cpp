/*
 * Tests the bit reader, the prefix codes, the trees and the bundle refills. Most streams are
 * written bit by bit, decoded, and compared with the expected values and often with the reader's
 * end position, so a wrong bit count shows up as well as a wrong value. A bundle stream has a
 * fixed layout: 23 trees, then for bundles 0 to 8 in order a count and, if it is not zero, the
 * bundle's contents. The random test instead runs both refills over the same bytes and compares
 * the state they leave.
 */
#include "reel/video/bundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/reel/bit_writer.hpp"
#include "testing/reel/video_writer.hpp"

namespace {

using testing::reel_enc::BitWriter;

reel::BitReader reader_of(const BitWriter& w) { return reel::BitReader(w.bytes()); }

TEST(ReelBitReader, ReadsLeastSignificantBitFirstAndZerosPastTheEnd) {
  const std::uint8_t data[] = {0xB5, 0x3C, 0xFF};
  reel::BitReader r(data);
  // A read of zero bits returns 0 and leaves the position alone.
  EXPECT_EQ(r.bits(0), 0u);
  EXPECT_EQ(r.position(), 0u);
  EXPECT_EQ(r.bits(1), 1u);
  EXPECT_EQ(r.bits(3), 0b010u);  // bits 1..3 of 0xB5
  EXPECT_EQ(r.bits(8), 0xCBu);   // high nibble of 0xB5, low nibble of 0x3C
  // The 3 left in 0x3C forms the low nibble, with 0xFF above it. The reads so far add up to 1 + 3
  // + 8 + 12 = 24 bits, all three bytes.
  EXPECT_EQ(r.bits(12), 0xFF3u);
  EXPECT_EQ(r.position(), 24u);
  EXPECT_EQ(r.bits(32), 0u);  // wholly past the end
  // The position keeps counting past the end, 24 + 32.
  EXPECT_EQ(r.position(), 56u);
  EXPECT_FALSE(r.before_end());

  reel::BitReader tail(data);
  tail.skip(12);
  EXPECT_EQ(tail.bits(32), 0xFF3u);  // the top nibble of 0x3C, then 0xFF, then zeros
}

TEST(ReelBitReader, ThirtyTwoBitReadsAtAnyAlignment) {
  std::vector<std::uint8_t> data(16);
  // Neighbouring bytes differ (11, 48, 85 and so on), so a read from the wrong byte is noticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Covers each bit offset within a byte five times. The last read ends at bit 39 + 32 = 71 of
  // 128, so zeros past the end play no part.
  for (unsigned start = 0; start < 40; ++start) {
    std::uint64_t expect = 0;
    for (unsigned k = 0; k < 32; ++k) {
      const unsigned bit = start + k;
      // The expected value is put together one bit at a time, lowest first: for start 10 the first
      // bit is bit 2 of byte 1.
      expect |= static_cast<std::uint64_t>((data[bit / 8] >> (bit % 8)) & 1) << k;
    }
    reel::BitReader r(data);
    r.skip(start);
    EXPECT_EQ(r.bits(32), expect) << start;
  }
}

TEST(ReelCodes, LengthsFollowFromTheCodes) {
  const auto lengths = reel::code_lengths();
  for (unsigned t = 0; t < 16; ++t)
    for (unsigned s = 0; s < 16; ++s) EXPECT_EQ(lengths[t][s], testing::reel_enc::code_length(t, s)) << t << " " << s;
}

TEST(ReelCodes, LookupDecodesEveryCodeWhateverFollows) {
  const auto lookup = reel::code_lookup_tables();
  for (unsigned t = 0; t < 16; ++t) {
    for (unsigned s = 0; s < 16; ++s) {
      const unsigned len = testing::reel_enc::code_length(t, s);
      // Tries all values of the index bits above the code. A 3-bit code has 16 tails, and each
      // must give the same symbol and length.
      for (unsigned tail = 0; tail < (1u << (7 - len)); ++tail) {
        const unsigned idx = testing::reel_enc::code_of(t, s) | (tail << len);
        EXPECT_EQ(lookup[t][idx].symbol, s);
        EXPECT_EQ(lookup[t][idx].length, len);
      }
    }
  }
}

TEST(ReelTrees, TableZeroIsThePlainFourBitCode) {
  BitWriter w;
  w.put(0, 4);
  w.put(0b1011, 4);
  auto r = reader_of(w);
  const reel::Tree tree = reel::tree_from_bits(r);
  // Table 0 is followed by neither a flag bit nor a map, so the value starts right at bit 4.
  EXPECT_EQ(r.position(), 4u);
  EXPECT_EQ(tree.table, 0);
  for (unsigned s = 0; s < 16; ++s) EXPECT_EQ(tree.map[s], s);
  const auto lookup = reel::code_lookup_tables();
  EXPECT_EQ(reel::tree_value(r, lookup, tree), 11);
  EXPECT_EQ(r.position(), 8u);
}

TEST(ReelTrees, ListedSymbolsComeFirstAndTheRestAscend) {
  struct Case {
    std::vector<std::uint8_t> listed;
    std::array<std::uint8_t, 16> map;
  };
  const Case cases[] = {
      {{7}, {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}},
      {{15, 3, 9}, {15, 3, 9, 0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}},
      // A repeated symbol still leaves a full map.
      {{2, 2, 5}, {2, 2, 5, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (const Case& c : cases) {
    BitWriter w;
    // The table must not be 0 here, since a tree with table 0 carries no list.
    testing::reel_enc::write_tree_listed(w, 9, c.listed);
    auto r = reader_of(w);
    const reel::Tree tree = reel::tree_from_bits(r);
    EXPECT_EQ(tree.table, 9);
    EXPECT_EQ(tree.map, c.map);
    // Filling in the unlisted symbols must take no bits from the stream.
    EXPECT_EQ(r.position(), w.size_bits());
  }
}

TEST(ReelTrees, MergePassesBuildAnyOrder) {
  std::mt19937 rng(7);
  const auto lookup = reel::code_lookup_tables();
  for (int round = 0; round < 50; ++round) {
    testing::reel_enc::TreeSpec spec;
    // Cycles through tables 1 to 15, each at least three times in 50 rounds. Table 0 is left out
    // because its tree cannot carry a shuffled map.
    spec.table = static_cast<std::uint8_t>(1 + round % 15);
    std::shuffle(spec.map.begin(), spec.map.end(), rng);
    BitWriter w;
    testing::reel_enc::write_tree(w, spec);
    // All 16 values follow the tree in the same stream, so the map, the codes and the point where
    // the tree ends are tested together.
    for (std::uint8_t v = 0; v < 16; ++v) testing::reel_enc::write_value(w, spec, v);
    auto r = reader_of(w);
    const reel::Tree tree = reel::tree_from_bits(r);
    EXPECT_EQ(tree.table, spec.table);
    EXPECT_EQ(tree.map, spec.map);
    for (std::uint8_t v = 0; v < 16; ++v) EXPECT_EQ(reel::tree_value(r, lookup, tree), v);
    EXPECT_EQ(r.position(), w.size_bits());
  }
  // Fewer passes merge only short runs: one pass with every bit 1 swaps pairs.
  BitWriter w;
  w.put(3, 4);
  // A clear bit selects merging, and the depth of 0 after it means one pass. Its eight pairs of
  // single symbols take one bit each.
  w.bit(false);
  w.put(0, 2);
  for (int i = 0; i < 8; ++i) w.bit(true);
  auto r = reader_of(w);
  const reel::Tree tree = reel::tree_from_bits(r);
  const std::array<std::uint8_t, 16> swapped{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
  EXPECT_EQ(tree.map, swapped);
}

TEST(ReelBundles, CountWidthsFollowThePlaneSize) {
  // 1280 wide: 160 blocks across.
  const auto w = reel::bundle_count_widths(1280, 160);
  EXPECT_EQ(w[0], 10u);  // log2(671) + 1
  EXPECT_EQ(w[1], 10u);  // log2(591) + 1
  EXPECT_EQ(w[2], 14u);  // log2(10751) + 1
  EXPECT_EQ(w[3], 11u);  // log2(1791) + 1
  // 160 * 48 + 511 is the largest 13-bit number, so a sum too big by one would give 14.
  EXPECT_EQ(w[8], 13u);  // log2(8191) + 1
  // Tiny planes count as at least one block across.
  EXPECT_EQ(reel::bundle_count_widths(0, 0)[0], 10u);
}

// A fixture plane start with plain 4-bit trees: every bundle's tree is table 0.
struct BundleBits {
  BitWriter w;
  BundleBits() {
    // 23 trees: two for the block kinds, 16 for the high halves of colours and five for the
    // remaining bundles without DC values. Table 0 takes 4 bits each, so the first count starts at
    // bit 92.
    for (int i = 0; i < 23; ++i) w.put(0, 4);
  }
};

// Random streams, some running past their end (zeros there), refilled row
// after row: the word reader's refill leaves exactly what the plain one does.
TEST(ReelBundles, WordRefillMatchesThePlainRefillOnRandomStreams) {
  const auto lookup = reel::code_lookup_tables();
  struct Shape {
    std::uint32_t plane_width, block_columns;
  };
  const Shape shapes[] = {{8, 1}, {64, 8}, {640, 40}, {1280, 160}};
  std::mt19937 rng(53);
  for (int round = 0; round < 4000; ++round) {
    const Shape shape = shapes[rng() % std::size(shapes)];
    // About a third of the streams have at most 15 bytes. The trees alone take at least 92 bits,
    // so these run out inside the trees or soon after.
    std::vector<std::uint8_t> bytes(rng() % 3 == 0 ? rng() % 16 : rng() % 600);
    // In every fourth round roughly one bit in six is set instead of half, so clear flags and zero
    // widths come up more often.
    const unsigned one_in_256 = (round % 4 == 0) ? 40 : 128;
    for (auto& b : bytes) {
      unsigned v = 0;
      for (int i = 0; i < 8; ++i) v |= (rng() % 256 < one_in_256 ? 1u : 0u) << i;
      b = static_cast<std::uint8_t>(v);
    }
    reel::BitReader word_r(bytes), plain_r(bytes);
    reel::Bundles word_bs, plain_bs;
    // Both sides read the same trees in the same way; the refills are where they differ.
    word_bs.start_plane(word_r, shape.plane_width, shape.block_columns);
    plain_bs.start_plane(plain_r, shape.plane_width, shape.block_columns);
    for (int row = 0; row < 4; ++row) {
      const std::string where = "round " + std::to_string(round) + " row " + std::to_string(row);
      for (int i = 0; i < 9; ++i) {
        // Everything decoded has been used: every active bundle refills.
        word_bs.b[i].read = word_bs.b[i].decoded;
        plain_bs.b[i].read = plain_bs.b[i].decoded;
      }
      const auto word_res = word_bs.refill(word_r, lookup);
      const auto plain_res = plain_bs.refill_plain(plain_r, lookup);
      ASSERT_EQ(word_res.has_value(), plain_res.has_value()) << where;
      if (!word_res) {
        ASSERT_EQ(word_res.error().message(), plain_res.error().message()) << where;
      }
      // Compared after failures too: both readers must stop at the same bit.
      ASSERT_EQ(word_r.position(), plain_r.position()) << where;
      ASSERT_EQ(word_bs.colour_context, plain_bs.colour_context) << where;
      for (int i = 0; i < 9; ++i) {
        const reel::Bundle& a = word_bs.b[i];
        const reel::Bundle& b = plain_bs.b[i];
        ASSERT_EQ(a.active, b.active) << where << " bundle " << i;
        ASSERT_EQ(a.decoded, b.decoded) << where << " bundle " << i;
        // Only the first `decoded` values are compared. After a failure the list also has room for
        // values that were never stored.
        ASSERT_TRUE(std::equal(a.values.begin(), a.values.begin() + a.decoded, b.values.begin()))
            << where << " bundle " << i;
      }
      // A failed refill stops in the middle of a bundle, so the bits after it no longer line up
      // with a row.
      if (!word_res) break;
    }
  }
}

TEST(ReelBundles, BlockKindRunsAndErrors) {
  const auto lookup = reel::code_lookup_tables();
  const unsigned w0 = reel::bundle_count_widths(64, 8)[0];
  {
    // A run at the start repeats 0; literals then runs of the last value.
    BundleBits b;
    // Nine values: a run of four, one literal and another run of four.
    b.w.put(9, w0);
    b.w.bit(false);
    b.w.put(12, 4);  // four zeros
    b.w.put(5, 4);
    b.w.put(12, 4);  // four fives
    // A zero count for each other bundle stops it with no contents to write.
    for (int i = 1; i < 9; ++i) b.w.put(0, reel::bundle_count_widths(64, 8)[i]);
    reel::Bundles bs;
    auto r = reader_of(b.w);
    bs.start_plane(r, 64, 8);
    ASSERT_TRUE(bs.refill(r, lookup));
    std::vector<std::int32_t> got;
    for (int i = 0; i < 9; ++i) got.push_back(bs.b[0].next());
    EXPECT_EQ(got, (std::vector<std::int32_t>{0, 0, 0, 0, 5, 5, 5, 5, 5}));
    EXPECT_EQ(bs.b[0].next(), 0);  // nothing decoded there
    for (int i = 1; i < 9; ++i) EXPECT_FALSE(bs.b[i].active);
  }
  {
    BundleBits b;
    // The stream can end after the run symbol, because the refill fails there and reads no further
    // counts.
    b.w.put(8, w0);
    b.w.bit(false);
    b.w.put(15, 4);  // a run of 32 with 8 to store
    reel::Bundles bs;
    auto r = reader_of(b.w);
    bs.start_plane(r, 64, 8);
    auto res = bs.refill(r, lookup);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message(), "block type run past the row");
  }
}

TEST(ReelBundles, DcValuesStayWithinSixteenBits) {
  const auto lookup = reel::code_lookup_tables();
  const auto widths = reel::bundle_count_widths(64, 8);
  struct Case {
    std::int32_t start;
    std::vector<std::int32_t> steps;  // |step| < 2^15 each, one group
    bool ok;
  };
  const Case cases[] = {
      {-1023, {-31745}, true},       // -32768 is accepted
      {1023, {31745}, false},        // 32768
      {-1023, {-31746}, false},      // -32769
      {0, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    BundleBits b;
    // Zero counts for bundles 0 to 6 lead to bundle 7, the one whose first value has a sign.
    for (int i = 0; i < 7; ++i) b.w.put(0, widths[i]);
    // The start is itself the first value, hence the extra one.
    b.w.put(static_cast<std::uint32_t>(c.steps.size() + 1), widths[7]);
    b.w.put(static_cast<std::uint32_t>(std::abs(c.start)), 10);
    if (c.start != 0) b.w.bit(c.start < 0);
    unsigned width = 0;
    // The group shares one width, so the largest step sets it. 31745 needs 15 bits, the most a
    // 4-bit width field can state.
    for (auto s : c.steps) width = std::max(width, static_cast<unsigned>(std::bit_width(static_cast<unsigned>(std::abs(s)))));
    b.w.put(width, 4);
    if (width)
      for (auto s : c.steps) {
        b.w.put(static_cast<std::uint32_t>(std::abs(s)), width);
        // The writer leaves out the sign of a zero step, just as the decoder expects none.
        if (s) b.w.bit(s < 0);
      }
    reel::Bundles bs;
    auto r = reader_of(b.w);
    bs.start_plane(r, 64, 8);
    // No count was written for bundle 8: past the end it reads as 0 and the bundle stops.
    auto res = bs.refill(r, lookup);
    if (c.ok) {
      ASSERT_TRUE(res) << res.error().message();
      std::int32_t v = c.start;
      EXPECT_EQ(bs.b[7].next(), v);
      // The decoder returns running sums, so the steps are added up in the same way.
      for (auto s : c.steps) EXPECT_EQ(bs.b[7].next(), v += s);
    } else {
      ASSERT_FALSE(res);
      EXPECT_EQ(res.error().message(), "DC out of range");
    }
  }
}

TEST(ReelBundles, CountZeroStopsTheBundleAndUnreadValuesSkipTheRefill) {
  const auto lookup = reel::code_lookup_tables();
  const auto widths = reel::bundle_count_widths(64, 8);
  BundleBits b;
  // Row 0: bundle 0 gets two values, bundle 2 is stopped, the rest stop too.
  b.w.put(2, widths[0]);
  // The set flag stores the 6 below for both values.
  b.w.bit(true);
  b.w.put(6, 4);
  for (int i = 1; i < 9; ++i) b.w.put(0, widths[i]);
  // Row 1: bundle 0 still holds an unread value, so nothing is read for it.
  reel::Bundles bs;
  auto r = reader_of(b.w);
  bs.start_plane(r, 64, 8);
  ASSERT_TRUE(bs.refill(r, lookup));
  EXPECT_EQ(bs.b[0].next(), 6);
  const auto before = r.position();
  ASSERT_TRUE(bs.refill(r, lookup));
  // Bundle 0 still has its second 6 and the others are stopped, so the refill must not move the
  // reader at all.
  EXPECT_EQ(r.position(), before);
  EXPECT_EQ(bs.b[0].next(), 6);
  // Consumed now, and past the end of the data the count reads as 0.
  ASSERT_TRUE(bs.refill(r, lookup));
  // Stopping leaves the list in place; the read below gives 0 because the position is already past
  // its two entries.
  EXPECT_FALSE(bs.b[0].active);
  EXPECT_EQ(bs.b[0].next(), 0);
}

TEST(ReelBundles, ValueListsOutliveThePlane) {
  const auto lookup = reel::code_lookup_tables();
  const auto widths = reel::bundle_count_widths(64, 8);
  BundleBits b;
  b.w.put(3, widths[0]);
  b.w.bit(true);
  b.w.put(9, 4);
  for (int i = 1; i < 9; ++i) b.w.put(0, widths[i]);
  for (int i = 0; i < 23; ++i) b.w.put(0, 4);  // the next plane's trees
  // The second plane stores a single value, fewer than the three before it; its other counts are
  // read as zeros past the end.
  b.w.put(1, widths[0]);
  b.w.bit(true);
  b.w.put(2, 4);
  reel::Bundles bs;
  auto r = reader_of(b.w);
  bs.start_plane(r, 64, 8);
  ASSERT_TRUE(bs.refill(r, lookup));
  bs.start_plane(r, 64, 8);
  ASSERT_TRUE(bs.refill(r, lookup));
  // start_plane rewinds the positions but keeps the list, so the 2 overwrites the first of three
  // nines and leaves 2, 9, 9. next() is bounded by the list's size and not by `decoded`, which is
  // why 0 comes only on the fourth read.
  EXPECT_EQ(bs.b[0].next(), 2);
  EXPECT_EQ(bs.b[0].next(), 9);  // left by the earlier plane
  EXPECT_EQ(bs.b[0].next(), 9);
  EXPECT_EQ(bs.b[0].next(), 0);
}

}  // namespace

namespace {

// Ten intra DC values: the unsigned 11-bit start, a group of eight with
// width 0 repeating it, then a last group of one.
TEST(ReelBundles, DcGroupsFollowTheFirstValue) {
  const auto lookup = reel::code_lookup_tables();
  const auto widths = reel::bundle_count_widths(64, 8);
  BundleBits b;
  for (int i = 0; i < 6; ++i) b.w.put(0, widths[i]);
  // Ten values split into the start, a full group of eight and a group of one.
  b.w.put(10, widths[6]);
  b.w.put(2000, 11);  // above 10 bits: the start has no sign bit
  // These four bits stand for all eight values of the first group.
  b.w.put(0, 4);
  b.w.put(3, 4);
  b.w.put(5, 3);
  b.w.bit(true);  // -5
  b.w.put(0, widths[7]);
  b.w.put(0, widths[8]);
  reel::Bundles bs;
  auto r = reader_of(b.w);
  bs.start_plane(r, 64, 8);
  ASSERT_TRUE(bs.refill(r, lookup));
  // Ending exactly here shows that the last group read one difference and not eight.
  EXPECT_EQ(r.position(), b.w.size_bits());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bs.b[6].next(), 2000) << i;
  // The difference applies to the repeated value: 2000 - 5.
  EXPECT_EQ(bs.b[6].next(), 1995);
  EXPECT_FALSE(bs.b[7].active);
}

}  // namespace
