/*
 * Converts between raw bytes and typed values by copying, so values may sit at unaligned offsets.
 * ByteReader is a cursor over borrowed memory: a typed read checks the length, loads the value as
 * little-endian, and swaps it when big-endian is wanted. ByteWriter appends to a vector of its own
 * and can overwrite a value written earlier. Reader overruns come back as a Result for the caller
 * to handle, while the span form of load_le treats one as a broken invariant.
 */
#pragma once
// Bounds-checked byte readers and writers. A read past the end is an error
// value carrying the reader's own message, never undefined behaviour.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/panic.hpp"

namespace base {

enum class Endian { Little, Big };

// The little-endian value of type T in the sizeof(T) bytes at p, on any host.
// The caller has checked that the bytes exist.
template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
T load_le(const std::uint8_t* p) {
  T value;
  // memcpy is used because p may be unaligned, where reading through a cast pointer would be
  // undefined.
  std::memcpy(&value, p, sizeof(T));
  // Needed on big-endian hosts alone. Swapping the first half of the bytes with the second
  // reverses them all.
  if constexpr (sizeof(T) > 1 && std::endian::native != std::endian::little) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&value, b, sizeof(T));
  }
  return value;
}

// The little-endian value at byte `at` of `bytes`; a load reaching past the
// end is a broken invariant (callers check lengths from outside first).
template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
T load_le(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow. With 4 bytes, at = 4 and a two-byte T, nothing is left, so 2 <= 0 fails.
  TW_ASSERT(at <= bytes.size() && sizeof(T) <= bytes.size() - at);
  return load_le<T>(bytes.data() + at);
}

// Keeps pos_ at or below data_.size(), which is why remaining() cannot wrap. The data is not
// copied, so the reader and the views it returns are valid only as long as the caller's buffer.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data, std::string overrun_message = "unexpected end of data",
                      Endian endian = Endian::Little)
      : data_(data), overrun_(std::move(overrun_message)), endian_(endian) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ >= data_.size(); }
  std::span<const std::uint8_t> data() const { return data_; }
  std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }
  Endian endian() const { return endian_; }
  void set_endian(Endian e) { endian_ = e; }
  const std::string& overrun_message() const { return overrun_; }

  Result<void> seek(std::size_t pos) {
    // Seeking to the size itself is allowed and leaves the reader at its end.
    if (pos > data_.size()) return fail(overrun_);
    pos_ = pos;
    return {};
  }
  Result<void> skip(std::size_t n) {
    if (n > remaining()) return fail(overrun_);
    pos_ += n;
    return {};
  }
  Result<std::span<const std::uint8_t>> bytes(std::size_t n) {
    if (n > remaining()) return fail(overrun_);
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  // A sub-reader over the next n bytes, which it consumes.
  Result<ByteReader> sub(std::size_t n) {
    // The sub-reader counts from 0 within its own n bytes and inherits the message and byte order.
    // This reader has already moved past them, however few the other one reads.
    auto b = bytes(n);
    if (!b) return fail(b.error());
    return ByteReader(*b, overrun_, endian_);
  }

  template <class T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
  Result<T> read() {
    return read_as<T>(endian_);
  }
  template <class T>
  Result<T> read_le() { return read_as<T>(Endian::Little); }
  template <class T>
  Result<T> read_be() { return read_as<T>(Endian::Big); }

  Result<std::uint8_t> u8() { return read<std::uint8_t>(); }
  Result<std::uint16_t> u16() { return read<std::uint16_t>(); }
  Result<std::uint32_t> u32() { return read<std::uint32_t>(); }
  Result<std::uint64_t> u64() { return read<std::uint64_t>(); }
  Result<std::int8_t> i8() { return read<std::int8_t>(); }
  Result<std::int16_t> i16() { return read<std::int16_t>(); }
  Result<std::int32_t> i32() { return read<std::int32_t>(); }
  Result<std::int64_t> i64() { return read<std::int64_t>(); }
  Result<float> f32() { return read<float>(); }
  Result<double> f64() { return read<double>(); }

  // Text up to the next NUL, which is consumed. No NUL before the end is an overrun.
  Result<std::string_view> cstring() {
    const auto* begin = data_.data() + pos_;
    const void* nul = std::memchr(begin, 0, remaining());
    if (nul == nullptr) return fail(overrun_);
    // For 'a', 'b', 0, 'c' the length is 2 and the position moves by 3. The view leaves the NUL
    // out.
    std::size_t len = static_cast<const std::uint8_t*>(nul) - begin;
    pos_ += len + 1;
    return std::string_view(reinterpret_cast<const char*>(begin), len);
  }
  // Exactly n bytes as text (may hold NULs).
  Result<std::string_view> text(std::size_t n) {
    auto b = bytes(n);
    if (!b) return fail(b.error());
    return std::string_view(reinterpret_cast<const char*>(b->data()), b->size());
  }

 private:
  template <class T>
  Result<T> read_as(Endian e) {
    // The pointer form of load_le checks nothing, so this test must come before it; failing here
    // also leaves the position alone.
    if (sizeof(T) > remaining()) return fail(overrun_);
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += sizeof(T);
    // load_le gives the little-endian reading, so big-endian needs one swap on any host: 03 04
    // loads as 0x0403 and becomes 0x0304.
    T value = load_le<T>(p);
    if constexpr (sizeof(T) > 1)
      if (e == Endian::Big) value = byteswap_value(value);
    return value;
  }
  template <class T>
  static T byteswap_value(T v) {
    // Works on the bytes of the object, so it serves floats and enums as well as integers.
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
    return v;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::string overrun_;
  Endian endian_;
};

// Appends at the end of its buffer. The appending calls return the writer itself so that they can
// be chained.
class ByteWriter {
 public:
  explicit ByteWriter(Endian endian = Endian::Little) : endian_(endian) {}

  std::vector<std::uint8_t>& buffer() { return buf_; }
  const std::vector<std::uint8_t>& buffer() const { return buf_; }
  // Moves the bytes out without copying them, so call it when writing is finished.
  std::vector<std::uint8_t> take() { return std::move(buf_); }
  std::size_t size() const { return buf_.size(); }

  template <class T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
  ByteWriter& put(T value) { return put_as(value, endian_); }
  template <class T>
  ByteWriter& put_le(T value) { return put_as(value, Endian::Little); }
  template <class T>
  ByteWriter& put_be(T value) { return put_as(value, Endian::Big); }

  ByteWriter& u8(std::uint8_t v) { return put(v); }
  ByteWriter& u16(std::uint16_t v) { return put(v); }
  ByteWriter& u32(std::uint32_t v) { return put(v); }
  ByteWriter& u64(std::uint64_t v) { return put(v); }
  ByteWriter& i8(std::int8_t v) { return put(v); }
  ByteWriter& i16(std::int16_t v) { return put(v); }
  ByteWriter& i32(std::int32_t v) { return put(v); }
  ByteWriter& i64(std::int64_t v) { return put(v); }
  ByteWriter& f32(float v) { return put(v); }
  ByteWriter& f64(double v) { return put(v); }

  ByteWriter& bytes(std::span<const std::uint8_t> b) {
    buf_.insert(buf_.end(), b.begin(), b.end());
    return *this;
  }
  ByteWriter& text(std::string_view s) {
    buf_.insert(buf_.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& cstring(std::string_view s) {
    // A NUL inside s is written as it stands, and ByteReader::cstring would end the text there.
    text(s);
    buf_.push_back(0);
    return *this;
  }
  ByteWriter& zeros(std::size_t n) {
    buf_.insert(buf_.end(), n, 0);
    return *this;
  }
  // Pads with zeros up to a multiple of `alignment`.
  ByteWriter& align(std::size_t alignment) {
    while (alignment > 1 && buf_.size() % alignment != 0) buf_.push_back(0);
    // A size of 5 with alignment 4 gains three zeros. Alignments 0 and 1 add nothing, and 0 never
    // reaches the modulo.
    return *this;
  }
  // Overwrites an already written value at `offset`.
  template <class T>
  void patch(std::size_t offset, T value) {
    // A temporary writer encodes the value so that it gets this writer's byte order. The bytes are
    // then copied over the old ones, and the buffer keeps its size.
    ByteWriter tmp(endian_);
    tmp.put(value);
    check_patch(offset + sizeof(T) <= buf_.size());
    std::memcpy(buf_.data() + offset, tmp.buf_.data(), sizeof(T));
  }

 private:
  static void check_patch(bool ok);
  template <class T>
  ByteWriter& put_as(T value, Endian e) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    const bool native_little = std::endian::native == std::endian::little;
    // Swaps when the wanted order differs from the host's. On a little-endian host 0xDEADBEEF lies
    // as EF BE AD DE, and Big turns it into DE AD BE EF.
    if (sizeof(T) > 1 && (e == Endian::Little) != native_little)
      for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    buf_.insert(buf_.end(), b, b + sizeof(T));
    return *this;
  }

  std::vector<std::uint8_t> buf_;
  Endian endian_;
};

// Reinterprets the text without copying, so the span must not outlive it.
inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace base
