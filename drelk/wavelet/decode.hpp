#pragma once
// Lossless wavelet pyramids of the qzi formats 6 to 10: the smallest levels
// as raw bytes, every larger level as 2x2 blocks predicted from the level
// below and coded with the three fixed prefix-code tables.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "drelk/wavelet/tables.hpp"

namespace drelk {

// Reads bits least significant first, bytes in order. Peeks past the end see
// zeros; consuming past the last bit fails.
class WaveletBitReader {
 public:
  explicit WaveletBitReader(std::span<const std::uint8_t> data, std::size_t start_byte = 0)
      : data_(data), pos_(start_byte * 8) {}

  std::size_t bit_pos() const { return pos_; }
  std::size_t bit_size() const { return data_.size() * 8; }
  // The next 24 bits (three bytes from the current one, shifted by the bit offset).
  std::uint32_t peek24() const {
    const std::size_t byte = pos_ / 8;
    std::uint32_t v;
    if (byte + 3 <= data_.size()) {
      const std::uint8_t* p = data_.data() + byte;
      v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    } else {
      v = 0;
      for (std::size_t i = 0; i < 3; ++i)
        if (byte + i < data_.size()) v |= std::uint32_t{data_[byte + i]} << (8 * i);
    }
    return v >> (pos_ % 8);
  }
  std::optional<std::uint32_t> read_bits(int n) {
    if (n < 0 || n > 16 || pos_ + static_cast<std::size_t>(n) > bit_size()) return std::nullopt;
    const std::uint32_t v = peek24() & ((1u << n) - 1u);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  std::optional<std::uint32_t> read_bit() { return read_bits(1); }
  // Moves on by n bits; false when that passes the end.
  bool advance(std::size_t n) {
    if (pos_ + n > bit_size()) return false;
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_;
};

// One coded value: a direct table value, or an escape followed by
// `escape_bits` raw bits minus `bias`.
inline std::optional<std::int32_t> wavelet_read_symbol(WaveletBitReader& reader, const WaveletLookupTable& table,
                                                       int escape_bits, int bias) {
  const WaveletLookupEntry& e = table[reader.peek24() & 0xFFFu];
  if (!reader.advance(e.length)) return std::nullopt;
  if (e.value != kWaveletEscape) return std::int32_t{e.value};
  auto raw = reader.read_bits(escape_bits);
  if (!raw) return std::nullopt;
  return static_cast<std::int32_t>(*raw) - bias;
}

// Writes one channel of the 2x2 block whose top-left pixel starts at `offset`.
inline void wavelet_unpack_block(std::int32_t low, std::int32_t correction, std::int32_t p, std::int32_t q,
                                 std::int32_t r, std::span<std::uint8_t> level, std::size_t offset,
                                 std::size_t pixel_stride, std::size_t row_stride) {
  const std::int32_t a2 = 2 * low;
  std::uint8_t* o = level.data() + offset;
  o[0] = static_cast<std::uint8_t>(((a2 + p + q + r) >> 1) + correction);
  o[pixel_stride] = static_cast<std::uint8_t>((a2 + p - q - r) >> 1);
  o[row_stride] = static_cast<std::uint8_t>((a2 - p + q - r) >> 1);
  o[row_stride + pixel_stride] = static_cast<std::uint8_t>((a2 - p - q + r) >> 1);
}

// Stored bytes per pixel while decoding, and coded channels, by variant (0 to 4).
int wavelet_pixel_bytes(int variant);
int wavelet_coded_channels(int variant);

// Level count of a width x height pyramid: floor(log2(max(w, h))) + 1.
int wavelet_level_count(std::uint32_t width, std::uint32_t height);

// Fastest uses the processor's BMI2 shifts where it has them; Portable
// keeps to the base x86-64 set (both decode the same).
enum class WaveletPath { Fastest, Portable };

// Decodes a body of the given variant into the full level chain as RGBA,
// level 0 (full size) first. None for a bad size, variant or stream.
std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet(int variant, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        std::span<const std::uint8_t> body,
                                                                        WaveletPath path = WaveletPath::Fastest);

}  // namespace drelk
