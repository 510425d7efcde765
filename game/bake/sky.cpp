/*
 * Reduces a cube map image to small faces of linear light and measures how much of a point's sky
 * and sun light placed objects block. Loading runs one way: read and parse the image, average each
 * face into bins, clamp the highlights, blur, then take the ground mean from the finished faces.
 * The visibility functions send rays into the scene and weight each by the luminance sky_lookup
 * finds in its direction. They share no state, and the same seed repeats the same rays.
 */
#include "game/bake/sky.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "drelk/qzd/archive.hpp"
#include "game/bake/materials.hpp"
#include "game/bake/scene.hpp"

namespace bake {

Vec3 sky_lookup(const std::array<SkyFace, 6>& faces, Vec3 d) {
  // The axis with the largest magnitude picks the face, ties going to x and then y. Dividing by it
  // brings u and v into -1..1, so d need not be unit length but must not be zero. For d = (1, 0,
  // -2), m is 2 and the face is 5, u = -0.5 gives column 8, v = 0 gives row 16, and the bin is 16
  // * 32 + 8 = 520.
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  int face;
  float u, v;
  if (ax >= ay && ax >= az) {
    const float m = ax;
    if (d.x > 0) face = 0, u = -d.z / m, v = -d.y / m;
    else face = 1, u = d.z / m, v = -d.y / m;
  } else if (ay >= az) {
    const float m = ay;
    if (d.y > 0) face = 2, u = d.x / m, v = d.z / m;
    else face = 3, u = d.x / m, v = -d.z / m;
  } else {
    const float m = az;
    if (d.z > 0) face = 4, u = d.x / m, v = -d.y / m;
    else face = 5, u = -d.x / m, v = -d.y / m;
  }
  auto bin = [](float c) {
    const float f = std::floor(std::max((c + 1.0f) * 0.5f * 32.0f, 0.0f));
    // A coordinate of exactly 1 comes to 32, one past the last bin, hence the cap.
    return std::min(static_cast<int>(f), 31);
  };
  return faces[face][bin(v) * 32 + bin(u)];
}

base::Result<SkyFace> sky_face_bins(const drelk::QziImage& image, std::size_t face) {
  auto rgba = dxt_decode_rgba8(image, 0, face);
  if (!rgba) return std::unexpected(rgba.error());
  SkyFace bins{};
  const std::uint32_t w = rgba->width, h = rgba->height;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = rgba->pixels.data() + (std::size_t(y) * w + x) * 4;
      // Integer scaling spreads any face size over 32 bins: in a 256-wide face, pixels 0..7 go to
      // column 0 and pixel 8 to column 1.
      const std::size_t b = std::size_t(x) * 32 / w + (std::size_t(y) * 32 / h) * 32;
      // The power takes stored values to approximately linear light before they are summed;
      // averaging the encoded values would darken bins of mixed brightness.
      bins[b] += Vec3(std::pow(p[0] / 255.0f, 2.2f), std::pow(p[1] / 255.0f, 2.2f), std::pow(p[2] / 255.0f, 2.2f));
    }
  // Pixels per bin, at least 1 so that a face of under 1024 pixels does not divide by zero.
  const float div = float(std::max<std::size_t>(1, std::size_t(w) * h / 1024));
  for (auto& b : bins) b /= div;
  return bins;
}

Vec3 sky_hemisphere_mean(const std::array<SkyFace, 6>& faces) {
  Vec3 sum(0.0f);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const float u = (float(i) + 0.5f) / 64.0f, phi = (float(j) + 0.5f) / 64.0f * kTwoPi;
      // Radius sqrt(u) and height sqrt(1 - u) make directions denser towards +z in proportion to
      // their cosine, so the plain mean over 64 * 64 = 4096 samples is already cosine-weighted.
      const Vec3 d(std::cos(phi) * std::sqrt(u), std::sin(phi) * std::sqrt(u), std::sqrt(std::max(1.0f - u, 0.0f)));
      sum += sky_lookup(faces, d);
    }
  return sum * (1.0f / 4096.0f);
}

std::optional<SkyCube> sky_cube_from_image(const drelk::QziImage& image) {
  if (!image.is_cube()) return std::nullopt;
  SkyCube sky;
  for (std::size_t f = 0; f < 6; ++f) {
    auto bins = sky_face_bins(image, f);
    if (!bins) return std::nullopt;
    sky.faces[f] = *bins;
  }
  // Highlights (the sun disc) drop to the 90th percentile, keeping their hue.
  std::vector<float> lum;
  lum.reserve(6 * 1024);
  for (const auto& f : sky.faces)
    for (const auto& b : f) lum.push_back(luminance(b));
  std::sort(lum.begin(), lum.end());
  // With 6144 bins the index is 5529. The floor keeps the threshold positive when the sky is
  // almost black.
  const float threshold = std::max(lum[lum.size() * 45 / 50], 0.0001f);
  for (auto& f : sky.faces)
    for (auto& b : f) {
      const float l = luminance(b);
      if (l > threshold) b *= threshold / l;
    }
  for (auto& f : sky.faces)
    for (int pass = 0; pass < 2; ++pass) {
      // Each pass reads from a copy, or bins already blurred would leak into their neighbours.
      // Neighbours stop at the face's border, so the divisor n is 3 in a corner, 4 on an edge and
      // 5 inside.
      const SkyFace copy = f;
      for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
          Vec3 s = copy[r * 32 + c];
          int n = 1;
          if (c > 0) s += copy[r * 32 + c - 1], ++n;
          if (c < 31) s += copy[r * 32 + c + 1], ++n;
          if (r > 0) s += copy[(r - 1) * 32 + c], ++n;
          if (r < 31) s += copy[(r + 1) * 32 + c], ++n;
          f[r * 32 + c] = s / float(n);
        }
    }
  // Taken after the clamp and the blur, so it agrees with what sky_lookup returns from these
  // faces.
  sky.ground = sky_hemisphere_mean(sky.faces);
  return sky;
}

std::optional<SkyCube> sky_cube_load(const drelk::QzdArchiveSet& archives, std::string_view sky_name) {
  while (!sky_name.empty() && sky_name.front() == ',') sky_name.remove_prefix(1);
  auto bytes = drelk::qzd_read_file(archives, fmt::format("images/{}.qzi", sky_name));
  if (!bytes || !*bytes) return std::nullopt;
  auto image = drelk::parse_qzi(**bytes);
  if (!image) return std::nullopt;
  return sky_cube_from_image(*image);
}

float placed_model_visibility(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 origin,
                              bool hemisphere, Vec3 n, std::uint32_t seed, float sky_scale) {
  const std::uint32_t h1 = lowbias32(seed), h2 = lowbias32(h1 ^ 0x9E3779B9u);
  const float ju = unit_float(h1), jphi = unit_float(h2);
  float total = 0.0f, blocked = 0.0f;
  auto placed_hit = [&](Vec3 d) {
    // Only the nearest hit counts: a placed object behind other geometry does not block, since
    // that light was already stopped.
    const SceneHit h = scene_closest_hit(scene, origin, d, 100000.0f);
    return h.facing != Facing::None && scene.triangles[h.triangle].placed;
  };
  const auto [t1, t2] = tangent_basis(n);
  for (std::uint32_t i = 0; i < 48; ++i) {
    // The seed's two offsets shift the whole pattern and frac wraps it back into 0..1, so each
    // seed turns the same even spacing differently.
    const float u = frac((float(i) + 0.5f) / 48.0f + ju);
    const float phi = frac(radical_inverse(i) + jphi) * kTwoPi;
    Vec3 d;
    if (hemisphere) {
      d = glm::normalize(n * std::sqrt(std::max(1.0f - u, 0.0f)) + std::sqrt(u) * (std::cos(phi) * t1 + std::sin(phi) * t2));
    } else {
      const float z = 1.0f - 2.0f * u, r = std::sqrt(std::max(1.0f - z * z, 0.0f));
      d = Vec3(r * std::cos(phi), r * std::sin(phi), z);
    }
    // The cosine is already in the density of the hemisphere rays, so the weight is luminance
    // alone.
    const float w = luminance(sky_lookup(sky, d)) * sky_scale;
    total += w;
    if (w > 0.0f && placed_hit(d)) blocked += w;
  }
  const Vec3 to_sun = sun.direction;
  const float c = hemisphere ? std::max(glm::dot(n, to_sun), 0.0f) : 1.0f;
  if (c > 0.0f) {
    // The 48 cosine-weighted rays sum to irradiance * 48 / pi, so the sun gets the same factor to
    // be comparable with them.
    const float f = luminance(sun.colour) * c * 48.0f / 3.14159265f;
    total += f;
    if (f > 0.0f && placed_hit(to_sun)) blocked += f;
  }
  // Without any light there is nothing to block, which counts as fully visible. A total of 10 with
  // 2.5 blocked gives 0.75.
  return total <= 0.0f ? 1.0f : 1.0f - blocked / total;
}

float texel_sky_visibility(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 position,
                           Vec3 face_normal, Vec3 normal, std::size_t index, float sky_scale) {
  // The start is lifted along the face normal, not the shading normal, which may lean towards the
  // surface, so that rays do not begin on the texel's own triangle.
  return placed_model_visibility(scene, sky, sun, position + 0.1f * face_normal, true, normal,
                                 lowbias32(std::uint32_t(index) ^ 0x9E37u), sky_scale);
}

float grid_sky_term(const BakeScene& scene, const SkyCube& sky, const SunLight& sun, Vec3 point, std::size_t index,
                    float sky_scale) {
  // With hemisphere false the rays cover the whole sphere and the sun has no cosine, so the normal
  // passed here does not affect the result.
  return placed_model_visibility(scene, sky, sun, point, false, Vec3(0, 0, 1), lowbias32(std::uint32_t(index) ^ 0x7F4Au),
                                 sky_scale);
}

}  // namespace bake
