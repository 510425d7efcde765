#pragma once
// The fixed adaptive-Huffman code of recorded demo messages: the tree is
// grown from a built-in byte frequency table and flattened for decoding.
#include <cstdint>
#include <span>
#include <vector>

namespace drelk::demo {

// A decode-table node: a leaf holds the byte it stands for, an internal
// node the indices of its two children.
struct HuffNode {
  bool leaf = true;
  std::uint16_t symbol = 0;  // 0..255, 256 for the escape leaf
  std::uint16_t left = 0;
  std::uint16_t right = 0;
};

struct HuffTable {
  std::vector<HuffNode> nodes;
  std::uint16_t root = 0;
};

// Builds the decode table (2,154,227 adaptive additions).
HuffTable huffman_build();

// The table built once for the process; the tree is fixed, so every parse
// shares it.
const HuffTable& huffman_table();

// Decodes a bit string (each byte least significant bit first): 1 goes
// right, 0 left; the escape leaf yields 0; a symbol cut off by the end is
// dropped. The output grows with what is decoded (at most eight symbols per
// input byte), never into a fixed buffer.
std::vector<std::uint8_t> huffman_decode(const HuffTable& table, std::span<const std::uint8_t> coded);

}  // namespace drelk::demo
