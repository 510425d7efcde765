#pragma once
// Encodes bytes with the demo messages' Huffman code (the codes are read off
// the same built tree the reader decodes with).
#include <cstdint>
#include <span>
#include <vector>

namespace testing {

// The code of each byte: bits from the root (false = left), leaf first.
const std::vector<std::vector<bool>>& demo_huffman_codes();

// Codes bytes least significant bit first; the last byte is padded with the
// start of the longest code, so the padding never completes a symbol.
std::vector<std::uint8_t> demo_huffman_encode(std::span<const std::uint8_t> bytes);

}  // namespace testing
