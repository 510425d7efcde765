/*
 * Checks WAV classification and decoding, mostly on files built in memory by the testing writers.
 * The decoder tests go through ulkor_decode_wav: PCM comes back as it went in, and MS-ADPCM comes
 * back as a 16-bit PCM file, whose samples samples_of reads for comparison. xWMA input is judged
 * against a direct call of the peskar decoder. Damaged input is compared by exact error text, so
 * rewording a decoder message breaks these tests.
 */
#include "ulkor/sound/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/bytes.hpp"
#include "peskar/sound/xwma.hpp"
#include "testing/peskar/xwma_writer.hpp"
#include "testing/ulkor/sound_writer.hpp"

namespace {

using testing::RiffChunk;

// Reads the samples behind a fixed 44-byte header, so it suits only files laid out as
// pcm16_wav_bytes lays them out. The size check does not stop the function; a shorter file simply
// gives an empty vector. An odd last byte is ignored.
std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& wav) {
  EXPECT_GE(wav.size(), 44u);
  std::vector<std::int16_t> out;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) out.push_back(base::load_le<std::int16_t>(wav.data() + i));
  return out;
}

// Stores the low byte first, as RIFF fields are: 0x55 becomes 0x55, 0x00.
std::vector<std::uint8_t> le16(std::initializer_list<int> values) {
  std::vector<std::uint8_t> o;
  for (int v : values) o.push_back(std::uint8_t(v)), o.push_back(std::uint8_t(unsigned(v) >> 8));
  return o;
}

TEST(UlkorWav, Classification) {
  using testing::riff_file;
  struct Case {
    std::vector<std::uint8_t> bytes;
    ulkor::WavKind kind;
  };
  // The kind comes from the form type and the format tag in the first two bytes of "fmt ". A
  // one-byte "fmt " cannot hold the tag and gives NotWav. XWMA is recognised without a single
  // chunk, while a form type such as "ABCD" is still classified by its tag, here 2, found behind
  // an odd-sized junk chunk.
  const std::vector<Case> cases = {
      {{'R', 'I', 'F'}, ulkor::WavKind::NotWav},
      {{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ulkor::WavKind::NotWav},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'X', 'W', 'M', 'A'}, ulkor::WavKind::Xwma},
      {riff_file("WAVE", {{"data", {1, 2}}}), ulkor::WavKind::NotWav},
      {riff_file("WAVE", {{"fmt ", {1}}}), ulkor::WavKind::NotWav},
      {riff_file("WAVE", {{"fmt ", le16({1})}}), ulkor::WavKind::Pcm},
      {riff_file("ABCD", {{"junk", {1, 2, 3}}, {"fmt ", le16({2})}}), ulkor::WavKind::MsAdpcm},
      {riff_file("WAVE", {{"fmt ", le16({0x55})}}), ulkor::WavKind::Other},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ulkor::ulkor_wav_kind(cases[i].bytes).kind, cases[i].kind) << i;
}

TEST(UlkorWav, PcmPassesThroughByteForByte) {
  const std::vector<std::int16_t> s = {0, 100, -100, 32767, -32768};
  auto wav = testing::pcm_wav(1, 8000, s);
  auto out = ulkor::ulkor_decode_wav(wav);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(*out, wav);
}

TEST(UlkorWav, Pcm16WavHeader) {
  const std::vector<std::int16_t> s = {1, -2, 3, -4};
  auto w = ulkor::pcm16_wav_bytes(2, 44100, s);
  // Four 16-bit samples take 8 bytes after the 44-byte header, 52 in all. The RIFF size leaves out
  // its own 8 leading bytes: 52 - 8 = 44, that is 8 + 36.
  ASSERT_EQ(w.size(), 52u);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 4), 8u + 36u);
  EXPECT_EQ(base::load_le<std::uint16_t>(w.data() + 20), 1u);
  EXPECT_EQ(base::load_le<std::uint16_t>(w.data() + 22), 2u);
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 24), 44100u);
  // Bytes per second are the rate times the frame size: two channels of two bytes make 4, the same
  // value the block align at offset 32 must hold.
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 28), 44100u * 4);
  EXPECT_EQ(base::load_le<std::uint16_t>(w.data() + 32), 4u);
  EXPECT_EQ(base::load_le<std::uint16_t>(w.data() + 34), 16u);
  EXPECT_EQ(base::load_le<std::uint32_t>(w.data() + 40), 8u);
  EXPECT_EQ(samples_of(w), s);
}

TEST(UlkorWav, AdpcmDecodesAKnownWaveform) {
  for (std::uint16_t channels : {1, 2}) {
    auto pcm = testing::sine_wave(300.0, 22050, channels, 3000, 9000.0);
    testing::AdpcmOptions o;
    o.channels = channels;
    auto file = testing::adpcm_wav(pcm, o);
    auto out = ulkor::ulkor_decode_wav(file.bytes);
    ASSERT_TRUE(out) << out.error().to_string();
    auto got = samples_of(*out);
    // The samples must equal the writer's own decoding exactly; the source is compared only
    // loosely below, since ADPCM is lossy.
    EXPECT_EQ(got, file.decoded) << channels;
    EXPECT_EQ(base::load_le<std::uint16_t>(out->data() + 22), channels);
    // And the decoded waveform follows the source closely.
    double err = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) err += std::abs(double(got[i]) - pcm[i]);
    // The bound is on the mean absolute error per sample, so a single larger miss at a steep point
    // does not fail the test.
    EXPECT_LT(err / pcm.size(), 300.0);
  }
}

TEST(UlkorWav, AdpcmEdges) {
  auto pcm = testing::sine_wave(200.0, 22050, 1, 1000, 5000.0);
  {  // "fact" trims; a larger count changes nothing.
    testing::AdpcmOptions o;
    // The count in "fact" can only shorten the output: 100 keeps the first 100 samples, while
    // 1000000 is more than the blocks hold and is ignored.
    o.fact = 100;
    auto f = testing::adpcm_wav(pcm, o);
    EXPECT_EQ(samples_of(*ulkor::ulkor_decode_wav(f.bytes)).size(), 100u);
    o.fact = 1000000;
    auto g = testing::adpcm_wav(pcm, o);
    EXPECT_EQ(samples_of(*ulkor::ulkor_decode_wav(g.bytes)), g.decoded);
  }
  {  // Two samples per block: only the header samples.
    testing::AdpcmOptions o;
    // With two samples per block there are no nibbles to decode. Six source samples fill three
    // blocks, and each sample comes back exactly because the block header stores it uncompressed.
    o.samples_per_block = 2;
    o.block_align = 16;
    auto f = testing::adpcm_wav(std::span(pcm).first(6), o);
    EXPECT_EQ(samples_of(*ulkor::ulkor_decode_wav(f.bytes)), (std::vector<std::int16_t>{pcm[0], pcm[1], pcm[2], pcm[3], pcm[4], pcm[5]}));
  }
  {  // Zero channels declared: mono.
    testing::AdpcmOptions o;
    // The blocks are still written for one channel; only the channel count in the header is zero.
    // The output header must say 1, not repeat the zero.
    o.declared_channels = 0;
    auto f = testing::adpcm_wav(pcm, o);
    auto out = ulkor::ulkor_decode_wav(f.bytes);
    ASSERT_TRUE(out);
    EXPECT_EQ(base::load_le<std::uint16_t>(out->data() + 22), 1u);
    EXPECT_EQ(samples_of(*out), f.decoded);
  }
  {  // Predictor beyond the table: (256, 0); delta adapting below 16 becomes 16.
    // No coefficient pairs are given, so predictor 9 has nothing to select. Blocks are 9 bytes
    // long and hold 4 samples: two from the header and two nibbles.
    auto fmt = testing::adpcm_fmt(1, 8000, 9, 4, {});
    // predictor 9, delta 16, sample1 100, sample2 50, nibbles 0 and 1.
    std::vector<std::uint8_t> block = {9, 16, 0, 100, 0, 50, 0, 0x01};
    // The mono header takes 7 bytes and the nibbles one, so this byte fills the block. It must not
    // add samples, because the count of 4 is already reached. In the output sample2 (50) comes
    // before sample1 (100), as it is the older one.
    block.push_back(0);  // block align 9
    auto bytes = testing::riff_file("WAVE", {{"fmt ", fmt}, {"data", block}});
    auto out = ulkor::ulkor_decode_wav(bytes);
    ASSERT_TRUE(out) << out.error().to_string();
    // nibble 0: 100 + 0 = 100, delta 16*230/256 = 14 -> 16; nibble 1: 100 + 16 = 116.
    EXPECT_EQ(samples_of(*out), (std::vector<std::int16_t>{50, 100, 100, 116}));
  }
  {  // A block cut short ends decoding; a block ending mid-nibbles stops there.
    // The header promises 100 samples per block, but 9 bytes hold only 2 header samples and 4
    // nibbles. The 3 bytes left over are too few for another 7-byte block header and add nothing.
    auto fmt = testing::adpcm_fmt(1, 8000, 9, 100, testing::adpcm_standard_coefficients());
    std::vector<std::uint8_t> data = {0, 16, 0, 0, 0, 0, 0, 0x11, 0x11, /* next block cut */ 0, 16, 0};
    auto out = ulkor::ulkor_decode_wav(testing::riff_file("WAVE", {{"fmt ", fmt}, {"data", data}}));
    ASSERT_TRUE(out);
    EXPECT_EQ(samples_of(*out).size(), 2u + 4u);
  }
}

TEST(UlkorWav, XwmaPassesTheDecodersErrorOn) {
  // The test encoder's packets lack the bit reservoir that xWMA streams
  // use, so the decoder refuses them: its error comes back unchanged.
  auto pcm = testing::sine_wave(440.0, 44100, 1, 8192);
  auto s = testing::encode_wma(pcm, 44100, 1, 64000);
  // The expected outcome is taken from the decoder itself on the same packets, so the test does
  // not depend on the wording of its error.
  auto direct = peskar::xwma_decode_nearest_rate(s.packets, 44100, 1, s.block_align);
  auto out = ulkor::ulkor_decode_wav(testing::xwma_riff(s));
  ASSERT_EQ(direct.has_value(), out.has_value());
  if (!out) {
    EXPECT_EQ(out.error().to_string(), direct.error().to_string());
  }
}

TEST(UlkorWav, DamagedFilesGiveTheirErrors) {
  using testing::riff_file;
  auto pcm = testing::sine_wave(440.0, 44100, 1, 4096);
  auto s = testing::encode_wma(pcm, 44100, 1, 64000);
  testing::XwmaRiffOptions no_data;
  no_data.with_data = false;
  testing::XwmaRiffOptions short_fmt;
  short_fmt.fmt_size = 13;
  auto adpcm_fmt = testing::adpcm_fmt(1, 8000, 256, 500, testing::adpcm_standard_coefficients());
  auto three_channels = testing::adpcm_fmt(3, 8000, 256, 500, {});
  // A stereo block header needs 14 bytes, 7 per channel, so a block of 13 is one byte too small.
  auto small_block = testing::adpcm_fmt(2, 8000, 13, 500, {});
  // One coefficient pair takes 4 bytes. Cutting 2 leaves the chunk still announcing a pair that it
  // no longer holds in full.
  auto coefs_past_end = testing::adpcm_fmt(1, 8000, 256, 500, {{256, 0}});
  coefs_past_end.resize(coefs_past_end.size() - 2);
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // Some cases also fix the order of the checks. The file with tag 0x55 has no data chunk either,
  // yet it must report the unsupported format (85 in decimal) and not the missing chunk.
  const std::vector<Case> cases = {
      {{'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a wav file"},
      {riff_file("WAVE", {{"fmt ", {0x55, 0}}}), "unsupported wav format 85"},
      {riff_file("WAVE", {{"fmt ", adpcm_fmt}}), "missing fmt or data chunk"},
      {riff_file("WAVE", {{"fmt ", {2, 0, 1, 0}}, {"data", {1, 2, 3, 4}}}), "short MS-ADPCM fmt chunk"},
      {riff_file("WAVE", {{"fmt ", three_channels}, {"data", {1}}}), "bad MS-ADPCM header (3 channels, block 256)"},
      {riff_file("WAVE", {{"fmt ", small_block}, {"data", {1}}}), "bad MS-ADPCM header (2 channels, block 13)"},
      {riff_file("WAVE", {{"fmt ", coefs_past_end}, {"data", {1}}}), "bad MS-ADPCM header (1 channels, block 256)"},
      {testing::xwma_riff(s, no_data), "missing fmt or data chunk"},
      {testing::xwma_riff(s, short_fmt), "short xWMA fmt chunk"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'X', 'W', 'M', 'A', 0}, "missing fmt or data chunk"},
  };
  for (const auto& c : cases) {
    auto r = ulkor::ulkor_decode_wav(c.bytes);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

TEST(UlkorWav, ChunkWalkClampsAndPads) {
  // An odd chunk is padded; a chunk running past the end is cut to the end.
  auto bytes = testing::riff_file("WAVE", {{"odd ", {1, 2, 3}}, {"data", {9, 8}, 100}});
  // The walk must step over the pad byte after the 3-byte chunk, or it would look for the "data"
  // id one byte too early. The chunk claims 100 bytes, but only the 2 present are returned.
  auto data = ulkor::riff_find_chunk(bytes, "data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 2u);
  EXPECT_FALSE(ulkor::riff_find_chunk(bytes, "none"));
}

}  // namespace
