/*
 * Turns a zone's sound asset into playable samples in two stages. loaded_sound_info reads the
 * header fields and bytes out of the generic asset record, and decode_loaded_sound turns them into
 * interleaved 16-bit samples according to format and bit depth. loaded_sound_to_wav chains the
 * decoder with pcm16_wav_bytes, which writes a 44-byte header in front of the samples. A missing
 * or empty sound gives no value, while an unsupported format or a bad ADPCM layout gives an error.
 */
#include "tosvik/sound/loaded.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace {
std::int64_t field(const drelk::GenericStruct& s, const char* path) { return tosvik_member_int(s, path); }

constexpr std::int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a nibble, so the sign bit plays no part: small differences
// shrink the step and large ones grow it.
constexpr int kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Decoder state for one channel. It carries over from nibble to nibble, so nibbles must be decoded
// in stream order.
struct Channel {
  int predictor = 0;
  int index = 0;
  std::int16_t decode(std::uint8_t nibble) {
    int step = kStepTable[index];
    // The eighth of a step is added even for nibble 0. With step 7 and nibble 7 the sum is 0 + 7 +
    // 3 + 1 = 11, so predictor 100 becomes 111 and index 0 becomes 8.
    int diff = step >> 3;
    if (nibble & 4) diff += step;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 1) diff += step >> 2;
    predictor = (nibble & 8) ? predictor - diff : predictor + diff;
    predictor = std::clamp(predictor, -32768, 32767);
    // Keeps the next lookup inside the 89 entries of kStepTable.
    index = std::clamp(index + kIndexMove[nibble & 7], 0, 88);
    return static_cast<std::int16_t>(predictor);
  }
};
}  // namespace

std::optional<LoadedSoundInfo> loaded_sound_info(const drelk::GenericStruct& asset) {
  const drelk::GenericStruct* snd = drelk::generic_get_struct(asset, "sound");
  if (!snd) return std::nullopt;
  const drelk::GenericValue* data = drelk::generic_struct_member(*snd, "data");
  const auto* bytes = data ? std::get_if<drelk::gv::Bytes>(data) : nullptr;
  if (!bytes || bytes->data.empty()) return std::nullopt;
  LoadedSoundInfo info;
  info.format = static_cast<std::uint16_t>(field(*snd, "info::format"));
  info.rate = static_cast<std::uint32_t>(field(*snd, "info::rate"));
  info.bits = static_cast<std::uint16_t>(field(*snd, "info::bits"));
  info.channels = static_cast<std::uint16_t>(field(*snd, "info::channels"));
  info.block_size = static_cast<std::uint32_t>(field(*snd, "info::block_size"));
  std::int64_t channels = field(*snd, "info::channels");
  std::int64_t samples = field(*snd, "info::samples");
  // The stored count covers all channels: 20 samples in 2 channels are 10 frames. Counts of 0 or 1
  // channel skip the division.
  info.samples = static_cast<std::uint32_t>(channels >= 2 ? samples / channels : samples);
  // The result owns its own bytes and can outlive the asset record.
  info.data = std::make_shared<const std::vector<std::uint8_t>>(bytes->data);
  return info;
}

base::Result<std::vector<std::int16_t>> decode_loaded_sound(const LoadedSoundInfo& info) {
  const std::vector<std::uint8_t> empty;
  const std::vector<std::uint8_t>& d = info.data ? *info.data : empty;
  std::uint64_t c = info.channels == 0 ? 1 : info.channels;
  // Upper limit in interleaved samples, not frames. Data that runs short yields fewer samples
  // instead of padding.
  std::uint64_t n = std::uint64_t{info.samples} * c;
  std::vector<std::int16_t> out;
  if (info.format == 1 && info.bits == 8) {
    std::uint64_t m = std::min<std::uint64_t>(d.size(), n);
    out.reserve(m);
    // Eight-bit samples are unsigned with silence at 128. Flipping the top bit makes them signed,
    // so 255 becomes 0x7F00, or 32512.
    for (std::uint64_t i = 0; i < m; ++i) out.push_back(static_cast<std::int16_t>((d[i] ^ 0x80) << 8));
    return out;
  }
  if (info.format == 1 && info.bits == 16) {
    std::uint64_t m = std::min<std::uint64_t>(d.size() / 2, n);
    out.reserve(m);
    for (std::uint64_t i = 0; i < m; ++i) out.push_back(static_cast<std::int16_t>(d[2 * i] | d[2 * i + 1] << 8));
    return out;
  }
  if (info.format == 0x11 && info.bits == 4) {
    // ch holds two channels, and a block must at least hold a 4-byte header per channel. This also
    // rules out a block size of 0, which would keep the loop from advancing.
    if (info.channels > 2 || info.block_size < 4 * c)
      return base::fail(fmt::format("bad IMA ADPCM layout ({} channels, block {})", c, info.block_size));
    for (std::size_t start = 0; start < d.size(); start += info.block_size) {
      std::size_t len = std::min<std::size_t>(info.block_size, d.size() - start);
      if (len < 4 * c) break;
      const std::uint8_t* b = d.data() + start;
      Channel ch[2];
      for (std::uint64_t k = 0; k < c; ++k) {
        ch[k].predictor = static_cast<std::int16_t>(b[4 * k] | b[4 * k + 1] << 8);
        // A header byte can be as high as 255, past the end of the step table.
        ch[k].index = std::min<int>(b[4 * k + 2], 88);
      }
      // After the headers, each channel in turn supplies 4 bytes, or 8 nibbles. A mono block of 36
      // bytes has (36 - 4) / 4 = 8 groups and 1 + 64 = 65 frames, the extra one being the header
      // predictor.
      std::size_t groups = (len - 4 * c) / (4 * c);
      std::size_t frames = 1 + 8 * groups;
      std::size_t base = out.size();
      out.resize(base + frames * c);
      for (std::uint64_t k = 0; k < c; ++k) out[base + k] = static_cast<std::int16_t>(ch[k].predictor);
      for (std::size_t g = 0; g < groups; ++g)
        for (std::uint64_t k = 0; k < c; ++k) {
          const std::uint8_t* p = b + 4 * c + 4 * (g * c + k);
          for (int j = 0; j < 4; ++j) {
            // The low nibble comes first in time. Multiplying the frame number by c and adding k
            // interleaves the channels.
            out[base + (1 + 8 * g + 2 * j) * c + k] = ch[k].decode(p[j] & 0x0F);
            out[base + (2 + 8 * g + 2 * j) * c + k] = ch[k].decode(p[j] >> 4);
          }
        }
      if (out.size() >= n) break;
    }
    // Blocks are decoded whole, so the last one can run past the declared length.
    if (out.size() > n) out.resize(n);
    return out;
  }
  return base::fail(fmt::format("unsupported sound format {:#x}, {} bits", info.format, info.bits));
}

std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t rate, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out(44 + 2 * samples.size());
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto u16 = [&](std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::uint32_t data = static_cast<std::uint32_t>(2 * samples.size());
  std::memcpy(out.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the sample data.
  u32(4, 36 + data);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  u32(16, 16);
  u16(20, 1);
  u16(22, channels);
  u32(24, rate);
  // Bytes per second, with 2 bytes per sample: 44100 * 2 * 2 = 176400.
  u32(28, rate * channels * 2u);
  u16(32, static_cast<std::uint16_t>(channels * 2));
  u16(34, 16);
  std::memcpy(out.data() + 36, "data", 4);
  u32(40, data);
  for (std::size_t i = 0; i < samples.size(); ++i) u16(44 + 2 * i, static_cast<std::uint16_t>(samples[i]));
  return out;
}

base::Result<std::vector<std::uint8_t>> loaded_sound_to_wav(const LoadedSoundInfo& info) {
  std::vector<std::int16_t> samples = TW_TRY(decode_loaded_sound(info));
  // A channel count of 0 must become 1 here too, to match how the decoder treats it.
  return pcm16_wav_bytes(info.channels >= 2 ? info.channels : 1, info.rate, samples);
}

}  // namespace tosvik
