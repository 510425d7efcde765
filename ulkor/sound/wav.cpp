/*
 * Turns a sound file in memory into PCM WAV bytes. ulkor_decode_wav classifies the container first
 * and then either copies it or runs one of two decoders, which find their chunks, produce
 * interleaved 16-bit samples and wrap them in a new header. The chunks are views into the caller's
 * buffer, so that buffer must stay alive while decoding runs.
 */
#include "ulkor/sound/wav.hpp"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "peskar/sound/bank.hpp"
#include "peskar/sound/xwma.hpp"

namespace ulkor {
namespace {

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) { return base::load_le<std::uint16_t>(b, at); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return base::load_le<std::uint32_t>(b, at); }
std::int16_t i16(std::span<const std::uint8_t> b, std::size_t at) { return base::load_le<std::int16_t>(b, at); }

// The size check covers four bytes, so id must not be longer than that.
bool starts_with_id(std::span<const std::uint8_t> b, std::size_t at, std::string_view id) {
  return b.size() >= at + 4 && std::equal(id.begin(), id.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The adaptation table of the MS-ADPCM format.
constexpr std::int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};

// The running state of one channel: s1 is the newest sample and s2 the one before it. The default
// coefficients 256 and 0 predict that the last sample repeats.
struct AdpcmChannel {
  std::int32_t coef1 = 256, coef2 = 0;
  std::int32_t delta = 0, s1 = 0, s2 = 0;
  std::int16_t step(std::uint8_t nibble) {
    // The nibble is a signed 4-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const std::int32_t s = nibble < 8 ? nibble : nibble - 16;
    // Products in 64 bits: a crafted header's extreme coefficients and a
    // delta that keeps growing would overflow 32 bits; delta saturates.
    const std::int64_t prediction = (std::int64_t(s1) * coef1 + std::int64_t(s2) * coef2) / 256;
    // With s1 = 100, the default coefficients, delta 16 and nibble 2, the prediction is 100 and
    // the sample 100 + 2 * 16 = 132.
    const auto v = static_cast<std::int32_t>(std::clamp<std::int64_t>(prediction + std::int64_t(s) * delta, -32768, 32767));
    s2 = s1;
    s1 = v;
    // Updated only after the sample has used the old delta. The table is indexed by the raw
    // nibble, not the signed value.
    delta = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(delta) * kAdaptation[nibble] / 256,
                                                                INT32_MIN, INT32_MAX));
    // Without a floor a small delta would shrink to zero and stay there. For example 16 * 230 /
    // 256 gives 14, which is put back to 16.
    if (delta < 16) delta = 16;
    return static_cast<std::int16_t>(v);
  }
};

base::Result<std::vector<std::uint8_t>> decode_adpcm(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 20) return base::fail("missing fmt or data chunk");
  auto fmt_chunk = riff_find_chunk(bytes, "fmt ");
  auto data = riff_find_chunk(bytes, "data");
  if (!fmt_chunk || !data) return base::fail("missing fmt or data chunk");
  // Counts samples per channel and is optional. Without it the whole decoded output is kept.
  std::optional<std::uint32_t> limit;
  if (auto fact = riff_find_chunk(bytes, "fact"); fact && fact->size() >= 4) limit = u32(*fact, 0);
  const auto fmt = *fmt_chunk;
  if (fmt.size() < 22) return base::fail("short MS-ADPCM fmt chunk");
  const std::uint16_t declared = u16(fmt, 2);
  const std::uint32_t channels = declared == 0 ? 1 : declared;
  const std::uint32_t rate = u32(fmt, 4);
  const std::uint32_t block_align = u16(fmt, 12);
  const std::uint32_t per_block = u16(fmt, 18);
  const std::size_t coef_count = u16(fmt, 20);
  // A block must at least hold its 7-byte header per channel, 14 bytes for stereo. This also rules
  // out a block size of zero, which the division below and the block loop depend on.
  if (declared > 2 || block_align < 7 * channels || fmt.size() < 22 + 4 * coef_count)
    return base::fail(fmt::format("bad MS-ADPCM header ({} channels, block {})", channels, block_align));
  const auto coefs = ulkor_adpcm_coefficients(fmt, coef_count);

  std::vector<std::int16_t> out;
  out.reserve((data->size() / block_align + 1) * std::size_t(per_block) * channels);
  for (std::size_t at = 0; at < data->size();) {
    // The last block may be shorter than the rest and is still decoded if its header is complete.
    const auto block = data->subspan(at, std::min<std::size_t>(block_align, data->size() - at));
    at += block.size();
    if (block.size() < 7 * channels) break;
    AdpcmChannel ch[2];
    for (std::uint32_t c = 0; c < channels; ++c) {
      // Header fields are grouped by kind, not by channel. In stereo the predictors are at 0 and
      // 1, the deltas at 2 and 4, s1 at 6 and 8, s2 at 10 and 12, and the nibbles start at 14.
      const std::uint8_t predictor = block[c];
      // A predictor outside the table leaves the default coefficients in place.
      if (predictor < coefs.size()) ch[c].coef1 = coefs[predictor].first, ch[c].coef2 = coefs[predictor].second;
      ch[c].delta = i16(block, channels + 2 * c);
      ch[c].s1 = i16(block, 3 * channels + 2 * c);
      ch[c].s2 = i16(block, 5 * channels + 2 * c);
    }
    // The header holds the first two frames of the block. s2 is the older one, so it goes out
    // first, and the frame count starts at 2.
    for (std::uint32_t c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(ch[c].s2));
    for (std::uint32_t c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(ch[c].s1));
    std::uint32_t frames = 2;
    std::uint32_t next = 0;  // the channel of the next nibble
    bool done = false;
    for (std::size_t i = 7 * channels; i < block.size() && !done; ++i) {
      // The high nibble comes first. In stereo it belongs to channel 0 and the low one to channel
      // 1.
      for (std::uint8_t nibble : {std::uint8_t(block[i] >> 4), std::uint8_t(block[i] & 0x0F)}) {
        // Nibbles past the declared frame count are padding. The break leaves only the inner loop,
        // so done is needed to stop the outer one.
        if (frames >= per_block) {
          done = true;
          break;
        }
        out.push_back(ch[next].step(nibble));
        if (++next == channels) next = 0, ++frames;
      }
    }
  }
  // The limit only shortens the output and never pads it. The product is taken in 64 bits so that
  // a large count cannot wrap.
  if (limit && std::uint64_t(channels) * *limit < out.size()) out.resize(std::size_t(channels) * *limit);
  return pcm16_wav_bytes(static_cast<std::uint16_t>(channels), rate, out);
}

base::Result<std::vector<std::uint8_t>> decode_xwma(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 20) return base::fail("missing fmt or data chunk");
  auto fmt = riff_find_chunk(bytes, "fmt ");
  auto data = riff_find_chunk(bytes, "data");
  if (!data || !fmt) return base::fail("missing fmt or data chunk");
  if (fmt->size() < 14) return base::fail("short xWMA fmt chunk");
  const std::uint16_t declared = u16(*fmt, 2);
  const std::uint16_t channels = declared == 0 ? 1 : declared;
  const std::uint32_t rate = u32(*fmt, 4);
  const std::uint32_t block_align = u16(*fmt, 12);
  auto samples = peskar::xwma_decode_nearest_rate(*data, rate, channels, block_align);
  if (!samples) return base::fail(std::move(samples).error());
  if (auto dpds = riff_find_chunk(bytes, "dpds"); dpds && dpds->size() >= 4) {
    // The last dpds entry is taken as the total number of decoded bytes over all channels, so
    // halving it gives 16-bit samples: 4096 bytes keep 2048.
    const std::uint32_t keep = u32(*dpds, dpds->size() - 4) / 2;
    if (keep < samples->size()) samples->resize(keep);
  }
  return pcm16_wav_bytes(channels, rate, *samples);
}

}  // namespace

std::optional<std::span<const std::uint8_t>> riff_find_chunk(std::span<const std::uint8_t> bytes, std::string_view id) {
  // Chunks start after the 12 bytes of RIFF id, size and form type. The first chunk that matches
  // is returned.
  std::uint64_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = u32(bytes, at + 4);
    if (starts_with_id(bytes, at, id)) {
      const std::uint64_t start = at + 8;
      return bytes.subspan(start, std::min<std::uint64_t>(size, bytes.size() - start));
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 8 + 5 + 1 = 14. The 64-bit
    // sum cannot wrap, so the scan moves forward each time.
    at += 8 + std::uint64_t(size) + (size & 1);
  }
  return std::nullopt;
}

WavClass ulkor_wav_kind(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || !starts_with_id(bytes, 0, "RIFF")) return {};
  // Decided by the form type alone, before any look at the fmt chunk, so the tag is left at 0.
  if (starts_with_id(bytes, 8, "XWMA")) return {WavKind::Xwma, 0};
  if (bytes.size() <= 11) return {};
  auto fmt = riff_find_chunk(bytes, "fmt ");
  if (!fmt || fmt->size() < 2) return {};
  const std::uint16_t tag = u16(*fmt, 0);
  if (tag == 1) return {WavKind::Pcm, tag};
  if (tag == 2) return {WavKind::MsAdpcm, tag};
  return {WavKind::Other, tag};
}

std::vector<std::pair<std::int32_t, std::int32_t>> ulkor_adpcm_coefficients(std::span<const std::uint8_t> fmt,
                                                                             std::size_t count) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  out.reserve(count);
  // Pairs are 4 bytes each from offset 22. Reading stops at the end of the chunk, so the result
  // can be shorter than count.
  for (std::size_t i = 0; i < count && 26 + 4 * i <= fmt.size(); ++i)
    out.emplace_back(i16(fmt, 22 + 4 * i), i16(fmt, 24 + 4 * i));
  return out;
}

std::vector<std::uint8_t> pcm16_wav_bytes(std::uint16_t channels, std::uint32_t sample_rate,
                                          std::span<const std::int16_t> samples) {
  return peskar::pcm16_wav_bytes(channels, sample_rate, samples);
}

base::Result<std::vector<std::uint8_t>> ulkor_decode_wav(std::span<const std::uint8_t> bytes) {
  const WavClass c = ulkor_wav_kind(bytes);
  switch (c.kind) {
    case WavKind::NotWav: return base::fail("not a wav file");
    case WavKind::Other: return base::fail(fmt::format("unsupported wav format {}", c.format_tag));
    // PCM input is returned byte for byte with its own header.
    case WavKind::Pcm: return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    case WavKind::MsAdpcm: return decode_adpcm(bytes);
    case WavKind::Xwma: return decode_xwma(bytes);
  }
  return base::fail("not a wav file");
}

}  // namespace ulkor
