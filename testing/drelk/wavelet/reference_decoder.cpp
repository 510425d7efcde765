// The plain form of the wavelet decoder: one checked bit read at a time,
// kept to compare the reader's fast decoder against.
#include "testing/drelk/wavelet/reference_decoder.hpp"

#include <algorithm>
#include <bit>

#include "drelk/wavelet/decode.hpp"

namespace testing {

using namespace ::drelk;

namespace {

// Fewest bits one 2x2 block can take (shortest codes of each table), used to
// refuse sizes the body cannot back before anything is allocated.
int min_block_bits(int variant) {
  // Each coded channel of a block costs one flag bit and three symbols, so the totals are 28, 24,
  // 14 and 4 bits. They must stay lower bounds: a figure above the true minimum would refuse valid
  // bodies.
  constexpr int t1 = 3, t2 = 2, t3 = 1;
  switch (variant) {
    case 0: return (1 + 3 * t1) + 2 * (1 + 3 * t2) + (1 + 3 * t3);
    case 1: return (1 + 3 * t1) + 2 * (1 + 3 * t2);
    case 2: return (1 + 3 * t1) + (1 + 3 * t3);
    default: return 1 + 3 * t3;
  }
}

// Such a level cannot be split into 2x2 blocks. The shift is left unclamped, so a side that has
// reached 0 counts as well.
bool is_raw_level(std::uint32_t width, std::uint32_t height, int k) {
  return (width >> k) < 2 || (height >> k) < 2;
}

}  // namespace

// Rebuilds the chain from the smallest level up, each coded level growing from the one below it,
// and converts to RGBA at the end. Bad arguments and a body that runs out give nullopt, never a
// partial chain; bytes left over after the last block are ignored.
std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet_reference(int variant, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        std::span<const std::uint8_t> body) {
  if (variant < 0 || variant > 4) return std::nullopt;
  if (width == 0 || height == 0 || !std::has_single_bit(width) || !std::has_single_bit(height)) return std::nullopt;
  const int g = wavelet_pixel_bytes(variant);
  const int f = wavelet_coded_channels(variant);
  const int n = wavelet_level_count(width, height);

  auto level_w = [&](int k) { return std::max<std::uint32_t>(width >> k, 1); };
  auto level_h = [&](int k) { return std::max<std::uint32_t>(height >> k, 1); };

  // The least the body must hold for these sizes.
  std::uint64_t need_bits = 0;
  // The 1 added per coded level is its refine flag. A 4x4 image of variant 3 needs 8 bits for 1x1,
  // 1 + 4 for 2x2 and 1 + 16 for 4x4: 30 bits, so a body of 3 bytes is refused and one of 4 goes
  // on.
  for (int k = n - 1; k >= 0; --k) {
    const std::uint64_t pixels = std::uint64_t{level_w(k)} * level_h(k);
    if (is_raw_level(width, height, k))
      need_bits += pixels * static_cast<std::uint64_t>(f) * 8;
    else
      need_bits += 1 + (pixels / 4) * static_cast<std::uint64_t>(min_block_bits(variant));
  }
  if (need_bits > std::uint64_t{body.size()} * 8) return std::nullopt;

  const WaveletCodeTables& tables = wavelet_code_tables();
  std::vector<std::vector<std::uint8_t>> levels(static_cast<std::size_t>(n));
  std::size_t cursor = 0;  // byte cursor of the raw levels
  // Empty while plain levels are being read, and set at the first coded level. The symbol lambdas
  // dereference it, so they may run only after that.
  std::optional<WaveletBitReader> bits;
  std::vector<std::uint8_t> low;

  auto t1 = [&]() {
    return wavelet_read_symbol(*bits, tables.first_channel, kFirstChannelEscapeBits, kFirstChannelEscapeBias);
  };
  auto t2 = [&]() {
    return wavelet_read_symbol(*bits, tables.difference, kDifferenceEscapeBits, kDifferenceEscapeBias);
  };
  auto t3 = [&]() {
    return wavelet_read_symbol(*bits, tables.last_channel, kLastChannelEscapeBits, kLastChannelEscapeBias);
  };

  // Reads the three coefficients in stream order and stops at the first failed read; callers then
  // give up on the whole image.
  auto read3 = [](auto& symbol, std::int32_t (&out)[3]) {
    for (std::int32_t& v : out) {
      auto x = symbol();
      if (!x) return false;
      v = *x;
    }
    return true;
  };

  for (int k = n - 1; k >= 0; --k) {
    const std::uint32_t w = level_w(k), h = level_h(k);
    std::vector<std::uint8_t>& level = levels[static_cast<std::size_t>(k)];
    level.assign(std::size_t{w} * h * static_cast<std::size_t>(g), 0);

    if (is_raw_level(width, height, k)) {
      // Plain bytes cannot follow coded bits, as cursor no longer tells where reading stands once
      // the bit reader has taken over.
      if (bits) return std::nullopt;
      const std::size_t pixels = std::size_t{w} * h;
      // cursor never passes the end of the body because of this check, so the subtraction cannot
      // wrap.
      if (body.size() - cursor < pixels * static_cast<std::size_t>(f)) return std::nullopt;
      for (std::size_t px = 0; px < pixels; ++px) {
        // Stored channels that are not coded take no bytes from the body and are filled with 0xFF,
        // such as alpha in variant 1.
        for (int c = 0; c < g; ++c)
          level[px * g + c] = c < f ? body[cursor++] : 0xFF;
      }
      continue;
    }

    // Created once, at the byte after the plain levels. Later levels continue at the very next
    // bit, with no alignment between them.
    if (!bits) bits.emplace(body, cursor);
    const std::uint32_t lw = level_w(k + 1);
    // A copy, because the corrections below serve only to predict this level; the smaller level
    // itself is part of the result and must stay as decoded.
    low = levels[static_cast<std::size_t>(k + 1)];
    auto refine = bits->read_bit();
    if (!refine) return std::nullopt;
    if (*refine == 1) {
      for (std::size_t px = 0; px < low.size() / g; ++px)
        for (int c = 0; c < f; ++c) {
          auto e = t3();
          if (!e) return std::nullopt;
          auto& v = low[px * g + c];
          // The sum wraps mod 256: a low value of 3 with correction -9 becomes 250.
          v = static_cast<std::uint8_t>(v + *e);
        }
    }

    const std::size_t row = std::size_t{w} * g;
    for (std::uint32_t y = 0; y < h; y += 2) {
      for (std::uint32_t x = 0; x < w; x += 2) {
        const std::uint8_t* l = &low[(std::size_t{y / 2} * lw + x / 2) * g];
        const std::size_t off = (std::size_t{y} * w + x) * g;
        // Channel 0's coefficients outlive their branch because channels 1 and 2 are coded as
        // differences from them.
        std::int32_t a0 = 0, a1 = 0, a2 = 0;
        if (variant <= 2) {
          std::int32_t a[3];
          auto s = bits->read_bit();
          // The flag comes before its three symbols, and the short circuit keeps that order of
          // reads and stops at a missing flag.
          if (!s || !read3(t1, a)) return std::nullopt;
          a0 = a[0], a1 = a[1], a2 = a[2];
          wavelet_unpack_block(l[0], static_cast<std::int32_t>(*s), a0, a1, a2, level, off, g, row);
        }
        if (variant <= 1) {
          for (int c = 1; c <= 2; ++c) {
            std::int32_t d[3];
            auto s = bits->read_bit();
            if (!s || !read3(t2, d)) return std::nullopt;
            wavelet_unpack_block(l[c], static_cast<std::int32_t>(*s), a0 + d[0], a1 + d[1], a2 + d[2], level,
                                 off + c, g, row);
          }
        }
        if (variant == 1) {
          // Variant 1 codes no alpha, so the block's four pixels are made opaque here: this one,
          // its right neighbour, and the two a row below.
          level[off + 3] = level[off + g + 3] = level[off + row + 3] = level[off + row + g + 3] = 0xFF;
        } else {
          // The last coded channel has its own table and no base to add: alpha in variants 0, 2
          // and 4, grey in variant 3.
          const int c = f - 1;
          std::int32_t e[3];
          auto s = bits->read_bit();
          if (!s || !read3(t3, e)) return std::nullopt;
          wavelet_unpack_block(l[c], static_cast<std::int32_t>(*s), e[0], e[1], e[2], level, off + c, g, row);
        }
      }
    }
  }

  // Stored channels to RGBA.
  std::vector<std::vector<std::uint8_t>> out(levels.size());
  // Undoes the encoder's to_stored: variants 0 and 1 swap blue and red back, 2 and 3 spread one
  // grey value over three channels, and 4 sets white.
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const auto& src = levels[k];
    const std::size_t pixels = src.size() / g;
    auto& dst = out[k];
    dst.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* c = &src[i * g];
      std::uint8_t* o = &dst[i * 4];
      switch (variant) {
        case 0: o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = c[3]; break;
        case 1: o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = 0xFF; break;
        case 2: o[0] = o[1] = o[2] = c[0], o[3] = c[1]; break;
        case 3: o[0] = o[1] = o[2] = c[0], o[3] = 0xFF; break;
        default: o[0] = o[1] = o[2] = 0xFF, o[3] = c[0]; break;
      }
    }
    // Each stored level is released once converted, so the two forms of the whole chain are not
    // held together.
    levels[k].clear();
    levels[k].shrink_to_fit();
  }
  return out;
}

}  // namespace testing
