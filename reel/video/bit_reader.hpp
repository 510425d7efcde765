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

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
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

// The same reading over a 64-bit word of look-ahead: the next bits sit in a
// register, and a load from memory happens only when fewer remain than a read
// asks for (ensure). Bytes past the end read as zero, as in BitReader.
class WordReader {
 public:
  explicit WordReader(const BitReader& r) : data_(r.data()), size_(r.size()) { load(r.position()); }

  std::uint64_t position() const { return base_ + (loaded_ - avail_); }
  // At least n bits (0 to 57) in the word.
  void ensure(unsigned n) {
    if (avail_ < n) load(position());
  }
  // At least 57 bits in the word, loaded again whether or not they were
  // there: where the stream decides how many bits were taken, this costs
  // less than a branch that goes either way.
  void refill() { load(position()); }
  // The word: bit k is the k-th next bit in stream order; valid up to available().
  std::uint64_t word() const { return buf_; }
  unsigned available() const { return avail_; }
  // These take no more than the word holds: call ensure first.
  void consume(unsigned n) {
    buf_ >>= n;
    avail_ -= n;
  }
  std::uint32_t take(unsigned n) {
    const auto v = static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1));
    consume(n);
    return v;
  }
  bool take_bit() {
    const bool v = (buf_ & 1) != 0;
    consume(1);
    return v;
  }
  // BitReader's reads (n from 0 to 32), for code written for either reader.
  std::uint32_t peek(unsigned n) {
    ensure(n);
    return static_cast<std::uint32_t>(buf_ & ((std::uint64_t{1} << n) - 1));
  }
  void skip(unsigned n) {
    ensure(n);
    consume(n);
  }
  std::uint32_t bits(unsigned n) {
    ensure(n);
    return take(n);
  }
  bool bit() {
    ensure(1);
    return take_bit();
  }

 private:
  void load(std::uint64_t pos) {
    base_ = pos;
    const std::uint64_t byte = pos >> 3;
    std::uint64_t word = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&word, data_ + byte, 8);
    } else {
      for (unsigned i = 0; i < 8; ++i)
        if (byte + i < size_) word |= static_cast<std::uint64_t>(data_[byte + i]) << (8 * i);
    }
    const auto shift = static_cast<unsigned>(pos & 7);
    buf_ = word >> shift;
    loaded_ = avail_ = 64 - shift;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t base_ = 0;  // stream position of the word's bit 0 when loaded
  std::uint64_t buf_ = 0;
  unsigned loaded_ = 0, avail_ = 0;
};

// Reads a BitReader's stream through a WordReader and hands the position back
// on every way out.
struct WordScope {
  explicit WordScope(BitReader& stream) : stream(stream), r(stream) {}
  WordScope(const WordScope&) = delete;
  WordScope& operator=(const WordScope&) = delete;
  ~WordScope() { stream.set_position(r.position()); }
  BitReader& stream;
  WordReader r;
};

}  // namespace reel
