/*
 * Checks the video decoder by encoding block grids into packets, decoding them and comparing the
 * result byte for byte with planes that enc::apply_blocks builds separately. VideoFixture holds
 * the decoder and two sets of expected planes that swap on a decode, so a test sends its frames in
 * order through one fixture. Planes are indexed 0 luma, 1 Cb, 2 Cr and 3 alpha. Tests of bad input
 * look at the error text instead, and the last test builds its packet bit by bit without the
 * packet writer.
 */
#include "reel/video/video_decoder.hpp"

#include <gtest/gtest.h>

#include <random>

#include "testing/reel/bit_writer.hpp"
#include "testing/reel/synthetic.hpp"
#include "testing/reel/video_writer.hpp"

namespace {

namespace enc = testing::reel_enc;

// Decodes packets and keeps the planes the decoder should hold beside it.
struct VideoFixture {
  std::uint32_t w, h;
  bool alpha;
  reel::VideoDecoder dec;
  // cur is what the decoder should show now, prev the picture it should copy and predict from.
  reel::PlaneSet cur, prev;

  VideoFixture(std::uint32_t w, std::uint32_t h, bool alpha = false)
      : w(w), h(h), alpha(alpha), dec(w, h, alpha), cur(reel::frame_planes(w, h, alpha)),
        prev(reel::frame_planes(w, h, alpha)) {}

  std::uint32_t bw(bool chroma) const { return enc::block_columns(w, chroma); }
  std::uint32_t bh(bool chroma) const { return enc::block_rows(h, chroma); }
  enc::PlaneBlocks blank(bool chroma) const { return enc::PlaneBlocks(bw(chroma), bh(chroma)); }

  // Steps the expected planes first, then encodes the same blocks and returns the decoder's
  // result. The planes step even when decoding fails, so the tests that expect an error do not
  // compare them afterwards.
  base::Result<void> decode(const enc::FramePlanes& planes, unsigned seed = 1) {
    // After the swap cur still holds the picture from two frames back. A plane without blocks in
    // this frame keeps that older picture, which the luma-only test relies on.
    std::swap(cur, prev);
    if (planes.alpha) enc::apply_blocks(*planes.alpha, prev[3], cur[3]);
    enc::apply_blocks(planes.luma, prev[0], cur[0]);
    if (planes.cr) enc::apply_blocks(*planes.cr, prev[2], cur[2]);
    // Cb counts only when Cr is present too; a Cb plane alone leaves the expected planes as they
    // are.
    if (planes.cr && planes.cb) enc::apply_blocks(*planes.cb, prev[1], cur[1]);
    return dec.decode_frame(enc::write_video_packet(planes, w, h, seed));
  }

  // Compares whole buffers, padding included, since double blocks may write there; a reported x
  // can therefore lie past the picture width. It stops at the first difference, so one bad block
  // gives one message.
  void expect_planes(const char* what) const {
    for (std::size_t p = 0; p < cur.size(); ++p) {
      ASSERT_EQ(dec.current()[p].data.size(), cur[p].data.size());
      for (std::size_t i = 0; i < cur[p].data.size(); ++i) {
        if (dec.current()[p].data[i] != cur[p].data[i]) {
          ADD_FAILURE() << what << ": plane " << p << " byte " << i << " (x " << i % cur[p].stride << ", y "
                        << i / cur[p].stride << ") is " << int(dec.current()[p].data[i]) << ", expected "
                        << int(cur[p].data[i]);
          return;
        }
      }
    }
  }

  // Draws from rng in the order alpha, luma, Cr, Cb; another order would give other blocks for the
  // same seed.
  enc::FramePlanes random_frame(std::mt19937& rng, const enc::BlockMix& mix) const {
    enc::FramePlanes f;
    if (alpha) f.alpha = enc::random_blocks(rng, bw(false), bh(false), cur[3].stride, mix);
    f.luma = enc::random_blocks(rng, bw(false), bh(false), cur[0].stride, mix);
    f.cr = enc::random_blocks(rng, bw(true), bh(true), cur[2].stride, mix);
    f.cb = enc::random_blocks(rng, bw(true), bh(true), cur[1].stride, mix);
    return f;
  }
};

TEST(ReelVideo, PlaneGeometry) {
  // Width 37 rounds up to 40 and height 21 to 24, and 16 more is added both ways, giving 56 by 40.
  // Chroma halves the size and drops the fraction, 18 by 10, which rounds up to 24 by 16 and
  // becomes 40 by 32.
  const auto planes = reel::frame_planes(37, 21, true);
  ASSERT_EQ(planes.size(), 4u);
  EXPECT_EQ(planes[0].stride, 56u);  // 40 + 16
  EXPECT_EQ(planes[0].data.size(), 56u * 40);
  EXPECT_EQ(planes[1].width, 18u);
  EXPECT_EQ(planes[1].height, 10u);
  EXPECT_EQ(planes[1].stride, 40u);
  EXPECT_EQ(planes[1].data.size(), 40u * 32);
  EXPECT_EQ(planes[3].stride, 56u);
  EXPECT_EQ(reel::frame_planes(8, 8, false).size(), 3u);
}

TEST(ReelVideo, ScanPatternsInvertTheStoredRanks) {
  const std::uint8_t expected[16][64] = {
#include "reel/video/scan_patterns_test.inc"
  };
  const auto positions = reel::pattern_positions();
  for (int p = 0; p < 16; ++p)
    for (int i = 0; i < 64; ++i) EXPECT_EQ(positions[p][i], expected[p][i]) << p << " " << i;
}

TEST(ReelVideo, EveryBlockKindRoundTrips) {
  // Odd block counts in both directions put double blocks into the padding.
  struct Size {
    std::uint32_t w, h;
    bool alpha;
  };
  for (const Size size : {Size{64, 48, false}, Size{40, 40, true}, Size{17, 9, false}, Size{120, 72, false}}) {
    VideoFixture fx(size.w, size.h, size.alpha);
    // The seed comes from the size, so the blocks are repeatable: 64 by 48 gives 64 * 31 + 48 =
    // 2032.
    std::mt19937 rng(size.w * 31 + size.h);
    for (unsigned kind = 0; kind < 10; ++kind) {
      enc::BlockMix only{};
      // One non-zero weight limits the frame to a single kind, so a failure names its kind. The
      // fixture is kept between kinds, and later ones read from the picture the earlier ones left.
      for (unsigned k = 0; k < 10; ++k) only.weight[k] = k == kind ? 1 : 0;
      auto res = fx.decode(fx.random_frame(rng, only), kind);
      ASSERT_TRUE(res) << kind << ": " << res.error().message();
      fx.expect_planes(("kind " + std::to_string(kind)).c_str());
    }
    // The default mix follows on the same fixture, so different kinds meet in one frame and errors
    // left by one frame can show in the next.
    for (int frame = 0; frame < 6; ++frame) {
      auto res = fx.decode(fx.random_frame(rng, enc::BlockMix{}), 20 + frame);
      ASSERT_TRUE(res) << frame << ": " << res.error().message();
      fx.expect_planes(("mixed frame " + std::to_string(frame)).c_str());
    }
  }
}

TEST(ReelVideo, FirstFrameCopiesTheZeroPlanes) {
  VideoFixture fx(16, 16);
  enc::FramePlanes f;
  // Blank blocks take their pixels from the previous picture, which is all zero before the first
  // frame. Just the lower right block is coded, so (8, 8) is 9 and (0, 0) stays 0.
  f.luma = fx.blank(false);
  f.luma.at(1, 1) = enc::Block::fill(9);
  ASSERT_TRUE(fx.decode(f));
  fx.expect_planes("first");
  EXPECT_EQ(fx.dec.current()[0].at(0, 0), 0);
  EXPECT_EQ(fx.dec.current()[0].at(8, 8), 9);
}

TEST(ReelVideo, DoubleKindAtAnOddPositionSkipsTwoColumns) {
  VideoFixture fx(64, 8);
  enc::FramePlanes f;
  // Column 2 still holds a fill of 50 in the grid, but the pair at column 1 covers it. Pixels 8 to
  // 23 therefore keep the zeros of the picture before, and the next coded block is column 3 at x
  // 24.
  f.luma = enc::PlaneBlocks(8, 1, enc::Block::fill(50));
  f.luma.at(1, 0) = enc::Block::skip_pair();  // covers columns 1 and 2
  f.luma.at(3, 0) = enc::Block::fill(60);
  ASSERT_TRUE(fx.decode(f));
  fx.expect_planes("skip");
  EXPECT_EQ(fx.dec.current()[0].at(0, 0), 50);
  EXPECT_EQ(fx.dec.current()[0].at(8, 0), 0);
  EXPECT_EQ(fx.dec.current()[0].at(23, 7), 0);
  EXPECT_EQ(fx.dec.current()[0].at(24, 0), 60);
}

TEST(ReelVideo, DoubleBlockInTheLastOddColumnWritesIntoThePadding) {
  VideoFixture fx(40, 16);  // five block columns
  enc::FramePlanes f;
  f.luma = fx.blank(false);
  // The block covers x 32 to 47 and y 0 to 15. The picture ends at x 39, but the stride is 40 + 16
  // = 56, so the right half fits into the padding and (47, 15) is its last pixel.
  f.luma.set_double(4, 0, enc::Block::double_fill(77));
  ASSERT_TRUE(fx.decode(f));
  fx.expect_planes("padding");
  EXPECT_EQ(fx.dec.current()[0].at(47, 15), 77);
}

TEST(ReelVideo, MotionSources) {
  struct Case {
    std::uint32_t i, j;
    std::int32_t dx, dy;
    // Null when the motion is valid, otherwise the exact message expected.
    const char* error;
  };
  // dx and dy count pixels from the block's own place. The stride is 32 + 16 = 48, so block (3, 1)
  // starts at byte 8 * 48 + 24 = 408, and dx 1 asks for 409 and fails. Block (1, 1) with dy -8
  // reads block (1, 0); block (0, 1) with dy 9 asks for row 17, below the picture.
  const Case cases[] = {
      {0, 0, 0, 0, nullptr},
      {3, 1, 0, 0, nullptr},                                   // the last block itself
      {3, 1, 1, 0, "motion out of the frame (1, 0)"},          // one byte past it
      {0, 0, -1, 0, "motion out of the frame (-1, 0)"},        // before the plane
      {1, 1, 0, -8, nullptr},
      {2, 0, 7, 5, nullptr},                                   // into the padding, still in range
      {0, 1, 0, 9, "motion out of the frame (0, 9)"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps a failed decode from affecting the next one.
    VideoFixture fx(32, 16);
    std::mt19937 rng(1);
    enc::BlockMix fills{};
    for (unsigned k = 0; k < 10; ++k) fills.weight[k] = k == 9 ? 1 : 0;
    // This frame gives the motion block a picture to read. Against all-zero planes a wrong source
    // would look the same as the right one.
    ASSERT_TRUE(fx.decode(fx.random_frame(rng, fills)));
    enc::FramePlanes f;
    f.luma = fx.blank(false);
    f.luma.at(c.i, c.j) = enc::Block::motion(c.dx, c.dy);
    auto res = fx.decode(f);
    if (c.error) {
      ASSERT_FALSE(res);
      EXPECT_EQ(res.error().message(), c.error);
    } else {
      ASSERT_TRUE(res) << res.error().message();
      fx.expect_planes("motion");
    }
  }
}

TEST(ReelVideo, RunsPastTheBlockFail) {
  VideoFixture fx(8, 8);
  enc::FramePlanes f;
  f.luma = fx.blank(false);
  std::vector<enc::Run> runs;
  // A block has 64 pixels: four runs of 15 leave room for 4 more, one fewer than the last run asks
  // for.
  for (int i = 0; i < 4; ++i) runs.push_back({15, {1}});
  runs.push_back({5, {2}});  // 60 to 65
  f.luma.at(0, 0) = enc::Block::runs_block(0, runs);
  auto res = fx.decode(f);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().message(), "run past the block");
}

TEST(ReelVideo, RunsOfSixtyThreeTakeOneMoreColour) {
  VideoFixture fx(16, 8);
  enc::FramePlanes f;
  f.luma = fx.blank(false);
  // The runs add up to 16 + 16 + 16 + 15 = 63, so one pixel is left and takes 99 after the runs.
  // The block beside it reaches 64 and carries no extra colour.
  f.luma.at(0, 0) = enc::Block::runs_block(7, {{16, {1}}, {16, {2}}, {16, {3}}, {15, {4}}}, 99);
  f.luma.at(1, 0) = enc::Block::runs_block(0, {{16, {1}}, {16, {2}}, {16, {3}}, {16, {4}}});
  ASSERT_TRUE(fx.decode(f));
  fx.expect_planes("runs");
  // Pattern 7 ends at position 56 (row 7, column 0); pattern 0 at 7.
  EXPECT_EQ(fx.dec.current()[0].at(0, 7), 99);
  // This neighbour still has the colour of the last run, so the extra colour did not spread.
  EXPECT_EQ(fx.dec.current()[0].at(1, 7), 4);
  EXPECT_EQ(fx.dec.current()[0].at(8 + 7, 0), 4);
}

TEST(ReelVideo, ResidueAndInterSumsWrap) {
  VideoFixture fx(16, 8);
  enc::FramePlanes f1;
  // Both blocks of the second frame build on this 250, close enough to 255 that their sums leave
  // the byte range: 250 + 10 = 260 becomes 4 and 250 + 40 = 290 becomes 34, with no clamping.
  f1.luma = enc::PlaneBlocks(2, 1, enc::Block::fill(250));
  ASSERT_TRUE(fx.decode(f1));
  enc::FramePlanes f2;
  f2.luma = fx.blank(false);
  std::array<std::int32_t, 64> res{};
  // Only the first pixel gets a residue, so (1, 0) has to keep 250.
  res[0] = 10;
  f2.luma.at(0, 0) = enc::Block::residue_block(0, 0, res);
  enc::Coeffs dc;
  dc.dc = 320;  // dequantised 320 * 16 * 2 = 10240; / 256 = 40 in every pixel
  f2.luma.at(1, 0) = enc::Block::inter(0, 0, dc);
  ASSERT_TRUE(fx.decode(f2));
  fx.expect_planes("wrap");
  EXPECT_EQ(fx.dec.current()[0].at(0, 0), 4);
  EXPECT_EQ(fx.dec.current()[0].at(1, 0), 250);
  EXPECT_EQ(fx.dec.current()[0].at(8, 0), (250 + 40) % 256);
}

TEST(ReelVideo, ChromaKeepsItsOlderPictureWhenTheBitsRunOut) {
  VideoFixture fx(16, 16);
  // Gives each plane one flat colour, c in luma, c + 1 in Cr and c + 2 in Cb, so a value tells
  // both its plane and its frame.
  auto all = [&](std::uint8_t c) {
    enc::FramePlanes f;
    f.luma = enc::PlaneBlocks(fx.bw(false), fx.bh(false), enc::Block::fill(c));
    f.cr = enc::PlaneBlocks(fx.bw(true), fx.bh(true), enc::Block::fill(c + 1));
    f.cb = enc::PlaneBlocks(fx.bw(true), fx.bh(true), enc::Block::fill(c + 2));
    return f;
  };
  ASSERT_TRUE(fx.decode(all(10)));
  ASSERT_TRUE(fx.decode(all(20)));
  enc::FramePlanes luma_only;
  luma_only.luma = enc::PlaneBlocks(fx.bw(false), fx.bh(false), enc::Block::fill(30));
  // Pictures alternate between two buffers, so this third frame is written over the first. Its
  // untouched chroma shows 11 and 12, not the 21 and 22 of the second frame.
  ASSERT_TRUE(fx.decode(luma_only));
  fx.expect_planes("luma only");
  EXPECT_EQ(fx.dec.current()[0].at(0, 0), 30);
  EXPECT_EQ(fx.dec.current()[2].at(0, 0), 11);  // from two frames before
  EXPECT_EQ(fx.dec.current()[1].at(0, 0), 12);
}

TEST(ReelVideo, BadBlockKinds) {
  struct Case {
    enc::Block block;
    const char* error;
  };
  // The round-trip test covers kinds 0 to 9, so 10 is the first number past them and 15 the
  // largest that four bits hold.
  enc::Block bad10;
  bad10.kind = 10;
  enc::Block bad15;
  bad15.kind = 15;
  enc::Block sub2 = enc::Block::double_fill(0);
  sub2.sub = 2;
  enc::Block sub0 = enc::Block::double_fill(0);
  sub0.sub = 0;
  const Case cases[] = {
      {bad10, "bad block type 10"},
      {bad15, "bad block type 15"},
      {sub2, "bad 16x16 block type 2"},
      {sub0, "bad 16x16 block type 0"},
  };
  for (const Case& c : cases) {
    VideoFixture fx(16, 16);
    enc::FramePlanes f;
    f.luma = enc::PlaneBlocks(fx.bw(false), fx.bh(false), c.block);
    // A kind 1 block spans two by two cells, so set_double lays it over the whole luma grid of
    // this 16x16 picture.
    if (c.block.kind == 1) f.luma.set_double(0, 0, c.block);
    auto res = fx.decode(f);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message(), c.error);
  }
}

TEST(ReelVideo, EmptyPacketLeavesZeroPlanes) {
  reel::VideoDecoder dec(16, 16, false);
  // Four zero bytes with nothing after them decode without an error and leave the planes at zero,
  // padding included.
  const std::vector<std::uint8_t> empty(4, 0);
  ASSERT_TRUE(dec.decode_frame(empty));
  for (const auto& p : dec.current())
    for (std::uint8_t v : p.data) ASSERT_EQ(v, 0);
}

}  // namespace

namespace {

// A hand-built packet for one 8x8 two-colour block: the plane start's tree
// order, the colour-high context, the colour and pattern nibble order and
// bit x of each row selecting the right-hand colour from the left.
TEST(ReelVideo, TwoColourBlockFromHandWrittenBits) {
  // Goes without the fixture and the packet writer, so a mistake shared by writer and decoder
  // cannot hide here. The order of the puts is the format: trees first, then the bundles with
  // their counts and values.
  testing::reel_enc::BitWriter w;
  w.put(0, 32);
  w.put(0, 4);  // bundle 0 tree
  w.put(0, 4);  // bundle 1 tree
  for (int t = 0; t < 16; ++t) {
    // The high nibble of the second colour is read with the tree chosen by that of the first,
    // which is 3. Only this tree has a mapping, so a decoder that picked another would get a
    // different colour.
    if (t == 3) {
      w.put(1, 4);  // table 1, listed: symbol 0 (code "0") maps to 9
      w.bit(true);
      w.put(0, 3);
      w.put(9, 4);
    } else {
      w.put(0, 4);
    }
  }
  // Bundles 6 and 7 have no tree, though their counts are written further down.
  for (int t = 0; t < 5; ++t) w.put(0, 4);  // bundles 2, 3, 4, 5, 8
  // Count widths of an 8-pixel plane: 10, 9, 10, 10, 10, 10, 10, 10, 10.
  w.put(1, 10);  // bundle 0: one kind, all the same: 8
  w.bit(true);
  w.put(8, 4);
  w.put(0, 9);   // bundle 1 stops
  w.put(2, 10);  // bundle 2: two colours
  w.bit(false);
  w.put(3, 4);  // high 3 through colour-high tree 0
  // The low nibble completes the first colour, 0x3A; the second becomes 0x95 from the mapped 9 and
  // the 5.
  w.put(0xA, 4);
  w.bit(false);  // high through colour-high tree 3: symbol 0, mapped to 9
  w.put(5, 4);
  // Row 0 is 0x01, so x 0 has 0x95 and the other seven pixels 0x3A; row 1 is 0x80 and has 0x95 at
  // x 7. Reversed bits or swapped nibbles would show.
  const std::uint8_t rows[8] = {0x01, 0x80, 0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF};
  w.put(8, 10);  // bundle 3: eight pattern bytes, low nibble first
  for (std::uint8_t r : rows) {
    w.put(r & 15, 4);
    w.put(r >> 4, 4);
  }
  // A zero count ends a bundle that has no values.
  for (int b = 4; b <= 8; ++b) w.put(0, 10);
  w.align32();
  reel::VideoDecoder dec(8, 8, false);
  ASSERT_TRUE(dec.decode_frame(w.bytes()));
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      EXPECT_EQ(dec.current()[0].at(x, y), (rows[y] >> x) & 1 ? 0x95 : 0x3A) << x << " " << y;
}

}  // namespace
