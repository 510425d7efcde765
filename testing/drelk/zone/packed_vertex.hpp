#pragma once
// How the test writers and the sample install pack model and world
// vertices: unit vectors in four bytes, texture coordinates as two half
// floats, and a model vertex of one colour.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drelk/zone/kinds.hpp"

namespace testing::drelk {

// A unit vector packed as four bytes: component c becomes c x 127 + 127; the
// fourth byte makes the unpacking scale exactly 1 / 127. `v` is normalised
// first (a zero vector packs as the middle of each byte).
inline std::uint32_t pack_unit(::drelk::Vec3f v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  std::uint32_t out = 63u << 24;
  for (int k = 0; k < 3; ++k) {
    const float c = len > 0 ? v[k] / len : 0.0f;
    const auto b = static_cast<std::uint32_t>(std::clamp(std::lround(c * 127.0f + 127.0f), 0l, 254l));
    out |= b << (8 * k);
  }
  return out;
}

// The packed unit vector of an axis direction (axis 0 to 2, sign 1 or -1).
constexpr std::uint32_t pack_axis(int axis, int sign) {
  std::uint32_t out = 63u << 24;
  for (int k = 0; k < 3; ++k) out |= std::uint32_t(k == axis ? 127 + sign * 127 : 127) << (8 * k);
  return out;
}

// A half float for the small non-negative texture coordinates used here.
inline std::uint16_t pack_half(float f) {
  if (f <= 0.0f) return 0;
  int e = 0;
  const float m = std::frexp(f, &e);  // f = m * 2^e, m in [0.5, 1)
  return static_cast<std::uint16_t>((e - 1 + 15) << 10 |
                                    (static_cast<int>(std::lround((m * 2.0f - 1.0f) * 1024.0f)) & 0x3FF));
}

// A white model vertex at `p` with normal `n` and tangent `t` (both
// normalised when packed) and texture coordinate (u, v).
inline ::drelk::PackedVertex packed_vertex(::drelk::Vec3f p, ::drelk::Vec3f n, ::drelk::Vec3f t = {1, 0, 0},
                                           float u = 0, float v = 0) {
  ::drelk::PackedVertex pv{};
  pv.position = p;
  pv.normal = pack_unit(n);
  pv.tangent = pack_unit(t);
  pv.binormal_sign = 1.0f;
  pv.color = {255, 255, 255, 255};
  pv.tex_coord = std::uint32_t(pack_half(u)) << 16 | pack_half(v);
  return pv;
}

}  // namespace testing::drelk
