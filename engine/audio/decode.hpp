#pragma once
// Sound file decoding: WAV (read here), Ogg Vorbis (libvorbisfile) and MP3
// (mpg123), all from bytes in memory and recognised by their content, into
// interleaved 32-bit float samples. A decoder is a pull source, so long files
// are decoded a block at a time while they play; decode_all reads a whole
// file at once.
//
//   auto bytes = std::make_shared<const std::vector<std::uint8_t>>(file);
//   auto src = eng::audio::open_decoder(bytes);         // Result<unique_ptr<SampleSource>>
//   std::vector<float> block(1024 * (*src)->channels());
//   auto frames = (*src)->read(block);                   // Result<size_t>; 0 at the end
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace eng::audio {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class Format : std::uint8_t { Wav, Vorbis, Mp3 };

std::string_view format_name(Format f);

// The format of a file by its first bytes; none when it is none of the three.
std::optional<Format> detect_format(std::span<const std::uint8_t> bytes);

// A pull source of interleaved float samples (nominally -1..1).
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  virtual std::uint16_t channels() const = 0;
  virtual std::uint32_t sample_rate() const = 0;
  // Fills whole frames from the front of `out` (its size is a multiple of
  // channels()) and returns how many; fewer than asked only at the end, after
  // which every call returns 0. An error means the data is damaged from here on.
  virtual base::Result<std::size_t> read(std::span<float> out) = 0;
};

// Fully decoded sound.
struct Pcm {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
  float seconds() const { return sample_rate ? float(frames()) / float(sample_rate) : 0.0f; }
};

// A decoder over encoded bytes, which it shares. Errors: "unknown audio
// format", or the format's own ("damaged WAV file: ...", "damaged Ogg Vorbis
// file", "damaged MP3 file", "unsupported WAV encoding").
base::Result<std::unique_ptr<SampleSource>> open_decoder(SharedBytes bytes);

// Decodes the whole file. max_frames guards the memory a hostile file could
// ask for (decoding stops with "sound too long" beyond it).
base::Result<Pcm> decode_all(SharedBytes bytes, std::size_t max_frames = std::size_t(1) << 28);

// Plays a decoded sound from shared samples.
std::unique_ptr<SampleSource> pcm_source(std::shared_ptr<const Pcm> pcm);

}  // namespace eng::audio
