/*
 * Checks the decoders from end to end by encoding generated tones with the test writers and
 * decoding the bytes again. The results are compared by length, level and similarity to the tone
 * rather than sample by sample, since the lossy formats change and shift the signal. Other tests
 * damage or shorten valid files by hand, read in small blocks, and run into the length limit.
 */
#include "engine/audio/decode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/audio/writers.hpp"

namespace {

using eng::audio::decode_all;
using eng::audio::detect_format;
using eng::audio::Format;
namespace ta = testing::audio;

// An empty vector still gives a non-null pointer, so the empty case below fails at format
// detection and not at the null check.
eng::audio::SharedBytes share(std::vector<std::uint8_t> b) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
}

// Root-mean-square level, and how well the decoded signal follows the tone
// (correlation with a sine of the same frequency, phase-free).
float rms(const eng::audio::Pcm& pcm, std::uint16_t channel) {
  double sum = 0;
  for (std::size_t f = 0; f < pcm.frames(); ++f) sum += double(pcm.samples[f * pcm.channels + channel]) * pcm.samples[f * pcm.channels + channel];
  return float(std::sqrt(sum / double(std::max<std::size_t>(pcm.frames(), 1))));
}
// Uses the first channel. For a pure tone of amplitude A over n frames, the sine and cosine sums
// combine to about A * n / 2, and so does sqrt(e * n / 2), so the result is near 1 at any level or
// phase. Silence gives 0.
float tone_match(const eng::audio::Pcm& pcm, float hz) {
  double s = 0, c = 0, e = 0;
  for (std::size_t f = 0; f < pcm.frames(); ++f) {
    double x = pcm.samples[f * pcm.channels];
    double w = 2 * M_PI * hz * double(f) / pcm.sample_rate;
    s += x * std::sin(w);
    c += x * std::cos(w);
    e += x * x;
  }
  double n = double(pcm.frames());
  return e > 0 ? float(std::sqrt(s * s + c * c) / std::sqrt(e * n / 2)) : 0.0f;
}

struct Case {
  std::string name;
  Format format;
  std::uint16_t channels;
  std::uint32_t rate;
  // Writes the samples in the format under test; the arguments are channels, rate and interleaved
  // samples.
  std::vector<std::uint8_t> (*make)(std::uint16_t, std::uint32_t, std::span<const float>);
};

// These wrappers fix the writer's options so that each WAV variant fits the plain function pointer
// in Case.
std::vector<std::uint8_t> wav16(std::uint16_t c, std::uint32_t r, std::span<const float> s) { return ta::wav(c, r, s); }
std::vector<std::uint8_t> wav8(std::uint16_t c, std::uint32_t r, std::span<const float> s) { return ta::wav(c, r, s, {.bits = 8}); }
std::vector<std::uint8_t> wav24(std::uint16_t c, std::uint32_t r, std::span<const float> s) { return ta::wav(c, r, s, {.bits = 24}); }
std::vector<std::uint8_t> wav32(std::uint16_t c, std::uint32_t r, std::span<const float> s) { return ta::wav(c, r, s, {.bits = 32}); }
std::vector<std::uint8_t> wavf(std::uint16_t c, std::uint32_t r, std::span<const float> s) { return ta::wav(c, r, s, {.as_float = true}); }
// Puts another chunk before the data, so parse_wav has to step over it, pad byte included, to find
// the samples.
std::vector<std::uint8_t> wav_list(std::uint16_t c, std::uint32_t r, std::span<const float> s) {
  return ta::wav(c, r, s, {.list_chunk_before_data = true});
}

TEST(Decode, EachFormatGivesTheToneBack) {
  const Case cases[] = {
      {"wav 16-bit stereo", Format::Wav, 2, 44100, wav16},
      {"wav 8-bit mono", Format::Wav, 1, 22050, wav8},
      {"wav 24-bit mono", Format::Wav, 1, 48000, wav24},
      {"wav 32-bit int stereo", Format::Wav, 2, 48000, wav32},
      {"wav float mono", Format::Wav, 1, 32000, wavf},
      {"wav with a padded LIST chunk", Format::Wav, 2, 44100, wav_list},
      {"vorbis mono", Format::Vorbis, 1, 44100, ta::vorbis},
      {"vorbis stereo", Format::Vorbis, 2, 48000, ta::vorbis},
      {"mp3 mono", Format::Mp3, 1, 44100, ta::mp3},
      {"mp3 stereo", Format::Mp3, 2, 48000, ta::mp3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Half a second at amplitude 0.5, so the expected level is 0.5 / sqrt(2), about 0.354.
    auto samples = ta::tone(c.channels, c.rate, 440.0f, 0.5f, 0.5f);
    auto bytes = c.make(c.channels, c.rate, samples);
    EXPECT_EQ(detect_format(bytes), c.format);
    auto pcm = decode_all(share(bytes));
    ASSERT_TRUE(pcm.has_value()) << pcm.error().to_string();
    EXPECT_EQ(pcm->channels, c.channels);
    EXPECT_EQ(pcm->sample_rate, c.rate);
    // Lossy coders add priming and padding; the length stays within a few frames of codec delay.
    EXPECT_NEAR(pcm->seconds(), 0.5f, c.format == Format::Wav ? 1e-6f : 0.06f);
    // (codec priming silence lowers the level of the lossy ones a little)
    EXPECT_NEAR(rms(*pcm, 0), 0.5f / std::sqrt(2.0f), c.format == Format::Wav ? 0.01f : 0.05f);
    // The measure ignores phase, so codec delay does not spoil it; the lead-in silence only lowers
    // it a little.
    EXPECT_GT(tone_match(*pcm, 440.0f), 0.9f);
  }
}

TEST(Decode, DamagedFilesGiveAnErrorNotACrash) {
  auto samples = ta::tone(1, 44100, 440.0f, 0.25f);
  auto wav = ta::wav(1, 44100, samples);
  auto ogg = ta::vorbis(1, 44100, samples);
  auto mp3 = ta::mp3(1, 44100, samples);

  auto no_fmt = wav;
  // The first chunk starts at byte 12, after the RIFF/WAVE header, and its body at 20. Hence the
  // tag is at 20, the channel count at 22 and the bit depth at 34 in the edits below.
  std::copy_n("junk", 4, no_fmt.begin() + 12);  // the format chunk renamed
  auto adpcm = wav;
  adpcm[20] = 2;  // format tag 2
  auto bad_bits = wav;
  bad_bits[34] = 12;
  auto zero_channels = wav;
  zero_channels[22] = 0;
  auto ogg_headers_cut = std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 40);
  auto ogg_scrambled = ogg;
  // The first 28 bytes stay intact, so the file is still recognised as Ogg and the error has to
  // come from opening the Vorbis stream.
  for (std::size_t i = 28; i < 200 && i < ogg_scrambled.size(); ++i) ogg_scrambled[i] ^= 0x5A;
  // A complete ID3 header with a size of zero: enough for detect_format, but no audio frame
  // follows.
  std::vector<std::uint8_t> mp3_only_tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  // These four bytes pass the frame sync test, so the filler after them reaches mpg123.
  std::vector<std::uint8_t> mp3_garbage = {0xFF, 0xFB, 0x90, 0x00};
  mp3_garbage.resize(300, 0x11);

  struct Bad {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // The cut lengths follow from the layout: 12 bytes leave no chunk at all, 30 leave 10 of the 16
  // format bytes, and 36 end right after the format chunk.
  const Bad bad[] = {
      {"empty", {}, "unknown audio format"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "unknown audio format"},
      {"wav header only", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 12), "damaged WAV file: no format chunk"},
      {"wav without fmt", no_fmt, "damaged WAV file: no format chunk"},
      {"wav cut inside fmt", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 30), "damaged WAV file: short format chunk"},
      {"wav without data", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 36), "damaged WAV file: no data chunk"},
      {"wav adpcm", adpcm, "unsupported WAV encoding"},
      {"wav 12 bits", bad_bits, "unsupported WAV encoding"},
      {"wav no channels", zero_channels, "damaged WAV file: bad channel count or sample rate"},
      {"ogg cut in its headers", ogg_headers_cut, "damaged Ogg Vorbis file"},
      {"ogg scrambled headers", ogg_scrambled, "damaged Ogg Vorbis file"},
      {"mp3 tag without frames", mp3_only_tag, "damaged MP3 file"},
      {"mp3 sync then garbage", mp3_garbage, "damaged MP3 file"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    auto pcm = decode_all(share(b.bytes));
    // Stops here if decoding succeeded, because error() below needs a failed result.
    ASSERT_FALSE(pcm.has_value());
    EXPECT_EQ(pcm.error().message(), b.message);
  }
}

TEST(Decode, ShortenedFilesKeepWhatIsThere) {
  auto samples = ta::tone(2, 44100, 440.0f, 0.5f);
  auto wav = ta::wav(2, 44100, samples);
  wav.resize(wav.size() - 1001);  // "data" claims more than the file has; a partial frame at the end
  auto pcm = decode_all(share(wav));
  ASSERT_TRUE(pcm.has_value());
  // Two bytes per sample and four per stereo frame. Half a second is 88200 bytes; less 1001 that
  // is 87199, or 21799 whole frames with 3 bytes dropped.
  EXPECT_EQ(pcm->frames(), (samples.size() * 2 - 1001) / 4);

  auto mp3 = ta::mp3(2, 44100, samples);
  mp3.resize(mp3.size() / 2);
  auto half = decode_all(share(mp3));
  ASSERT_TRUE(half.has_value()) << half.error().to_string();
  // Half the bytes should hold about half the time; the tolerance covers codec delay and the frame
  // cut in two.
  EXPECT_NEAR(half->seconds(), 0.25f, 0.06f);
}

TEST(Decode, StreamsInBlocks) {
  auto samples = ta::tone(2, 48000, 300.0f, 2.0f);
  for (auto bytes : {ta::wav(2, 48000, samples), ta::vorbis(2, 48000, samples), ta::mp3(2, 48000, samples)}) {
    auto src = eng::audio::open_decoder(share(bytes));
    ASSERT_TRUE(src.has_value());
    // 256 frames are fewer than an MP3 frame holds, so the decoder must carry the rest over from
    // one read to the next.
    std::vector<float> block(256 * 2);
    std::size_t total = 0;
    for (;;) {
      auto n = (*src)->read(block);
      ASSERT_TRUE(n.has_value());
      if (*n == 0) break;
      total += *n;
    }
    EXPECT_NEAR(double(total) / 48000.0, 2.0, 0.06);
    // Reading past the end must go on giving 0 without an error.
    auto again = (*src)->read(block);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, 0u);
  }
}

TEST(Decode, TooLongIsRefused) {
  auto wav = ta::wav(1, 8000, ta::tone(1, 8000, 100.0f, 2.0f));
  // Two seconds at 8000 Hz are 16000 frames, twice the limit.
  auto pcm = decode_all(share(wav), 8000);
  ASSERT_FALSE(pcm.has_value());
  EXPECT_EQ(pcm.error().message(), "sound too long");
}

}  // namespace
