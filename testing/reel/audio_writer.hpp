#pragma once
// A small encoder for reel audio packets: a forward transform of each block
// (computed directly in double precision), quantisation per critical band,
// and the bit layout the decoder reads.
#include <cstdint>
#include <vector>

#include "testing/reel/bit_writer.hpp"

namespace testing::reel_enc {

// Writes `value` as a 29-bit float (5-bit exponent, 23-bit mantissa, sign).
void write_float29(BitWriter& w, double value);

class AudioEncoder {
 public:
  AudioEncoder(std::uint32_t sample_rate, unsigned channels, bool dct);

  // Encodes interleaved samples into packets of `blocks_per_packet` blocks.
  // The decoder's output reproduces the input (up to quantisation), padded
  // with silence to whole blocks.
  std::vector<std::vector<std::uint8_t>> encode(const std::vector<float>& interleaved, unsigned blocks_per_packet);

  std::uint32_t frame_length() const { return n_; }
  std::size_t values_per_block() const { return std::size_t{n_ - n_ / 16} * (dct_ ? channels_ : 1); }

 private:
  void write_channel(BitWriter& w, const std::vector<double>& signal);

  bool dct_;
  unsigned channels_;
  std::uint32_t n_;
  double root_;
  std::vector<double> quant_;
  std::vector<std::uint32_t> edges_;
};

}  // namespace testing::reel_enc
