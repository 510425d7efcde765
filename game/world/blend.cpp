/*
 * Mixes two matching lists linearly, half-float values or grid records, where weight 0 gives the
 * first and 1 the second.
 */
#include "game/world/blend.hpp"

#include <bit>
#include <cstring>

#include "drelk/zone/zone.hpp"

namespace world {

std::uint16_t float_to_half(float f) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(f);
  const std::uint32_t sign = (x >> 16) & 0x8000u;
  const std::uint32_t exp = (x >> 23) & 0xFFu;
  std::uint32_t mant = x & 0x7FFFFFu;
  // The 0x200 bit keeps a NaN from turning into infinity when its upper mantissa bits are zero.
  if (exp == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mant ? 0x200u | (mant >> 13) : 0));
  const int e = static_cast<int>(exp) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    // A subnormal half (or zero): shift the full mantissa in, rounding to even.
    if (e < -10) return static_cast<std::uint16_t>(sign);
    // The implicit leading 1 is made explicit before shifting: for 2^-24, e is -9 and the shift
    // 23, which gives 1, the smallest half.
    mant |= 0x800000u;
    const int shift = 14 - e;
    std::uint32_t h = mant >> shift;
    const std::uint32_t rem = mant & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rem > halfway || (rem == halfway && (h & 1))) ++h;
    return static_cast<std::uint16_t>(sign | h);
  }
  std::uint32_t h = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
  const std::uint32_t rem = mant & 0x1FFFu;
  // 65520 gives 0x7BFF with an exact tie; being odd it rounds up to 0x7C00, infinity.
  if (rem > 0x1000u || (rem == 0x1000u && (h & 1))) ++h;  // may carry into the exponent, up to infinity
  return static_cast<std::uint16_t>(sign | h);
}

// Appends to out without clearing it; the longer input's tail is ignored.
void blend_half_texels(std::span<const std::uint16_t> a, std::span<const std::uint16_t> b, float x,
                       std::vector<std::uint16_t>& out) {
  const std::size_t n = std::min(a.size(), b.size());
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(float_to_half(drelk::half_to_float(a[i]) * (1.0f - x) + drelk::half_to_float(b[i]) * x));
}

// Records pair up by index and only a's key is used, so both lists must hold their keys in the
// same order.
void blend_grid_records(std::span<const GridRecord> a, std::span<const GridRecord> b, float w, LightGrid& out) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::array<float, 18> v{};
    for (std::size_t k = 0; k < 18; ++k) v[k] = a[i].values[k] * (1.0f - w) + b[i].values[k] * w;
    out.insert_or_assign(a[i].key, v);
  }
}

}  // namespace world
