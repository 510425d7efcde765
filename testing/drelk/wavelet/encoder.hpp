#pragma once
// A small lossless encoder for the wavelet-coded qzi bodies, driven by the
// reader's own code tables, so decoding is checked by round trip.
#include <cstdint>
#include <span>
#include <vector>

#include "drelk/wavelet/tables.hpp"

namespace testing {

// Writes bits least significant first, bytes in order.
class WaveletBitWriter {
 public:
  void put_bits(std::uint32_t value, int count);
  void put_bit(bool bit) { put_bits(bit ? 1u : 0u, 1); }
  std::size_t bit_count() const { return bits_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bits_ = 0;
};

// Writes `value` with its direct code from `codes`, else as the escape code
// followed by value + bias in `escape_bits` raw bits.
void put_wavelet_symbol(WaveletBitWriter& w, std::span<const ::drelk::WaveletCode> codes, int escape_bits, int bias,
                        std::int32_t value);

// Encodes an RGBA level chain (level 0 first, as the decoder returns it) as a
// body of the given variant. The levels must already hold what the variant
// can express (grey colour for variants 2 and 3, white colour for variant 4,
// opaque alpha for variants 1 and 3); sizes must be powers of two.
std::vector<std::uint8_t> encode_qzi_wavelet(int variant, std::uint32_t width, std::uint32_t height,
                                             const std::vector<std::vector<std::uint8_t>>& rgba_levels);

// A deterministic RGBA level chain the variant can express: smooth gradients
// with some noise, so both direct codes and escapes occur.
std::vector<std::vector<std::uint8_t>> wavelet_test_levels(int variant, std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t seed);

// A smooth RGBA level chain the variant can express, each lower level the 2x2
// average of the one above: no refinement and short codes.
std::vector<std::vector<std::uint8_t>> wavelet_smooth_test_levels(int variant, std::uint32_t width,
                                                                  std::uint32_t height);

}  // namespace testing
