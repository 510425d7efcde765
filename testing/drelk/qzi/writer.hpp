#pragma once
// Writes qzi files of header versions 6, 8 and 13.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace testing {

struct QziHeader {
  std::uint8_t version = 6;  // 6, 8 or 13
  std::uint8_t format = 1;   // header format code (1 to 13)
  std::uint8_t flags = 0;    // record flag bits; version 8 spreads them over its two flag bytes
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::uint16_t depth = 1;
};

// Header followed by `body` as given.
std::vector<std::uint8_t> write_qzi(const QziHeader& header, std::span<const std::uint8_t> body);

// Header followed by the levels laid out as the reader expects: the smallest
// level first, the full-size level (levels[0]) last.
std::vector<std::uint8_t> write_qzi_levels(const QziHeader& header, const std::vector<std::vector<std::uint8_t>>& levels);

// A version-6 image of one level of uncompressed texels, blue, green, red,
// alpha, row by row.
std::vector<std::uint8_t> write_bgra_qzi(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> bgra);
// The same from pixels in red, green, blue, alpha order.
std::vector<std::uint8_t> write_rgba_qzi(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba);

// An 8x8 version-6 image of one colour (red, green, blue, alpha), no mip levels.
std::vector<std::uint8_t> solid_colour_qzi(std::array<std::uint8_t, 4> rgba);

// A deterministic byte pattern of `size` bytes, distinct per `seed`.
std::vector<std::uint8_t> pattern_bytes(std::size_t size, std::uint32_t seed);

}  // namespace testing
