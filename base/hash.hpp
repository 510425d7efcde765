#pragma once
// Non-cryptographic hashes the file formats and tables name.
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

inline constexpr std::uint32_t kFnv32Offset = 0x811C9DC5u;
inline constexpr std::uint32_t kFnv32Prime = 0x01000193u;
inline constexpr std::uint64_t kFnv64Offset = 0xCBF29CE484222325ull;
inline constexpr std::uint64_t kFnv64Prime = 0x00000100000001B3ull;

constexpr std::uint32_t fnv1a32(std::string_view s, std::uint32_t h = kFnv32Offset) {
  for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * kFnv32Prime;
  return h;
}
constexpr std::uint64_t fnv1a64(std::string_view s, std::uint64_t h = kFnv64Offset) {
  for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * kFnv64Prime;
  return h;
}
std::uint32_t fnv1a32(std::span<const std::uint8_t> b, std::uint32_t h = kFnv32Offset);
std::uint64_t fnv1a64(std::span<const std::uint8_t> b, std::uint64_t h = kFnv64Offset);

// SipHash with c compression and d finalisation rounds over the key
// (k0, k1): siphash(1, 3, ...) is SipHash-1-3, siphash(2, 4, ...) the
// original SipHash-2-4.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::uint8_t> b);
inline std::uint64_t siphash13(std::span<const std::uint8_t> b, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  return siphash(1, 3, k0, k1, b);
}

// zlib's CRC-32 (reflected, polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> b, std::uint32_t crc = 0);

}  // namespace base
