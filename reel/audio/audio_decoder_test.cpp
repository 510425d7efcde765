/*
 * Checks the audio decoder from three sides: the layout it derives from rate, channels and
 * variant, the inverse transform on its own, and whole packets turned into samples. Packet tests
 * write bits by hand or through the test encoder, feed them to decode_packet, and compare the
 * output with the input signal or with values worked out separately. Hand-written packets take
 * band edges and frame length from the decoder under test, so they lean on the layout tests.
 */
#include "reel/audio/audio_decoder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "testing/reel/audio_writer.hpp"
#include "testing/reel/bit_writer.hpp"

namespace {

namespace enc = testing::reel_enc;

// Stereo without the DCT folds both channels into one block at twice the rate: 44100 gives an
// effective 88200, a frame of 2 * 2^11 = 4096 and 4096 - 256 = 3840 values. Stereo DCT keeps the
// plain frame and doubles the output instead, 2 * (1024 - 64).
TEST(ReelAudio, FrameLayoutFollowsRateChannelsAndVariant) {
  struct Case {
    std::uint32_t rate;
    unsigned channels;
    bool dct;
    unsigned bits;
    std::uint32_t n, l, effective;
    std::size_t per_block;
    std::size_t bands;
  };
  const Case cases[] = {
      {22050, 1, false, 10, 1024, 64, 22050, 960, 23},
      {21999, 1, false, 9, 512, 32, 21999, 480, 23},
      {44100, 1, true, 11, 2048, 128, 44100, 1920, 25},
      {44100, 2, false, 11, 4096, 256, 88200, 3840, 25},
      {22050, 2, true, 10, 1024, 64, 22050, 2 * 960, 23},
      {44100, 1, false, 11, 2048, 128, 44100, 1920, 25},  // half rate above 15500
      {200, 1, false, 9, 512, 32, 200, 480, 1},   // half rate 100: a single band
      {201, 1, true, 9, 512, 32, 201, 480, 2},
  };
  for (const Case& c : cases) {
    const reel::AudioDecoder d(c.rate, c.channels, c.dct);
    EXPECT_EQ(d.base_bits(), c.bits) << c.rate;
    EXPECT_EQ(d.frame_length(), c.n) << c.rate;
    EXPECT_EQ(d.overlap_length(), c.l) << c.rate;
    EXPECT_EQ(d.effective_rate(), c.effective) << c.rate;
    EXPECT_EQ(d.samples_per_block(), c.per_block) << c.rate;
    EXPECT_EQ(d.band_edges().size(), c.bands + 1) << c.rate;
    // Bands start at 2 because coefficients 0 and 1 are sent apart from them, as two 29-bit
    // floats.
    EXPECT_EQ(d.band_edges().front(), 2u);
    EXPECT_EQ(d.band_edges().back(), c.n);
    EXPECT_TRUE(d.first_block());
  }
}

TEST(ReelAudio, BandEdgesAndQuantisers) {
  const reel::AudioDecoder d(22050, 1, false);  // half rate 11025, N = 1024
  const auto& e = d.band_edges();
  ASSERT_EQ(e.size(), 24u);  // 23 bands: 11025 Hz is first reached by 12000
  EXPECT_EQ(e[1], 8u);       // 100 * 1024 / 11025 = 9.29, bit 0 cleared
  EXPECT_EQ(e[2], 18u);      // 18.58
  EXPECT_EQ(e[20], 594u);    // 6400 * 1024 / 11025 = 594.5
  EXPECT_EQ(e[22], 882u);    // 9500 * 1024 / 11025 = 882.4
  EXPECT_EQ(e[23], 1024u);
  EXPECT_EQ(d.quantisers()[0], d.root());
  EXPECT_EQ(d.quantisers()[95], std::exp(95.0f * 0.15289165f) * d.root());
  EXPECT_EQ(d.root(), 2.0f / (std::sqrt(1024.0f) * 32768.0f));
  // For N = 1024 the DCT root is N/2 = 512 times the other one; that variant's output is divided
  // by N later.
  EXPECT_EQ(reel::AudioDecoder(22050, 1, true).root(), 1024.0f / (32.0f * 32768.0f));
}

TEST(ReelAudio, TransformMatchesTheDirectSum) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> u(-1, 1);
  for (std::size_t size : {2u, 8u, 64u, 1024u}) {
    std::vector<reel::Complex> z(size);
    for (auto& v : z) v = {u(rng), u(rng)};
    // The reference has to be summed before fft_in_place runs, since that overwrites z. Reducing k
    // * n modulo the size keeps the angle under one turn, so large products cost no precision.
    std::vector<std::complex<double>> ref(size);
    for (std::size_t n = 0; n < size; ++n)
      for (std::size_t k = 0; k < size; ++k)
        ref[n] += std::complex<double>(z[k].re, z[k].im) *
                  std::polar(1.0, 2 * std::numbers::pi * static_cast<double>(k * n % size) / static_cast<double>(size));
    const auto tw = reel::fft_twiddles(size);
    reel::fft_in_place(z, tw);
    for (std::size_t n = 0; n < size; ++n) {
      EXPECT_NEAR(z[n].re, ref[n].real(), 1e-4 * static_cast<double>(size)) << size << " " << n;
      EXPECT_NEAR(z[n].im, ref[n].imag(), 1e-4 * static_cast<double>(size)) << size << " " << n;
    }
  }
}

TEST(ReelAudio, VectorTransformEqualsThePlainOneBitForBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1000, 1000);
  for (std::size_t size : {1u, 2u, 4u, 8u, 16u, 32u, 128u, 512u, 2048u, 4096u}) {
    const auto tw = reel::fft_twiddles(size);
    for (int round = 0; round < 4; ++round) {
      std::vector<reel::Complex> fast(size);
      for (auto& v : fast) v = {u(rng), round == 3 ? 0.0f : u(rng)};
      auto plain = fast;
      reel::fft_in_place(fast, tw);
      reel::fft_in_place_plain(plain, tw);
      for (std::size_t i = 0; i < size; ++i) {
        // Comparing bit patterns tells -0 from +0, which float equality would not; the round with
        // zero imaginary parts makes signed zeros likely.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[i].re), std::bit_cast<std::uint32_t>(plain[i].re)) << size << " " << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[i].im), std::bit_cast<std::uint32_t>(plain[i].im)) << size << " " << i;
      }
    }
  }
}

std::vector<float> test_signal(std::size_t values, unsigned channels, std::uint32_t rate) {
  std::vector<float> s(values);
  for (std::size_t i = 0; i < values; ++i) {
    // Integer division gives both channels of a pair the same time. The second channel's tone is
    // 660 Hz against 440, so swapped channels would fail the round trip.
    const double t = static_cast<double>(i / channels) / rate;
    const unsigned ch = static_cast<unsigned>(i % channels);
    s[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (440 + 220 * ch) * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 1375 * t + 0.3) + 0.05 * std::cos(2 * std::numbers::pi * 3100 * t));
  }
  return s;
}

TEST(ReelAudio, BothVariantsRoundTrip) {
  struct Case {
    std::uint32_t rate;
    unsigned channels;
    bool dct;
  };
  for (const Case c : {Case{11025, 1, false}, Case{11025, 1, true}, Case{16000, 2, false}, Case{16000, 2, true}}) {
    enc::AudioEncoder encoder(c.rate, c.channels, c.dct);
    reel::AudioDecoder decoder(c.rate, c.channels, c.dct);
    const std::size_t blocks = 5;
    const auto input = test_signal(encoder.values_per_block() * blocks, c.channels, c.rate);
    // Five blocks at two per packet make packets of 2, 2 and 1 blocks. One decoder takes them in
    // order, so the overlap also has to survive packet boundaries.
    const auto packets = encoder.encode(input, 2);
    ASSERT_EQ(packets.size(), 3u);
    std::vector<float> out;
    for (const auto& p : packets) {
      auto res = decoder.decode_packet(p, out);
      ASSERT_TRUE(res) << res.error().message();
    }
    ASSERT_EQ(out.size(), input.size());
    double worst = 0;
    for (std::size_t i = 0; i < input.size(); ++i) worst = std::max(worst, std::abs(double(out[i]) - input[i]));
    EXPECT_LT(worst, 2e-3) << c.rate << " " << c.channels << " " << c.dct;
  }
}

// A block whose only coefficient is c[0] = raw * root: a constant signal.
void constant_block(enc::BitWriter& w, const reel::AudioDecoder& d, bool dct, unsigned channels, double raw,
                    unsigned run_index = 15) {
  // A DCT block opens with two bits, once per block and not per channel.
  if (dct) w.put(0, 2);
  // DCT blocks carry a full coefficient set per channel; the other variant writes one set whatever
  // the channel count.
  for (unsigned ch = 0; ch < (dct ? channels : 1); ++ch) {
    enc::write_float29(w, raw);
    enc::write_float29(w, 0);
    for (std::size_t b = 0; b + 1 < d.band_edges().size(); ++b) w.put(0, 8);
    // Run index 15 covers 64 groups of 8 coefficients, which the step of 512 relies on. At N = 512
    // a single run from 2 would reach 513, so the last run may pass the frame end and the decoder
    // has to stop at N.
    for (std::uint32_t i = 2; i < d.frame_length(); i += 8u * 64) {
      w.bit(true);
      w.put(run_index, 4);
      w.put(0, 4);  // width 0: the whole run is zero
    }
  }
  w.align32();
}

TEST(ReelAudio, ConstantBlocksAndTheCrossFade) {
  for (bool dct : {false, true}) {
    reel::AudioDecoder d(11025, 1, dct);
    const std::uint32_t n = d.frame_length(), l = d.overlap_length();
    enc::BitWriter w;
    // The first 32 bits of a packet are not block data; blocks start after them.
    w.put(0, 32);
    constant_block(w, d, dct, 1, 1000);
    constant_block(w, d, dct, 1, 3000);
    std::vector<float> out;
    ASSERT_TRUE(d.decode_packet(w.bytes(), out));
    ASSERT_EQ(out.size(), 2u * (n - l));
    const float a = dct ? 1000 * d.root() * (1.0f / n) : 0.5f * 1000 * d.root();
    const float b = dct ? 3000 * d.root() * (1.0f / n) : 0.5f * 3000 * d.root();
    EXPECT_FLOAT_EQ(out[0], a);
    EXPECT_FLOAT_EQ(out[n - l - 1], a);
    // The first block's last L samples are held back and mixed with the second block's first L.
    // With L = 32 the level is still a at k = 0, halfway at k = 16 and (31b + a) / 32 at k = 31.
    for (std::uint32_t k = 0; k < l; ++k)
      EXPECT_NEAR(out[n - l + k], (k * b + (l - k) * a) / l, 1e-9) << k;
    EXPECT_FLOAT_EQ(out.back(), b);
    EXPECT_FALSE(d.first_block());
  }
}

TEST(ReelAudio, StereoDctInterleavesChannels) {
  reel::AudioDecoder d(22050, 2, true);
  enc::BitWriter w;
  w.put(0, 32);
  w.put(0, 2);
  // Different levels per channel show a mix-up: with N = 1024 the root is 1/1024, so left comes
  // out as 2/1024 and right as -4/1024.
  for (double raw : {2048.0, -4096.0}) {
    enc::write_float29(w, raw);
    enc::write_float29(w, 0);
    for (std::size_t b = 0; b + 1 < d.band_edges().size(); ++b) w.put(0, 8);
    for (std::uint32_t i = 2; i < d.frame_length(); i += 512) {
      w.bit(true);
      w.put(15, 4);
      w.put(0, 4);
    }
  }
  w.align32();
  std::vector<float> out;
  ASSERT_TRUE(d.decode_packet(w.bytes(), out));
  ASSERT_EQ(out.size(), 2u * 960);
  EXPECT_FLOAT_EQ(out[0], 2048 * d.root() / 1024);
  EXPECT_FLOAT_EQ(out[1], -4096 * d.root() / 1024);
  EXPECT_FLOAT_EQ(out[1918], out[0]);
  EXPECT_FLOAT_EQ(out[1919], out[1]);
}

TEST(ReelAudio, ShortPackets) {
  reel::AudioDecoder d(11025, 1, false);
  std::vector<float> out{1.0f};
  // Four bytes or fewer: nothing, and the first block is still to come.
  ASSERT_TRUE(d.decode_packet(std::vector<std::uint8_t>(4, 0xFF), out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(d.first_block());
  // Fewer than 58 bits for a block channel.
  auto cut = d.decode_packet(std::vector<std::uint8_t>(4 + 7, 0), out);
  // Seven bytes after the first four hold 56 bits, two short of the pair of 29-bit floats that
  // opens a channel.
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "audio block cut short");
  EXPECT_EQ(out.size(), 1u);
  // Leftover bytes after a whole block start another block and fail; the
  // samples of the good block are dropped with the packet.
  reel::AudioDecoder d2(11025, 1, false);
  enc::BitWriter w;
  w.put(0, 32);
  constant_block(w, d2, false, 1, 100);
  w.put(0, 32);
  auto left = d2.decode_packet(w.bytes(), out);
  ASSERT_FALSE(left);
  EXPECT_EQ(left.error().message(), "audio block cut short");
  EXPECT_EQ(out.size(), 1u);
}

TEST(ReelAudio, RunsAndWidths) {
  // Run index 0 (16 coefficients) with width 0, then explicit values with
  // widths, against the sum the transform computes.
  reel::AudioDecoder d(11025, 1, true);
  const std::uint32_t n = d.frame_length();
  enc::BitWriter w;
  w.put(0, 32);
  w.put(0, 2);
  enc::write_float29(w, 0);
  enc::write_float29(w, 0);
  for (std::size_t b = 0; b + 1 < d.band_edges().size(); ++b) w.put(b == 0 ? 10 : 0, 8);
  w.bit(true);
  w.put(0, 4);  // 16 coefficients: 2..17
  w.put(0, 4);
  w.bit(false);  // 8 coefficients: 18..25, width 3
  w.put(3, 4);
  const int values[8] = {5, 0, -3, 7, 0, 0, 1, -1};
  for (int v : values) {
    // The magnitude comes first, then a sign bit only if it is not zero: -3 is 011 and 1, while 0
    // is just 000.
    w.put(static_cast<std::uint32_t>(std::abs(v)), 3);
    if (v) w.bit(v < 0);
  }
  for (std::uint32_t i = 26; i < n; i += 512) {
    w.bit(true);
    w.put(15, 4);
    w.put(0, 4);
  }
  w.align32();
  std::vector<float> out;
  ASSERT_TRUE(d.decode_packet(w.bytes(), out));
  ASSERT_EQ(out.size(), n - n / 16);
  // Coefficient k at band quantiser q, k in 18..25: band 0 is 2..7 and
  // band 2 is 18..25, so these use band 2's quantiser, index 0.
  std::vector<double> c(n, 0);
  for (int k = 0; k < 8; ++k) c[18 + k] = values[k] * static_cast<double>(d.quantisers()[0]);
  // No fade applies to the first block, so its samples equal the plain sum. The final N/16 are
  // held for the next block and are not in the output.
  for (std::uint32_t s = 0; s < n - n / 16; s += 37) {
    double acc = 0;
    for (std::uint32_t k = 0; k < n; ++k) acc += c[k] * std::cos(std::numbers::pi * k * (2.0 * s + 1) / (2.0 * n));
    EXPECT_NEAR(out[s], acc / n, 1e-9) << s;
  }
}

}  // namespace

namespace {

// The conjugate-symmetric packing of the RDFT variant, the 29-bit float
// layout and the band switch at an edge, against the sum the packing
// stands for: sample n = c0/2 + c1 (-1)^n / 2 + sum over k of
// c[2k] cos(2 pi k n / N) - c[2k+1] sin(2 pi k n / N).
TEST(ReelAudio, RdftSpectrumFromPackedCoefficients) {
  reel::AudioDecoder d(11025, 1, false);  // N = 512; band 0 is 2..7, band 1 from 8
  const std::uint32_t n = d.frame_length();
  ASSERT_EQ(d.band_edges()[1], 8u);
  enc::BitWriter w;
  w.put(0, 32);
  // The float is mantissa * 2^(exponent - 23), followed by a sign bit: 3 * 2^1 made negative here,
  // and 5 * 2^-3 for c1.
  w.put(24, 5);  // c0: exponent 24, mantissa 3, negative: -6
  w.put(3, 23);
  w.bit(true);
  w.put(20, 5);  // c1: exponent 20, mantissa 5: 0.625
  w.put(5, 23);
  w.bit(false);
  for (std::size_t b = 0; b + 1 < d.band_edges().size(); ++b) w.put(b == 0 ? 10 : (b == 1 ? 20 : 0), 8);
  // The group straddles the edge at 8: coefficients 2 to 7 use quantiser 10 while 8 and 9 use 20,
  // so the decoder has to switch bands inside a group.
  w.bit(false);  // 8 coefficients, 2..9, width 3
  w.put(3, 4);
  const int values[8] = {5, 0, -3, 7, 0, 0, 1, -1};
  for (int v : values) {
    w.put(static_cast<std::uint32_t>(std::abs(v)), 3);
    if (v) w.bit(v < 0);
  }
  w.bit(true);  // the rest: one run of 512, width 0
  w.put(15, 4);
  w.put(0, 4);
  w.align32();
  std::vector<float> out;
  ASSERT_TRUE(d.decode_packet(w.bytes(), out));
  ASSERT_EQ(out.size(), n - n / 16);
  std::vector<double> c(n + 2, 0);
  c[0] = -6.0 * d.root();
  c[1] = 0.625 * d.root();
  for (int i = 0; i < 8; ++i) c[2 + i] = values[i] * static_cast<double>(d.quantisers()[2 + i < 8 ? 10 : 20]);
  for (std::uint32_t s = 0; s < out.size(); s += 7) {
    // Slots 0 and 1 hold the two purely real terms, the constant and the one that alternates in
    // sign, so the cosine and sine pairs begin at k = 1.
    double acc = 0.5 * c[0] + 0.5 * c[1] * (s % 2 ? -1 : 1);
    for (std::uint32_t k = 1; k < n / 2; ++k) {
      const double a = 2 * std::numbers::pi * k * s / n;
      acc += c[2 * k] * std::cos(a) - c[2 * k + 1] * std::sin(a);
    }
    EXPECT_NEAR(out[s], acc, 1e-9) << s;
  }
}

}  // namespace

namespace {

// With two block channels the fade weight steps by channel and by sample:
// h = j + 2k over V = 2L.
TEST(ReelAudio, StereoDctCrossFadeInterleavesTheWeights) {
  reel::AudioDecoder d(11025, 2, true);
  const std::uint32_t n = d.frame_length(), l = d.overlap_length();
  enc::BitWriter w;
  w.put(0, 32);
  constant_block(w, d, true, 2, 1000);
  constant_block(w, d, true, 2, 3000);
  std::vector<float> out;
  ASSERT_TRUE(d.decode_packet(w.bytes(), out));
  ASSERT_EQ(out.size(), 4u * (n - l));
  const double a = 1000 * d.root() * (1.0f / n), b = 3000 * d.root() * (1.0f / n);
  const double v = 2.0 * l;
  for (std::uint32_t k = 0; k < l; ++k)
    for (unsigned j = 0; j < 2; ++j) {
      // Both channels carry the same levels, so only the weights differ. With L = 32 and V = 64, k
      // = 1 gives left h = 2 and right h = 3, which makes the right sample (3b + 61a) / 64.
      const double h = j + 2.0 * k;
      EXPECT_NEAR(out[2 * (n - l + k) + j], (h * b + (v - h) * a) / v, 1e-9) << k << " " << j;
    }
}

}  // namespace
