#include "base/hash.hpp"

#include <array>

namespace base {

std::uint32_t fnv1a32(std::span<const std::uint8_t> b, std::uint32_t h) {
  for (std::uint8_t c : b) h = (h ^ c) * kFnv32Prime;
  return h;
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> b, std::uint64_t h) {
  for (std::uint8_t c : b) h = (h ^ c) * kFnv64Prime;
  return h;
}

namespace {
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kCrcTable = make_crc_table();
}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> b, std::uint32_t crc) {
  crc = ~crc;
  for (std::uint8_t c : b) crc = kCrcTable[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace base
