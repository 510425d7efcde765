#pragma once

// Little-endian loads from a converted asset's raw bytes that read 0 past the
// end: the converters take what a record holds and treat missing tails as
// empty, never reading outside the buffer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "drelk/zone/kinds.hpp"

namespace tosvik::detail {

template <class T>
T le_at(std::span<const std::uint8_t> b, std::size_t at) {
  return at <= b.size() && sizeof(T) <= b.size() - at ? base::load_le<T>(b.data() + at) : T{};
}
inline std::uint8_t u8_at(std::span<const std::uint8_t> b, std::size_t at) { return le_at<std::uint8_t>(b, at); }
inline std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) { return le_at<std::uint16_t>(b, at); }
inline std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) { return le_at<std::uint32_t>(b, at); }
inline std::int32_t i32_at(std::span<const std::uint8_t> b, std::size_t at) { return le_at<std::int32_t>(b, at); }
inline float f32_at(std::span<const std::uint8_t> b, std::size_t at) { return le_at<float>(b, at); }
inline drelk::Vec3f vec3_at(std::span<const std::uint8_t> b, std::size_t at) {
  return {f32_at(b, at), f32_at(b, at + 4), f32_at(b, at + 8)};
}

}  // namespace tosvik::detail
