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
  std::uint32_t peek24() const;
  std::optional<std::uint32_t> read_bits(int n);
  std::optional<std::uint32_t> read_bit() { return read_bits(1); }
  // Moves on by n bits; false when that passes the end.
  bool advance(std::size_t n);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_;
};

// One coded value: a direct table value, or an escape followed by
// `escape_bits` raw bits minus `bias`.
std::optional<std::int32_t> wavelet_read_symbol(WaveletBitReader& reader, const WaveletLookupTable& table,
                                                int escape_bits, int bias);

// Writes one channel of the 2x2 block whose top-left pixel starts at `offset`.
void wavelet_unpack_block(std::int32_t low, std::int32_t correction, std::int32_t p, std::int32_t q,
                          std::int32_t r, std::span<std::uint8_t> level, std::size_t offset, std::size_t pixel_stride,
                          std::size_t row_stride);

// Stored bytes per pixel while decoding, and coded channels, by variant (0 to 4).
int wavelet_pixel_bytes(int variant);
int wavelet_coded_channels(int variant);

// Level count of a width x height pyramid: floor(log2(max(w, h))) + 1.
int wavelet_level_count(std::uint32_t width, std::uint32_t height);

// Decodes a body of the given variant into the full level chain as RGBA,
// level 0 (full size) first. None for a bad size, variant or stream.
std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet(int variant, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        std::span<const std::uint8_t> body);

}  // namespace drelk
