#pragma once
// Small sound files for tests: WAV written here, Ogg Vorbis through
// libvorbisenc and MP3 through LAME, from interleaved float samples.
#include <cstdint>
#include <span>
#include <vector>

namespace testing::audio {

// A sine tone, interleaved, the same on every channel.
std::vector<float> tone(std::uint16_t channels, std::uint32_t rate, float hz, float seconds, float amplitude = 0.5f);

// A WAV file. bits: 8, 16, 24 or 32 for integer PCM (format tag 1); with
// as_float, 32-bit IEEE floats (tag 3). Extra chunks can go before "data".
struct WavOptions {
  std::uint16_t bits = 16;
  bool as_float = false;
  bool list_chunk_before_data = false;  // an odd-sized LIST chunk with its pad byte
};
std::vector<std::uint8_t> wav(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples,
                              WavOptions options = {});

// An Ogg Vorbis file (quality 0.4).
std::vector<std::uint8_t> vorbis(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples);

// An MP3 file (128 kbit/s CBR); channels 1 or 2.
std::vector<std::uint8_t> mp3(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples);

}  // namespace testing::audio
