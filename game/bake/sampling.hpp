#pragma once
// The sampling conventions every bake kernel shares, so that two passes that
// must shoot the same rays do: the integer hashes that seed an item, the
// bit-reversal sequence, the direction mappings, the branchless tangent basis
// of a normal and the sky cube's texel lookup. Geometry is in Harnak's units
// and axes (inches, z up).
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "base/random.hpp"

namespace bake {

using Vec3 = glm::vec3;

inline constexpr float kTwoPi = 6.2831855f;

// Linear-RGB luminance.
inline float luminance(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

using base::lowbias32;

// The three-multiply variant that seeds the sun's jitter.
inline std::uint32_t triple32(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x9c2d0d6fu;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

inline float unit_float(std::uint32_t u) { return static_cast<float>(u) * 0x1p-32f; }

inline float frac(float x) { return x - std::floor(x); }

// Two jitters of an item from its index and the fan's salt.
inline std::pair<float, float> sample_seed(std::uint64_t index, std::uint32_t salt) {
  const auto i = static_cast<std::uint32_t>(index);
  const std::uint32_t u1 = lowbias32(lowbias32(i) ^ salt);
  const std::uint32_t u2 = lowbias32(u1 ^ 0x9e3779b9u);
  return {unit_float(u1), unit_float(u2)};
}

inline float radical_inverse(std::uint32_t k) {
  k = (k << 16) | (k >> 16);
  k = ((k & 0x00ff00ffu) << 8) | ((k & 0xff00ff00u) >> 8);
  k = ((k & 0x0f0f0f0fu) << 4) | ((k & 0xf0f0f0f0u) >> 4);
  k = ((k & 0x33333333u) << 2) | ((k & 0xccccccccu) >> 2);
  k = ((k & 0x55555555u) << 1) | ((k & 0xaaaaaaaau) >> 1);
  return unit_float(k);
}

// T1, T2 around a unit normal; the sign follows N.z's sign bit (-0 counts
// as negative).
inline std::pair<Vec3, Vec3> tangent_basis(Vec3 n) {
  const float s = std::signbit(n.z) ? -1.0f : 1.0f;
  const float a = -1.0f / (s + n.z);
  const Vec3 t1(n.x * n.y * a, s + n.y * n.y * a, -n.y);
  return {t1, glm::cross(n, t1)};
}

// Sample k of `count` cosine-weighted directions around N.
inline Vec3 cosine_direction(Vec3 n, std::uint32_t k, std::uint32_t count, float r1, float r2) {
  const float u = frac((static_cast<float>(k) + 0.5f) / static_cast<float>(count) + r1);
  const float phi = kTwoPi * frac(radical_inverse(k) + r2);
  const auto [t1, t2] = tangent_basis(n);
  const float su = std::sqrt(u);
  const Vec3 d = std::sqrt(std::max(0.0f, 1.0f - u)) * n + su * std::sin(phi) * t2 + su * std::cos(phi) * t1;
  return glm::normalize(d);
}

// Sample k of `count` directions over the whole sphere.
inline Vec3 sphere_direction(std::uint32_t k, std::uint32_t count, float r1, float r2) {
  const float z = 1.0f - 2.0f * frac((static_cast<float>(k) + 0.5f) / static_cast<float>(count) + r1);
  const float phi = kTwoPi * frac(radical_inverse(k) + r2);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// Face (0..5: +X, -X, +Y, -Y, +Z, -Z) and texel (row * 32 + column) of a
// direction in the kernels' 32 x 32 sky cube.
inline std::pair<int, int> sky_cube_texel(Vec3 d) {
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  int face;
  float m, a, b;
  if (ax >= ay && ax >= az) {
    m = ax;
    if (d.x > 0) face = 0, a = -d.y, b = -d.z;
    else face = 1, a = -d.y, b = d.z;
  } else if (ay >= az) {
    m = ay;
    if (d.y > 0) face = 2, a = d.z, b = d.x;
    else face = 3, a = -d.z, b = d.x;
  } else {
    m = az;
    if (d.z > 0) face = 4, a = -d.y, b = d.x;
    else face = 5, a = -d.y, b = -d.x;
  }
  auto cell = [](float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 31.0f) return 31;
    return static_cast<int>(v);
  };
  const int row = cell((a / m + 1.0f) * 16.0f), col = cell((b / m + 1.0f) * 16.0f);
  return {face, row * 32 + col};
}

}  // namespace bake
