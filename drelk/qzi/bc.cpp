/*
 * Decodes 4x4 blocks of BC1, BC2 and BC3 into RGBA bytes and assembles whole surfaces from them.
 * All three formats share one colour decoder, which also writes an alpha for each pixel; BC2 and
 * BC3 then overwrite that alpha from the first eight bytes of their block. The surface function
 * checks the data size once, decodes each block into a small scratch buffer and copies out just
 * the pixels that lie inside the image.
 */
#include "drelk/qzi/bc.hpp"

#include <cstring>

#include <fmt/format.h>

#include "base/bytes.hpp"

namespace drelk {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248 | 7
// = 255, where a plain shift would stop at 248.
Rgb expand565(std::uint16_t c) {
  const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
          static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

// The products are computed as int, so they do not wrap at 8 bits. The weights must add up to div
// to keep the result within 0 to 255; the division truncates, so 0 and 255 mixed evenly give 127.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, int wa, int wb, int div) {
  return static_cast<std::uint8_t>((a * wa + b * wb) / div);
}

// The colour half of a block. `allow_transparent` picks the three-colour mode
// when the first end point is not greater than the second (BC1 only).
void decode_colour(const std::uint8_t* b, std::uint8_t* out, bool allow_transparent) {
  const std::uint16_t c0 = base::load_le<std::uint16_t>(b);
  const std::uint16_t c1 = base::load_le<std::uint16_t>(b + 2);
  const Rgb e0 = expand565(c0), e1 = expand565(c1);
  std::uint8_t pal[4][4];
  pal[0][0] = e0.r, pal[0][1] = e0.g, pal[0][2] = e0.b, pal[0][3] = 255;
  pal[1][0] = e1.r, pal[1][1] = e1.g, pal[1][2] = e1.b, pal[1][3] = 255;
  if (c0 > c1 || !allow_transparent) {
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t a = pal[0][c], z = pal[1][c];
      pal[2][c] = mix(a, z, 2, 1, 3);
      pal[3][c] = mix(a, z, 1, 2, 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int c = 0; c < 3; ++c) pal[2][c] = mix(pal[0][c], pal[1][c], 1, 1, 2);
    pal[2][3] = 255;
    // Index 3 is transparent black in this mode, with the colour cleared as well as the alpha.
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
  const std::uint32_t idx = base::load_le<std::uint32_t>(b + 4);
  // Two bits per pixel, lowest bits first: a first index byte of 0b11100100 gives the top row
  // entries 0, 1, 2, 3.
  for (int i = 0; i < 16; ++i) std::memcpy(out + i * 4, pal[(idx >> (2 * i)) & 3], 4);
}

}  // namespace

std::size_t bc_block_bytes(BcFormat f) { return f == BcFormat::Bc1 ? 8 : 16; }

void bc_decode_block(BcFormat f, const std::uint8_t* block, std::uint8_t* rgba64) {
  switch (f) {
    case BcFormat::Bc1: decode_colour(block, rgba64, true); break;
    case BcFormat::Bc2: {
      // The colour half has to be decoded first, since it writes alpha 255 for each pixel and
      // would wipe out the values stored below.
      decode_colour(block + 8, rgba64, false);
      for (int i = 0; i < 16; ++i) {
        const std::uint8_t nib = (block[i / 2] >> ((i & 1) * 4)) & 15;
        // Multiplying by 17 spreads 0..15 evenly over 0..255: 1 becomes 17 and 15 becomes 255.
        // Even pixels use the low nibble of their byte.
        rgba64[i * 4 + 3] = static_cast<std::uint8_t>(nib * 17);
      }
      break;
    }
    case BcFormat::Bc3: {
      decode_colour(block + 8, rgba64, false);
      const std::uint8_t a0 = block[0], a1 = block[1];
      std::uint8_t pal[8] = {a0, a1};
      if (a0 > a1) {
        // Six steps between the end points: with a0 = 200 and a1 = 100, entry 2 is (6 * 200 + 100)
        // / 7 = 185.
        for (int i = 1; i < 7; ++i) pal[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
      } else {
        for (int i = 1; i < 5; ++i) pal[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
        pal[6] = 0;
        pal[7] = 255;
      }
      std::uint64_t bits = 0;
      // The 3-bit indices cross byte borders, so the six bytes are joined into one 48-bit number
      // before any index is taken.
      for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
      for (int i = 0; i < 16; ++i) rgba64[i * 4 + 3] = pal[(bits >> (3 * i)) & 7];
      break;
    }
  }
}

base::Result<std::vector<std::uint8_t>> bc_decode_to_rgba(BcFormat f, std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> data) {
  // The sides are widened before 3 is added, so a width close to the 32-bit limit does not wrap to
  // a tiny block count.
  const std::uint64_t bw = (std::uint64_t{width} + 3) / 4, bh = (std::uint64_t{height} + 3) / 4;
  const std::uint64_t need = bw * bh * bc_block_bytes(f);
  if (data.size() < need) return base::fail(fmt::format("block data is {} bytes, expected {}", data.size(), need));
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  std::uint8_t px[64];
  for (std::uint64_t by = 0; by < bh; ++by)
    for (std::uint64_t bx = 0; bx < bw; ++bx) {
      bc_decode_block(f, data.data() + (by * bw + bx) * bc_block_bytes(f), px);
      for (std::uint32_t y = 0; y < 4; ++y) {
        const std::uint64_t py = by * 4 + y;
        // Rows only grow from here, so the rest of the block lies outside the image too; the same
        // holds for columns below.
        if (py >= height) break;
        for (std::uint32_t x = 0; x < 4; ++x) {
          const std::uint64_t pxx = bx * 4 + x;
          if (pxx >= width) break;
          std::memcpy(&out[(py * width + pxx) * 4], px + (y * 4 + x) * 4, 4);
        }
      }
    }
  return out;
}

}  // namespace drelk
