/*
 * Encodes image chains as wavelet bodies that decode back to the same pixels, and makes chains to
 * feed it. encode_qzi_wavelet converts each level to the variant's channels, then goes from the
 * smallest level up: levels too thin for 2x2 blocks become plain bytes, the others become symbols
 * in one shared bit stream. For each block, block_lows offers the low values that can work and
 * solve_block finds the coefficients for one of them. Where the chosen low differs from the next
 * smaller level, a correction is written ahead of the blocks.
 */
#include "testing/drelk/wavelet/encoder.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <bit>
#include <random>
#include <stdexcept>

#include "drelk/wavelet/decode.hpp"

namespace testing {

void WaveletBitWriter::put_bits(std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    // A new byte starts at each multiple of eight bits, so back() is the byte being filled.
    // Putting 5 in three bits and then a single 1 gives 0x05, then 0x0D.
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(1u << (bits_ % 8));
    ++bits_;
  }
}

void put_wavelet_symbol(WaveletBitWriter& w, std::span<const ::drelk::WaveletCode> codes, int escape_bits, int bias,
                        std::int32_t value) {
  const ::drelk::WaveletCode* escape = nullptr;
  for (const auto& c : codes) {
    // The escape entry is only remembered here, because a direct code for the value may still come
    // later in the table.
    if (c.value == ::drelk::kWaveletEscape) escape = &c;
    else if (c.value == value) {
      w.put_bits(c.code, c.length);
      return;
    }
  }
  // The bias makes the raw field non-negative: with 9 bits and bias 255 the escape carries -255 to
  // 256, with 10 bits and bias 510 it carries -510 to 513.
  const std::int32_t raw = value + bias;
  if (escape == nullptr || raw < 0 || raw >= (1 << escape_bits)) throw std::invalid_argument("value cannot be coded");
  w.put_bits(escape->code, escape->length);
  w.put_bits(static_cast<std::uint32_t>(raw), escape_bits);
}

namespace {

// The nearest representative of v (mod 256) to `around`.
std::int32_t near(std::int32_t v, std::int32_t around) {
  // The result lies from around - 128 to around + 127: near(250, 3) has d = 247, which becomes -9,
  // and gives -6.
  std::int32_t d = ((v - around) % 256 + 256) % 256;
  if (d >= 128) d -= 256;
  return around + d;
}

std::int32_t wrap8(std::int32_t v) {
  std::int32_t d = ((v % 256) + 256) % 256;
  return d >= 128 ? d - 256 : d;
}

struct BlockCode {
  std::int32_t low;  // the low-band value the block needs (0..255)
  std::int32_t s, p, q, r;
};

// Coefficients that reproduce four pixel values (top-left, right, below,
// diagonal) exactly from the low value `a`; only a of the right class mod 64
// can reach the top-left value (see block_lows).
BlockCode solve_block(std::int32_t v00, std::int32_t v10, std::int32_t v01, std::int32_t v11, std::int32_t a) {
  const std::int32_t sum = v10 + v01 + v11;
  const std::int32_t r4 = (v00 + sum) & 3;
  // t is congruent to r4 mod 4, which makes v00 + sum - t divisible by 4. Its four values need two
  // bits: s holds one, and the parity of p + q + r, odd exactly when t is negative, holds the
  // other.
  const std::int32_t t = r4 == 0 ? 0 : r4 == 1 ? 1 : r4 == 2 ? -2 : -1;
  const std::int32_t A = 2 * a;
  const bool odd = t < 0;
  auto B = [&](std::int32_t v) { return 2 * near(v, a) + (odd ? 1 : 0); };
  const std::int32_t b10 = B(v10), b01 = B(v01), b11 = B(v11);
  // Both terms of each halved sum share their parity, so the division is exact, and 2a + p - q - r
  // gives back b10. Pixels 10, 12, 14, 16 with a = 13 give t = 0, b values 24, 28, 32 and p, q, r
  // = -4, -2, 0. As near stays within -128 to 127 of a, each coefficient lies in -255 to 256, just
  // what a 9-bit escape holds.
  return BlockCode{a, odd ? t + 2 : t, A - (b01 + b11) / 2, A - (b10 + b11) / 2, A - (b10 + b01) / 2};
}

// The four low values that can produce these pixels, nearest to `current` first.
std::array<std::int32_t, 4> block_lows(std::int32_t v00, std::int32_t v10, std::int32_t v01, std::int32_t v11,
                                       std::int32_t current) {
  const std::int32_t sum = v10 + v01 + v11;
  const std::int32_t r4 = (v00 + sum) & 3;
  const std::int32_t t = r4 == 0 ? 0 : r4 == 1 ? 1 : r4 == 2 ? -2 : -1;
  // Four times the low value must equal v00 + sum - t mod 256, which fixes it mod 64 only; hence
  // the four candidates 64 apart.
  const std::int32_t base = (((v00 + sum - t) / 4) % 64 + 64) % 64;
  std::array<std::int32_t, 4> lows{base, base + 64, base + 128, base + 192};
  // Distance is measured around the 256 circle, so 250 is 9 away from 3. The stable sort keeps the
  // smaller candidate first on a tie, which keeps the output deterministic.
  std::stable_sort(lows.begin(), lows.end(), [&](std::int32_t x, std::int32_t y) {
    return std::abs(wrap8(x - current)) < std::abs(wrap8(y - current));
  });
  return lows;
}

bool fits_difference(const BlockCode& c, const BlockCode& first) {
  // The limits are those of the 10-bit escape with bias 510. Two coefficients from solve_block
  // differ by -511 to 511, so -511 is the one difference that fails.
  for (std::int32_t d : {c.p - first.p, c.q - first.q, c.r - first.r})
    if (d < -510 || d > 513) return false;
  return true;
}

std::vector<std::uint8_t> to_stored(int variant, const std::vector<std::uint8_t>& rgba) {
  const int g = ::drelk::wavelet_pixel_bytes(variant);
  const std::size_t pixels = rgba.size() / 4;
  std::vector<std::uint8_t> out(pixels * g);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* c = &rgba[i * 4];
    std::uint8_t* o = &out[i * g];
    switch (variant) {
      case 0: o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = c[3]; break;
      case 1: o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = 0xFF; break;
      case 2: o[0] = c[0], o[1] = c[3]; break;
      case 3: o[0] = c[0]; break;
      default: o[0] = c[3]; break;
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_qzi_wavelet(int variant, std::uint32_t width, std::uint32_t height,
                                             const std::vector<std::vector<std::uint8_t>>& rgba_levels) {
  const int g = ::drelk::wavelet_pixel_bytes(variant);
  const int f = ::drelk::wavelet_coded_channels(variant);
  const int n = ::drelk::wavelet_level_count(width, height);
  // A zero width or height is rejected here too, since zero has no single set bit.
  if (g == 0 || !std::has_single_bit(width) || !std::has_single_bit(height) ||
      rgba_levels.size() != static_cast<std::size_t>(n))
    throw std::invalid_argument("bad wavelet encoder input");
  auto lw = [&](int k) { return std::max<std::uint32_t>(width >> k, 1); };
  auto lh = [&](int k) { return std::max<std::uint32_t>(height >> k, 1); };
  std::vector<std::vector<std::uint8_t>> stored;
  for (int k = 0; k < n; ++k) {
    if (rgba_levels[k].size() != std::size_t{lw(k)} * lh(k) * 4) throw std::invalid_argument("bad level size");
    stored.push_back(to_stored(variant, rgba_levels[k]));
  }

  // Plain levels and coded bits are gathered apart and joined at the end. Going from the smallest
  // level up, the plain ones all come first: for 8x4, level 2 (2x1) is plain while levels 1 and 0
  // are coded.
  std::vector<std::uint8_t> raw;
  WaveletBitWriter bits;
  const auto t1 = ::drelk::first_channel_codes();
  const auto t2 = ::drelk::difference_codes();
  const auto t3 = ::drelk::last_channel_codes();
  auto put1 = [&](std::int32_t v) { put_wavelet_symbol(bits, t1, 9, 255, v); };
  auto put2 = [&](std::int32_t v) { put_wavelet_symbol(bits, t2, 10, 510, v); };
  auto put3 = [&](std::int32_t v) { put_wavelet_symbol(bits, t3, 9, 255, v); };

  for (int k = n - 1; k >= 0; --k) {
    const std::uint32_t w = lw(k), h = lh(k);
    const auto& level = stored[k];
    if ((width >> k) < 2 || (height >> k) < 2) {
      for (std::size_t px = 0; px < std::size_t{w} * h; ++px)
        for (int c = 0; c < f; ++c) raw.push_back(level[px * g + c]);
      continue;
    }
    // Prediction starts from the true next level, not from its refined copy, because decoding
    // restores that level exactly before this one is read.
    const auto& low = stored[k + 1];
    const std::uint32_t low_w = lw(k + 1);
    std::vector<std::uint8_t> refined = low;
    // One entry per block and stored channel, indexed like the low level's bytes; low_w equals w /
    // 2 here.
    std::vector<BlockCode> codes(std::size_t{w / 2} * (h / 2) * g);
    for (std::uint32_t y = 0; y < h; y += 2)
      for (std::uint32_t x = 0; x < w; x += 2) {
        const std::size_t lp = std::size_t{y / 2} * low_w + x / 2;
        for (int c = 0; c < f; ++c) {
          auto px = [&](std::uint32_t xx, std::uint32_t yy) {
            return std::int32_t{level[(std::size_t{yy} * w + xx) * g + c]};
          };
          const auto lows = block_lows(px(x, y), px(x + 1, y), px(x, y + 1), px(x + 1, y + 1), low[lp * g + c]);
          BlockCode b = solve_block(px(x, y), px(x + 1, y), px(x, y + 1), px(x + 1, y + 1), lows[0]);
          // Colour channels are coded as differences from channel 0; pick a low
          // value whose differences the difference table can carry.
          if (variant <= 1 && (c == 1 || c == 2))
            for (std::int32_t a : lows) {
              // The nearest candidate comes first, so the correction stays small. Channel 0 of
              // this block is already in codes because c counts up. If no candidate fits, the last
              // one stays and put_wavelet_symbol throws should it be impossible to code.
              b = solve_block(px(x, y), px(x + 1, y), px(x, y + 1), px(x + 1, y + 1), a);
              if (fits_difference(b, codes[lp * g])) break;
            }
          refined[lp * g + c] = static_cast<std::uint8_t>(b.low);
          codes[lp * g + c] = b;
        }
      }
    // One flag covers the whole level. When set, every coded channel of every low pixel gets a
    // correction, zeros included, and all of them precede the first block; this is why blocks are
    // solved in one pass and written in another.
    const bool refine = refined != low;
    bits.put_bit(refine);
    if (refine)
      for (std::size_t px = 0; px < low.size() / g; ++px)
        for (int c = 0; c < f; ++c) put3(wrap8(refined[px * g + c] - low[px * g + c]));
    for (std::uint32_t y = 0; y < h; y += 2)
      for (std::uint32_t x = 0; x < w; x += 2) {
        const std::size_t lp = std::size_t{y / 2} * low_w + x / 2;
        const BlockCode* b = &codes[lp * g];
        // The order of channels and tables must match the decoder: channel 0 as it is, channels 1
        // and 2 as differences from it, then the last channel on its own. Variants 3 and 4 use
        // only that last step.
        if (variant <= 2) {
          bits.put_bit(b[0].s != 0);
          put1(b[0].p), put1(b[0].q), put1(b[0].r);
        }
        if (variant <= 1)
          for (int c = 1; c <= 2; ++c) {
            bits.put_bit(b[c].s != 0);
            put2(b[c].p - b[0].p), put2(b[c].q - b[0].q), put2(b[c].r - b[0].r);
          }
        if (variant != 1) {
          const BlockCode& e = b[f - 1];
          bits.put_bit(e.s != 0);
          put3(e.p), put3(e.q), put3(e.r);
        }
      }
  }
  // Bits start on a fresh byte after the plain levels, and unused high bits of the final byte stay
  // zero.
  raw.insert(raw.end(), bits.bytes().begin(), bits.bytes().end());
  return raw;
}

std::vector<std::vector<std::uint8_t>> wavelet_test_levels(int variant, std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<std::uint8_t>> levels;
  const int n = ::drelk::wavelet_level_count(width, height);
  for (int k = 0; k < n; ++k) {
    const std::uint32_t w = std::max<std::uint32_t>(width >> k, 1), h = std::max<std::uint32_t>(height >> k, 1);
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* o = &px[(std::size_t{y} * w + x) * 4];
        // Mostly smooth, with an occasional sharp jump that needs an escape.
        const bool jump = rng() % 16 == 0;
        for (int c = 0; c < 4; ++c) {
          // Each level gets its own gradient over its own width and height, not an average of the
          // larger one, so low values generally need correcting.
          const std::uint32_t smooth = (x * (3 + c) * 256 / w + y * (5 + c) * 256 / h) & 0xFF;
          o[c] = static_cast<std::uint8_t>(jump ? rng() : smooth + rng() % 5);
        }
        // Channels the variant does not store are forced to what decoding fills in, or the round
        // trip would not compare equal.
        switch (variant) {
          case 1: o[3] = 0xFF; break;
          case 2: o[1] = o[2] = o[0]; break;
          case 3: o[1] = o[2] = o[0], o[3] = 0xFF; break;
          case 4: o[0] = o[1] = o[2] = 0xFF; break;
          default: break;
        }
      }
    levels.push_back(std::move(px));
  }
  return levels;
}

std::vector<std::vector<std::uint8_t>> wavelet_smooth_test_levels(int variant, std::uint32_t w, std::uint32_t h) {
  std::vector<std::vector<std::uint8_t>> levels(1, std::vector<std::uint8_t>(std::size_t{w} * h * 4));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 4; ++c)
        levels[0][(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>(x * (c + 1) + y * 3 + (x * y) % 3);
  while (w > 1 || h > 1) {
    const std::uint32_t lw = std::max<std::uint32_t>(w / 2, 1), lh = std::max<std::uint32_t>(h / 2, 1);
    // This reference is good only until the push_back below, which may move the vectors; each pass
    // takes it again.
    const auto& up = levels.back();
    std::vector<std::uint8_t> low(std::size_t{lw} * lh * 4);
    for (std::uint32_t y = 0; y < lh; ++y)
      for (std::uint32_t x = 0; x < lw; ++x)
        for (std::uint32_t c = 0; c < 4; ++c) {
          // Clamping repeats the only row or column of a level one pixel thick, so four samples
          // are always summed.
          unsigned sum = 0;
          for (std::uint32_t dy = 0; dy < 2; ++dy)
            for (std::uint32_t dx = 0; dx < 2; ++dx)
              sum += up[(std::size_t{std::min(2 * y + dy, h - 1)} * w + std::min(2 * x + dx, w - 1)) * 4 + c];
          // Rounds to the same value block_lows derives: a sum of 54 gives 14 here, and there t =
          // -2 and (54 + 2) / 4 = 14. The nearest candidate is then the stored low value itself.
          low[(std::size_t{y} * lw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
    levels.push_back(std::move(low));
    w = lw, h = lh;
  }
  // Done after averaging, which is harmless because copied or constant channels still average to
  // themselves.
  for (auto& level : levels)
    for (std::size_t i = 0; i < level.size(); i += 4) {
      std::uint8_t* o = &level[i];
      switch (variant) {
        case 1: o[3] = 0xFF; break;
        case 2: o[1] = o[2] = o[0]; break;
        case 3: o[1] = o[2] = o[0], o[3] = 0xFF; break;
        case 4: o[0] = o[1] = o[2] = 0xFF; break;
        default: break;
      }
    }
  return levels;
}

}  // namespace testing
