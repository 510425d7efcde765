// Loaded sounds: PCM and IMA ADPCM decoding and the WAV wrapper.
#include "tosvik/sound/loaded.hpp"

#include <gtest/gtest.h>

namespace tosvik {
namespace {

// Builds a sound record directly, without a zone. The block size can stay 0 for PCM, as only the
// ADPCM branch reads it.
LoadedSoundInfo info(std::uint16_t format, std::uint16_t bits, std::uint16_t channels, std::uint32_t samples,
                     std::vector<std::uint8_t> data, std::uint32_t block = 0) {
  LoadedSoundInfo i;
  i.format = format;
  i.bits = bits;
  i.channels = channels;
  i.samples = samples;
  i.block_size = block;
  i.rate = 22050;
  i.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
  return i;
}

TEST(SorrelLoadedSound, Pcm) {
  EXPECT_EQ(decode_loaded_sound(info(1, 8, 1, 3, {0, 128, 255})).value(), (std::vector<std::int16_t>{-32768, 0, 32512}));
  // 24 bytes hold 12 samples, fewer than the declared 10 * 2, so the data sets the length. In the
  // next case 80 bytes hold 40 and the declared 20 wins.
  EXPECT_EQ(decode_loaded_sound(info(1, 16, 2, 10, std::vector<std::uint8_t>(24, 1))).value().size(), 12u);
  EXPECT_EQ(decode_loaded_sound(info(1, 16, 2, 10, std::vector<std::uint8_t>(80, 1))).value().size(), 20u);
}

TEST(SorrelLoadedSound, ImaAdpcm) {
  EXPECT_EQ(decode_loaded_sound(info(0x11, 4, 1, 1000, std::vector<std::uint8_t>(36, 0x11), 36)).value().size(), 65u);
  // Stereo: (2048 - 8) / 8 = 255 groups, giving 1 + 8 * 255 = 2041 frames per channel.
  EXPECT_EQ(decode_loaded_sound(info(0x11, 4, 2, 5000, std::vector<std::uint8_t>(2048, 0), 2048)).value().size(),
            2041u * 2);
  // A 4-byte mono block is all header, so each of the three blocks gives just its predictor.
  EXPECT_EQ(decode_loaded_sound(info(0x11, 4, 1, 5000, std::vector<std::uint8_t>(12, 0), 4)).value().size(), 3u);
  // Header predictor 100, step index 200 (taken as 88), then one nibble of 7.
  std::vector<std::uint8_t> block = {100, 0, 200, 0, 0x07, 0, 0, 0};
  auto s = decode_loaded_sound(info(0x11, 4, 1, 9, block, 8)).value();
  // One header sample and 8 nibbles from the 4 data bytes.
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0], 100);
  // step 32767: diff = 4095 + 32767 + 16383 + 8191, clamped at the top.
  EXPECT_EQ(s[1], 32767);
  struct Bad {
    std::uint16_t format, bits, channels;
    std::uint32_t block;
    const char* message;
  };
  // The first two rows fail the layout check. The last two match no format and bit depth pair, so
  // they reach the final error whatever their block size.
  for (const Bad& b : {Bad{0x11, 4, 3, 1024, "bad IMA ADPCM layout (3 channels, block 1024)"},
                       Bad{0x11, 4, 1, 2, "bad IMA ADPCM layout (1 channels, block 2)"},
                       Bad{0x11, 16, 1, 2, "unsupported sound format 0x11, 16 bits"},
                       Bad{2, 4, 1, 2, "unsupported sound format 0x2, 4 bits"}}) {
    auto r = decode_loaded_sound(info(b.format, b.bits, b.channels, 10, std::vector<std::uint8_t>(64, 0), b.block));
    ASSERT_FALSE(r) << b.message;
    EXPECT_EQ(r.error().message(), b.message);
  }
}

TEST(SorrelLoadedSound, Wav) {
  auto empty = pcm16_wav_bytes(1, 22050, {});
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(std::string(empty.begin(), empty.begin() + 4), "RIFF");
  EXPECT_EQ(empty[4], 36);
  EXPECT_EQ(empty[40], 0);
  std::vector<std::int16_t> two = {1, -2};
  auto st = pcm16_wav_bytes(2, 44100, two);
  ASSERT_EQ(st.size(), 48u);
  std::uint32_t byte_rate = st[28] | st[29] << 8 | st[30] << 16 | st[31] << 24;
  EXPECT_EQ(byte_rate, 176400u);
  EXPECT_EQ(st[32], 4);
  // -2 is 0xFFFE, stored low byte first after the two bytes of the sample 1.
  EXPECT_EQ(st[46], 0xFE);
  EXPECT_EQ(st[47], 0xFF);
  // A channel count of 0 decodes as mono and is written as 1.
  auto wav = loaded_sound_to_wav(info(1, 8, 0, 2, {128, 128})).value();
  EXPECT_EQ(wav[22], 1);
  // Two 8-bit samples widen to 4 bytes after the 44-byte header.
  EXPECT_EQ(wav.size(), 48u);
}

}  // namespace
}  // namespace tosvik
