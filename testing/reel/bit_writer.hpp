/*
 * Collects bits into bytes, filling each byte from its lowest bit upwards; bits_ counts what was
 * written and decides when a new byte is opened.
 */
#pragma once
// Least-significant-bit-first bit writer, the mirror of reel::BitReader.
#include <cstdint>
#include <vector>

namespace testing::reel_enc {

class BitWriter {
 public:
  // Writes the low n bits, lowest first, and ignores higher ones; n must not exceed 32. put(6, 3)
  // writes 0, 1, 1.
  void put(std::uint32_t value, unsigned n) {
    for (unsigned k = 0; k < n; ++k) bit(((value >> k) & 1) != 0);
  }
  void bit(bool b) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<std::uint8_t>(1u << (bits_ % 8));
    ++bits_;
  }
  void align32() {
    while (bits_ % 32 != 0) bit(false);
  }
  // Goes bit by bit because this writer may stand at any position within a byte.
  void append(const BitWriter& other) {
    for (std::uint64_t i = 0; i < other.bits_; ++i) bit(((other.bytes_[i / 8] >> (i % 8)) & 1) != 0);
  }
  std::uint64_t size_bits() const { return bits_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t bits_ = 0;
};

}  // namespace testing::reel_enc
