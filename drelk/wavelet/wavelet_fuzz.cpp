// The wavelet decoder on any body: byte 0 picks the variant, bytes 1 and 2
// the power-of-two sides (up to 512, so a run stays quick), the rest is the body.
#include <cstddef>
#include <cstdint>
#include <span>

#include "drelk/wavelet/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int variant = data[0] % 6;  // 5 is invalid on purpose
  const std::uint32_t w = 1u << (data[1] % 10), h = 1u << (data[2] % 10);
  (void)drelk::decode_qzi_wavelet(variant, w, h, std::span(data + 3, size - 3));
  return 0;
}
