#pragma once
// Ostvald's sound files: RIFF containers holding PCM, MS-ADPCM or xWMA data,
// all answered as a 16-bit PCM WAV file in memory.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace ulkor {

enum class WavKind : std::uint8_t { NotWav, Pcm, MsAdpcm, Xwma, Other };

struct WavClass {
  WavKind kind = WavKind::NotWav;
  std::uint16_t format_tag = 0;  // Other: the tag
};
WavClass ulkor_wav_kind(std::span<const std::uint8_t> bytes);

// A chunk's data, its length clamped to the file's end; none when absent.
std::optional<std::span<const std::uint8_t>> riff_find_chunk(std::span<const std::uint8_t> bytes, std::string_view id);

std::vector<std::pair<std::int32_t, std::int32_t>> ulkor_adpcm_coefficients(std::span<const std::uint8_t> fmt,
                                                                             std::size_t count);

// The RIFF/WAVE file of 16-bit samples with a 44-byte header.
std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate,
                                          std::span<const std::int16_t> samples);

base::Result<std::vector<std::uint8_t>> ulkor_decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace ulkor
