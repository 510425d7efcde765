#pragma once
// A plain wavelet decoder (one checked bit read at a time) with the same
// results as drelk::decode_qzi_wavelet, for comparisons in tests and benchmarks.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace testing {

std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet_reference(int variant, std::uint32_t width,
                                                                                  std::uint32_t height,
                                                                                  std::span<const std::uint8_t> body);

}  // namespace testing
