#pragma once
// Decodes one audio track's packets into 32-bit float samples: each block
// holds quantised frequency coefficients in critical bands, brought back to
// the time domain by one of two transform variants and cross-faded with the
// block before it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "reel/video/bit_reader.hpp"

namespace reel {

struct Complex {
  float re = 0;
  float im = 0;
};

// Twiddles of a size-T transform: W[j] = e^(-2 pi i j / T) for j < T/2.
std::vector<Complex> fft_twiddles(std::size_t size);
// Unscaled inverse-direction radix-2 transform in place:
// Z'[n] = sum over k of Z[k] e^(+2 pi i k n / T), T = z.size(), a power of two.
// Takes the widest vector path this processor has; the plain form is the
// reference it equals bit for bit.
void fft_in_place(std::span<Complex> z, std::span<const Complex> twiddles);
void fft_in_place_plain(std::span<Complex> z, std::span<const Complex> twiddles);

class AudioDecoder {
 public:
  AudioDecoder(std::uint32_t sample_rate, unsigned channels, bool dct);

  // Appends the packet's samples (channels interleaved) to `out`. On an
  // error `out` is left as it was.
  base::Result<void> decode_packet(std::span<const std::uint8_t> packet, std::vector<float>& out);

  unsigned base_bits() const { return base_bits_; }
  std::uint32_t frame_length() const { return n_; }
  std::uint32_t overlap_length() const { return overlap_; }
  unsigned block_channels() const { return block_channels_; }
  std::uint32_t effective_rate() const { return effective_rate_; }
  const std::vector<std::uint32_t>& band_edges() const { return edges_; }
  const std::array<float, 96>& quantisers() const { return quant_; }
  float root() const { return root_; }
  // Values one block adds to the output.
  std::size_t samples_per_block() const { return std::size_t{n_ - overlap_} * block_channels_; }
  bool first_block() const { return first_; }

 private:
  void read_coefficients(BitReader& r);
  void transform(std::vector<float>& samples);

  bool dct_;
  unsigned channels_;
  unsigned base_bits_;
  std::uint32_t n_;
  unsigned block_channels_;
  std::uint32_t effective_rate_;
  std::uint32_t overlap_;
  float root_;
  std::array<float, 96> quant_{};
  std::vector<std::uint32_t> edges_;
  std::vector<Complex> twiddles_;
  // The DCT variant's per-coefficient rotation (cos, sin of k pi / 2n),
  // the same for every block.
  std::vector<Complex> rotation_;
  std::vector<std::vector<float>> overlap_buffers_;
  bool first_ = true;
  // Scratch, kept to avoid allocating per block.
  std::vector<float> coefs_;
  std::vector<Complex> z_;
  std::vector<std::vector<float>> channel_samples_;
  std::array<float, 25> band_quant_{};
};

}  // namespace reel
