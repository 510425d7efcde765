/*
 * Computes FNV-1a, CRC-32 and SipHash over byte spans. The FNV and CRC functions take a running
 * value, so the result for one piece can be passed in with the next piece; siphash needs the whole
 * message at once, because its last word carries the length.
 */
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
  // Undoes the inversion made at the return, so crc32(b, crc32(a)) equals the CRC of a followed by
  // b.
  crc = ~crc;
  for (std::uint8_t c : b) crc = kCrcTable[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

namespace {
// b must be 1 to 63, since b = 0 would shift by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};
}  // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::uint8_t> b) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  auto compress = [&](std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < c_rounds; ++i) s.round();
    s.v0 ^= m;
  };
  const std::size_t whole = b.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    // Going from byte 7 down to 0 leaves b[i] in the lowest byte, so the word is little-endian on
    // every host.
    for (int k = 7; k >= 0; --k) m = (m << 8) | b[i + k];
    compress(m);
  }
  // The length's low byte takes bits 56 to 63 and at most seven tail bytes fill the bits below, so
  // they never overlap.
  std::uint64_t last = static_cast<std::uint64_t>(b.size() & 0xFF) << 56;
  for (std::size_t k = 0; whole + k < b.size(); ++k) last |= static_cast<std::uint64_t>(b[whole + k]) << (8 * k);
  compress(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < d_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace base
