#pragma once
// Ostvald sound files for tests: RIFF chunks, PCM WAVE files and MS-ADPCM
// WAVE files encoded from samples.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

struct RiffChunk {
  RiffChunk(std::string id_in, std::vector<std::uint8_t> data_in, std::optional<std::uint32_t> declared = {})
      : id(std::move(id_in)), data(std::move(data_in)), declared_size(declared) {}
  std::string id;  // four characters
  std::vector<std::uint8_t> data;
  std::optional<std::uint32_t> declared_size;  // overrides the size field
};
// "RIFF", the body size, the form type, then each chunk (odd sizes padded).
std::vector<std::uint8_t> riff_file(std::string_view form, const std::vector<RiffChunk>& chunks);

std::vector<std::uint8_t> pcm_wav(std::uint16_t channels, std::uint32_t rate, std::span<const std::int16_t> samples);

// The standard MS-ADPCM coefficient table (seven pairs).
std::vector<std::pair<std::int16_t, std::int16_t>> adpcm_standard_coefficients();

struct AdpcmOptions {
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t block_align = 256;
  std::optional<std::uint32_t> fact;  // frames; unset: no "fact" chunk
  std::uint16_t declared_channels = 0xFFFF;  // overrides the fmt channel count when not 0xFFFF
  std::optional<std::uint16_t> samples_per_block;  // overrides the computed count
};
struct AdpcmFile {
  std::vector<std::uint8_t> bytes;
  std::vector<std::int16_t> decoded;  // what a decoder following the format yields
  std::uint16_t samples_per_block = 0;
};
// Encodes interleaved samples block by block (predictor 0, greedy nibbles).
AdpcmFile adpcm_wav(std::span<const std::int16_t> samples, const AdpcmOptions& o = {});
// The fmt chunk body of an MS-ADPCM file.
std::vector<std::uint8_t> adpcm_fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
                                    std::uint16_t samples_per_block,
                                    const std::vector<std::pair<std::int16_t, std::int16_t>>& coefs);

}  // namespace testing
