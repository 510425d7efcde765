/*
 * Serialises qzi headers field by field and puts image bodies behind them. The helpers for levels,
 * BGRA, RGBA and solid colours arrange their bytes first and all end in write_qzi, while
 * pattern_bytes stands apart and supplies filler data.
 */
#include "testing/drelk/qzi/writer.hpp"

#include "base/bytes.hpp"

namespace testing {

std::vector<std::uint8_t> write_qzi(const QziHeader& h, std::span<const std::uint8_t> body) {
  base::ByteWriter w;
  w.text("QZi").u8(h.version);
  if (h.version == 8) {
    const std::uint8_t a = h.flags & 2;
    // Flag 4 wins over flag 8, and flag 32 adds 4 to either: flags 42 (2, 8 and 32) give a = 2 and
    // b = 6.
    std::uint8_t b = (h.flags & 4) ? 1 : (h.flags & 8) ? 2 : 0;
    if (h.flags & 32) b |= 4;
    w.u8(a).u8(0).u8(b).u8(0).u8(h.format).u8(0).u16(h.width).u16(h.height).u16(h.depth).zeros(16);
  } else {
    w.u8(h.format).u8(h.flags).u16(h.width).u16(h.height).u16(h.depth);
    // The padding brings the header to 48 bytes for version 13 and to 28 otherwise; the version 8
    // branch writes 32.
    w.zeros(h.version == 13 ? 36 : 16);
  }
  w.bytes(body);
  return w.take();
}

std::vector<std::uint8_t> write_qzi_levels(const QziHeader& header,
                                           const std::vector<std::vector<std::uint8_t>>& levels) {
  std::vector<std::uint8_t> body;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) body.insert(body.end(), it->begin(), it->end());
  return write_qzi(header, body);
}

std::vector<std::uint8_t> write_bgra_qzi(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> bgra) {
  QziHeader h;
  h.version = 6;
  h.format = 1;
  h.flags = 2;
  h.width = width;
  h.height = height;
  return write_qzi(h, bgra);
}

std::vector<std::uint8_t> write_rgba_qzi(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> texels;
  texels.reserve(rgba.size());
  // A trailing group of fewer than four bytes is dropped, so 10 bytes give two texels.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) texels.insert(texels.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
  return write_bgra_qzi(width, height, texels);
}

std::vector<std::uint8_t> solid_colour_qzi(std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> texels;
  for (int i = 0; i < 64; ++i) texels.insert(texels.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
  return write_bgra_qzi(8, 8, texels);
}

std::vector<std::uint8_t> pattern_bytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // Xorshift never leaves a zero state, so the added 1 lets seed 0 start at 1; its first byte is
  // then 0x21.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

}  // namespace testing
