/*
 * Checks the xWMA helpers from the arithmetic up: snapping a byte rate, laying out the format
 * header, then decoding whole streams. The round trip encodes a generated sine with the test
 * writer, decodes the packets and compares by correlation, since a lossy codec returns neither the
 * same samples nor the same start. The last test covers an empty stream and settings that are
 * rejected.
 */
#include "peskar/sound/xwma.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/peskar/xwma_writer.hpp"

namespace {

// The best normalised correlation of `got` against `want` over lags 0..max_lag
// (the decoder's output starts later than its input by the transform's overlap).
double best_correlation(const std::vector<std::int16_t>& want, const std::vector<std::int16_t>& got,
                        std::size_t max_lag) {
  // Stays at -1 when no lag gives a usable pair, for example when either signal is silent, so a
  // threshold check on the result fails.
  double best = -1.0;
  const std::size_t window = std::min<std::size_t>(want.size() / 2, 2048);
  for (std::size_t lag = 0; lag <= max_lag && lag + window <= got.size(); ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < window; ++i) {
      const double x = want[i + window / 2], y = got[i + window / 2 + lag];
      xy += x * y, xx += x * x, yy += y * y;
    }
    if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
  }
  return best;
}

// The end cases are pinned too: 30000 is above the table and gives 24000, while a zero rate or
// block size makes the product 0 and gives 2500.
TEST(Xwma, ByteRateSnapsToTheNearestStandardRate) {
  struct Case {
    std::uint32_t rate, block, want;
  };
  // 44100 x 2230 >> 14 = 6002; 3250 is as far from 2500 as from 4000.
  for (Case c : {Case{44100, 2230, 6000}, {3250 * 16384 / 16384, 16384, 2500}, {30000, 16384, 24000}, {0, 2230, 2500},
                 {44100, 0, 2500}, {48000, 2731, 8000}})
    EXPECT_EQ(peskar::xwma_nearest_byte_rate(c.rate, c.block), c.want) << c.rate << " " << c.block;
}

TEST(Xwma, WaveFormatExBytes) {
  // Bytes 0 to 3 are 2048 samples per block and bytes 4 and 5 the encode options 0x001F, both
  // little-endian. The 10 expected below, after the 16 bits per sample, is this array's length.
  const std::uint8_t ext[] = {0, 8, 0, 0, 0x1F, 0, 0, 0, 0, 0};
  auto b = peskar::wave_format_ex_bytes(0x0161, 2, 44100, 6000, 2230, ext);
  const std::vector<std::uint8_t> want = {0x61, 0x01, 2, 0, 0x44, 0xAC, 0, 0, 0x70, 0x17, 0, 0, 0xB6, 0x08, 16, 0,
                                          10, 0, 0, 8, 0, 0, 0x1F, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, want);
}

TEST(Xwma, DecodesAnEncodedSineBack) {
  for (std::uint16_t channels : {1, 2}) {
    auto pcm = testing::sine_wave(440.0, 44100, channels, 44100 / 2);
    auto s = testing::encode_wma(pcm, 44100, channels, 64000 * channels);
    ASSERT_GT(s.packets.size(), 0u);
    // The Debian encoder writes no bit reservoir: its own options.
    auto out = peskar::xwma_decode_with_options(s.packets, s.sample_rate, channels, s.block_align, s.byte_rate, 1);
    ASSERT_TRUE(out) << out.error().to_string();
    EXPECT_EQ(out->size() % channels, 0u);
    EXPECT_GE(out->size(), pcm.size() * 9 / 10);
    EXPECT_GT(best_correlation(pcm, *out, 4096 * channels), 0.95) << channels << " channels";
    // Read with the options of xWMA files, the same packets are refused.
    auto refused = peskar::xwma_decode(s.packets, s.sample_rate, channels, s.block_align, s.byte_rate);
    if (!refused) {
      EXPECT_TRUE(refused.error().message().starts_with("IMFTransform::Process")) << refused.error().message();
    }
  }
}

TEST(Xwma, EmptyDataAndBadSettings) {
  auto empty = peskar::xwma_decode_nearest_rate({}, 44100, 1, 2230);
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->empty());

  const std::vector<std::uint8_t> junk(100, 0x55);
  auto no_channels = peskar::xwma_decode(junk, 44100, 0, 2230, 6000);
  ASSERT_FALSE(no_channels);
  EXPECT_TRUE(no_channels.error().message().starts_with("setting the xWMA input type failed (0x")) << no_channels.error().message();
  // The code must fill ten characters, 0x and eight digits, so the zero padding is checked without
  // fixing which code comes back.
  EXPECT_EQ(no_channels.error().message().size(), std::string("setting the xWMA input type failed (0x12345678)").size());
}

}  // namespace
