#pragma once
// Least-significant-bit-first reader over a byte slice. Bytes past the end
// read as zero and the position advances regardless, so a read never fails
// and never touches memory outside the slice.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace reel {

static_assert(std::endian::native == std::endian::little, "the bit reader loads words little-endian");

class BitReader {
 public:
  BitReader() = default;
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data.data()), size_(data.size()) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t size_bits() const { return static_cast<std::uint64_t>(size_) * 8; }
  bool before_end() const { return pos_ < size_bits(); }
  std::uint64_t bits_left() const { return pos_ < size_bits() ? size_bits() - pos_ : 0; }
  void set_position(std::uint64_t pos) { pos_ = pos; }
  void skip(std::uint64_t n) { pos_ += n; }
  void align32() { pos_ = (pos_ + 31) & ~std::uint64_t{31}; }

  // The next n bits (0 to 32) without consuming them; bit k of the result is
  // the k-th bit in stream order.
  std::uint32_t peek(unsigned n) const {
    if (n == 0) return 0;
    const std::uint64_t byte = pos_ >> 3;
    const unsigned shift = static_cast<unsigned>(pos_ & 7);
    std::uint64_t word;
    if (byte + 8 <= size_) {
      std::memcpy(&word, data_ + byte, 8);
    } else {
      word = 0;
      for (unsigned i = 0; i < 5; ++i)
        if (byte + i < size_) word |= static_cast<std::uint64_t>(data_[byte + i]) << (8 * i);
    }
    word >>= shift;
    return static_cast<std::uint32_t>(word & ((std::uint64_t{1} << n) - 1));
  }

  std::uint32_t bits(unsigned n) {
    std::uint32_t v = peek(n);
    pos_ += n;
    return v;
  }
  bool bit() {
    const std::uint64_t byte = pos_ >> 3;
    const bool v = byte < size_ && ((data_[byte] >> (pos_ & 7)) & 1) != 0;
    ++pos_;
    return v;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t pos_ = 0;
};

}  // namespace reel
