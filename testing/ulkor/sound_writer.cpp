/*
 * Builds WAVE files in memory, as plain PCM or as MS-ADPCM, both ending in riff_file, which frames
 * the chunks. The ADPCM encoder runs the decoder's own arithmetic in State: for each sample it
 * tries the 16 nibbles, keeps the closest and advances the state with the decoded value. It
 * records those values as it goes, so a test can compare a decoder's output with them exactly.
 * Multi-byte fields go through put16 and put32 or are split by hand, low byte first.
 */
#include "testing/ulkor/sound_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace testing {
namespace {
void put16(std::vector<std::uint8_t>& o, std::uint16_t v) { o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
// Step factors in 256ths, indexed by the raw nibble: 230 shrinks the step to about 0.9 of itself,
// 768 triples it.
constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// One channel's decoder state. The default coefficients are the first pair of the standard table,
// which agrees with the predictor byte 0 written into each block.
struct State {
  int coef1 = 256, coef2 = 0, delta = 16, s1 = 0, s2 = 0;
  int predict(int nibble) const {
    // Nibbles 8 to 15 stand for -8 to -1. With s1 = 100, s2 = 0 and delta = 16, nibble 15 predicts
    // 100 - 16 = 84.
    const int s = nibble < 8 ? nibble : nibble - 16;
    return std::clamp((s1 * coef1 + s2 * coef2) / 256 + s * delta, -32768, 32767);
  }
  void take(int nibble, int v) {
    s2 = s1, s1 = v;
    // The step never falls below 16: from 16, nibble 0 gives 14 and is raised to 16, while nibble
    // 8 gives 48.
    delta = std::max(16, delta * kAdapt[nibble] / 256);
  }
};
}  // namespace

std::vector<std::uint8_t> riff_file(std::string_view form, const std::vector<RiffChunk>& chunks) {
  std::vector<std::uint8_t> body(form.begin(), form.end());
  for (const auto& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    // A declared size changes this field only; the data and its padding still follow the real
    // length.
    put32(body, c.declared_size.value_or(static_cast<std::uint32_t>(c.data.size())));
    body.insert(body.end(), c.data.begin(), c.data.end());
    if (c.data.size() & 1) body.push_back(0);
  }
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  // Counts the form type, chunk headers and padding: one chunk of 3 bytes gives 4 + 8 + 3 + 1 =
  // 16, though its own field says 3.
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> pcm_wav(std::uint16_t channels, std::uint32_t rate, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> fmt;
  put16(fmt, 1);
  put16(fmt, channels);
  put32(fmt, rate);
  put32(fmt, rate * channels * 2);
  put16(fmt, static_cast<std::uint16_t>(channels * 2));
  put16(fmt, 16);
  std::vector<std::uint8_t> data;
  for (auto s : samples) put16(data, static_cast<std::uint16_t>(s));
  return riff_file("WAVE", {{"fmt ", fmt}, {"data", data}});
}

std::vector<std::pair<std::int16_t, std::int16_t>> adpcm_standard_coefficients() {
  return {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
}

std::vector<std::uint8_t> adpcm_fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
                                    std::uint16_t samples_per_block,
                                    const std::vector<std::pair<std::int16_t, std::int16_t>>& coefs) {
  std::vector<std::uint8_t> fmt;
  put16(fmt, 2);
  put16(fmt, channels);
  put32(fmt, rate);
  // Average bytes per second: 22050 * 256 / 500 = 11289. The max avoids dividing by zero when the
  // block count is given as 0.
  put32(fmt, rate * block_align / std::max<std::uint32_t>(samples_per_block, 1));
  put16(fmt, block_align);
  put16(fmt, 4);
  // Size of what follows this field: two 16-bit counts and 4 bytes per pair, so 32 for seven
  // pairs.
  put16(fmt, static_cast<std::uint16_t>(4 + 4 * coefs.size()));
  put16(fmt, samples_per_block);
  put16(fmt, static_cast<std::uint16_t>(coefs.size()));
  for (auto [a, b] : coefs) put16(fmt, static_cast<std::uint16_t>(a)), put16(fmt, static_cast<std::uint16_t>(b));
  return fmt;
}

// Takes one or two channels, as `st` holds two states, and block_align must cover the 7 header
// bytes per channel.
AdpcmFile adpcm_wav(std::span<const std::int16_t> samples, const AdpcmOptions& o) {
  const int ch = o.channels;
  const std::size_t header = 7u * ch;
  // Two frames live in the header and the rest take a nibble per channel: mono with 256 bytes
  // gives 249 * 2 + 2 = 500. An override has to lie between 2 and that number, since the block is
  // indexed without a bounds check.
  const std::uint16_t per_block =
      o.samples_per_block.value_or(static_cast<std::uint16_t>((o.block_align - header) * 8 / (4 * ch) + 2));
  AdpcmFile f;
  f.samples_per_block = per_block;
  std::vector<std::uint8_t> data;
  const std::size_t frames = samples.size() / ch;
  // Frames past the end read as silence, which fills up the last block.
  auto at = [&](std::size_t frame, int c) -> int { return frame < frames ? samples[frame * ch + c] : 0; };
  for (std::size_t first = 0; first < frames; first += per_block) {
    std::vector<std::uint8_t> block(o.block_align, 0);
    // Starting afresh lets each block be decoded without the one before it.
    State st[2];
    for (int c = 0; c < ch; ++c) {
      // The older sample goes in s2 and the newer in s1, yet the header stores s1 first; `decoded`
      // takes them in playing order.
      st[c].s2 = at(first, c);
      st[c].s1 = at(first + 1, c);
      st[c].delta = 16;
      block[c] = 0;
      block[ch + 2 * c] = std::uint8_t(st[c].delta), block[ch + 2 * c + 1] = std::uint8_t(st[c].delta >> 8);
      block[3 * ch + 2 * c] = std::uint8_t(st[c].s1), block[3 * ch + 2 * c + 1] = std::uint8_t(st[c].s1 >> 8);
      block[5 * ch + 2 * c] = std::uint8_t(st[c].s2), block[5 * ch + 2 * c + 1] = std::uint8_t(st[c].s2 >> 8);
    }
    for (int c = 0; c < ch; ++c) f.decoded.push_back(static_cast<std::int16_t>(st[c].s2));
    for (int c = 0; c < ch; ++c) f.decoded.push_back(static_cast<std::int16_t>(st[c].s1));
    std::size_t nib = 0;
    for (std::size_t frame = first + 2; frame < first + per_block; ++frame) {
      for (int c = 0; c < ch; ++c) {
        const int want = at(frame, c);
        int best = 0, best_err = std::numeric_limits<int>::max();
        for (int n = 0; n < 16; ++n) {
          const int err = std::abs(st[c].predict(n) - want);
          // The strict comparison keeps the lowest nibble on a tie.
          if (err < best_err) best = n, best_err = err;
        }
        const int v = st[c].predict(best);
        // Advancing with the decoded value rather than `want` keeps the encoder in step with a
        // decoder, so errors don't build up unseen.
        st[c].take(best, v);
        f.decoded.push_back(static_cast<std::int16_t>(v));
        const std::size_t byte = header + nib / 2;
        // The earlier nibble takes the high half, so in stereo channel 0 is high and channel 1
        // low.
        block[byte] |= (nib % 2 == 0) ? std::uint8_t(best << 4) : std::uint8_t(best);
        ++nib;
      }
    }
    data.insert(data.end(), block.begin(), block.end());
  }
  // Affects the fmt chunk alone; the blocks keep the layout of the real channel count.
  const std::uint16_t declared = o.declared_channels == 0xFFFF ? o.channels : o.declared_channels;
  std::vector<RiffChunk> chunks{{"fmt ", adpcm_fmt(declared, o.rate, o.block_align, per_block, adpcm_standard_coefficients())}};
  if (o.fact) {
    std::vector<std::uint8_t> fact;
    put32(fact, *o.fact);
    chunks.push_back({"fact", fact});
    // 501 mono frames fill two blocks of 500 and decode to 1000 samples; a fact of 501 trims the
    // padding. A larger fact leaves `decoded` as it is.
    if (std::size_t(*o.fact) * ch < f.decoded.size()) f.decoded.resize(std::size_t(*o.fact) * ch);
  }
  chunks.push_back({"data", data});
  f.bytes = riff_file("WAVE", chunks);
  return f;
}

}  // namespace testing
